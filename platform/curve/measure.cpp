// Boxes, areas, lengths, nearest points and inside tests of whole paths.
#include "vekplatform/curve/measure.h"

#include <numeric>

#include "curve/edge.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

using namespace vek;

namespace VekCrv {
namespace {

/// Rounding noise of this size does not push an edge of a box out by a whole unit.
constexpr double kBoxSlack = 1e-5;

// The curve's x and y can turn back only where its tangent is vertical or horizontal, so adding
// those points to its two ends, which the caller has already included, bounds the curve.
void IncludeExtremes(tagRECT& box, const CubicBezier& curve) {
    for (const auto& extremes : {curve.GetVerticalTangents(), curve.GetHorizontalTangents()}) {
        for (const double t : extremes) {
            const Vector2d at = curve.At(t);
            // Rounds outward, less the slack: x = 10.3 adds both 10 and 11, while x = 10.000004
            // floors and ceils to 10 and leaves the box alone.
            TamMath::IncludePoint(box, ToPoint({std::floor(at.x + kBoxSlack), std::floor(at.y + kBoxSlack)}));
            TamMath::IncludePoint(box, ToPoint({std::ceil(at.x - kBoxSlack), std::ceil(at.y - kBoxSlack)}));
        }
    }
}

CurvePosition PositionIn(const Segment& segment, int number, double t) {
    return {number, static_cast<int>(segment.first), static_cast<int>(segment.last), t};
}

// Clamping gives the box's nearest point, so the result is exactly 0 inside or on an edge. Needs
// left <= right and bottom <= top.
double DistanceToBox(const TamMath::Bounds& box, Vector2d point) {
    return Distance(point, {std::clamp(point.x, box.left, box.right), std::clamp(point.y, box.bottom, box.top)});
}

// Even-odd test: each edge that crosses the ray flips the answer. The line from the last point
// back to the first is counted up front, so an open subpath is treated as closed.
bool SubpathContains(const Subpath& subpath, Vector2d point) {
    bool inside = Edge::Line(ToVector(subpath.points.back()), ToVector(subpath.points.front())).CrossesRayFrom(point);
    for (const Segment& segment : subpath.segments())
        inside ^= Edge::From(segment).CrossesRayFrom(point);
    return inside;
}

/// The point of `node`, or for a control point the middle of its cubic.
Vector2d PointOnOutline(PathView path, size_t node) {
    // A first control point has its cubic's start one entry back, a second one two entries back.
    // The curve's middle is used because control points generally lie off the outline.
    for (size_t back = 1; back <= 2 && back <= node; ++back) {
        if (CubicFollowsAt(path.types, node - back + 1))
            return CubicBezier(&path.points[node - back]).At(0.5);
    }
    return ToVector(path.points[node]);
}

}  // namespace

tagRECT GetLooseBBox(std::span<const tagPOINT> points) {
    return points.empty() ? tagRECT{} : TamMath::GetPointsBBox(points);
}

tagRECT GetTightBBox(PathView path) {
    if (path.empty())
        return {};
    tagRECT box = TamMath::kEmptyRect;
    for (const Subpath& subpath : Subpaths(path)) {
        TamMath::IncludePoint(box, subpath.points.front());
        for (const Segment& segment : subpath.segments()) {
            TamMath::IncludePoint(box, segment.end());
            // A cubic stays within the hull of its four points. Both ends are in the box by now,
            // so the extremes need solving only if a control point lies outside it.
            if (segment.isCubic() &&
                !(TamMath::IsPointInRect(box, segment.points[1]) && TamMath::IsPointInRect(box, segment.points[2])))
                IncludeExtremes(box, CubicBezier(segment.points));
        }
    }
    return box;
}

// Measuring around the subpath's own first point lets the closing line add nothing, so open
// subpaths count as if closed.
double GetArea(PathView path) {
    double area = 0;
    for (const Subpath& subpath : Subpaths(path)) {
        for (const Segment& segment : subpath.segments())
            area += Edge::From(segment).AreaAround(ToVector(subpath.points.front()));
    }
    return area;
}

// Sums a fan of triangles from the first point. The sign follows the direction: (0,0), (4,0),
// (4,3) gives 12 / 2 = 6, the reverse order -6. Fewer than three points give 0.
double GetPolygonArea(std::span<const tagPOINT> points) {
    double doubled = 0;
    for (size_t i = 2; i < points.size(); ++i)
        doubled += Cross(ToVector(points[i - 1]) - ToVector(points[0]), ToVector(points[i]) - ToVector(points[0]));
    return doubled / 2;
}

double GetLength(const Segment& segment) {
    return Edge::From(segment).Length();
}

double GetLength(PathView path) {
    double length = 0;
    for (const Segment& segment : Segments(path))
        length += GetLength(segment);
    return length;
}

// `node` is the last node of the segment that `t` refers to. For a node inside a cubic only the
// segments that end before it count, and `t` is ignored.
double GetLengthAlongCurveTo(PathView path, int node, double t) {
    double length = 0;
    for (const Segment& segment : Segments(path)) {
        if (std::cmp_greater(segment.last, node))
            break;
        // `t` is a curve parameter, not a share of the length. From 1 on the whole segment counts,
        // and below 0 nothing of it.
        const bool partly = std::cmp_equal(segment.last, node) && t < 1;
        length += partly ? Edge::From(segment).Subsection(0, std::max(t, 0.0)).Length() : GetLength(segment);
    }
    return length;
}

CurvePosition GetPositionAtRelativeLength(PathView path, double relativeLength) {
    // Written as a negation so that NaN is turned away too.
    if (!(relativeLength >= 0 && relativeLength <= 1))
        return {};
    std::vector<double> lengths;
    for (const Segment& segment : Segments(path))
        lengths.push_back(GetLength(segment));
    // Adds in the same order as `before` below, so that a relative length of 1 matches the end of
    // the last segment exactly despite rounding.
    const double target = relativeLength * std::accumulate(lengths.begin(), lengths.end(), 0.0);

    double before = 0;
    int number = 0;
    for (const Segment& segment : Segments(path)) {
        const double length = lengths[number];
        if (target == before + length)
            return PositionIn(segment, number, length > 0 ? 1 : 0);
        // With line lengths 20 and 80 and a relative length of 0.5, the target is 50, the rest 30
        // and t = 30 / 80 = 0.375. `length` cannot be 0 here, as the target is not below `before`.
        if (target < before + length) {
            const double rest = target - before;
            return PositionIn(segment, number,
                              segment.isCubic() ? CubicBezier(segment.points).ParameterAtLength(rest) : rest / length);
        }
        before += length;
        ++number;
    }
    return {};
}

std::optional<tagPOINT> GetPointOnCurve(PathView path, const CurvePosition& position) {
    return CRV_GetPointOnCurve(path, position.lastNode, position.t);
}

CurveDistance FindClosestPoint(PathView path, tagPOINT point) {
    const Vector2d target = ToVector(point);
    CurveDistance best;
    int number = 0;
    for (const Segment& segment : Segments(path)) {
        const Edge edge = Edge::From(segment);
        // The curve lies within its hull, so the distance to that box is a lower bound, and
        // segments that cannot beat the best are skipped without the costlier search. On a tie the
        // earlier segment stays.
        if (DistanceToBox(Hull(edge.curve), target) < best.distance) {
            const double t = edge.isLine ? ClosestParameterOnLine(edge.start(), edge.end(), target)
                                         : edge.curve.FindClosestParameter(target);
            if (const double distance = Distance(edge.curve.At(t), target); distance < best.distance)
                best = {PositionIn(segment, number, t), distance};
        }
        // Counts skipped segments too, as the number is the segment's place in the path.
        ++number;
    }
    return best;
}

CurveDistance FindFarthestPoint(PathView path, tagPOINT point) {
    const Vector2d target = ToVector(point);
    CurveDistance best;
    int number = 0;
    for (const Segment& segment : Segments(path)) {
        const CubicBezier curve = Edge::From(segment).curve;
        const double t = curve.FindFarthestParameter(target);
        // found() lets the first segment in even when its distance is 0.
        if (const double distance = Distance(curve.At(t), target); !best.found() || distance > best.distance)
            best = {PositionIn(segment, number, t), distance};
        ++number;
    }
    return best;
}

// Subpaths combine by even-odd, whatever their direction: a point inside two nested ones is
// outside the shape.
bool IsPointInShape(PathView path, tagPOINT point) {
    bool inside = false;
    for (const Subpath& subpath : Subpaths(path))
        inside ^= SubpathContains(subpath, ToVector(point));
    return inside;
}

bool IsPointInPolygon(std::span<const tagPOINT> polygon, tagPOINT point) {
    bool inside = false;
    // Starts with the closing edge from the last point to the first. For an empty polygon
    // `previous` wraps around, but the loop never runs to use it.
    for (size_t i = 0, previous = polygon.size() - 1; i < polygon.size(); previous = i++)
        inside ^= Edge::Line(ToVector(polygon[previous]), ToVector(polygon[i])).CrossesRayFrom(ToVector(point));
    return inside;
}

}  // namespace VekCrv

