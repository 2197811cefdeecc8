// A contour passes each of its own crossings twice. Changing over to the other pass at every crossing, instead of
// going straight on, takes it apart into loops that touch there and cross nowhere.
#include <memory>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "clip/bounded_path.h"
#include "clip/contour/contour.h"
#include "clip/exact.h"
#include "clip/overlay/box_tree.h"
#include "clip/overlay/overlay.h"
#include "clip/points.h"
#include "clip/segments.h"
#include "vekplatform/curve/bezier.h"

namespace VekGfx::clip {
namespace {

using namespace vek;
using TamMath::CubicBezier;
using TamMath::CurveIntersections;
using TamMath::ToVector;
using VekCrv::Polycurve;

constexpr double kShortestLoop = 10;
constexpr size_t kProbeCount = 3;
constexpr double kProbeDepth = 2;  ///< More than rounding moves an edge or the probe.

struct Place {
    size_t segment;
    double t;

    friend auto operator<=>(const Place&, const Place&) = default;
};

/// One pass through a crossing.
struct CLPContourCrossing {
    Place place;
    size_t partner;
    bool used = false;
};

void AppendCubic(const CubicBezier& curve, NODETYPE endType, Polycurve& out) {
    const std::array<tagPOINT, 4> points = curve.Rounded();
    out.PushBack(points[1], kNodeControl);
    out.PushBack(points[2], kNodeControl);
    out.PushBack(points[3], endType);
}

struct Unlooped {
    Polycurve contour;
    Polycurve loops;  ///< What was cut out of single cubics.
    int loopCount = 0;
};

Unlooped CutOutCubicLoops(PathView contour) {
    Unlooped result;
    result.contour.PushBack(contour.points.front(), contour.types.front());
    for (const Segment& segment : Segments(contour)) {
        // A cubic that ends where it starts is a loop already.
        const bool mayLoop = segment.isCubic() && segment.start() != segment.end();
        const CubicBezier curve = mayLoop ? CubicBezier(segment.points) : CubicBezier();
        const auto crossing = mayLoop ? curve.FindBezierSelfIntersection() : std::nullopt;
        if (!crossing) {
            for (size_t node = segment.first + 1; node <= segment.last; ++node)
                result.contour.PushBack(contour.points[node], contour.types[node]);
            continue;
        }

        CubicBezier before = curve.LeftOf(crossing->t);
        CubicBezier loop = curve.Subsection(crossing->t, crossing->otherT);
        const CubicBezier after = curve.RightOf(crossing->otherT);
        before.p3 = loop.p0 = loop.p3 = after.p0;
        AppendCubic(before, kCurveNode, result.contour);
        AppendCubic(after, segment.endType, result.contour);
        if (loop.Length() >= kShortestLoop) {
            result.loops.PushBack(TamMath::ToPoint(loop.p0), kClosedStartNode);
            AppendCubic(loop, kClosingCurveNode, result.loops);
        }
        ++result.loopCount;
    }
    return result;
}

CurveIntersections Intersections(const Segment& a, const Segment& b) {
    if (a.isCubic() && b.isCubic())
        return CubicBezier(a.points).FindBezierIntersections(CubicBezier(b.points));
    if (a.isCubic())
        return CubicBezier(a.points).FindBezierLineIntersection(ToVector(b.start()), ToVector(b.end()));

    CurveIntersections found;
    if (b.isCubic()) {
        for (const auto& [onB, onA] : Intersections(b, a))
            found.push_back({onA, onB});
    } else if (double onA = 0, onB = 0; CLPIntersectLines(a.start(), a.end(), b.start(), b.end(), &onA, &onB)) {
        found.push_back({onA, onB});
    }
    return found;
}

/// The places of the crossings, two for each. Nothing when there are more than can be traced.
std::optional<std::vector<Place>> CLPFindContourCrossings(std::span<const Segment> segments) {
    std::vector<BoxTree::Item> items;
    for (const Segment& segment : segments)
        items.push_back(
            {TamMath::GetPointsBBox({segment.points, segment.size()}), static_cast<uint32_t>(items.size())});
    const BoxTree tree(std::move(items));

    // A vertex belongs to the segment that ends there, so neighbours do not cross and a touch is found once.
    const auto isOnSegment = [](double t) { return t > 0 && t <= 1; };
    std::vector<Place> places;
    const bool complete = tree.ForEachPair(tree, [&](uint32_t one, uint32_t other) {
        const auto [first, second] = std::minmax(one, other);
        for (const auto& [onFirst, onSecond] : Intersections(segments[first], segments[second])) {
            if (isOnSegment(onFirst) && isOnSegment(onSecond))
                places.insert(places.end(), {{first, onFirst}, {second, onSecond}});
        }
        return places.size() < kMaxTracedNodes;
    });
    return complete ? std::optional(std::move(places)) : std::nullopt;
}

/// The passes in their order along the contour.
std::vector<CLPContourCrossing> CLPBuildContourEvents(const std::vector<Place>& pairs) {
    std::vector<size_t> order(pairs.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, {}, [&](size_t i) { return std::tuple(pairs[i], pairs[i ^ 1], i); });

    std::vector<size_t> rank(pairs.size());
    for (size_t position = 0; position < order.size(); ++position)
        rank[order[position]] = position;
    std::vector<CLPContourCrossing> events;
    events.reserve(order.size());
    for (const size_t i : order)
        events.push_back({pairs[i], rank[i ^ 1]});
    return events;
}

tagPOINT PointAt(std::span<const Segment> segments, Place place) {
    const Segment& segment = segments[place.segment];
    return segment.isCubic() ? TamMath::ToPoint(CubicBezier(segment.points).At(place.t))
                             : CLPInterpolatePoint(place.t, segment.points, segment.points + 1);
}

/// The way the contour runs on from `place`.
TamMath::Vector2d DirectionAt(std::span<const Segment> segments, Place place) {
    const Segment& segment = segments[place.segment];
    const TamMath::Vector2d chord = ToVector(segment.end()) - ToVector(segment.start());
    if (!segment.isCubic())
        return chord;
    const TamMath::Vector2d tangent = CubicBezier(segment.points).Derivative(place.t);
    return TamMath::LengthSquared(tangent) > 0 ? tangent : chord;
}

/// Appends the simple loops that a closed one is made of. Changing over joins two loops, instead of parting them,
/// where the contour only touches itself or passes one point three times.
void SplitAtRepeatedNodes(const Polycurve& loop, std::vector<Polycurve>& loops) {
    Polycurve pending;
    std::unordered_map<uint64_t, size_t> nodeAt;
    for (size_t node = 0; node < loop.size(); ++node) {
        pending.PushBack(loop.points()[node], loop.types()[node]);
        if (!IsOnCurve(loop.types()[node]))
            continue;
        const auto [entry, isNew] = nodeAt.emplace(SortKey(loop.points()[node]), pending.size() - 1);
        if (isNew)
            continue;

        const size_t first = entry->second;
        Polycurve& part = loops.emplace_back(pending.view().slice(first, pending.size() - first));
        for (size_t i = 1; i + 1 < part.size(); ++i) {
            if (IsOnCurve(part.types()[i]))
                nodeAt.erase(SortKey(part.points()[i]));
        }
        part.types().front() = kClosedStartNode;
        part.types().back() = AsClosingNode(part.types().back());
        pending.Resize(first + 1);
    }
}

class LoopTracer {
public:
    LoopTracer(std::span<const Segment> segments, std::vector<CLPContourCrossing> events, bool closed)
        : m_segments(segments), m_events(std::move(events)), m_closed(closed) {}

