// Raster rectangles: all four edges are included and top is the larger y, so that the whole of an image of w x h
// pixels is (0, h - 1, w - 1, 0). Results saturate, and may be stored in one of the arguments.
#pragma once

#include <cstdint>

#include "vekplatform/math/geometry.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

namespace vek {

/// The rectangle that holds no pixel, as the calls here report it.
inline constexpr tagRECT kEmptyRRect{0, -1, -1, 0};

/// The `width` x `height` pixels whose left-bottom one is (x, y); empty unless both are positive.
constexpr tagRECT RRectAt(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 1 || height < 1)
        return kEmptyRRect;
    return {x, Saturate(int64_t{y} + height - 1), Saturate(int64_t{x} + width - 1), y};
}

/// Pixels in a row and in a column of the rectangle; not positive when it is empty.
constexpr int32_t RRectWidth(const tagRECT& r) {
    return Saturate(TamMath::GetRectWidth(r) + 1);
}
constexpr int32_t RRectHeight(const tagRECT& r) {
    return Saturate(TamMath::GetRectHeight(r) + 1);
}

/// The pixels that lie in both, or kEmptyRRect.
constexpr tagRECT RRectOverlap(const tagRECT& a, const tagRECT& b) {
    if (!TamMath::RectsMeet(a, b))
        return kEmptyRRect;
    return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace vek

constexpr bool RIPIsRRectEmpty(const tagRECT& r) {
    return r.left > r.right || r.bottom > r.top;
}

constexpr bool RIPIsRRectEqual(const tagRECT& a, const tagRECT& b) {
    return a == b;
}

/// Orders the sides, so that left <= right and bottom <= top.
constexpr void RIPMakeGoodRRect(tagRECT& r) {
    r = TamMath::Upward(r);
}

/// The rectangle of pixels with these edges, in order.
constexpr void RIPSetDevRect(tagRECT& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    r = TamMath::Upward({left, top, right, bottom});
}

/// The rectangle of logical units with these edges, kept as given: their order says which way the axes run.
constexpr void RIPSetLogRect(tagRECT& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    r = {left, top, right, bottom};
}

/// False, with `result` empty, when the two do not meet.
constexpr bool RIPIntersectRRect(tagRECT& result, const tagRECT& a, const tagRECT& b) {
    result = vek::RRectOverlap(a, b);
    return !RIPIsRRectEmpty(result);
}

/// The smallest rectangle around both; an empty one adds nothing. False when the result is empty.
constexpr bool RIPUnionRRect(tagRECT& result, const tagRECT& a, const tagRECT& b) {
    if (RIPIsRRectEmpty(a) || RIPIsRRectEmpty(b))
        result = RIPIsRRectEmpty(a) ? b : a;
    else
        result = {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
    return !RIPIsRRectEmpty(result);
}

inline void RIPOffsetRRect(tagRECT& r, int32_t dx, int32_t dy) {
    r = TamMath::Translated(r, dx, dy);
}

/// Grows the rectangle by `dx` to the left and right and by `dy` up and down.
inline void RIPInflateRRect(tagRECT& r, int32_t dx, int32_t dy) {
    r = TamMath::Inflated(r, dx, dy);
}