std::optional<tagPOINT> CRV_GetPointOnCurve(PathView path, int node, double t) {
    const auto segment = VekCrv::SegmentEndingAt(path, node);
    if (!segment)
        return std::nullopt;
    return TamMath::ToPoint(VekCrv::Edge::From(*segment).curve.At(t));
}

// `probe` is an offset from `subpathStart`, and the point found there stands for the whole
// subpath. It is a hole if an odd number of the other subpaths contain it. Nodes outside the path
// give false.
bool UTLIsSubpathHole_Ex(PathView path, int subpathStart, int probe) {
    // Summed in 64 bits so that two large ints cannot overflow before the range check.
    const int64_t node = int64_t{subpathStart} + probe;
    if (subpathStart < 0 || node < 0 || std::cmp_greater_equal(node, path.size()))
        return false;
    const TamMath::Vector2d point = VekCrv::PointOnOutline(path, static_cast<size_t>(node));
    const size_t own = subpathStart;
    bool isHole = false;
    for (const Subpath& subpath : Subpaths(path)) {
        if (own < subpath.first || own > subpath.last())
            isHole ^= VekCrv::SubpathContains(subpath, point);
    }
    return isHole;
}

// The rectangle counts as filled, so a curve wholly inside it intersects. A negative tolerance
// acts as 0.
bool CRV_BezierIntersectsRect(const tagPOINT* curve, const tagRECT& rect, double tolerance) {
    const TamMath::CubicBezier cubic(curve);
    const double margin = std::max(0.0, tolerance);
    const TamMath::Bounds given = TamMath::ToBounds(TamMath::Upward(rect));
    const TamMath::Bounds box{given.left - margin, given.top + margin, given.right + margin, given.bottom - margin};
    if (!VekCrv::BoxesMeet(VekCrv::Hull(cubic), box))
        return false;
    // One end is enough to test: a curve that starts outside and reaches the box must cross one of
    // the sides tried below.
    if (VekCrv::DistanceToBox(box, cubic.p0) == 0)
        return true;
    const auto corners = GetRectCorners(box);
    for (size_t i = 0; i < corners.size(); ++i) {
        if (!cubic.FindBezierLineIntersection(corners[i], corners[(i + 1) % corners.size()]).empty())
            return true;
    }
    return false;
}
