// Single segments: their polylines, their parts and their comparison.
#include "clip/segments.h"

#include <algorithm>

#include "clip/exact.h"
#include "clip/points.h"
#include "port/guarded.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/flatten.h"
#include "vekplatform/math/rect.h"

using namespace TamMath;
using namespace vek;

namespace VekGfx::clip {
namespace {

/// A cubic's size is the longer side of its box, in steps of this many units.
constexpr int64_t kSizeUnit = 8;

// One row of the table below: a cubic of at least `leastSize` steps gets a polyline of `flatCount`
// points, which is one more than its edges.
struct Fineness {
    int64_t leastSize;
    uint16_t flatCount;
};
// The first row that fits wins, so the sizes must fall from row to row, and the last must be 0 so
// that the search in FlatCount finds a row for each size. A cubic whose box is 300 units long has
// size 300 / 8 = 37, misses 65, meets 33 and gets 33 points.
constexpr Fineness kFineness[] = {{65, 65}, {33, 33}, {17, 17}, {5, 5}, {3, 3}, {2, 2}, {0, 3}};

uint16_t FlatCount(const CLP6Segment& cubic, const CLP6FlattenSettings* settings) {
    if (settings && settings->enabled)
        return static_cast<uint16_t>(CalculateNumBezierLines(cubic.points.data(), settings->tolerance) + 1);
    const int64_t size = std::max(GetRectWidth(cubic.box), GetRectHeight(cubic.box)) / kSizeUnit;
    return std::ranges::find_if(kFineness, [size](Fineness row) { return size >= row.leastSize; })->flatCount;
}

/// A cut lies on the polyline, not on the curve. Each handle moves with its end, which keeps the tangent.
std::array<tagPOINT, 4> SubCurve(const CLP6Segment& cubic, CLP6Segment::Cut from, CLP6Segment::Cut to) {
    // If the curve's part starts at (10.4, 20) with its handle at (15.4, 20) and the cut is at
    // (10, 20), the handle goes to (15, 20).
    const CubicBezier part = CubicBezier(cubic.points.data()).Subsection(from.t, to.t);
    return {from.point, ToPoint(part.p1 - part.p0 + ToVector(from.point)),
            ToPoint(part.p2 - part.p3 + ToVector(to.point)), to.point};
}

// The line may run either way. Both control points must lie exactly on it, with no tolerance.
bool IsStraightCubicOn(const CLP6Segment& cubic, const CLP6Segment& line) {
    const bool sameEnds = (cubic.start() == line.start() && cubic.end() == line.end()) ||
                          (cubic.start() == line.end() && cubic.end() == line.start());
    return sameEnds && Orientation(line.start(), line.end(), cubic.points[1]) == 0 &&
           Orientation(line.start(), line.end(), cubic.points[2]) == 0;
}

}  // namespace

// Takes at most four nodes, the room in `points`. The box covers the control points as well, so it
// holds the whole curve, though not always tightly. FlatCount reads the box and the points, so it
// has to come after the loop.
CLP6Segment MakeSegment(PathView nodes, const CLP6FlattenSettings* settings) {
    CLP6Segment segment;
    segment.pointCount = static_cast<uint8_t>(nodes.size());
    segment.box = kEmptyRect;
    for (size_t i = 0; i < nodes.size(); ++i) {
        segment.points[i] = nodes.points[i];
        segment.nodeTypes[i] = nodes.types[i];
        IncludePoint(segment.box, nodes.points[i]);
    }
    if (segment.isCubic())
        segment.flatCount = FlatCount(segment, settings);
    return segment;
}

// The result views either the segment's own storage or `scratch`, so it holds only until that one
// changes. Callers that need two polylines at once need two scratch vectors.
std::span<const tagPOINT> Polyline(const CLP6Segment& segment, std::vector<tagPOINT>& scratch) {
    if (!segment.isCubic())
        return segment.polygon();
    if (!segment.flatPoints().empty())
        return segment.flatPoints();
    scratch.resize(segment.flatCount);
    // The last argument counts edges, one less than the points that `scratch` was sized for.
    BezierToLines(segment.points.data(), scratch.data(), static_cast<int>(segment.flatCount) - 1);
    return scratch;
}

CLP6Segment SubSegment(const CLP6Segment& segment, CLP6Segment::Cut from, CLP6Segment::Cut to) {
    // The point is compared as well as the parameter, since a cut at parameter 0 may still have a
    // point other than the segment's start.
    const bool keepsStart = from.t == 0 && from.point == segment.start();
    const bool keepsEnd = to.t == 1 && to.point == segment.end();
    if (keepsStart && keepsEnd)
        return MakeSegment({segment.points.data(), segment.nodeTypes.data(), segment.pointCount});

    // An end that is kept keeps its node type with its flags; an end made by a cut begins as a
    // plain line node.
    const NODETYPE startType = keepsStart ? segment.nodeTypes[0] : kLineNode;
    const NODETYPE endType = keepsEnd ? segment.nodeTypes[segment.pointCount - 1] : kLineNode;
    if (segment.isCubic()) {
        const std::array curve = SubCurve(segment, from, to);
        const std::array types{startType, segment.nodeTypes[1], segment.nodeTypes[2],
                               WithNodeKind(endType, kNodeCurveEnd)};
        // A part that has become flat falls through and is written as a line between the two cuts.
        if (!CLPIsCurveFlat(curve[0], curve[1], curve[2], curve[3]))
            return MakeSegment({curve, types});
    }
    const std::array line{from.point, to.point};
    const std::array types{startType, WithNodeKind(endType, kNodeLineEnd)};
    return MakeSegment({line, types});
}

double FlatteningError(const CLP6Segment& cubic) {
    // A chord over a parameter step h lies within h² / 8 of the greatest second derivative, which is six times the
    // greater second difference of the control points.
    const size_t edges = (cubic.flatPoints().empty() ? cubic.flatCount : cubic.flatPoints().size()) - 1;
    const std::array<tagPOINT, 4>& p = cubic.points;
    const auto bend = [](tagPOINT a, tagPOINT b, tagPOINT c) {
        return Length(ToVector(a) - 2 * ToVector(b) + ToVector(c));
    };
    // The 0.75 is 6 / 8, and h is 1 / `edges`. For (0, 0), (30, 60), (60, 60), (90, 0) both second
    // differences have length 60, so 4 edges give 0.75 * 60 / 16, about 2.8 units.
    return 0.75 * std::max(bend(p[0], p[1], p[2]), bend(p[1], p[2], p[3])) / static_cast<double>(edges * edges);
}

bool IsPartOf(const CLP6Segment& piece, const CLP6Segment& cubic, CLP6Segment::Cut from, CLP6Segment::Cut to,
              double reach) {
    if (!piece.isCubic() || !cubic.isCubic() || piece.start() != from.point || piece.end() != to.point)
        return false;
    // The cut as it would be written, unrounded. Where two cubics share their ends, they lie apart by at most 4/9 of
    // the sum of how far their handles do.
    const CubicBezier part = CubicBezier(cubic.points.data()).Subsection(from.t, to.t);
    // The same handles as SubCurve makes, but before rounding to whole points.
    const double first = Length(ToVector(piece.points[1]) - (part.p1 - part.p0 + ToVector(from.point)));
    const double second = Length(ToVector(piece.points[2]) - (part.p2 - part.p3 + ToVector(to.point)));
    // The weight of one handle, 3t(1 - t)², is at most 4/9. Handles that are 3 and 6 units off
    // thus bound the gap by 9 * 4 / 9 = 4.
    return (first + second) * 4 / 9 <= reach;
}

// Drops artificial segments from the end only; one with a real segment behind it stays. Empty when
// all are artificial. The result views the subpath's own segments.
std::span<const CLP6Segment> RealSegments(const CLP6Subpath& subpath) {
    std::span<const CLP6Segment> segments = subpath.segments;
    while (!segments.empty() && segments.back().artificial)
        segments = segments.first(segments.size() - 1);
    return segments;
}

}  // namespace VekGfx::clip

int CLP6FlattenSegment(CLP6Segment* segment) {
    if (!segment->isCubic() || !segment->flatPoints().empty())
        return 0;
    // The segment's own notes serve as the scratch vector, so the polyline stays with the segment
    // and later calls of Polyline return it without computing it again.
    return VekGfx::GuardedOr(
        0, [&] { return !VekGfx::clip::Polyline(*segment, segment->EnsureNotes().flatPoints).empty(); });
}

int CLP6SegmentsCoincide(const CLP6Segment* a, const CLP6Segment* b) {
    using VekGfx::clip::IsStraightCubicOn;
    // IsStraightCubicOn takes the cubic first, hence the swap.
    if (a->isCubic() != b->isCubic())
        return a->isCubic() ? IsStraightCubicOn(*a, *b) : IsStraightCubicOn(*b, *a);
    const std::span<const tagPOINT> other = b->polygon();
    // Two segments of one kind coincide when their points match in order or reversed, control
    // points included; node types are not compared. So (0, 0) to (10, 0) coincides with (10, 0) to
    // (0, 0).
    return std::ranges::equal(a->polygon(), other) || std::equal(other.rbegin(), other.rend(), a->points.begin());
}
