// Rectangles and circles as closed paths of a fixed size, counter-clockwise with y up.
#pragma once

#include <array>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/export.h"

namespace VekCrv {

/// How far along the tangents, in radii, the control points of a quarter circle lie.
inline constexpr double kQuarterCircleHandle = 0.5522847498;

/// A path that needs no allocation.
template <size_t Count>
struct FixedPath {
    std::array<tagPOINT, Count> points;
    std::array<NODETYPE, Count> types;

    static constexpr size_t size() { return Count; }
    constexpr operator vek::PathView() const { return {points, types}; }
    constexpr vek::PathSpan edit() { return {points, types}; }
};

using RectanglePath = FixedPath<5>;
using CirclePath = FixedPath<13>;

/// Left-bottom, right-bottom, right-top, left-top and left-bottom again.
VEKPLATFORM_API RectanglePath BuildRectangle(const tagRECT& rect);

/// The rectangle from (0, 0) to (`width`, `height`), rounded.
VEKPLATFORM_API RectanglePath BuildRectangle(double width, double height);

/// Four cubics, starting at the rightmost point.
VEKPLATFORM_API CirclePath BuildCircle(tagPOINT centre, double radius);

}  // namespace VekCrv
