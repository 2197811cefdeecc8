// Curves with known properties, and plain ways to measure what the library returns.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/subpaths.h"

namespace samples {

using TamMath::CubicBezier;
using TamMath::Vector2d;
using VekCrv::Polycurve;

inline constexpr double kPi = std::numbers::pi;

/// y = x² / 9000 for x from 0 to 9000, with x = 9000 t.
inline constexpr tagPOINT kParabola[]{{0, 0}, {3000, 0}, {6000, 3000}, {9000, 9000}};
/// x = 9000 t, y = 27000 t (1 - t) (1 - 2 t).
inline constexpr tagPOINT kSCurve[]{{0, 0}, {3000, 9000}, {6000, -9000}, {9000, 0}};
/// x = 1000 (3 u²), y = 1000 (u³) for u from -3 to 3: a cusp at t = 0.5.
inline constexpr tagPOINT kCusp[]{{27000, -27000}, {-9000, 27000}, {-9000, -27000}, {27000, 27000}};
/// x = 1000 (u² - 4), y = 1000 (u³ - 4 u) for u from -3 to 3: it crosses itself at the origin, at t = 1/6 and 5/6.
inline constexpr tagPOINT kLoop[]{{5000, -15000}, {-7000, 31000}, {-7000, -31000}, {5000, 15000}};

inline Polycurve OneCubic(const tagPOINT* points) {
    Polycurve path;
    path.MoveTo(points[0]);
    path.CubicTo(points[1], points[2], points[3]);
    return path;
}

inline Polycurve Polyline(std::initializer_list<tagPOINT> points) {
    Polycurve path;
    path.AppendPolyline(points);
    return path;
}

inline Polycurve Polygon(std::initializer_list<tagPOINT> points) {
    Polycurve path = Polyline(points);
    path.CloseLastSubpathWithOptionalLine();
    return path;
}

inline Polycurve Box(int left, int bottom, int right, int top) {
    return Polygon({{left, bottom}, {right, bottom}, {right, top}, {left, top}});
}

inline Polycurve Circle(tagPOINT centre, double radius) {
    Polycurve path;
    path.CreateCircleSubpath(centre, radius);
    return path;
}

inline Polycurve operator+(Polycurve first, const Polycurve& second) {
    first.PushBack(second);
    return first;
}

inline Polycurve Reversed(Polycurve path) {
    VekCrv::Reverse(path.edit());
    return path;
}

inline std::vector<int> Types(const Polycurve& path) {
    return {path.types().begin(), path.types().end()};
}

inline std::vector<tagPOINT> Points(const Polycurve& path) {
    return {path.points().begin(), path.points().end()};
}

/// The least and the greatest distance from `target` of points spread over `path`.
inline std::pair<double, double> DistanceRange(const Polycurve& path, const Polycurve& target) {
    constexpr int kSteps = 8;
    std::pair<double, double> range{1e300, 0};
    for (const vek::Segment& segment : vek::Segments(path)) {
        for (int step = 0; step <= kSteps; ++step) {
            const tagPOINT point = *CRV_GetPointOnCurve(path, static_cast<int>(segment.last), 1.0 * step / kSteps);
            const double distance = VekCrv::FindClosestPoint(target, point).distance;
            range = {std::min(range.first, distance), std::max(range.second, distance)};
        }
    }
    return range;
}

/// How far two paths lie apart, at most.
inline double Separation(const Polycurve& a, const Polycurve& b) {
    return std::max(DistanceRange(a, b).second, DistanceRange(b, a).second);
}

inline testing::AssertionResult IsWellFormed(const Polycurve& path) {
    if (!VekCrv::IsValidCurve(path.types()))
        return testing::AssertionFailure() << "invalid kinds " << testing::PrintToString(Types(path));
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        if (subpath.closed() != vek::IsClosed(subpath.types.front()) ||
            (subpath.closed() && subpath.points.front() != subpath.points.back()))
            return testing::AssertionFailure() << "half-closed subpath at " << subpath.first;
    }
    return testing::AssertionSuccess();
}

class Random {
public:
    explicit Random(unsigned seed) : m_engine(seed) {}

    int Below(size_t limit) { return static_cast<int>(m_engine() % limit); }
    tagPOINT Point(int range) { return {Below(2 * range + 1) - range, Below(2 * range + 1) - range}; }
    std::array<tagPOINT, 4> Cubic(int range) { return {Point(range), Point(range), Point(range), Point(range)}; }

private:
    std::mt19937 m_engine;
};

}  // namespace samples
