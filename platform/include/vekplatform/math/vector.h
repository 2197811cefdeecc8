// Two-dimensional vectors and points with real coordinates.
#pragma once

#include <cmath>
#include <limits>

#include "vekplatform/math/geometry.h"
#include "vekplatform/math/rounding.h"

namespace TamMath {

/// The usual tolerance of the matrix and vector tests: the distance from 1.0 to the next double.
inline constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

/// A vector or a point. The second parameter only keeps the long spelling `vector2dT<double, 1>` valid.
template <class T, int = 1>
struct vector2dT {
    T x{};
    T y{};

    friend constexpr bool operator==(const vector2dT&, const vector2dT&) = default;
    friend constexpr vector2dT operator+(vector2dT a, vector2dT b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr vector2dT operator-(vector2dT a, vector2dT b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr vector2dT operator-(vector2dT v) { return {-v.x, -v.y}; }
    friend constexpr vector2dT operator*(vector2dT v, T factor) { return {v.x * factor, v.y * factor}; }
    friend constexpr vector2dT operator*(T factor, vector2dT v) { return v * factor; }
    friend constexpr vector2dT operator/(vector2dT v, T divisor) { return {v.x / divisor, v.y / divisor}; }
    constexpr vector2dT& operator+=(vector2dT other) { return *this = *this + other; }
    constexpr vector2dT& operator-=(vector2dT other) { return *this = *this - other; }
    constexpr vector2dT& operator*=(T factor) { return *this = *this * factor; }
    constexpr vector2dT& operator/=(T divisor) { return *this = *this / divisor; }
};

using Vector2d = vector2dT<double>;

constexpr double Dot(Vector2d a, Vector2d b) {
    return a.x * b.x + a.y * b.y;
}

/// Positive when `b` lies on the side of `a` that +y lies on from +x.
constexpr double Cross(Vector2d a, Vector2d b) {
    return a.x * b.y - a.y * b.x;
}

constexpr double LengthSquared(Vector2d v) {
    return Dot(v, v);
}
inline double Length(Vector2d v) {
    return std::sqrt(LengthSquared(v));
}
inline double Distance(Vector2d a, Vector2d b) {
    return Length(b - a);
}

/// `v` turned a quarter turn from +x towards +y.
constexpr Vector2d Perpendicular(Vector2d v) {
    return {-v.y, v.x};
}

/// The point that is `a` at t = 0 and `b` at t = 1.
constexpr Vector2d Lerp(Vector2d a, Vector2d b, double t) {
    return a + (b - a) * t;
}

constexpr Vector2d ToVector(tagPOINT p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

/// The nearest integer point: halves go away from zero, and coordinates saturate.
inline tagPOINT ToPoint(Vector2d v) {
    return {vek::Round(v.x), vek::Round(v.y)};
}

/// Scales `v` to length 1. Returns false, leaving it alone, when its squared length is at most kEpsilon.
inline bool NormalizeVector(Vector2d& v) {
    const double lengthSquared = LengthSquared(v);
    if (lengthSquared <= kEpsilon)
        return false;
    v /= std::sqrt(lengthSquared);
    return true;
}

/// Scales `v` to `length`. A vector too short to have a direction gets `length` as its x.
inline void SetVectorLength(Vector2d& v, double length) {
    if (NormalizeVector(v))
        v *= length;
    else
        v.x = length;
}

}  // namespace TamMath
