// Tests for open and closed subpaths, and the reversal of one.
#include "vekgfx/clip/subpaths.h"

#include <algorithm>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/math/rounding.h"

using namespace vek;

namespace {

// Works on node types alone to find open or closed subpaths, and reverses one subpath in place.
// The closed flag is read from a subpath's last node, and a segment's kind from the node that ends
// it. A reversal therefore shifts the kinds first, then turns both arrays around, and last moves
// the flags that belong to an end.
NODETYPE WithFlagsOf(NODETYPE type, NODETYPE source, NODETYPE flags) {
    return WithNodeFlags(WithoutNodeFlags(type, flags), source & flags);
}

/// Moves the kind of each segment from its end to its start, which is going to be its end.
void ShiftKindsBack(std::span<NODETYPE> types) {
    const NODETYPE startKind = NodeKind(types.front());
    size_t segmentStart = 0;
    for (size_t i = 1; i < types.size(); ++i) {
        if (IsLineEnd(types[i]) || IsCurveEnd(types[i])) {
            // Move, line, control, control, curve becomes line, curve, control, control, move,
            // which is right once reversed.
            types[segmentStart] = WithNodeKind(types[segmentStart], NodeKind(types[i]));
            segmentStart = i;
        }
    }
    types.back() = WithNodeKind(types.back(), startKind);
}

}  // namespace

int CLPContainsOpenSubpath(const NODETYPE* nodeTypes, int count) {
    const std::span types(nodeTypes, Saturate<size_t>(count));
    size_t first = std::ranges::find_if(types, IsStart) - types.begin();
    while (first < types.size()) {
        // The end is one past the last node, so the next search starts there.
        first = SubpathEnd(types, first);
        if (!IsClosed(types[first - 1]))
            return 1;
    }
    return 0;
}

int CLPContainsClosedSubpath(const NODETYPE* nodeTypes, int count) {
    return std::ranges::any_of(std::span(nodeTypes, Saturate<size_t>(count)), IsClosed);
}

void CLPReverseWinding(tagPOINT* points, NODETYPE* nodeTypes, int count) {
    const PathSpan path(points, nodeTypes, count);
    if (path.empty())
        return;
    const NODETYPE oldStart = path.types.front();
    ShiftKindsBack(path.types);
    std::ranges::reverse(path.points);
    std::ranges::reverse(path.types);

    NODETYPE& start = path.types.front();
    NODETYPE& end = path.types.back();
    // This must read the start's flags before the next statement replaces them.
    end = WithFlagsOf(end, start, kNodeClosed | kNodeJoint);
    start = WithNodeFlags(WithFlagsOf(start, oldStart, kNodeClosed | kNodeLetter), kNodeJoint);
}
