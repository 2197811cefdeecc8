// Each object is cut down to what the area leaves free, and then united with it.
#include "vekgfx/clip/accumulated_area.h"

#include "clip/bounded_path.h"
#include "clip/overlay/overlay.h"
#include "clip/segments.h"
#include "port/guarded.h"

using namespace VekGfx;
using namespace VekGfx::clip;
using VekCrv::Polycurve;

namespace {

Polycurve& AccumulatedArea() {
    static Polycurve area;
    return area;
}

CLP6Path ClosedPart(vek::PathView path) {
    // A path that does not load throws, and the call fails at the edge of the library.
    CLP6Path operand = LoadPath(path).value();  // NOLINT(*optional-access)
    std::erase_if(operand.subpaths, IsLine);
    return operand;
}

bool IsStrictlyInside(const CLP6Path& area, tagPOINT point) {
    int inside = 0;
    return CLP6PointInPath(&area, point.x, point.y, &inside, 0) && inside;
}

/// An object that lies clear of the area's outline, with the parts of the area that it encloses as holes.
Polycurve WithHoles(Polycurve object, const CLP6Path& objectArea) {
    for (const vek::Subpath& subpath : vek::Subpaths(AccumulatedArea())) {
        if (IsStrictlyInside(objectArea, subpath.points.front()))
            object.PushBack(subpath);
    }
    return object;
}

Polycurve Uncovered(CLP6Path object, const CLP6Path& area, bool asArea) {
    for (CLP6Subpath& subpath : object.subpaths)
        subpath.closed = asArea;
    // The parts of the object come before the holes that the area makes in them.
    Polycurve rest;
    Subtract(object, area, false, rest, false);
    return rest;
}

}  // namespace

void CLPCreateGlobalPath() {
    AccumulatedArea().Clear();
}

void CLPReleaseGlobalPath() {
    AccumulatedArea() = {};
}

int CLPGetGlobalPathCount() {
    return AccumulatedArea().GetNumPoints();
}

int CLPWeldIntoGlobalPath(const tagPOINT* points, const NODETYPE* nodeTypes, int count, tagPOINT* outPoints,
                          NODETYPE* outTypes, int* outCount, uint32_t accumulate, uint32_t closedResult, int capacity) {
    return GuardedOr(0, [&] {
        const std::optional<Polycurve> path = CheckedCopy({points, nodeTypes, count});
        if (!path)
            return false;
        const CLP6Path area = ClosedPart(AccumulatedArea());
        const CLP6Path object = ClosedPart(*path);
        const Contact contact = FindContact(area, object);
        if (contact.crossings > kMaxCrossings)
            return false;
        if (path->empty() || (!contact.meets && IsStrictlyInside(area, path->points().front())))
            return CopyOut({}, outPoints, outTypes, outCount, capacity);

        Polycurve grown;
        if (accumulate)
            Unite(std::array{&area, &object}, grown);
        const Polycurve result = contact.meets  ? Uncovered(object, area, closedResult != 0)
                                 : closedResult ? WithHoles(*path, object)
                                                : *path;
        if (grown.size() > kWeldCapacity || !CopyOut(result, outPoints, outTypes, outCount, capacity))
            return false;
        if (accumulate)
            AccumulatedArea() = std::move(grown);
        return true;
    });
}
