// The measures of a canvas's mapping.
#include "backend/skia/canvas_mapping.h"

#include <cmath>

#include "include/core/SkCanvas.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/dc/skia_utility.h"

namespace VekGfx::skia {
namespace {

/// Skia draws a stroke of up to one pixel as a faded hairline; this keeps the narrowest stroke just above that.
constexpr double kJustOverOnePixel = 1.0000001;

// The entries of a skewed or turned matrix mix the axes, so there the longer axis decides: scales
// of 2 and 4 give 1 / 4 = 0.25.
double PixelLength(const CanvasMapping& mapping) {
    const double length = mapping.IsSkewedOrRotated()
                              ? 1 / mapping.LargerScale()
                              : std::min(std::abs(mapping.devToLog.m11), std::abs(mapping.devToLog.m22));
    // Zero, infinity and NaN from a degenerate matrix become 1, which keeps the length positive.
    return std::isnormal(length) ? length : 1;
}

float MinStrokeWidth(const CanvasMapping& mapping) {
    // The minimum keeps its sign, so a mirrored axis makes the scale negative, and the width with
    // it.
    double scale = std::min(mapping.logToDev.m11, mapping.logToDev.m22);
    if (mapping.IsSkewedOrRotated() && scale >= 0)
        scale = std::min(mapping.scaleX, mapping.scaleY);
    // Narrowing to float may round down to a pixel or less; the step to the next float makes up
    // for that. A scale of 0 gives infinity, which becomes 0 below.
    const float width = std::nextafterf(static_cast<float>(kJustOverOnePixel / scale), INFINITY);
    return std::isfinite(width) ? width : 0;
}

// For an 800 x 600 canvas and the identity, the origin is (0, 0) and the extent (800, 600); with
// `noFlip` they are (0, 600) and (800, -600). Differences are taken in 64 bits, because two far
// coordinates can overflow an int.
UDX_MAP_MODE MapMode(const MATRIX& devToLog, const UDI_SKIA_PARAM& params) {
    const tagPOINT leftTop = devToLog.TransformPoint(tagPOINT{0, params.noFlip ? 0 : params.height});
    const tagPOINT rightBottom = devToLog.TransformPoint(tagPOINT{params.width, params.noFlip ? params.height : 0});
    return {.logicalOrigin = {leftTop.x, rightBottom.y},
            .logicalExtent = {vek::Saturate(int64_t{rightBottom.x} - leftTop.x),
                              vek::Saturate(int64_t{leftTop.y} - rightBottom.y)},
            .deviceOrigin = {0, 0},
            .deviceExtent = {params.width, params.height}};
}

}  // namespace

CanvasMapping CanvasMapping::Of(const SkCanvas& canvas, const UDI_SKIA_PARAM& params) {
    CanvasMapping mapping;
    mapping.logToDev = SkiaUtility::SkMatrixToMATRIX(canvas.getLocalToDeviceAs3x3());
    mapping.devToLog = mapping.logToDev;
    mapping.devToLog.Invert();
    mapping.scaleX = TamMath::Length(mapping.logToDev.XAxis());
    mapping.scaleY = TamMath::Length(mapping.logToDev.YAxis());
    // `PixelLength` and `MinStrokeWidth` read the scales and the inverse, so those are set first.
    mapping.pixelLength = PixelLength(mapping);
    mapping.minStrokeWidth = MinStrokeWidth(mapping);
    mapping.mode = MapMode(mapping.devToLog, params);
    mapping.clipBox = SkiaUtility::SkRectToCRect(canvas.getLocalClipBounds());
    return mapping;
}

tagSIZE CanvasMapping::DeviceSize(int64_t width, int64_t height) const {
    const auto pixels = [](int64_t length, double scale) {
        return std::max(vek::Round(std::abs(static_cast<double>(length) * scale)), 1);
    };
    return {pixels(width, scaleX), pixels(height, scaleY)};
}

}  // namespace VekGfx::skia
