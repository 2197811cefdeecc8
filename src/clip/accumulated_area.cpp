// Each object is cut down to what the area leaves free, and then united with it.
#include "vekgfx/clip/accumulated_area.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "clip/bounded_path.h"
#include "clip/overlay/box_tree.h"
#include "clip/overlay/overlay.h"
#include "clip/segments.h"
#include "port/guarded.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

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

/// The segments of an outline, to find quickly which of them passes nearest to a point that lies on or near it.
class Outline {
public:
    explicit Outline(vek::PathView path) : m_path(path) {
        std::vector<BoxTree::Item> items;
        for (const vek::Segment& segment : vek::Segments(path)) {
            const tagRECT box = TamMath::GetPointsBBox(std::span(segment.points, segment.size()));
            items.push_back({TamMath::Inflated(box, kNear, kNear), static_cast<uint32_t>(m_segments.size())});
            m_segments.push_back(segment);
        }
        m_tree = BoxTree(std::move(items));
    }

    /// Infinite where the outline passes no nearer than a few units.
    double DistanceTo(tagPOINT point) const { return Near(point).distance; }

    /// Where a point of the outline lies along it, counted in nodes. A point at the end of a segment belongs to the
    /// segment that starts there, and the end of a subpath is its start.
    double PlaceOf(tagPOINT point) const {
        VekCrv::CurveDistance near = Near(point);
        if (near.distance > kNear)
            near = VekCrv::FindClosestPoint(m_path, point);
        if (near.t < 1)
            return near.firstNode + near.t;
        const auto end = static_cast<size_t>(near.lastNode);
        if (end + 1 < m_path.size() && !vek::IsStart(m_path.types[end + 1]))
            return static_cast<double>(end);
        size_t start = end;
        while (start > 0 && !vek::IsStart(m_path.types[start]))
            --start;
        return static_cast<double>(start);
    }

    /// The segment that passes nearest, if any passes within a few units.
    std::optional<uint32_t> NearestSegment(tagPOINT point) const {
        const VekCrv::CurveDistance near = Near(point);
        if (!std::isfinite(near.distance))
            return std::nullopt;
        return static_cast<uint32_t>(near.segment);
    }

    bool HasNode(tagPOINT point) const {
        return std::ranges::any_of(m_segments, [&](const vek::Segment& segment) {
            return segment.start() == point || segment.end() == point;
        });
    }

private:
    /// Further than the rounding of a cut moves a point of a segment.
    static constexpr int64_t kNear = 4;

    /// The nearest place on the segments that pass within a few units, the first of them where several are as near;
    /// an infinite distance where none does.
    VekCrv::CurveDistance Near(tagPOINT point) const {
        VekCrv::CurveDistance nearest;
        nearest.distance = std::numeric_limits<double>::infinity();
        m_tree.Search(
            [&](const tagRECT& box) { return TamMath::IsPointInRect(box, point); },
            [&](const BoxTree::Item& item) {
                const vek::Segment& segment = m_segments[item.id];
                const vek::PathView alone = m_path.slice(segment.first, segment.size());
                const VekCrv::CurveDistance on = VekCrv::FindClosestPoint(alone, point);
                const auto number = static_cast<int>(item.id);
                if (on.distance < nearest.distance || (on.distance == nearest.distance && number < nearest.segment)) {
                    nearest = on;
                    nearest.segment = number;
                    nearest.firstNode = static_cast<int>(segment.first);
                    nearest.lastNode = static_cast<int>(segment.last);
                }
            });
        return nearest;
    }

    vek::PathView m_path;
    std::vector<vek::Segment> m_segments;
    BoxTree m_tree;
};

/// For each segment of a ring, whether it runs along the object's outline rather than the area's.
std::vector<bool> AlongObject(vek::PathView ring, const Outline& object, const Outline& area) {
    std::vector<bool> along;
    for (const vek::Segment& segment : vek::Segments(ring)) {
        const TamMath::Vector2d middle =
            segment.isCubic() ? TamMath::CubicBezier(segment.points).At(0.5)
                              : (TamMath::ToVector(segment.start()) + TamMath::ToVector(segment.end())) * 0.5;
        const tagPOINT point = TamMath::ToPoint(middle);
        along.push_back(object.DistanceTo(point) <= area.DistanceTo(point));
    }
    return along;
}

/// A ring of what is left, started where the object's outline first crosses the area's along the area, and run
/// from there along the object's outline.
struct TracedRing {
    double place;
    Polycurve ring;
};

/// Nothing for a ring that crosses no outline of the area.
std::optional<TracedRing> TraceFromFirstCrossing(vek::PathView ring, const Outline& object, const Outline& area) {
    const std::vector<bool> along = AlongObject(ring, object, area);
    std::optional<std::pair<double, size_t>> first;
    size_t node = 0;
    for (size_t segment = 0; const vek::Segment& piece : vek::Segments(ring)) {
        if (along[segment] != along[segment == 0 ? along.size() - 1 : segment - 1]) {
            const double place = area.PlaceOf(ring.points[node]);
            if (!first || place < first->first)
                first = std::pair(place, node);
        }
        node = piece.last;
        ++segment;
    }
    if (!first)
        return std::nullopt;
    TracedRing traced{first->first, StartedAt(ring, first->second)};
    if (!AlongObject(traced.ring, object, area).front()) {
        VekCrv::Reverse(traced.ring.edit());
        SetTracedNodeTypes(traced.ring.types());
    }
    return traced;
}

