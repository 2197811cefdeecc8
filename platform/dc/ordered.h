// Rectangles in the order of a device.
#pragma once

#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

namespace vek::dc {

/// The pixels of a rectangle that includes all its edges.
constexpr tagRECT WithEdges(const tagRECT& rect) {
    const tagRECT r = OrderedRect(rect);
    return {r.left, r.top, Saturate(int64_t{r.right} + 1), Saturate(int64_t{r.bottom} + 1)};
}

/// All zero when the two, which are in order, share no pixel.
inline tagRECT Overlap(const tagRECT& a, const tagRECT& b) {
    tagRECT overlap;
    IntersectRect(overlap, a, b);
    return overlap;
}

}  // namespace vek::dc
