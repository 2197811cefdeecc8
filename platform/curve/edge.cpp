// Areas, inside tests and conversions of edges and of rings made of them.
#include "curve/edge.h"

#include "curve/polynomial.h"

namespace VekCrv {

// Handles edges, each a straight line or a cubic, and the rings they form end to start. A subpath
// becomes a chain and then a ring, whose signed area and even-odd inside test are gathered edge by
// edge. OrientRings uses both to turn outer rings positive and holes negative, and AppendRing
// rounds a ring into a path. The area and the inside test need a closed ring, which ToRing ensures
// by adding a line where the ends differ.
Vector2d Edge::Direction(double t) const {
    return Unit(isLine ? end() - start() : curve.SafeBezierTangent(t));
}

TamMath::CurveIntersections Edge::Intersections(const Edge& other) const {
    return other.isLine ? curve.FindBezierLineIntersection(other.start(), other.end())
                        : curve.FindBezierIntersections(other.curve);
}

double Edge::AreaAround(Vector2d origin) const {
    const double triangle = Cross(start() - origin, end() - origin) / 2;
    if (isLine)
        return triangle;
    const Vector2d u = curve.p1 - curve.p0;
    const Vector2d v = curve.p2 - curve.p0;
    const Vector2d w = curve.p3 - curve.p0;
    // Adds the area between chord and curve to the triangle. For (0, 0), (0, 1), (1, 1), (1, 0)
    // the crosses sum to -1 - 1 - 2 = -4, which gives -0.6, negative because the curve runs
    // clockwise.
    return triangle + 3 * (Cross(u, v) + Cross(u, w) + 2 * Cross(v, w)) / 20;
}

bool Edge::CrossesRayFrom(Vector2d point) const {
    // A place at the ray's height counts as below it, so that two edges that meet there are not both counted.
    const auto above = [&](Vector2d place) { return place.y > point.y; };
    const bool changesSide = above(start()) != above(end());
    // The ray runs towards greater x. For a line from (5, 0) up to (5, 10) and the point (2, 4),
    // the cross product is 30 and the end is above, so the crossing counts.
    if (isLine)
        return changesSide && (Cross(end() - start(), point - start()) > 0) == above(end());

    const TamMath::Bounds hull = Hull(curve);
    if (hull.right <= point.x || hull.top <= point.y || hull.bottom > point.y)
        return false;
    // With the whole curve to the right of the point, every crossing lies on the ray, and their
    // parity depends only on the sides of the two ends.
    if (hull.left > point.x)
        return changesSide;

    const Polynomial<3> height = ProjectCurve(curve, point, {0, 1});
    TamMath::CurveParameters stretchEnds = curve.GetHorizontalTangents();
    // Horizontal tangents cut the curve into stretches of steady rise or fall, each with at most
    // one crossing. The added 1 closes the last stretch.
    stretchEnds.push_back(1);
    bool odd = false;
    double from = 0;
    for (const double to : stretchEnds) {
        const bool rising = above(curve.At(to));
        if (above(curve.At(from)) != rising)
            odd ^= curve.At(SolveBracketed(height, height.Derivative(), from, to, rising)).x > point.x;
        from = to;
    }
    return odd;
}

Chain ToChain(vek::PathView subpath) {
    Chain chain;
    for (const vek::Segment& segment : vek::Segments(subpath)) {
        if (const Edge edge = Edge::From(segment); !edge.IsPoint())
            chain.push_back(edge);
    }
    return chain;
}

Chain ToRing(vek::PathView subpath) {
    Chain ring = ToChain(subpath);
    // Only an exact match of the ends counts as closed; the smallest gap gets a line.
    if (!ring.empty() && ring.back().end() != ring.front().start())
        ring.push_back(Edge::Line(ring.back().end(), ring.front().start()));
    return ring;
}

void ReverseChain(Chain& chain) {
    // Reversing the order alone would leave the edges pointing the old way, so each one is turned
    // as well.
    std::reverse(chain.begin(), chain.end());
    for (Edge& edge : chain)
        edge = edge.Reversed();
}

double RingArea(std::span<const Edge> ring) {
    double area = 0;
    // For a closed ring the sum does not depend on the origin. One of its own points keeps the
    // products small, and so the rounding error.
    for (const Edge& edge : ring)
        area += edge.AreaAround(ring.front().start());
    return area;
}

bool RingContains(std::span<const Edge> ring, Vector2d point) {
    bool inside = false;
    for (const Edge& edge : ring)
        inside ^= edge.CrossesRayFrom(point);
    return inside;
}

void OrientRings(std::vector<Chain>& rings) {
    // Rings may touch or overlap, so one counts as inside another only when several of its points are.
    const auto liesInside = [](const Chain& inner, const Chain& outer) {
        constexpr size_t kProbes = 8;
        constexpr double kProbeParameter = 0.41;
        // Spreads at most 8 probes over the ring: 20 edges give a stride of 3 and probes on edges
        // 0, 3, up to 18.
        const size_t stride = inner.size() / kProbes + 1;
        for (size_t i = 0; i < inner.size(); i += stride) {
            if (!RingContains(outer, inner[i].curve.At(kProbeParameter)))
                return false;
        }
        return true;
    };
    for (Chain& ring : rings) {
        bool isHole = false;
        // A ring inside two others is not a hole but an island. The inside test ignores direction,
        // so outer rings already reversed in this loop still answer the same.
        for (const Chain& other : rings)
            isHole ^= &other != &ring && liesInside(ring, other);
        if ((RingArea(ring) < 0) != isHole)
            ReverseChain(ring);
    }
}

void AppendEdge(Polycurve& path, const Edge& edge, NODETYPE endType) {
    if (!edge.isLine) {
        path.PushBack(ToPoint(edge.curve.p1), vek::kNodeControl);
        path.PushBack(ToPoint(edge.curve.p2), vek::kNodeControl);
    }
    path.PushBack(ToPoint(edge.end()),
                  vek::WithNodeKind(endType, edge.isLine ? vek::kNodeLineEnd : vek::kNodeCurveEnd));
}

void AppendRing(Polycurve& path, std::span<const Edge> ring) {
    if (ring.empty())
        return;
    Polycurve rounded;
    rounded.MoveTo(ToPoint(ring.front().start()));
    for (const Edge& edge : ring)
        AppendEdge(rounded, edge);
    // Makes the ring close exactly after rounding, before short segments are removed.
    rounded.points().back() = rounded.points().front();
    rounded.RemoveShortSegments(0, true);
    rounded.CloseLastSubpathWithOptionalLine();
    // A ring that rounding has flattened to no area is dropped.
    if (rounded.GetArea() != 0)
        path.PushBack(rounded);
}

}  // namespace VekCrv
