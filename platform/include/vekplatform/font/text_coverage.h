// Text as pixel coverage, and the switches that say whether its edges are smooth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vekplatform/export.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/text/character.h"

namespace vek {

/// The raster mode in which edges are hard whatever CFMEnableAntiAliasing says. Other modes change nothing.
inline constexpr uint32_t kRasterModeAliased = 2;

/// Borrowed pixels, the top row first. Pixel (x, y) is the unit square from that device point on.
struct CoveragePixels {
    std::span<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
    size_t bytesPerPixel = 1;  ///< All bytes of a pixel get the same coverage.
};

/// Adds the coverage of a run, 255 being full. Each glyph is turned by the handle's angle, moved to its position, and
/// mapped by the handle's matrix and then by `toDevice`. Characters without a position are left out.
/// Fails for a null handle, for pixels that do not fit their bytes, and when a visible glyph is too large to scan.
VEKPLATFORM_API bool AddTextCoverage(HACCFONT font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                                     const MATRIX& toDevice, const CoveragePixels& pixels);

/// The pixels that the same run can touch, in device orientation with right and bottom just outside. All zero when
/// it has no ink.
VEKPLATFORM_API tagRECT GetTextDeviceBox(HACCFONT font, std::span<const CGlbChar> text,
                                         std::span<const tagPOINT> positions, const MATRIX& toDevice);

}  // namespace vek

// Both settings belong to the calling thread, count when text is drawn, and answer their previous value.

/// On at first. While it is off, coverage is 0 or 255.
VEKPLATFORM_API bool CFMEnableAntiAliasing(bool enable);

/// 0 at first.
VEKPLATFORM_API uint32_t CFMSetRasterAAMode(uint32_t mode);
