// What follows from the matrix and clip of a canvas. Drawing reads this copy, which changes only when they do.
#pragma once

#include <algorithm>

#include "vekgfx/port/modes.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"

class SkCanvas;
struct UDI_SKIA_PARAM;

namespace VekGfx::skia {

struct CanvasMapping {
    static CanvasMapping Of(const SkCanvas& canvas, const UDI_SKIA_PARAM& params);

    bool IsSkewedOrRotated() const { return logToDev.IsSkewedOrRotated(0); }
    double LargerScale() const { return std::max(scaleX, scaleY); }

    /// The pixels that a logical width and height take along their own axes: rounded, and at least 1 x 1.
    tagSIZE DeviceSize(int64_t width, int64_t height) const;
    tagSIZE DeviceSize(const tagRECT& r) const {
        return DeviceSize(TamMath::GetRectWidth(r), TamMath::GetRectHeight(r));
    }

    MATRIX logToDev;
    MATRIX devToLog;  ///< Equals `logToDev` when that has no inverse.
    /// Pixels in a logical unit along each logical axis; never negative.
    double scaleX = 0;
    double scaleY = 0;
    /// The shorter side of a pixel in logical units; always positive.
    double pixelLength = 1;
    /// The narrowest stroke that is more than a pixel wide. Negative, and so no limit, where an axis is mirrored.
    float minStrokeWidth = 0;
    UDX_MAP_MODE mode;
    /// The logical box round all that can still be drawn on.
    tagRECT clipBox = TamMath::kEmptyRect;
};

}  // namespace VekGfx::skia
