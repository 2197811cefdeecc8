// Queries and changes that concern only the structure of a path.
#include "vekplatform/curve/subpaths.h"

#include <algorithm>

#include "vekplatform/curve/polycurve.h"

using namespace vek;

namespace {

bool Holds(std::span<const NODETYPE> types, int node) {
    return node >= 0 && static_cast<size_t>(node) < types.size();
}

/// Counts the subpaths whose node types satisfy `test`.
template <typename Test>
int CountSubpaths(std::span<const NODETYPE> types, Test test) {
    int count = 0;
    // `SubpathEnd` gives the index just past the subpath, which is where the next one begins.
    for (size_t first = 0, end = 0; first < types.size(); first = end) {
        end = SubpathEnd(types, first);
        count += test(types.subspan(first, end - first));
    }
    return count;
}

/// Hands `found` the index and the proper kind of every entry that has another.
template <typename Found>
void FindWrongKinds(std::span<const NODETYPE> types, Found found) {
    if (!types.empty() && !IsStart(types[0]))
        found(0, kNodeStart);
    for (size_t i = 1; i < types.size(); ++i) {
        // With the loop's own increment this passes both controls and the curve end. A control or
        // curve end met outside such a triple is a stray. `FixNodeTypes` rewrites entry i from
        // within `found`, after it has been tested.
        if (CubicFollowsAt(types, i))
            i += 2;
        else if (IsControl(types[i]) || IsCurveEnd(types[i]))
            found(i, kNodeLineEnd);
    }
}

// Expects kinds that `FixNodeTypes` has put right, since the new kinds are derived from where the
// controls stand.
void ReverseSubpath(PathSpan subpath) {
    const std::span<NODETYPE> types = subpath.types;
    const NODETYPE oldFirst = types.front();
    const NODETYPE oldLast = types.back();
    std::ranges::reverse(subpath.points);
    std::ranges::reverse(types);

    // A node's kind describes the segment that arrives at it, and reversal makes that a different
    // segment. Start, control, control, curve end, line end becomes start, line end, control,
    // control, curve end.
    for (size_t i = 1; i < types.size(); ++i) {
        if (IsOnCurve(types[i]))
            types[i] = WithNodeKind(types[i], IsControl(types[i - 1]) ? kNodeCurveEnd : kNodeLineEnd);
    }
    // Some flags tell of the place in the subpath, not of the point. On a closed one both ends are the same point.
    const NODETYPE placeFlags = IsClosed(oldLast) ? static_cast<NODETYPE>(~kNodeKindMask) : kNodeLetter | kNodeClosed;
    const auto inPlaceOf = [&](NODETYPE type, NODETYPE old) {
        return WithNodeFlags(WithoutNodeFlags(type, placeFlags), old & placeFlags);
    };
    types.back() = inPlaceOf(types.back(), oldLast);
    // The front entry still has the kind of the old last node, so it is made the start here. The
    // kinds have to be settled after the loop has looked at the controls.
    types.front() = WithNodeKind(inPlaceOf(types.front(), oldFirst), kNodeStart);
}

}  // namespace

int CRV_NumSubpaths(std::span<const NODETYPE> types) {
    return CountSubpaths(types, [](auto) { return true; });
}

// A subpath of a single node counts as neither open nor closed.
int CRV_HowManyOpenSubpaths(std::span<const NODETYPE> types) {
    return CountSubpaths(types, [](auto subpath) { return subpath.size() > 1 && !IsClosed(subpath.back()); });
}

bool CRV_ContainsOpenSubpath(std::span<const NODETYPE> types) {
    return CRV_HowManyOpenSubpaths(types) > 0;
}

bool CRV_ContainsClosedSubpath(std::span<const NODETYPE> types) {
    return CountSubpaths(types, [](auto subpath) { return subpath.size() > 1 && IsClosed(subpath.back()); }) > 0;
}

