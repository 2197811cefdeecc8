#include "vekplatform/raster/library.h"

#include <atomic>

namespace {

std::atomic<int> userCount = 0;

}  // namespace

bool RIPInitialize() {
    ++userCount;
    return true;
}

bool RIPShutdown() {
    int count = userCount;
    while (count > 0 && !userCount.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0;
}
