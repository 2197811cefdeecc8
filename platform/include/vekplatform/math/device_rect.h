// The window system's rectangle helpers and MulDiv.
// A device rectangle has top <= bottom, and its right and bottom edges lie outside it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

/// number * numerator / denominator through a 64-bit product, rounded half away from zero.
/// Answers -1 for a zero denominator or a result that does not fit.
VEKPLATFORM_API int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

constexpr void SetRect(tagRECT& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    r = {left, top, right, bottom};
}

constexpr bool EqualRect(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

/// True when the rectangle holds no pixel.
constexpr bool IsRectEmpty(const tagRECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

/// The same corners in device order: left <= right and top <= bottom.
constexpr tagRECT OrderedRect(const tagRECT& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

constexpr bool PtInRect(const tagRECT& r, tagPOINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

/// Moves the rectangle, saturating.
VEKPLATFORM_API void OffsetRect(tagRECT& r, int32_t dx, int32_t dy);

/// Grows the rectangle on every side, saturating.
VEKPLATFORM_API void InflateRect(tagRECT& r, int32_t dx, int32_t dy);

/// Sets `result` to the pixels common to `a` and `b`. When there are none it is all zero and the answer is false.
VEKPLATFORM_API bool IntersectRect(tagRECT& result, const tagRECT& a, const tagRECT& b);

/// Sets `result` to the smallest rectangle around the pixels of both. When there are none it is all zero and the
/// answer is false.
VEKPLATFORM_API bool UnionRect(tagRECT& result, const tagRECT& a, const tagRECT& b);
