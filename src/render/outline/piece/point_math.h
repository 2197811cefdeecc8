// Arithmetic on the integer points and vectors of strokes. Everything saturates.
#pragma once

#include <cstdint>
#include <optional>

#include "vekplatform/math/vector.h"

namespace VekGfx::stroke {

inline tagPOINT operator+(tagPOINT a, tagPOINT b) {
    return {vek::Saturate(int64_t{a.x} + b.x), vek::Saturate(int64_t{a.y} + b.y)};
}
inline tagPOINT operator-(tagPOINT a, tagPOINT b) {
    return {vek::Saturate(int64_t{a.x} - b.x), vek::Saturate(int64_t{a.y} - b.y)};
}
inline tagPOINT operator-(tagPOINT v) {
    return tagPOINT{} - v;
}
/// Truncated. The divisor is positive.
inline tagPOINT operator/(tagPOINT v, int32_t divisor) {
    return {v.x / divisor, v.y / divisor};
}

/// The way from `from` to `to`: their difference, halved when it does not fit in a coordinate. Points farther apart
/// than that would otherwise give a direction that leans towards the nearer axis.
inline tagPOINT Direction(tagPOINT from, tagPOINT to) {
    int64_t x = int64_t{to.x} - from.x;
    int64_t y = int64_t{to.y} - from.y;
    while (x != static_cast<int32_t>(x) || y != static_cast<int32_t>(y)) {
        x /= 2;
        y /= 2;
    }
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

inline bool IsZero(tagPOINT v) {
    return v == tagPOINT{};
}

inline tagPOINT Truncated(TamMath::Vector2d v) {
    return {vek::Saturate(v.x), vek::Saturate(v.y)};
}

/// Rounded.
inline tagPOINT Scaled(tagPOINT v, double factor) {
    return TamMath::ToPoint(TamMath::ToVector(v) * factor);
}

/// Truncated.
inline tagPOINT Midpoint(tagPOINT a, tagPOINT b) {
    return Truncated((TamMath::ToVector(a) + TamMath::ToVector(b)) / 2);
}

inline double Cross(tagPOINT a, tagPOINT b) {
    return TamMath::Cross(TamMath::ToVector(a), TamMath::ToVector(b));
}
inline double Dot(tagPOINT a, tagPOINT b) {
    return TamMath::Dot(TamMath::ToVector(a), TamMath::ToVector(b));
}
inline double Length(tagPOINT v) {
    return TamMath::Length(TamMath::ToVector(v));
}
/// Exact, however far apart the points lie.
inline double Distance(tagPOINT a, tagPOINT b) {
    return TamMath::Distance(TamMath::ToVector(a), TamMath::ToVector(b));
}

/// Rounded; a zero vector stays zero.
inline tagPOINT WithLength(tagPOINT v, double length) {
    return IsZero(v) ? v : Scaled(v, length / Length(v));
}

/// Where the line through `a` along `aDirection` crosses that through `b`; nothing when they are parallel.
inline std::optional<TamMath::Vector2d> Crossing(tagPOINT a, tagPOINT aDirection, tagPOINT b, tagPOINT bDirection) {
    const double turn = Cross(aDirection, bDirection);
    if (turn == 0)
        return std::nullopt;
    return TamMath::ToVector(a) + TamMath::ToVector(aDirection) * (Cross(b - a, bDirection) / turn);
}

}  // namespace VekGfx::stroke
