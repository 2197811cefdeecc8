// From operation codes to the operations of the overlay, and from their paths to result arrays.
#include "clip/boolean.h"

#include <algorithm>

#include "clip/combine.h"
#include "clip/overlay/assembly.h"
#include "clip/overlay/overlay.h"
#include "clip/result.h"
#include "clip/segments.h"
#include "port/guarded.h"

using VekCrv::Polycurve;

namespace VekGfx::clip {
namespace {

// Rings are compared pairwise in stored order, so equal areas whose rings or segments are listed
// in another order count as different and take the general way through the overlay.
bool AreIdentical(const CLP6Path& a, const CLP6Path& b) {
    const auto coincide = [](const CLP6Segment& s, const CLP6Segment& t) { return CLP6SegmentsCoincide(&s, &t) != 0; };
    const auto sameRing = [&](const CLP6Subpath& s, const CLP6Subpath& t) {
        return s.box == t.box && s.consumed == t.consumed && std::ranges::equal(s.segments, t.segments, coincide);
    };
    return std::ranges::equal(a.subpaths, b.subpaths, sameRing);
}

// A path minus itself is empty either way round; under every other code the path itself is the
// result, with no crossings to search for.
Combination CombineWithItself(const CLP6Path& path, uint32_t op) {
    Combination result;
    if (IsDifference(op) || op == kClipReverseDifference)
        return result;
    for (const CLP6Subpath& subpath : path.subpaths) {
        if (IsLive(subpath))
            CLP6EmitWholeSubpath(RealSegments(subpath), subpath.closed, result.path);
    }
    // As the three parts of a split, the intersection holds everything and both differences are
    // empty: a path of 5 nodes gives the ends 5, 5, 5.
    result.partEnds.fill(result.path.GetNumPoints());
    return result;
}

/// Takes the areas of `b` away, then cuts the rest along its lines.
void CLP6CombineWithOpenOperand(const CLP6Path& a, const CLP6Path& b, Polycurve& out) {
    if (std::ranges::none_of(b.subpaths, IsArea)) {
        CLP6CutByOpenPath(a, b, out);
        return;
    }
    // The lines of `b` play no part in this step, and the remainder must be loaded as an operand
    // again before they can cut it.
    Polycurve rest;
    Subtract(a, b, false, rest);
    // A result always loads again; were it not to, the throw would fail the call at the edge of the library.
    CLP6CutByOpenPath(LoadPath(rest).value(), b, out);  // NOLINT(bugprone-unchecked-optional-access)
}

// A code that matches no branch, `kClipSplitThree` among them, gives an empty path. The test for
// lines in `b` has to come before the plain difference, which would otherwise take every
// difference.
Polycurve Apply(const CLP6Path& a, const CLP6Path& b, uint32_t op, bool includeOpen) {
    Polycurve out;
    if (op == kClipUnion)
        Unite(std::array{&a, &b}, out);
    else if (op == kClipIntersection)
        Intersect(a, b, includeOpen, out);
    else if (op == kClipReverseDifference)
        SubtractFrom(a, b, includeOpen, out);
    else if (IsDifference(op) && std::ranges::any_of(b.subpaths, IsLine))
        CLP6CombineWithOpenOperand(a, b, out);
    else if (IsDifference(op))
        Subtract(a, b, includeOpen, out);
    return out;
}

/// The lines of a path closed by way of their detours, which become edges like the others.
CLP6Path WithLinesClosed(const CLP6Path& path) {
    CLP6Path closed = path;
    for (CLP6Subpath& subpath : closed.subpaths) {
        if (!IsLine(subpath))
            continue;
        // Closedness is recorded in three places, the subpath, its segments and the type of its
        // first node, and all three are changed together. The subpath must have at least one
        // segment.
        subpath.closed = true;
        for (CLP6Segment& segment : subpath.segments)
            segment.artificial = false;
        subpath.segments.front().nodeTypes[0] |= vek::kNodeClosed;
    }
    return closed;
}

/// Beside areas, the lines of the first operand are split as areas too.
Combination CLP6SplitThree(const CLP6Path& first, const CLP6Path& b, bool includeOpen) {
    // Only a first operand that mixes areas and lines is copied and closed; otherwise `a` refers
    // to the caller's operand.
    const bool closesLines = std::ranges::any_of(first.subpaths, IsArea) && std::ranges::any_of(first.subpaths, IsLine);
    const CLP6Path closed = closesLines ? WithLinesClosed(first) : CLP6Path();
    const CLP6Path& a = closesLines ? closed : first;
    Combination split;
    // All parts go into one path, so each end is a running total: parts of 8, 5 and 0 nodes give
    // the ends 8, 13, 13.
    Intersect(a, b, includeOpen, split.path);
    split.partEnds[0] = split.path.GetNumPoints();
    Subtract(a, b, includeOpen, split.path);
    split.partEnds[1] = split.path.GetNumPoints();
    // A first operand of lines alone is only divided by the second.
    if (std::ranges::any_of(a.subpaths, IsArea) || std::ranges::none_of(a.subpaths, IsLine))
        SubtractFrom(a, b, includeOpen, split.path);
    // When the reverse difference was skipped, this equals the end before it, which marks the
    // third part as empty.
    split.partEnds[2] = split.path.GetNumPoints();
    return split;
}

void Consume(CLP6Path& path) {
    for (CLP6Subpath& subpath : path.subpaths)
        subpath.consumed = true;
}

}  // namespace

Combination Combine(const CLP6Path& a, const CLP6Path& b, uint32_t op, bool includeOpen) {
    if (AreIdentical(a, b))
        return CombineWithItself(a, op);
    return op == kClipSplitThree ? CLP6SplitThree(a, b, includeOpen) : Combination{Apply(a, b, op, includeOpen)};
}

// With an offset of 0, the ends 8, 13, 13 become the bounds 0, 8, 13, 13, so `starts` needs room
// for four.
void WritePartBounds(const Combination& split, int offset, int* starts) {
    starts[0] = 0;
    std::ranges::transform(split.partEnds, starts + 1, [offset](int end) { return offset + end; });
}

}  // namespace VekGfx::clip

