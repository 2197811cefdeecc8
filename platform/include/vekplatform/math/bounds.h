// Boxes with real coordinates, in the upward form of rect.h: top is the larger y.
#pragma once

#include <array>
#include <span>

#include "vekplatform/export.h"
#include "vekplatform/math/vector.h"

namespace TamMath {

template <class T>
struct BoundsT {
    T left{};
    T top{};
    T right{};
    T bottom{};

    constexpr T Width() const { return right - left; }
    constexpr T Height() const { return top - bottom; }
    constexpr vector2dT<T> Center() const { return {(left + right) / 2, (top + bottom) / 2}; }

    friend constexpr bool operator==(const BoundsT&, const BoundsT&) = default;
};

using Bounds = BoundsT<double>;

/// The unit square.
inline constexpr Bounds IdentityBounds{0.0, 1.0, 1.0, 0.0};

/// The same four coordinates in the same order.
constexpr Bounds ToBounds(const tagRECT& r) {
    return {static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
            static_cast<double>(r.bottom)};
}

/// The same four coordinates in the same order, each rounded half away from zero and saturated.
inline tagRECT ToRect(const Bounds& b) {
    return {vek::Round(b.left), vek::Round(b.top), vek::Round(b.right), vek::Round(b.bottom)};
}

/// Left-top, right-top, right-bottom, left-bottom.
constexpr std::array<Vector2d, 4> GetRectCorners(const Bounds& b) {
    return {{{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}}};
}

/// The smallest upward box that holds the points; all zero when there are none.
VEKPLATFORM_API Bounds GetPointsBBox(std::span<const Vector2d> points);

}  // namespace TamMath
