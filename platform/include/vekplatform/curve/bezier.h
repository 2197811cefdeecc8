// The cubic Bézier curve with real coordinates: evaluation, splitting, length, nearest points and intersections.
//
//     const auto [left, right] = TamMath::CubicBezier(points + end - 3).Split(t);
//     const std::array<tagPOINT, 4> firstHalf = left.Rounded();
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "vekplatform/export.h"
#include "vekplatform/math/vector.h"

namespace TamMath {

/// A short list that needs no allocation. What is added beyond its capacity is dropped.
template <typename T, size_t Capacity>
class BoundedList {
public:
    constexpr void push_back(const T& value) {
        if (m_size < Capacity)
            m_items[m_size++] = value;
    }

    constexpr size_t size() const { return m_size; }
    constexpr bool empty() const { return m_size == 0; }
    constexpr const T& operator[](size_t index) const { return m_items[index]; }
    constexpr const T* begin() const { return m_items.data(); }
    constexpr const T* end() const { return m_items.data() + m_size; }
    constexpr T* begin() { return m_items.data(); }
    constexpr T* end() { return m_items.data() + m_size; }

private:
    std::array<T, Capacity> m_items{};
    size_t m_size = 0;
};

/// Parameters in rising order.
using CurveParameters = BoundedList<double, 5>;

/// A point that two curves share, by its parameter on the one that was asked and on the other.
struct CurveIntersection {
    double t;
    double otherT;
};

/// In rising order of `t`.
using CurveIntersections = BoundedList<CurveIntersection, 12>;

/// The power form ((a t + b) t + c) t + d.
struct CubicCoefficients {
    Vector2d a, b, c, d;
};

struct VEKPLATFORM_API CubicBezier {
    Vector2d p0, p1, p2, p3;

    constexpr CubicBezier() = default;
    constexpr CubicBezier(Vector2d start, Vector2d control1, Vector2d control2, Vector2d end)
        : p0(start), p1(control1), p2(control2), p3(end) {}
    /// From four consecutive points.
    constexpr explicit CubicBezier(const tagPOINT* points)
        : CubicBezier(ToVector(points[0]), ToVector(points[1]), ToVector(points[2]), ToVector(points[3])) {}

    /// The line from `start` to `end`, run at constant speed.
    static constexpr CubicBezier FromLine(Vector2d start, Vector2d end) {
        return {start, Lerp(start, end, 1.0 / 3), Lerp(start, end, 2.0 / 3), end};
    }

    std::array<tagPOINT, 4> Rounded() const { return {ToPoint(p0), ToPoint(p1), ToPoint(p2), ToPoint(p3)}; }
    constexpr CubicBezier Reversed() const { return {p3, p2, p1, p0}; }
    constexpr CubicCoefficients Coefficients() const {
        return {p3 - 3 * (p2 - p1) - p0, 3 * (p2 - 2 * p1 + p0), 3 * (p1 - p0), p0};
    }

    /// The point at `t`; exactly the ends at 0 and 1.
    Vector2d At(double t) const;
    Vector2d Derivative(double t) const;
    Vector2d SecondDerivative(double t) const;

    /// The direction of travel at `t`, not normalised. Where the derivative is zero the next one stands in, so the
    /// result is zero only for a curve that is a single point.
    Vector2d SafeBezierTangent(double t) const;

    /// The parts from 0 to `t` and from `t` to 1. They share the split point and keep the curve's ends exactly.
    std::pair<CubicBezier, CubicBezier> Split(double t) const;
    CubicBezier LeftOf(double t) const { return Split(t).first; }
    CubicBezier RightOf(double t) const { return Split(t).second; }
    /// The part from `from` to `to`; it runs backwards when `from` is the greater.
    CubicBezier Subsection(double from, double to) const;

    /// The arc length, to about nine digits.
    double Length() const;
    /// The parameter at which the arc length from the start is `length`, limited to 0 to 1.
    double ParameterAtLength(double length) const;

    /// The parameters strictly between 0 and 1 at which y, or x, turns back.
    CurveParameters GetHorizontalTangents() const;
    CurveParameters GetVerticalTangents() const;
    /// The parameters strictly between 0 and 1 at which the curve changes the side that it bends to.
    CurveParameters GetInflections() const;
    /// The parameters strictly between 0 and 1 at which the speed is least or greatest. Cusps are among them.
    CurveParameters GetSpeedExtremes() const;

    /// The parameter of the point nearest to, or farthest from, `point`, to full precision.
    double FindClosestParameter(Vector2d point) const;
    double FindFarthestParameter(Vector2d point) const;

    /// How far the control points lie from the chord, at most. The curve lies within three quarters of that.
    double Flatness() const;

    // Intersections. An end point that lies on the other curve has exactly 0 or 1 as its parameter. A touch counts
    // once, and a stretch along which the two coincide is given by its ends.

    /// Where the curve loops over itself, with t < otherT. A curve that ends at its start gives 0 and 1.
    std::optional<CurveIntersection> FindBezierSelfIntersection() const;
    /// With the line from `start` to `end`, on which `otherT` is the parameter.
    CurveIntersections FindBezierLineIntersection(Vector2d start, Vector2d end) const;
    CurveIntersections FindBezierIntersections(const CubicBezier& other) const;
};

/// The parameter, 0 to 1, of the point nearest to `point` on the line from `start` to `end`.
VEKPLATFORM_API double ClosestParameterOnLine(Vector2d start, Vector2d end, Vector2d point);

/// The distance of `point` from that nearest point.
VEKPLATFORM_API double DistanceToLine(Vector2d start, Vector2d end, Vector2d point);

}  // namespace TamMath
