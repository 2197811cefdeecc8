// Shapes drawn with the settings of a render state: its mapping, operation, opacity and smoothing level, its fill mode
// for areas and its foreground for lines. The image may be of any type, and its clip rectangle, mask and alpha are
// honoured. Drawing that is empty or wholly clipped away succeeds; the calls fail for a colour that cannot be converted
// and for a pattern fill mode without a pattern.
#pragma once

#include <span>

#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

/// What a point of RIPCurve is: one of the four kinds, perhaps with kRipCurveClosed.
using RIPCurveFlags = uint32_t;

inline constexpr RIPCurveFlags kRipCurveStart = 0;
inline constexpr RIPCurveFlags kRipCurveLineEnd = 1;
inline constexpr RIPCurveFlags kRipCurveCurveEnd = 2;
inline constexpr RIPCurveFlags kRipCurveControl = 3;
inline constexpr RIPCurveFlags kRipCurveKindBits = 3;
inline constexpr RIPCurveFlags kRipCurveClosed = 4;

namespace vek {

/// The kinds are in the same order in a node type, this many bits higher.
inline constexpr int kNodeKindShift = 6;

constexpr RIPCurveFlags ToRipCurveFlags(NODETYPE type) {
    return NodeKind(type) >> kNodeKindShift | (IsClosed(type) ? kRipCurveClosed : 0);
}

}  // namespace vek

/// Fills a poly-curve, closing every subpath. Fails unless there are as many flags as points.
VEKPLATFORM_API bool RIPCurve(const _RS* state, _RIMAGE* image, std::span<const tagPOINT> points,
                              std::span<const RIPCurveFlags> flags);

VEKPLATFORM_API bool RIPPolygon(const _RS* state, _RIMAGE* image, std::span<const tagPOINT> points);

/// Fills every pixel that the rectangle touches, its four edges included. The corners may come in any order.
VEKPLATFORM_API bool RIPRectangle(const _RS* state, _RIMAGE* image, const tagRECT& rect);

/// Lines one pixel wide, both ends included.
VEKPLATFORM_API bool RIPPolyLine(const _RS* state, _RIMAGE* image, std::span<const tagPOINT> points);
