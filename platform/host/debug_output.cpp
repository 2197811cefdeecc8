// Hands debugger output to the host's listener.
#include "vekplatform/host/debug_output.h"

#include <atomic>

namespace {

// Passes each debug string to the one handler that is set, and drops it when there is none.
std::atomic<vek::DebugOutputHandler> listener = nullptr;

}  // namespace

void OutputDebugStringA(const char* text) {
    // Loaded once, so the pointer tested is the pointer called.
    if (const vek::DebugOutputHandler handler = listener; handler && text)
        handler(text);
}

vek::DebugOutputHandler vek::SetDebugOutputHandler(DebugOutputHandler handler) {
    return listener.exchange(handler);
}