using namespace VekGfx;
using namespace VekGfx::clip;

int CLP6CombinePaths(CLP6Path* a, CLP6Path* b, uint32_t op, tagPOINT** points, NODETYPE** nodeTypes, int* count,
                     int* starts, int* capacity, int includeOpen) {
    // Refused before any work, so the operands are not yet consumed.
    if (op == kClipSplitThree && !starts)
        return 0;
    return GuardedOr(0, [&] {
        const Combination result = Combine(*a, *b, op, includeOpen != 0);
        // Marked only after combining, because the test for identical operands compares these
        // flags. The operands stay consumed even if appending then fails.
        Consume(*a);
        Consume(*b);
        // Read before appending, which moves the count on.
        const int offset = *count;
        if (!AppendToResult(result.path, points, nodeTypes, count, capacity))
            return false;
        // Reached only once the nodes are appended, so a failed call leaves `starts` untouched.
        if (op == kClipSplitThree)
            WritePartBounds(result, offset, starts);
        return true;
    });
}

int CLP6BooleanOp(CLP6Path* a, CLP6Path* b, uint32_t op, tagPOINT** points, NODETYPE** nodeTypes, int* count,
                  int* capacity, int includeOpen) {
    return GuardedOr(0, [&] {
        const Polycurve result = Apply(*a, *b, op, includeOpen != 0);
        Consume(*a);
        Consume(*b);
        return AppendToResult(result, points, nodeTypes, count, capacity);
    });
}

int CLP6SelfUnion(CLP6Path* path, tagPOINT** points, NODETYPE** nodeTypes, int* count, int* capacity) {
    return GuardedOr(0, [&] {
        // The outline is built apart from the caller's arrays, which are touched only once it is
        // complete.
        Polycurve result;
        ResolveOverlaps(*path, result);
        Consume(*path);
        return AppendToResult(result, points, nodeTypes, count, capacity);
    });
}
