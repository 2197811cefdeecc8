// Geometric tests that are exact for all 32-bit coordinates.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vekplatform/math/geometry.h"

namespace VekGfx::clip {

using Wide = __int128;

/// The difference of two points, which takes 33 bits.
struct Delta {
    int64_t x;
    int64_t y;
};

constexpr Delta Between(tagPOINT from, tagPOINT to) {
    return {int64_t{to.x} - from.x, int64_t{to.y} - from.y};
}

constexpr Wide Cross(Delta a, Delta b) {
    return Wide{a.x} * b.y - Wide{a.y} * b.x;
}

constexpr Wide Dot(Delta a, Delta b) {
    return Wide{a.x} * b.x + Wide{a.y} * b.y;
}

/// Positive when `p` lies to the left of the line from `from` to `to`, with y up; 0 when it lies on it.
constexpr Wide Orientation(tagPOINT from, tagPOINT to, tagPOINT p) {
    return Cross(Between(from, to), Between(from, p));
}

/// The upward box of two points.
constexpr tagRECT BoxOf(tagPOINT a, tagPOINT b) {
    return {std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
}

/// The box around two upward boxes, either of which may be `kEmptyRect`.
constexpr tagRECT Joined(const tagRECT& a, const tagRECT& b) {
    return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right), std::min(a.bottom, b.bottom)};
}

/// A number that orders points by x, then by y.
constexpr uint64_t SortKey(tagPOINT p) {
    constexpr uint32_t kSignBit = 0x80000000;
    return uint64_t{static_cast<uint32_t>(p.x) ^ kSignBit} << 32 | (static_cast<uint32_t>(p.y) ^ kSignBit);
}

/// The point whose `SortKey` is `key`.
constexpr tagPOINT PointOf(uint64_t key) {
    constexpr uint32_t kSignBit = 0x80000000;
    return {static_cast<int32_t>(static_cast<uint32_t>(key >> 32) ^ kSignBit),
            static_cast<int32_t>(static_cast<uint32_t>(key) ^ kSignBit)};
}

}  // namespace VekGfx::clip
