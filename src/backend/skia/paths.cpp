// Between poly-curves and Skia paths.
#include "backend/skia/paths.h"

#include <cmath>

#include "backend/skia/canvas_mapping.h"
#include "include/core/SkPathBuilder.h"
#include "vekplatform/dc/skia_utility.h"

namespace VekGfx::skia {
namespace {

/// Coordinates that were meant to be equal can differ by this many logical units after rounding. Snapping is biased by
/// as much, so that they do not part at a pixel boundary.
constexpr double kSnappingBias = 2;

/// Goes node by node, since the shared walk would draw lines to the control points of a broken cubic.
template <typename Place>
SkPath Trace(vek::PathView curve, SkPathFillType fillType, Place place) {
    SkPathBuilder builder(fillType);
    builder.incReserve(vek::Saturate<int>(curve.size()));
    // Control nodes since the last start or segment end.
    size_t controls = 0;
    bool startPending = false;
    size_t start = 0;
    for (size_t i = 0; i < curve.size(); ++i) {
        const NODETYPE type = curve.types[i];
        // The first node counts as a start whatever its type, so every segment has a point to
        // begin from.
        if (i == 0 || vek::IsStart(type)) {
            start = i;
            startPending = true;
            controls = 0;
            continue;
        }
        if (vek::IsControl(type)) {
            ++controls;
            continue;
        }

        // The move is held back until a segment end arrives, so of two starts in a row only the
        // second is used.
        if (std::exchange(startPending, false))
            builder.moveTo(place(curve.points[start]));
        if (vek::IsLineEnd(type))
            builder.lineTo(place(curve.points[i]));
        else if (controls >= 2)
            builder.cubicTo(place(curve.points[i - 2]), place(curve.points[i - 1]), place(curve.points[i]));
        // Without this, a later curve end could take up control points of an earlier segment. If
        // more than two precede an end, the last two are used.
        controls = 0;
        if (vek::IsClosed(type))
            builder.close();
    }
    return builder.detach();
}

double SnapCoordinate(double pixels, double offset, double bias) {
    const double fromBoundary = pixels + 0.5 - offset;
    if (std::trunc(fromBoundary) != std::trunc(fromBoundary - bias))
        pixels -= bias;
    return std::round(pixels - offset) + offset;
}

tagPOINT Rounded(SkPoint p) {
    return TamMath::ToPoint({p.x(), p.y()});
}

}  // namespace

SkPath MakePath(vek::PathView curve, SkPathFillType fillType) {
    return Trace(curve, fillType, [](tagPOINT p) { return SkiaUtility::ToSkPoint(p); });
}

SkPath MakeSnappedPath(vek::PathView curve, SkPathFillType fillType, const CanvasMapping& mapping, SnapTo grid) {
    const double offset = grid == SnapTo::PixelCenters ? 0.5 : 0;
    // Converts the bias to pixels: at 20 logical units a pixel it is 0.1.
    const double bias = kSnappingBias / mapping.pixelLength;
    return Trace(curve, fillType, [&](tagPOINT p) {
        const TamMath::Vector2d device = mapping.logToDev.TransformPoint(TamMath::ToVector(p));
        const TamMath::Vector2d snapped{SnapCoordinate(device.x, offset, bias), SnapCoordinate(device.y, offset, bias)};
        // Not rounded to whole logical units, which could move the point off the grid again.
        return SkiaUtility::ToSkPoint(mapping.devToLog.TransformPoint(snapped));
    });
}

VekCrv::Polycurve SkPathToPolycurve(const SkPath& path) {
    VekCrv::Polycurve curve;
    curve.Reserve(path.countPoints());
    // False leaves open contours open instead of closing them.
    SkPath::Iter walk(path, false);
    while (const std::optional<SkPath::IterRec> step = walk.next()) {
        const SkSpan<const SkPoint> p = step->fPoints;
        switch (step->fVerb) {
            // For lines and cubics p[0] repeats the current point, so their new points begin at
            // p[1].
            case SkPathVerb::kMove: curve.MoveTo(Rounded(p[0])); break;
            case SkPathVerb::kLine: curve.LineTo(Rounded(p[1])); break;
            case SkPathVerb::kCubic: curve.CubicTo(Rounded(p[1]), Rounded(p[2]), Rounded(p[3])); break;
            case SkPathVerb::kClose: curve.CloseLastSubpathWithOptionalLine(); break;
            case SkPathVerb::kQuad:
            case SkPathVerb::kConic: break;
        }
    }
    return curve;
}

}  // namespace VekGfx::skia
