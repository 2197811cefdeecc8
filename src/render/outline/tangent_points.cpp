// Walks from a node to the nearest point that differs from it.
#include "render/outline/tangent_points.h"

tagPOINT TOVFindPointBeforeEnd(vek::PathView path, size_t node) {
    if (node + 1 >= path.size())
        return path.points[node];
    const size_t last = vek::SubpathEnd(path.types, node) - 1;
    // Points are compared with the subpath's end, not with `node`. The start is returned even if
    // it coincides with that end.
    for (size_t i = last; i > 0; --i) {
        if (vek::IsStart(path.types[i]) || path.points[i] != path.points[last])
            return path.points[i];
    }
    return path.points[last];
}

tagPOINT TOVFindNextDistinctPoint(vek::PathView path, size_t node, tagPOINT closingPoint) {
    size_t i = node + 1;
    for (; i < path.size() && !vek::IsStart(path.types[i]); ++i) {
        if (path.points[i] != path.points[node])
            return path.points[i];
    }
    // Here i is at least node + 1, so i - 1 is the last node of the subpath, and `node` itself if
    // nothing follows it.
    return vek::IsClosed(path.types[i - 1]) ? closingPoint : path.points[node];
}

tagPOINT TOVFindPrevDistinctPoint(vek::PathView path, size_t node, tagPOINT closingPoint) {
    for (size_t i = node; i-- > 0;) {
        // This comes before the test for a start, so the start itself can be the answer.
        if (path.points[i] != path.points[node])
            return path.points[i];
        if (i == 0 || vek::IsStart(path.types[i]))
            return vek::IsClosed(path.types[i]) ? closingPoint : path.points[i];
    }
    return path.points[node];
}
