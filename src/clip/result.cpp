// Result arrays. Callers may allocate and free them with the C heap's own calls, so nothing else is used here.
#include "clip/result.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "vekplatform/math/rounding.h"

namespace {

template <typename T>
bool Reallocate(T** array, int count) {
    // At least one element is asked for, so a count of 0 still gives a block and null means
    // failure alone. On failure the old block stays in `*array` and still belongs to the caller.
    void* grown = std::realloc(*array, sizeof(T) * std::max(count, 1));
    if (grown)
        *array = static_cast<T*>(grown);
    return grown != nullptr;
}

}  // namespace

int CLPCreateResultPointsAndNodeTypes(tagPOINT** points, NODETYPE** nodeTypes, int count) {
    *points = nullptr;
    *nodeTypes = nullptr;
    if (count >= 0 && Reallocate(points, count) && Reallocate(nodeTypes, count))
        return 1;
    // The points may already be allocated when the node types fail; both pointers end up null.
    CLPFreeResultPointsAndNodeTypes(points, nodeTypes);
    return 0;
}

void CLPFreeResultPointsAndNodeTypes(tagPOINT** points, NODETYPE** nodeTypes) {
    if (points)
        std::free(std::exchange(*points, nullptr));
    if (nodeTypes)
        std::free(std::exchange(*nodeTypes, nullptr));
}

namespace VekGfx {

bool AppendToResult(vek::PathView path, tagPOINT** points, NODETYPE** nodeTypes, int* count, int* capacity) {
    const int64_t needed = int64_t{*count} + std::ssize(path.points);
    if (*count < 0 || needed > INT_MAX)
        return false;
    // Growth adds the old capacity to what is needed, so that repeated appends seldom reallocate:
    // with 10 of 12 used, 5 more need 15 and get 27. Null arrays are allocated even for an empty
    // path.
    if (needed >= *capacity || !*points || !*nodeTypes) {
        const int grown = vek::Saturate(needed + std::max(*capacity, 0));
        if (!Reallocate(points, grown) || !Reallocate(nodeTypes, grown))
            return false;
        *capacity = grown;
    }
    std::ranges::copy(path.points, *points + *count);
    std::ranges::copy(path.types, *nodeTypes + *count);
    *count = static_cast<int>(needed);
    return true;
}

void ClearClosingJoints(std::span<NODETYPE> nodeTypes) {
    for (NODETYPE& type : nodeTypes) {
        // A closed node that also starts a subpath is left as it is.
        if (vek::IsClosed(type) && !vek::IsStart(type))
            type = vek::AsClosingNode(type);
    }
}

}  // namespace VekGfx
