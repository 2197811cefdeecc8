// From arrays of nodes to rings of segments, and whether a point lies in them.
#include "clip/operand.h"

#include <algorithm>

#include "clip/exact.h"
#include "clip/segments.h"
#include "port/guarded.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/vector.h"

using namespace TamMath;
using namespace vek;

namespace VekGfx::clip {
namespace {

/// How far from its start the detour of an open subpath turns.
constexpr int64_t kDetourLength = 1000;

/// What the end of a segment takes over from a line of no length behind it.
constexpr NODETYPE kInheritedFlags = kNodeClosed | kNodeJoint | kNodeLetter | kNodeEnabled;

bool FormsSubpath(const Subpath& nodes) {
    return nodes.hasSegments() && IsStart(nodes.types.front());
}

/// One cubic that runs out and back along a line encloses nothing, so it is no area even when marked as closed.
bool IsSpur(PathView nodes) {
    // The size is tested first, as the other tests read nodes 1 to 3.
    return nodes.size() == 4 && CubicFollowsAt(nodes.types, 1) && nodes.points[0] == nodes.points[3] &&
           nodes.points[1] == nodes.points[2];
}

/// False when the nodes end within a cubic.
bool ReadSegments(PathView nodes, const CLP6FlattenSettings* settings, CLP6Subpath::Segments& segments) {
    for (size_t first = 0, last = 0; first + 1 < nodes.size(); first = last) {
        // A segment shares its first node with the one before, so a cubic moves on by 3 nodes and
        // a line by 1. With a start and two controls, `last` is 3 of 3 nodes and the read fails.
        last = first + (IsControl(nodes.types[first + 1]) ? 3 : 1);
        if (last >= nodes.size())
            return false;

        // A cubic is kept even when its ends coincide, since it can still form a loop. A line
        // between equal points is dropped.
        if (last > first + 1 || nodes.points[first] != nodes.points[last]) {
            segments.push_back(MakeSegment(nodes.slice(first, last - first + 1), settings));
        } else if (!segments.empty()) {
            NODETYPE& end = segments.back().nodeTypes[segments.back().pointCount - 1];
            // Clearing first means that an inherited flag missing on the dropped node also
            // disappears from the segment's end.
            end = WithNodeFlags(WithoutNodeFlags(end, kInheritedFlags), nodes.types[last] & kInheritedFlags);
        }
        if (IsClosed(nodes.types[last]))
            break;
    }
    // Lines of no length at the front may have been dropped, so the first kept segment could begin
    // with the type of a later node.
    if (!segments.empty())
        segments.front().nodeTypes[0] = nodes.types.front();
    return true;
}

void AddLine(CLP6Subpath::Segments& segments, tagPOINT to, NODETYPE type, bool artificial) {
    const CLP6Segment& last = segments.back();
    // The end point and its type are copied before the vector grows, because growth may invalidate
    // `last`. The ring must already hold a segment.
    const std::array points{last.end(), to};
    const std::array types{last.nodeTypes[last.pointCount - 1], type};
    segments.push_back(MakeSegment({points, types}));
    segments.back().artificial = artificial;
}

void CloseRing(CLP6Subpath& ring) {
    const tagPOINT start = ring.segments.front().start();
    const tagPOINT end = ring.segments.back().end();
    if (!ring.closed) {
        // The detour leaves the start at a right angle to a level gap, so that it does not run
        // back along it: start (0, 0) and end (50, 0) turn at (0, 1000), while end (50, 80) turns
        // at (1000, 0).
        const tagPOINT turn = start.y == end.y ? tagPOINT{start.x, Saturate(start.y + kDetourLength)}
                                               : tagPOINT{Saturate(start.x + kDetourLength), start.y};
        AddLine(ring.segments, turn, kNodeLineEnd, true);
    }
    // An open ring still has to get from the turn back to its start, even if its own ends
    // coincide.
    if (!ring.closed || end != start)
        AddLine(ring.segments, start, kClosingLineNode, !ring.closed);
}

std::optional<CLP6Subpath> BuildRing(const Subpath& nodes, size_t pathSize, const CLP6FlattenSettings* settings) {
    CLP6Subpath ring;
    const bool isLast = nodes.last() + 1 == pathSize;
    // A spur that is the last subpath of the path keeps its closed mark.
    ring.closed = nodes.closed() && (isLast || !IsSpur(nodes));
    // The start node is counted too, so n nodes on the curve make n - 1 segments, and one more
    // place leaves room for both lines of a detour.
    ring.segments.reserve(std::ranges::count_if(nodes.types, IsOnCurve) + 1);
    if (!ReadSegments(nodes, settings, ring.segments))
        return std::nullopt;
    if (!ring.segments.empty())
        CloseRing(ring);

    ring.box = kEmptyRect;
    for (const CLP6Segment& segment : ring.segments)
        ring.box = Joined(ring.box, segment.box);
    return ring;
}

/// How many edges a ray from `point` to the right crosses; nothing when the point lies on one.
std::optional<int> CountCrossings(std::span<const tagPOINT> polyline, Vector2d point) {
    int crossings = 0;
    for (size_t i = 1; i < polyline.size(); ++i) {
        const Vector2d from = ToVector(polyline[i - 1]) - point;
        const Vector2d to = ToVector(polyline[i]) - point;
        const double turn = TamMath::Cross(from, to);
        // Zero turn puts the point on the edge's line, and a dot product of at most 0 puts it
        // between the ends or on one of them: (-2, 0) and (3, 0) give -6.
        if (turn == 0 && TamMath::Dot(from, to) <= 0)
            return std::nullopt;
        // An end level with the point counts as below, so a vertex on the ray is not counted
        // twice. The edge lies to the right when the turn agrees with its direction: from (4, -1)
        // to (4, 1) the turn is 8, and the edge goes up.
        if ((from.y > 0) != (to.y > 0) && (turn > 0) == (to.y > 0))
            ++crossings;
    }
    return crossings;
}

// The left side is not tested, because a box wholly to the right of the point is still crossed by
// the ray.
bool RayMeets(const tagRECT& box, Vector2d point) {
    return box.right >= point.x && box.bottom <= point.y && box.top >= point.y;
}

// Crossings of all rings are added up and an odd total means inside, so a ring within another
// makes a hole. Artificial lines take part when open rings are included.
std::optional<bool> IsInside(const CLP6Path& path, Vector2d point, bool includeOpen) {
    int total = 0;
    std::vector<tagPOINT> scratch;
    for (const CLP6Subpath& ring : path.subpaths) {
        // A ring wholly to the right can be skipped, as a closed outline crosses the ray an even
        // number of times. A single segment can't be skipped that way.
        if ((!ring.closed && !includeOpen) || !RayMeets(ring.box, point) || ring.box.left > point.x)
            continue;
        for (const CLP6Segment& segment : ring.segments) {
            if (!RayMeets(segment.box, point))
                continue;
            const std::optional<int> crossings = CountCrossings(Polyline(segment, scratch), point);
            if (!crossings)
                return std::nullopt;
            total += *crossings;
        }
    }
    return total % 2 != 0;
}

/// Moves `value`, if there is one, into `target`.
template <typename T>
bool Store(std::optional<T> value, T* target) {
    if (value)
        *target = std::move(*value);
    return value.has_value();
}

}  // namespace

// One subpath that ends within a cubic fails the whole path, whereas one without any length is
// left out.
std::optional<CLP6Path> LoadPath(PathView path, const CLP6FlattenSettings* settings) {
    CLP6Path operand;
    for (const Subpath& nodes : Subpaths(path)) {
        if (!FormsSubpath(nodes))
            continue;
        std::optional<CLP6Subpath> ring = BuildRing(nodes, path.size(), settings);
        if (!ring)
            return std::nullopt;
        if (!ring->segments.empty())
            operand.subpaths.push_back(std::move(*ring));
    }
    return operand;
}

}  // namespace VekGfx::clip

