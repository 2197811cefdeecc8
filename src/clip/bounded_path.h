// What the break-ups and the welds of fixed size share: their limits, and the way paths enter and leave them.
#pragma once

#include <algorithm>
#include <optional>

#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/subpaths.h"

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