    /// The loops in the order of their first crossings. Of an open contour, the run between its ends comes first.
    std::vector<Polycurve> CLPTraceContourLoops() {
        m_events.back().used = !m_closed;
        std::vector<Polycurve> loops;
        for (size_t first = 0; first < m_events.size(); ++first) {
            if (m_events[first].used)
                continue;
            if (m_closed)
                SplitAtRepeatedNodes(Trace(first), loops);
            else
                loops.push_back(Trace(first));
        }
        return loops;
    }

private:
    Polycurve Trace(size_t first) {
        Polycurve loop;
        loop.PushBack(PointAt(m_segments, m_events[first].place), m_closed ? kClosedStartNode : kOpenStartNode);
        for (size_t at = first; !std::exchange(m_events[at].used, true);) {
            const size_t next = (at + 1) % m_events.size();
            AppendStretch(m_events[at].place, m_events[next].place, next == 0, loop);
            at = m_events[next].partner;
        }
        if (m_closed || first > 0)
            loop.points().back() = loop.points().front();
        return loop;
    }

    void AppendStretch(Place from, Place to, bool wraps, Polycurve& loop) const {
        for (size_t left = to.segment + (wraps ? m_segments.size() : 0) - from.segment; left > 0; --left) {
            AppendPart(from, 1, NodeContinuity(m_segments[from.segment].endType), loop);
            from = {(from.segment + 1) % m_segments.size(), 0};
        }
        AppendPart(from, to.t, 0, loop);
    }