int CRV_FirstNodeOfThisSubpath(std::span<const NODETYPE> types, int node) {
    if (!Holds(types, node))
        return -1;
    // Stops at index 0 even if that entry is not marked as a start.
    while (node > 0 && !IsStart(types[node]))
        --node;
    return node;
}

int CRV_LastNodeOfThisSubpath(std::span<const NODETYPE> types, int node) {
    return Holds(types, node) ? static_cast<int>(SubpathEnd(types, node)) - 1 : -1;
}

bool CRV_IsThisSubpathClosed(std::span<const NODETYPE> types, int node) {
    const int last = CRV_LastNodeOfThisSubpath(types, node);
    // `last > 0` rules out a node outside the path, for which `last` is -1, and a lone node at 0.
    // Further on, the last node is a start only if it stands alone.
    return last > 0 && !IsStart(types[last]) && IsClosed(types[last]);
}

namespace VekCrv {

// Takes the leading run of marked nodes and the unmarked ones after it, up to the next marked
// node. Marks of 1, 1, 0, 0, 1 give 4; without a later mark the piece reaches the end.
size_t LetterPieceLength(std::span<const NODETYPE> types) {
    const auto isMarked = [](NODETYPE type) { return (type & kNodeLetter) != 0; };
    const auto body = std::ranges::find_if_not(types, isMarked);
    return std::find_if(body, types.end(), isMarked) - types.begin();
}

int SegmentFirstNodeToSegmentLastNode(std::span<const NODETYPE> types, int node) {
    if (!Holds(types, node) || static_cast<size_t>(node) + 1 == types.size() || IsStart(types[node + 1]))
        return -1;
    // A control is no end of a segment: the first test catches the first control of a cubic, the
    // second its second. In start, control, control, curve end, node 0 gives 3 and the others give
    // -1.
    if ((node > 0 && CubicFollowsAt(types, node)) || (node > 1 && CubicFollowsAt(types, node - 1)))
        return -1;
    return node + (CubicFollowsAt(types, node + 1) ? 3 : 1);
}

std::optional<Segment> SegmentEndingAt(PathView path, int node) {
    if (node == 0 || !Holds(path.types, node) || IsStart(path.types[node]) || IsControl(path.types[node]))
        return std::nullopt;
    const size_t last = node;
    // A cubic ending at `last` has its first control at `last - 2` and starts at `last - 3`.
    // Checking `last >= 3` first keeps the unsigned subtraction from wrapping.
    const size_t first = last >= 3 && CubicFollowsAt(path.types, last - 2) ? last - 3 : last - 1;
    return *Segments(path.slice(first, last - first + 1), first).begin();
}

// Works on a copy and leaves `path` alone. Both output arrays need room for as many entries as the
// returned count.
int CloseOpenSubpaths(PathView path, tagPOINT* outPoints, NODETYPE* outTypes) {
    Polycurve closed(path);
    closed.CloseOpenSubpaths();
    std::ranges::copy(closed.points(), outPoints);
    std::ranges::copy(closed.types(), outTypes);
    return closed.GetNumPoints();
}

void Reverse(PathSpan path) {
    // Must come before the walk, as `ReverseSubpath` relies on controls standing only in whole
    // cubics. Each subpath is then reversed within its own range, so their order stays the same.
    FixNodeTypes(path.types);
    for (const Subpath& subpath : Subpaths(path))
        ReverseSubpath(path.slice(subpath.first, subpath.size()));
}

// An empty path is valid, as there is no entry to report.
bool IsValidCurve(std::span<const NODETYPE> types) {
    bool valid = true;
    FindWrongKinds(types, [&](size_t, NODETYPE) { valid = false; });
    return valid;
}

bool FixNodeTypes(std::span<NODETYPE> types) {
    bool changed = false;
    FindWrongKinds(types, [&](size_t index, NODETYPE kind) {
        types[index] = WithNodeKind(types[index], kind);
        changed = true;
    });
    return changed;
}

}  // namespace VekCrv
