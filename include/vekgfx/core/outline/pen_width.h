// The width of an outline's pen. The attribute records need it, and the outline renderer, which owns the pen, gives it.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"

struct TOV_OUTLINE;

namespace VekGfx {

/// The width that stands for a hairline, 0.003 inch. It is also the least dash unit.
inline constexpr int32_t kHairlineWidth = 762;

/// What nib and miter angles are converted with. It is a little short of π / 180, so that half a turn truncates to
/// exactly 180 degrees; stored miter angles depend on it.
inline constexpr double kOutlineRadiansPerDegree = 0.017453292519943;

}  // namespace VekGfx

/// The larger or the smaller of the pen's extents across its two axes, after stretch, nib angle and pen matrix.
VEKGFX_API int32_t TOVGetPenWidth(const TOV_OUTLINE& outline, bool larger);
