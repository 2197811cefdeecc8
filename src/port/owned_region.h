// A region that frees its blocks when it goes.
#pragma once

#include <utility>

#include "vekgfx/port/region.h"

namespace VekGfx {

class OwnedRegion {
public:
    OwnedRegion() = default;
    /// A copy of `source` as by `UDIRGNCopy`.
    explicit OwnedRegion(const UDIRGN& source) { UDIRGNCopy(&source, &m_region, 0); }
    OwnedRegion(const OwnedRegion& other) : OwnedRegion(other.m_region) {}
    OwnedRegion(OwnedRegion&& other) noexcept : m_region(other.release()) {}
    OwnedRegion& operator=(OwnedRegion other) noexcept {
        std::swap(m_region, other.m_region);
        return *this;
    }
    ~OwnedRegion() { UDIRGNRelease(&m_region); }

    UDIRGN* get() { return &m_region; }
    const UDIRGN* get() const { return &m_region; }
    const UDIRGN& operator*() const { return m_region; }
    const UDIRGN* operator->() const { return &m_region; }

    /// Empties the region and gives its address, as the target of a function that makes one.
    UDIRGN* put() {
        UDIRGNRelease(&m_region);
        return &m_region;
    }

    /// Hands the blocks to the caller.
    [[nodiscard]] UDIRGN release() { return std::exchange(m_region, {}); }

private:
    UDIRGN m_region;
};

}  // namespace VekGfx