    void AppendPart(Place from, double to, NODETYPE continuity, Polycurve& loop) const {
        const Segment& segment = m_segments[from.segment];
        if (from.t == to)
            return;
        if (segment.isCubic())
            AppendCubic(CubicBezier(segment.points).Subsection(from.t, to), kCurveNode | continuity, loop);
        else
            loop.PushBack(PointAt(m_segments, {from.segment, to}), kLineNode | continuity);
    }

    std::span<const Segment> m_segments;
    std::vector<CLPContourCrossing> m_events;
    bool m_closed;
};

struct MeasuredLoop {
    Subpath nodes;
    tagRECT box;
    double area;

    /// Of two equal loops, the earlier encloses the later.
    bool MayEnclose(const MeasuredLoop& other) const {
        return std::pair(std::abs(area), other.nodes.first) > std::pair(std::abs(other.area), nodes.first);
    }
};

/// Points just inside the loop, beside the middles of its longest segments. Loops touch each other at their nodes and
/// may share edges, so no point of the outline itself can tell where one lies.
std::vector<tagPOINT> ProbesOf(const MeasuredLoop& loop) {
    std::vector<CubicBezier> curves;
    for (const Segment& segment : loop.nodes.segments())
        curves.push_back(segment.isCubic() ? CubicBezier(segment.points)
                                           : CubicBezier::FromLine(ToVector(segment.start()), ToVector(segment.end())));
    const auto halfLength = [](const CubicBezier& curve) { return TamMath::Distance(curve.p0, curve.At(0.5)); };
    std::ranges::stable_sort(curves, std::greater(), halfLength);

    std::vector<tagPOINT> probes;
    for (const CubicBezier& curve : std::span(curves).first(std::min(curves.size(), kProbeCount))) {
        const TamMath::Vector2d along = curve.Derivative(0.5);
        const double scale = std::copysign(kProbeDepth, loop.area) / std::max(TamMath::Length(along), 1.0);
        probes.push_back(TamMath::ToPoint(curve.At(0.5) + TamMath::Perpendicular(along) * scale));
    }
    return probes;
}

/// Whether `loop` lies inside an odd number of the other `loops`.
bool IsHole(const MeasuredLoop& loop, std::span<const MeasuredLoop> loops) {
    return std::ranges::all_of(ProbesOf(loop), [&](tagPOINT probe) {
        const auto encloses = [&](const MeasuredLoop& other) {
            return other.MayEnclose(loop) && TamMath::IsPointInRect(other.box, probe) &&
                   VekCrv::IsPointInShape(other.nodes, probe);
        };
        return std::ranges::count_if(loops, encloses) % 2 != 0;
    });
}

Polycurve WithoutTwists(const Polycurve& traced, bool positive) {
    std::vector<MeasuredLoop> loops;
    for (const Subpath& loop : Subpaths(traced))
        loops.push_back({loop, TamMath::GetPointsBBox(loop.points), VekCrv::GetArea(loop)});

    Polycurve kept;
    for (const MeasuredLoop& loop : loops) {
        // As drawn: a cubic can bulge against its control polygon far enough to turn the polygon's sense round.
        const bool withContour = (loop.area > 0) == positive;
        const bool isOpenRun = loop.nodes.points.front() != loop.nodes.points.back();
        if (isOpenRun || withContour != IsHole(loop, loops))
            kept.PushBack(loop.nodes);
    }
    return kept;
}

/// What a closed contour covers where it winds with its own sense, the loops of its cubics included, in rings that
/// cross nowhere.
Polycurve WhereItWinds(PathView contour, bool positive) {
    Polycurve closed(contour);
    closed.types().back() = AsClosingNode(closed.types().back());
    // A valid contour always loads; were it not to, the throw would fail the call at the edge of the library.
    const CLP6Path rings = LoadPath(closed).value();  // NOLINT(*optional-access)
    Polycurve outline;
    KeepWinding(rings, positive, outline);
    Polycurve kept;
    for (const Subpath& ring : Subpaths(outline)) {
        if (VekCrv::GetLength(ring) >= kShortestLoop)
            kept.PushBack(ring);
    }
    return kept;
}

/// A contour, closed by a line where a closed one does not end at its start, and the passes through its crossings in
/// their order along it.
struct Passes {
    Passes(Polycurve path, std::vector<Segment> ofPath, std::vector<CLPContourCrossing> passes)
        : contour(std::move(path)), segments(std::move(ofPath)), events(std::move(passes)) {}
    Passes(const Passes&) = delete;
    Passes& operator=(const Passes&) = delete;

