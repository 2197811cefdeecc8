// The one setting of the boolean engine.
#include "clip/fuzzy_mode.h"

#include <atomic>

namespace {

std::atomic<uint32_t> fuzzyMode{kFuzzyIntersectionOn};

}  // namespace

uint32_t CLP6SetFuzzyIntersectionMode(uint32_t mode) {
    return fuzzyMode.exchange(mode, std::memory_order_relaxed);
}

bool VekGfx::IsFuzzyIntersectionOn() {
    return fuzzyMode.load(std::memory_order_relaxed) == kFuzzyIntersectionOn;
}