/// Where a ring that runs along the object's outline alone still passes from one of its segments to another across
/// the area's outline: the object dipped under the area there by less than the rounding of the cuts.
std::optional<size_t> FindHiddenCrossing(vek::PathView ring, const Outline& object, const Outline& area) {
    std::vector<std::optional<uint32_t>> under;
    std::vector<size_t> starts;
    for (const vek::Segment& segment : vek::Segments(ring)) {
        const TamMath::Vector2d middle =
            segment.isCubic() ? TamMath::CubicBezier(segment.points).At(0.5)
                              : (TamMath::ToVector(segment.start()) + TamMath::ToVector(segment.end())) * 0.5;
        under.push_back(object.NearestSegment(TamMath::ToPoint(middle)));
        starts.push_back(segment.first);
    }
    for (size_t i = 0; i < under.size(); ++i) {
        const std::optional<uint32_t>& before = under[i == 0 ? under.size() - 1 : i - 1];
        const tagPOINT point = ring.points[starts[i]];
        if (before && under[i] && *before != *under[i] && !object.HasNode(point) && area.DistanceTo(point) <= 1)
            return starts[i];
    }
    return std::nullopt;
}

/// The stretches of a traced ring along the object's outline, as open runs.
void AppendRuns(const Polycurve& ring, const Outline& object, const Outline& area, Polycurve& out) {
    const std::vector<bool> along = AlongObject(ring, object, area);
    bool inRun = false;
    for (size_t segment = 0; const vek::Segment& piece : vek::Segments(ring)) {
        if (along[segment] && !inRun)
            out.PushBack(piece.start(), vek::kOpenStartNode);
        if (along[segment]) {
            for (size_t node = piece.first + 1; node <= piece.last; ++node)
                out.PushBack(ring.points()[node], ring.types()[node]);
        }
        inRun = along[segment];
        // A run ends where the object's outline meets the area's, on a cut of its segment.
        if (inRun && (segment + 1 == along.size() || !along[segment + 1]))
            out.types().back() = vek::NodeKind(out.types().back()) | vek::kNodeJoint;
        ++segment;
    }
}

/// What the area leaves of the object: the rings that the area's outline cuts, in the order of their first crossings
/// along it, then the object's rings that it does not cut, and with `asArea` the holes that it makes. Without
/// `asArea` the cut rings give the runs along the object's outline.
Polycurve Uncovered(const CLP6Path& object, vek::PathView objectPath, const CLP6Path& area, bool asArea) {
    Polycurve rest;
    Subtract(object, area, false, rest, false);

    Polycurve closedPart;
    for (const vek::Subpath& subpath : vek::Subpaths(objectPath)) {
        if (subpath.closed())
            closedPart.PushBack(subpath);
    }
    const Outline objectOutline(closedPart);
    const Outline areaOutline(AccumulatedArea());
    std::vector<TracedRing> traced;
    Polycurve uncut;
    for (const vek::Subpath& ring : vek::Subpaths(rest)) {
        if (std::optional<TracedRing> cut = TraceFromFirstCrossing(ring, objectOutline, areaOutline)) {
            traced.push_back(std::move(*cut));
            continue;
        }
        const bool isObjectsOwn = AlongObject(ring, objectOutline, areaOutline).front();
        const std::optional<size_t> crossing =
            isObjectsOwn ? FindHiddenCrossing(ring, objectOutline, areaOutline) : std::nullopt;
        if (crossing)
            traced.push_back({areaOutline.PlaceOf(ring.points[*crossing]), StartedAt(ring, *crossing)});
        else if (asArea || isObjectsOwn)
            uncut.PushBack(ring);
    }
    std::ranges::stable_sort(traced, {}, &TracedRing::place);
    Polycurve ordered;
    for (const TracedRing& cut : traced) {
        if (asArea)
            ordered.PushBack(cut.ring);
        else
            AppendRuns(cut.ring, objectOutline, areaOutline, ordered);
    }
    ordered.PushBack(uncut);
    return ordered;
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

        const Polycurve result = contact.meets  ? Uncovered(object, *path, area, closedResult != 0)
                                 : closedResult ? WithHoles(*path, object)
                                                : *path;
        // A result without room fails the call whatever the area would become, so the area is not grown for it.
        if (std::ssize(result.points()) > capacity)
            return false;
        Polycurve grown;
        if (accumulate)
            Unite(std::array{&area, &object}, grown);
        if (grown.size() > kWeldCapacity || !CopyOut(result, outPoints, outTypes, outCount, capacity))
            return false;
        if (accumulate)
            AccumulatedArea() = std::move(grown);
        return true;
    });
}
