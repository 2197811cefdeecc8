// Segments with real coordinates, the form in which the library's own algorithms work on a path.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/bounds.h"

namespace VekCrv {

using TamMath::CubicBezier;
using TamMath::ToPoint;
using TamMath::ToVector;
using TamMath::Vector2d;

/// A line is held as a cubic of constant speed, so that most code need not tell the two apart.
struct Edge {
    CubicBezier curve;
    bool isLine = false;

    static Edge Line(Vector2d start, Vector2d end) { return {CubicBezier::FromLine(start, end), true}; }
    static Edge From(const vek::Segment& segment) {
        return segment.isCubic() ? Edge{CubicBezier(segment.points)}
                                 : Line(ToVector(segment.start()), ToVector(segment.end()));
    }

    Vector2d start() const { return curve.p0; }
    Vector2d end() const { return curve.p3; }
    bool IsPoint() const { return curve.p0 == curve.p1 && curve.p0 == curve.p2 && curve.p0 == curve.p3; }
    double Length() const { return isLine ? Distance(start(), end()) : curve.Length(); }
    Edge Reversed() const { return {curve.Reversed(), isLine}; }
    Edge Subsection(double from, double to) const { return {curve.Subsection(from, to), isLine}; }

    /// The unit direction of travel; zero for a point.
    Vector2d Direction(double t) const;
    /// Meetings with `other`, by the rules of the intersection calls of `CubicBezier`.
    TamMath::CurveIntersections Intersections(const Edge& other) const;
    /// The signed area between the edge and the two lines from its ends to `origin`.
    double AreaAround(Vector2d origin) const;
    /// Whether the edge crosses the ray from `point` towards +x an odd number of times.
    bool CrossesRayFrom(Vector2d point) const;
};

/// Edges that follow one another.
using Chain = std::vector<Edge>;

/// The segments of `subpath`, without those that are a single point.
Chain ToChain(vek::PathView subpath);
/// The same, with a line back to the start where that is missing.
Chain ToRing(vek::PathView subpath);

void ReverseChain(Chain& chain);
double RingArea(std::span<const Edge> ring);
bool RingContains(std::span<const Edge> ring, Vector2d point);

/// Turns outer rings counter-clockwise and holes clockwise, so that the area lies on the left of each.
void OrientRings(std::vector<Chain>& rings);

/// Appends `edge`, rounded, but for its start. Its end gets the flags of `endType`.
void AppendEdge(Polycurve& path, const Edge& edge, NODETYPE endType = vek::kNodeJoint);
/// Appends `ring` as a closed subpath, unless rounding leaves it without area.
void AppendRing(Polycurve& path, std::span<const Edge> ring);

/// The box of the control points, which holds the curve.
inline TamMath::Bounds Hull(const CubicBezier& c) {
    const auto [left, right] = std::minmax({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
    const auto [bottom, top] = std::minmax({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
    return {left, top, right, bottom};
}

inline bool BoxesMeet(const TamMath::Bounds& a, const TamMath::Bounds& b, double slack = 0) {
    return a.left <= b.right + slack && b.left <= a.right + slack && a.bottom <= b.top + slack &&
           b.bottom <= a.top + slack;
}

/// `v` at length 1, or zero.
inline Vector2d Unit(Vector2d v) {
    const double length = Length(v);
    return length > 0 ? v / length : Vector2d{};
}

/// The angle from direction `from` to direction `to`, from -π to π and positive to the left.
inline double Turn(Vector2d from, Vector2d to) {
    return std::atan2(Cross(from, to), Dot(from, to));
}

}  // namespace VekCrv