using namespace VekGfx::clip;
using VekGfx::GuardedOr;

int CLP6LoadOperand(const tagPOINT* points, const NODETYPE* nodeTypes, const int* starts, int k, CLP6Path* path,
                    const CLP6FlattenSettings* settings) {
    // The path is emptied before the checks, so a rejected call does not leave old subpaths
    // behind.
    CLP6FreePath(path);
    if (k < 1 || starts[k - 1] < 0 || starts[k] < starts[k - 1])
        return 0;
    const PathView upToEnd(points, nodeTypes, starts[k]);
    if (upToEnd.empty())
        return 1;
    // `k` counts from 1 and `starts` needs an entry past the object: with starts 0, 4, 9 and `k`
    // 2, nodes 4 to 8 are read.
    const PathView object = upToEnd.slice(starts[k - 1], starts[k] - starts[k - 1]);
    return GuardedOr(0, [&] { return Store(LoadPath(object, settings), path); });
}

int CLP6BuildSubpath(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int j, CLP6Subpath* subpath,
                     const CLP6FlattenSettings* settings) {
    const PathView path(points, nodeTypes, count);
    int number = 0;
    for (const Subpath& nodes : Subpaths(path)) {
        // `j` counts from 1 and passes over subpaths that don't qualify. Without a match,
        // `subpath` stays as it was.
        if (FormsSubpath(nodes) && ++number == j)
            return GuardedOr(0, [&] { return Store(BuildRing(nodes, path.size(), settings), subpath); });
    }
    return 0;
}

void CLP6FreeSubpath(CLP6Subpath* subpath) {
    if (subpath)
        *subpath = {};
}

void CLP6FreePath(CLP6Path* path) {
    if (path)
        *path = {};
}

// Answers 0 and leaves `inside` alone when the point lies on an outline, so callers must check the
// result first.
int CLP6PointInPath(const CLP6Path* path, double x, double y, int* inside, int includeOpen) {
    return GuardedOr(0, [&] {
        const std::optional<bool> answer = IsInside(*path, {x, y}, includeOpen != 0);
        if (answer)
            *inside = *answer;
        return answer.has_value();
    });
}
