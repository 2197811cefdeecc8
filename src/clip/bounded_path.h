// What the break-ups and the welds of fixed size share: their limits, and the way paths enter and leave them.
#pragma once

#include <algorithm>
#include <optional>

#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/vector.h"

namespace VekGfx::clip {

inline constexpr size_t kMaxTracedNodes = 32768;
inline constexpr int kMaxCrossings = 1024;

/// A copy of a caller's path, whose first node starts a subpath whatever it says. Nothing when a cubic is incomplete.
inline std::optional<VekCrv::Polycurve> CheckedCopy(vek::PathView path) {
    VekCrv::Polycurve copy(path);
    if (copy.empty())
        return copy;
    copy.types().front() = vek::WithNodeKind(copy.types().front(), vek::kNodeStart);
    return VekCrv::IsValidCurve(copy.types()) ? std::optional(std::move(copy)) : std::nullopt;
}

/// Gives a closed ring that was traced from crossing to crossing the nodes of such a ring: it starts as a closed
/// joint, every node within it is a joint that keeps only its continuity, and its last node closes it.
inline void SetTracedNodeTypes(std::span<NODETYPE> types) {
    types.front() = vek::kClosedStartNode;
    for (size_t node = 1; node < types.size(); ++node) {
        NODETYPE& type = types[node];
        const NODETYPE flag = node + 1 < types.size() ? vek::kNodeJoint : vek::kNodeClosed;
        type = vek::IsControl(type) ? vek::kNodeControl : vek::NodeKind(type) | vek::NodeContinuity(type) | flag;
    }
}

/// A closed ring that starts at its node `start` instead, with the nodes of a traced ring.
inline VekCrv::Polycurve StartedAt(vek::PathView ring, size_t start) {
    VekCrv::Polycurve rotated(ring.slice(start, ring.size() - start));
    rotated.PushBack(ring.slice(1, start));
    SetTracedNodeTypes(rotated.types());
    return rotated;
}

/// Which way a ring leaves its node `node`: toward the first point after it that lies elsewhere.
inline TamMath::Vector2d LeavingDirection(vek::PathView ring, size_t node) {
    for (size_t next = node + 1; next < ring.size(); ++next) {
        if (ring.points[next] != ring.points[node])
            return TamMath::ToVector(ring.points[next]) - TamMath::ToVector(ring.points[node]);
    }
    return {};
}

/// False, with nothing written, when `path` has more than `capacity` nodes.
inline bool CopyOut(vek::PathView path, tagPOINT* points, NODETYPE* nodeTypes, int* count, int capacity) {
    if (std::ssize(path.points) > capacity)
        return false;
    std::ranges::copy(path.points, points);
    std::ranges::copy(path.types, nodeTypes);
    *count = static_cast<int>(path.size());
    return true;
}

}  // namespace VekGfx::clip
