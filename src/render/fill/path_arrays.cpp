// Small routines on the arrays of a path: the block that holds an arrowhead, and the closing of marked subpaths.
#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekplatform/memory/block.h"

using namespace vek;

// The count is checked before it is narrowed to 16 bits. Only the node count and the point offset
// are written here; filling in the nodes is left to the caller, who owns the returned handle.
HMEM UUTL_AllocCurveBlock(uint32_t count) {
    if (count > TOV_ARROWHEAD::kMaxNodes)
        return nullptr;
    OwnedBlock block(MEMMANAlloc(TOV_ARROWHEAD::BlockSize(count)));
    const LockedBlock locked(block.get());
    TOV_ARROWHEAD* head = locked.as<TOV_ARROWHEAD>();
    if (!head)
        return nullptr;
    head->nodeCount = static_cast<uint16_t>(count);
    head->pointOffset = static_cast<uint16_t>(TOV_ARROWHEAD::PointOffset(count));
    return block.release();
}

int32_t TOVArrowGetPointOffset(const TOV_ARROWHEAD* arrowhead) {
    return arrowhead ? static_cast<int32_t>(TOV_ARROWHEAD::PointOffset(arrowhead->nodeCount)) : 0;
}

// The output arrays need room for up to twice the count, since a subpath of a single start node
// also gains a point, and they must not overlap the input.
uint32_t CloseFlaggedOpenSubpaths(uint32_t count, const tagPOINT* points, const NODETYPE* types, tagPOINT* outPoints,
                                  NODETYPE* outTypes) {
    uint32_t written = 0;
    constexpr uint32_t kNone = UINT32_MAX;
    uint32_t openStart = kNone;
    const auto append = [&](tagPOINT point, NODETYPE type) {
        outPoints[written] = point;
        outTypes[written++] = type;
    };
    const auto closeSubpath = [&] {
        if (openStart == kNone)
            return;
        // Set before the type is read again below, so the added end node is derived from the
        // flagged one.
        outTypes[openStart] |= kNodeClosed;
        append(outPoints[openStart], WithNodeKind(outTypes[openStart], kNodeLineEnd));
        openStart = kNone;
    };

    for (uint32_t i = 0; i < count; ++i) {
        const bool letter = (types[i] & kNodeLetter) != 0;
        if (letter || IsStart(types[i]))
            closeSubpath();
        // An index into the output, which runs ahead of the input by one node for each subpath
        // closed so far.
        if (!letter && IsStart(types[i]) && IsUserNode(types[i]) && !IsClosed(types[i]))
            openStart = written;
        append(points[i], types[i]);
    }
    // No later start node follows to close the last subpath.
    closeSubpath();
    return written;
}
