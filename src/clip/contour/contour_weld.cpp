// The contour weld: each subpath is untangled by itself, then the loops of all of them are merged.
#include "vekgfx/clip/contour_weld.h"

#include <utility>

#include "clip/bounded_path.h"
#include "clip/contour/contour.h"
#include "port/guarded.h"

using namespace VekGfx;
using namespace VekGfx::clip;

namespace {

std::optional<VekCrv::Polycurve> WeldContours(vek::PathView input, bool dropTwists, bool keepWinding,
                                              const double* areas, uint32_t* changed) {
    if (changed)
        *changed = 0;
    const std::optional<VekCrv::Polycurve> path = CheckedCopy(input);
    if (!path)
        return std::nullopt;

    ContourOutput result;
    size_t subpaths = 0;
    size_t cubicLoops = 0;
    for (const vek::Subpath& contour : vek::Subpaths(*path)) {
        if (!contour.hasSegments() && contour.last() + 1 < path->size())
            continue;
        // The sense is that of the area the contour encloses as drawn: its cubics' own areas, not their control
        // polygons, which can wind the other way round where a cubic loops over itself.
        const double area = areas ? areas[subpaths] : VekCrv::GetArea(contour);
        const int loops = CLPUntangleContour(contour, dropTwists, area >= 0, result);
        if (loops < 0)
            return std::nullopt;
        ++subpaths;
        cubicLoops += loops;
    }

    if (subpaths + cubicLoops > 1 && !CLPMergeContours(std::exchange(result.path, {}), keepWinding, result))
        return std::nullopt;
    if (changed)
        *changed = result.changed;
    return std::move(result.path);
}

}  // namespace

int CLPContourWeld(const tagPOINT* points, const NODETYPE* nodeTypes, int count, std::vector<tagPOINT>* outPoints,
                   std::vector<NODETYPE>* outTypes, uint32_t dropTwists, uint32_t keepWinding, const double* areas,
                   uint32_t* changed) {
    return GuardedOr(0, [&] {
        const auto welded = WeldContours({points, nodeTypes, count}, dropTwists, keepWinding, areas, changed);
        if (!welded)
            return false;
        outTypes->reserve(outTypes->size() + welded->size());
        outPoints->insert(outPoints->end(), welded->points().begin(), welded->points().end());
        outTypes->insert(outTypes->end(), welded->types().begin(), welded->types().end());
        return true;
    });
}

int CLPOldWeld(const tagPOINT* points, const NODETYPE* nodeTypes, int count, tagPOINT* outPoints, NODETYPE* outTypes,
               int* outCount, uint32_t dropTwists, uint32_t keepWinding, uint32_t* changed, int capacity) {
    return GuardedOr(0, [&] {
        const auto welded = WeldContours({points, nodeTypes, count}, dropTwists, keepWinding, nullptr, changed);
        return welded && CopyOut(*welded, outPoints, outTypes, outCount, capacity);
    });
}
