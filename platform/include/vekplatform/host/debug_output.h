// The debugger's output. It goes nowhere unless a host listens.
#pragma once

#include "vekplatform/export.h"

VEKPLATFORM_API void OutputDebugStringA(const char* text);

namespace vek {

using DebugOutputHandler = void (*)(const char* text);

/// Sets the listener, which may be null and may be called on any thread, and returns the one before.
VEKPLATFORM_API DebugOutputHandler SetDebugOutputHandler(DebugOutputHandler handler);

}  // namespace vek
