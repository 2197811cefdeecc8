// Integer boxes in document orientation ("upward"): left <= right and top >= bottom.
// All four edges belong to the box, so one of zero width or height is not empty.
// The helpers for device rectangles, whose top is the smaller y, are in device_rect.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

namespace TamMath {

/// The box that holds nothing, and that any union replaces.
inline constexpr tagRECT kEmptyRect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};

constexpr void InitializeEmpty(tagRECT& r) {
    r = kEmptyRect;
}

/// True when left lies beyond right.
constexpr bool IsEmpty(const tagRECT& r) {
    return r.left > r.right;
}

/// The upward form of a rectangle whose corners may be in any order.
constexpr tagRECT Upward(const tagRECT& r) {
    return {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right), std::min(r.top, r.bottom)};
}

/// The rectangle with top and bottom exchanged: from the upward to the device form, or back.
constexpr tagRECT SwapTopAndBottom(const tagRECT& r) {
    return {r.left, r.bottom, r.right, r.top};
}

/// right - left and top - bottom, which can need 33 bits.
constexpr int64_t GetRectWidth(const tagRECT& r) {
    return int64_t{r.right} - r.left;
}
constexpr int64_t GetRectHeight(const tagRECT& r) {
    return int64_t{r.top} - r.bottom;
}

/// The middle, each coordinate truncated.
constexpr tagPOINT GetRectCenter(const tagRECT& r) {
    return {static_cast<int32_t>((int64_t{r.left} + r.right) / 2),
            static_cast<int32_t>((int64_t{r.top} + r.bottom) / 2)};
}

/// Width times height, never negative, for either orientation.
VEKPLATFORM_API double GetRectArea(const tagRECT& r);

/// Left-top, right-top, right-bottom, left-bottom.
constexpr std::array<tagPOINT, 4> GetRectCorners(const tagRECT& r) {
    return {{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
}

constexpr bool IsPointInRect(const tagRECT& r, tagPOINT p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top;
}

constexpr bool ContainsRect(const tagRECT& outer, const tagRECT& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}

/// Whether two boxes share a point; touching ones do.
constexpr bool RectsMeet(const tagRECT& a, const tagRECT& b) {
    return std::max(a.left, b.left) <= std::min(a.right, b.right) &&
           std::max(a.bottom, b.bottom) <= std::min(a.top, b.top);
}

/// Cuts `target` down to its overlap with `other` and says whether they meet. If not, `target` becomes kEmptyRect.
VEKPLATFORM_API bool IntersectRect(tagRECT& target, const tagRECT& other);

/// Grows `target` to cover `other`. An empty box, on either side, adds nothing.
VEKPLATFORM_API void UnionRect(tagRECT& target, const tagRECT& other);

/// Grows `target`, which is a proper box or kEmptyRect, to cover `p`.
constexpr void IncludePoint(tagRECT& target, tagPOINT p) {
    target = {std::min(target.left, p.x), std::max(target.top, p.y), std::max(target.right, p.x),
              std::min(target.bottom, p.y)};
}

/// The box grown by `dx` to the left and right and by `dy` up and down, saturating.
VEKPLATFORM_API tagRECT Inflated(const tagRECT& r, int64_t dx, int64_t dy);

/// The rectangle, of either orientation, moved by (dx, dy), saturating.
VEKPLATFORM_API tagRECT Translated(const tagRECT& r, int64_t dx, int64_t dy);

/// The smallest box that holds the points; kEmptyRect when there are none.
VEKPLATFORM_API tagRECT GetPointsBBox(std::span<const tagPOINT> points);

}  // namespace TamMath
