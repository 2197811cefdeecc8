// Bends a picture along a spine, as a brush stroke does.
#pragma once

#include <cstdint>

#include "vekplatform/curve/polycurve.h"

/// One spine: a chain of cubics.
struct CCrvStroke {
    int32_t segmentCount = 0;
    const tagPOINT* points = nullptr;  ///< 3 * segmentCount + 1 of them; borrowed.
};

/// A stroke of several spines.
struct CRV_STROKE {
    uint32_t count = 0;
    CCrvStroke* strokes = nullptr;  ///< Borrowed.
};

namespace VekCrv {

/// Maps `path`, a part of the picture in `pictureRect`, onto `stroke`. From left to right the rectangle runs over
/// the fractions `rangeStart` to `rangeEnd` of the spine's arc length, and straight on beyond the spine's ends.
/// The height above the rectangle's middle, times `widthScale`, goes along the spine's left normal.
/// Closed subpaths stay closed. Empty when the spine has no length or the rectangle no width.
VEKPLATFORM_API Polycurve MapToStroke(vek::PathView path, const tagRECT& pictureRect, const CCrvStroke& stroke,
                                      double widthScale, double rangeStart, double rangeEnd);

}  // namespace VekCrv
