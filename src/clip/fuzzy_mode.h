// The engine's view of the fuzzy intersection mode.
#pragma once

#include "vekgfx/clip/clip_object.h"

namespace VekGfx {

bool IsFuzzyIntersectionOn();

/// Sets the mode for a scope.
class ScopedFuzzyMode {
public:
    explicit ScopedFuzzyMode(uint32_t mode) : m_previous(CLP6SetFuzzyIntersectionMode(mode)) {}
    ~ScopedFuzzyMode() { CLP6SetFuzzyIntersectionMode(m_previous); }
    ScopedFuzzyMode(const ScopedFuzzyMode&) = delete;
    ScopedFuzzyMode& operator=(const ScopedFuzzyMode&) = delete;

private:
    uint32_t m_previous;
};

}  // namespace VekGfx
