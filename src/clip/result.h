// Result arrays with an owner, and what is done to results.
#pragma once

#include "vekgfx/clip/result_arrays.h"
#include "vekplatform/curve/path_view.h"

namespace VekGfx {

/// The four values that the boolean operations append to: pass their addresses.
struct ClipResult {
    ClipResult() = default;
    ~ClipResult() { CLPFreeResultPointsAndNodeTypes(&points, &nodeTypes); }
    ClipResult(const ClipResult&) = delete;
    ClipResult& operator=(const ClipResult&) = delete;

    vek::PathSpan path() const { return {points, nodeTypes, count}; }

    tagPOINT* points = nullptr;
    NODETYPE* nodeTypes = nullptr;
    int count = 0;
    int capacity = 0;
};

/// Appends `path` to result arrays. False, with the count unchanged, when they cannot grow.
bool AppendToResult(vek::PathView path, tagPOINT** points, NODETYPE** nodeTypes, int* count, int* capacity);

/// Takes the joint flag off the closing node of every closed subpath.
void ClearClosingJoints(std::span<NODETYPE> nodeTypes);

}  // namespace VekGfx
