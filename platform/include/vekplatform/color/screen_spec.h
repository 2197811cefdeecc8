// The halftone screen and the overprint switch that accompany a colour.
#pragma once

#include <cstdint>

#include "vekplatform/export.h"

enum class ClrScreenType : uint16_t {
    Default = 0,
    Dot = 1,
    Line = 2,
    PostScriptFunction = 3,  ///< the spot function `userFunction`
};

/// Sixteen bytes, which archives store in this order.
struct CLR_SCREENSPEC {
    ClrScreenType type = ClrScreenType::Default;
    uint16_t reserved = 0;
    uint32_t overprint = 0;      ///< non-zero when the colour overprints
    int32_t angle = 45'000'000;  ///< millionths of a degree
    uint16_t frequency = 60;     ///< lines per inch
    uint16_t userFunction = 0;

    void Init() { *this = {}; }

    /// Negative, 0 or positive. Only spots are printed with a screen of their own, so for other colours the caller
    /// passes `overprintOnly`, and nothing but the overprint switch counts.
    VEKPLATFORM_API int CompareTo(const CLR_SCREENSPEC& other, bool overprintOnly = false) const;
    bool operator==(const CLR_SCREENSPEC&) const = default;
};