    Polycurve contour;
    std::vector<Segment> segments;  ///< Of `contour`.
    std::vector<CLPContourCrossing> events;
};

/// Nothing for too many crossings.
std::unique_ptr<Passes> FindPasses(Polycurve contour) {
    const bool closed = IsClosed(contour.types().front());
    if (closed && contour.points().front() != contour.points().back())
        contour.PushBack(contour.points().front(), kClosingLineNode);
    std::vector<Segment> segments;
    for (const Segment& segment : Segments(contour))
        segments.push_back(segment);

    std::optional<std::vector<Place>> places = CLPFindContourCrossings(segments);
    if (!places)
        return nullptr;
    std::vector<CLPContourCrossing> events =
        places->empty() ? std::vector<CLPContourCrossing>() : CLPBuildContourEvents(*places);
    return std::make_unique<Passes>(std::move(contour), std::move(segments), std::move(events));
}

/// No loops when the contour does not cross itself.
std::vector<Polycurve> SplitAtCrossings(const Passes& passes) {
    if (passes.events.empty())
        return {};
    const bool closed = IsClosed(passes.contour.types().front());
    std::vector<CLPContourCrossing> events = passes.events;
    if (!closed) {
        // The two ends count as one more crossing, which makes the run between them a loop like the others.
        for (CLPContourCrossing& event : events)
            ++event.partner;
        events.insert(events.begin(), {{0, 0}, events.size() + 1});
        events.push_back({{passes.segments.size() - 1, 1}, 0});
    }
    return LoopTracer(passes.segments, std::move(events), closed).CLPTraceContourLoops();
}

/// The rings of what a closed contour keeps, each started at the crossing from which the contour first runs along
/// it, and in the order of those crossings along the contour, as tracing it from crossing to crossing takes them.
/// Rings that no crossing starts keep their nodes and follow.
Polycurve StartAtFirstPasses(const Polycurve& rings, const Passes& passes) {
    // Where the overlay has rounded a crossing, and so how far its node may lie from the crossing's own point.
    constexpr int kRounding = 2;
    std::vector<std::pair<tagPOINT, size_t>> crossings;
    for (size_t event = 0; event < passes.events.size(); ++event)
        crossings.emplace_back(PointAt(passes.segments, passes.events[event].place), event);
    std::ranges::sort(crossings, {}, [](const auto& crossing) { return crossing.first.x; });

    /// The earliest pass that leaves a node of the ring along it, and that node.
    const auto firstPass = [&](PathView ring) {
        std::optional<std::pair<size_t, size_t>> first;
        for (size_t node = 0; node + 1 < ring.size(); ++node) {
            const tagPOINT point = ring.points[node];
            if (!IsOnCurve(ring.types[node]))
                continue;
            TamMath::Vector2d leaving = LeavingDirection(ring, node);
            if (!TamMath::NormalizeVector(leaving))
                continue;
            std::optional<std::pair<double, size_t>> along;
            const auto near = std::ranges::lower_bound(crossings, point.x - kRounding, {},
                                                       [](const auto& crossing) { return crossing.first.x; });
            for (auto at = near; at != crossings.end() && at->first.x <= point.x + kRounding; ++at) {
                TamMath::Vector2d direction = DirectionAt(passes.segments, passes.events[at->second].place);
                if (std::abs(at->first.y - point.y) > kRounding || !TamMath::NormalizeVector(direction))
                    continue;
                const double alignment = TamMath::Dot(leaving, direction);
                if (alignment > 0 && (!along || alignment > along->first))
                    along = std::pair(alignment, at->second);
            }
            if (along && (!first || along->second < first->first))
                first = std::pair(along->second, node);
        }
        return first;
    };

    std::vector<std::pair<size_t, Polycurve>> started;
    Polycurve rest;
    for (const Subpath& ring : Subpaths(rings)) {
        if (const std::optional<std::pair<size_t, size_t>> first = firstPass(ring))
            started.emplace_back(first->first, StartedAt(ring, first->second));
        else
            rest.PushBack(ring);
    }
    std::ranges::stable_sort(started, {}, &std::pair<size_t, Polycurve>::first);
    Polycurve ordered;
    for (const auto& [event, ring] : started)
        ordered.PushBack(ring);
    ordered.PushBack(rest);
    return ordered;
}

/// Whether a closed contour comes back to one of its corners, or runs along one of its own lines. The crossing
/// search finds neither, and either can leave a part of it where it does not wind.
bool TouchesItself(PathView contour) {
    // A node that repeats the one before it is a line of no length, not a return.
    std::unordered_set<uint64_t> corners;
    const size_t last = contour.points.back() == contour.points.front() ? contour.size() - 1 : contour.size();
    std::optional<tagPOINT> previous;
    for (size_t node = 0; node < last; ++node) {
        if (!IsOnCurve(contour.types[node]) || contour.points[node] == previous)
            continue;
        previous = contour.points[node];
        if (!corners.insert(SortKey(contour.points[node])).second)
            return true;
    }

    std::vector<Segment> lines;
    std::vector<BoxTree::Item> items;
    for (const Segment& segment : Segments(contour)) {
        if (!segment.isCubic()) {
            items.push_back({BoxOf(segment.start(), segment.end()), static_cast<uint32_t>(lines.size())});
            lines.push_back(segment);
        }
    }
    const BoxTree tree(std::move(items));
    bool along = false;
    tree.ForEachPair(tree, [&](uint32_t one, uint32_t other) {
        const Segment& a = lines[one];
        const Segment& b = lines[other];
        if (one != other && Orientation(a.start(), a.end(), b.start()) == 0 &&
            Orientation(a.start(), a.end(), b.end()) == 0) {
            const Delta direction = Between(a.start(), a.end());
            const Wide from = Dot(direction, Between(a.start(), b.start()));
            const Wide to = Dot(direction, Between(a.start(), b.end()));
            along = std::max(std::min(from, to), Wide{0}) < std::min(std::max(from, to), Dot(direction, direction));
        }
        return !along;
    });
    return along;
}

}  // namespace

int CLPUntangleContour(PathView contour, bool dropTwists, bool positive, ContourOutput& out) {
    const Unlooped unlooped = CutOutCubicLoops(contour);
    const std::unique_ptr<Passes> passes = FindPasses(unlooped.contour);
    if (!passes)
        return -1;
    const std::vector<Polycurve> loops = SplitAtCrossings(*passes);

    const bool closed = IsClosed(contour.types.front());
    const bool touches = dropTwists && closed && loops.empty() && TouchesItself(unlooped.contour);
    if (dropTwists && closed && (!loops.empty() || unlooped.loopCount > 0 || touches)) {
        const Polycurve kept = StartAtFirstPasses(WhereItWinds(contour, positive), *passes);
        if (kept.size() >= kMaxTracedNodes)
            return -1;
        out.path.PushBack(kept);
    } else if (loops.empty()) {
        out.path.PushBack(unlooped.contour);
    } else {
        Polycurve traced;
        for (const Polycurve& loop : loops) {
            if (loop.GetLength() >= kShortestLoop)
                traced.PushBack(loop);
        }
        if (traced.size() >= kMaxTracedNodes)
            return -1;
        out.path.PushBack(dropTwists ? WithoutTwists(traced, positive) : traced);
    }
    if (!dropTwists)
        out.path.PushBack(unlooped.loops);
    out.changed |= unlooped.loopCount > 0 || !loops.empty() || touches;
    return unlooped.loopCount;
}

}  // namespace VekGfx::clip
