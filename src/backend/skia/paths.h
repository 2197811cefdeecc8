// Poly-curves as Skia paths, optionally aligned to device pixels, and back.
#pragma once

#include "include/core/SkPath.h"
#include "vekplatform/curve/polycurve.h"

namespace VekGfx::skia {

struct CanvasMapping;

/// Where snapping puts the nodes of a path.
enum class SnapTo {
    PixelCorners,  ///< For fills, and strokes of an even number of pixels.
    PixelCenters,  ///< For strokes of an odd number.
};

/// A start without segments, and a curve end without its two control points, add nothing.
SkPath MakePath(vek::PathView curve, SkPathFillType fillType);

/// The same with every point moved to the nearest `grid` position of the device. It stays in logical units.
SkPath MakeSnappedPath(vek::PathView curve, SkPathFillType fillType, const CanvasMapping& mapping, SnapTo grid);

/// The lines and cubics of `path`, rounded. Quadratic and conic segments are left out.
VekCrv::Polycurve SkPathToPolycurve(const SkPath& path);

}  // namespace VekGfx::skia
