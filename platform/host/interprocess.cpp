// Counts the users of the interprocess service.
#include "vekplatform/host/interprocess.h"

#include <atomic>

#include "vekplatform/host/settings.h"

namespace {

// Keeps a process-wide count that a successful CPSInitialize raises and CPSShutdown lowers; the
// service counts as running while it is above zero.
std::atomic<int> users = 0;

}  // namespace

bool CPSInitialize() {
    if (!vek::GetHostSettings().interprocessAvailable)
        return false;
    ++users;
    return true;
}

void CPSShutdown() {
    // A failed exchange reloads count, so the test against zero is repeated and a surplus shutdown
    // cannot make the count negative.
    int count = users;
    while (count > 0 && !users.compare_exchange_weak(count, count - 1)) {
    }
}

bool CPSIsRunning() {
    return users > 0;
}
