// The overlay finds the outline of all closed contours by the non-zero rule. Of that outline only the rings that it
// has pieced together are used: a contour that meets no other, or that it passes on whole, is taken from the input.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "clip/bounded_path.h"
#include "clip/contour/contour.h"
#include "clip/exact.h"
#include "clip/overlay/box_tree.h"
#include "clip/overlay/overlay.h"
#include "clip/segments.h"
#include "vekgfx/clip/subpaths.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/flatten.h"

namespace VekGfx::clip {
namespace {

using namespace vek;
using VekCrv::Polycurve;

constexpr double kSmallestArea = 1000000;

/// Edges this near may be drawn together by the overlay's rounding.
constexpr int kReach = 3;

struct CLPContourInfo {
    Polycurve path;
    bool closed = false;
    bool meetsOther = false;
    bool merged = false;  ///< Has gone into the new outlines.
};

std::vector<CLPContourInfo> CLPCollectContours(PathView path, bool keepWinding) {
    std::vector<CLPContourInfo> contours;
    for (const Subpath& subpath : Subpaths(path)) {
        CLPContourInfo contour{Polycurve(subpath), IsClosed(subpath.types.front())};
        const double area = contour.closed ? contour.path.GetArea() : 0;
        if (contour.closed && std::abs(area) < kSmallestArea)
            continue;
        if (area < 0 && !keepWinding)
            CLPReverseWinding(contour.path.GetPoints(), contour.path.GetNodeTypes(), contour.path.GetNumPoints());
        contours.push_back(std::move(contour));
    }
    return contours;
}

struct Edge {
    tagPOINT from;
    tagPOINT to;
    CLPContourInfo* contour;

    bool Separates(const Edge& other) const {
        return (Orientation(from, to, other.from) < 0) != (Orientation(from, to, other.to) < 0);
    }
    bool Reaches(tagPOINT point) const {
        using TamMath::ToVector;
        return TamMath::DistanceToLine(ToVector(from), ToVector(to), ToVector(point)) <= kReach;
    }
    bool Meets(const Edge& other) const {
        return (Separates(other) && other.Separates(*this)) || Reaches(other.from) || Reaches(other.to) ||
               other.Reaches(from) || other.Reaches(to);
    }
};

/// The closed contours as one operand. Those that meet another are marked.
CLP6Path LoadAndMarkMeeting(std::span<CLPContourInfo> contours) {
    CLP6Path rings;
    std::vector<Edge> edges;
    std::vector<BoxTree::Item> items;
    std::vector<tagPOINT> scratch;
    for (CLPContourInfo& contour : contours) {
        if (!contour.closed)
            continue;
        // Here the start node says that a contour is closed, and for the loader the last one does.
        Polycurve closed = contour.path;
        closed.types().back() |= kNodeClosed;
        // A result always loads again; were it not to, the throw would fail the call at the edge of the library.
        CLP6Path loaded = LoadPath(closed).value();  // NOLINT(*optional-access)
        std::erase_if(loaded.subpaths, IsLine);
        for (CLP6Subpath& ring : loaded.subpaths) {
            for (const CLP6Segment& segment : ring.segments) {
                const std::span<const tagPOINT> line = Polyline(segment, scratch);
                for (size_t i = 1; i < line.size(); ++i) {
                    const tagRECT box = TamMath::Inflated(BoxOf(line[i - 1], line[i]), kReach, kReach);
                    items.push_back({box, static_cast<uint32_t>(edges.size())});
                    edges.push_back({line[i - 1], line[i], &contour});
                }
            }
            rings.subpaths.push_back(std::move(ring));
        }
    }

    const BoxTree tree(std::move(items));
    tree.ForEachPair(tree, [&](uint32_t one, uint32_t other) {
        CLPContourInfo& a = *edges[one].contour;
        CLPContourInfo& b = *edges[other].contour;
        if (&a != &b && !(a.meetsOther && b.meetsOther) && edges[one].Meets(edges[other]))
            a.meetsOther = b.meetsOther = true;
        return true;
    });
    return rings;
}

/// The points of a ring, whichever way round it runs and wherever it starts.
std::vector<uint64_t> PointSet(PathView ring, bool withControlPoints) {
    std::vector<uint64_t> keys;
    for (size_t node = 0; node < ring.size(); ++node) {
        if (withControlPoints || IsOnCurve(ring.types[node]))
            keys.push_back(SortKey(ring.points[node]));
    }
    std::ranges::sort(keys);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

/// Whether the walk that writes `ring` stays within its buffer: before its last stretch, four more nodes must fit.
bool FitsTraceBuffer(PathView ring) {
    const size_t lastStretch = ring.size() > 3 && IsControl(ring.types[ring.size() - 2]) ? 3 : 1;
    return ring.size() - lastStretch + 4 < kMaxTracedNodes;
}

/// Where each closed contour runs, as the polylines on which crossings are sought: a line is one edge, a cubic 32.
class ContourEdges {
public:
    /// A pass of a contour through a point: its place in the list, the end node of its segment, and how far along
    /// the segment's polyline it lies.
    struct Pass {
        size_t contour;
        size_t piece;
        double u;
        friend auto operator<=>(const Pass&, const Pass&) = default;
    };

    explicit ContourEdges(std::span<const CLPContourInfo> contours) {
        constexpr int kCubicLines = 32;
        std::vector<BoxTree::Item> items;
        std::array<tagPOINT, kCubicLines + 1> polyline{};
        for (size_t index = 0; index < contours.size(); ++index) {
            if (!contours[index].closed)
                continue;
            for (const Segment& segment : Segments(contours[index].path)) {
                const int lines = segment.isCubic() ? kCubicLines : 1;
                if (segment.isCubic())
                    TamMath::BezierToLines(segment.points, polyline.data(), kCubicLines);
                else
                    polyline = {segment.start(), segment.end()};
                for (int i = 0; i < lines; ++i) {
                    const tagRECT box = TamMath::Inflated(BoxOf(polyline[i], polyline[i + 1]), kReach, kReach);
                    items.push_back({box, static_cast<uint32_t>(m_edges.size())});
                    m_edges.push_back({polyline[i], polyline[i + 1], {index, segment.last, double(i)}, lines});
                }
            }
        }
        m_tree = BoxTree(std::move(items));
    }

    /// The pass that leaves `point` most nearly the way `leaving` points, when two contours or more meet there.
    std::optional<Pass> PassLeaving(tagPOINT point, TamMath::Vector2d leaving) const {
        std::optional<std::pair<double, Pass>> best;
        std::optional<size_t> someContour;
        bool meet = false;
        m_tree.Search([&](const tagRECT& box) { return TamMath::IsPointInRect(box, point); },
                      [&](const BoxTree::Item& item) {
                          const PolylineEdge& edge = m_edges[item.id];
                          const TamMath::Vector2d from = TamMath::ToVector(edge.from);
                          TamMath::Vector2d along = TamMath::ToVector(edge.to) - from;
                          const double length = TamMath::LengthSquared(along);
                          if (length == 0)
                              return;
                          const double t =
                              std::clamp(TamMath::Dot(TamMath::ToVector(point) - from, along) / length, 0.0, 1.0);
                          if (TamMath::Distance(from + along * t, TamMath::ToVector(point)) > kReach)
                              return;
                          meet |= someContour && *someContour != edge.pass.contour;
                          someContour = edge.pass.contour;
                          if (t == 1 || !TamMath::NormalizeVector(along))
                              return;
                          const double alignment = TamMath::Dot(along, leaving);
                          const Pass pass{edge.pass.contour, edge.pass.piece, (edge.pass.u + t) / edge.lines};
                          if (alignment > 0 && (!best || alignment > best->first))
                              best = std::pair(alignment, pass);
                      });
        return meet && best ? std::optional(best->second) : std::nullopt;
    }

private:
    struct PolylineEdge {
        tagPOINT from;
        tagPOINT to;
        Pass pass;  ///< With the index of the edge in its polyline for `u`.
        int lines;
    };

    std::vector<PolylineEdge> m_edges;
    BoxTree m_tree;
};

/// Where a new ring starts: at the first crossing, in the order of the contours and along each, from which the ring
/// goes on along that contour.
std::optional<std::pair<ContourEdges::Pass, size_t>> FirstCrossing(const ContourEdges& edges, PathView ring) {
    std::optional<std::pair<ContourEdges::Pass, size_t>> first;
    for (size_t node = 0; node + 1 < ring.size(); ++node) {
        TamMath::Vector2d leaving = LeavingDirection(ring, node);
        if (!IsOnCurve(ring.types[node]) || !TamMath::NormalizeVector(leaving))
            continue;
        const std::optional<ContourEdges::Pass> pass = edges.PassLeaving(ring.points[node], leaving);
        if (pass && (!first || *pass < first->first))
            first = std::pair(*pass, node);
    }
    return first;
}

/// Appends the rings of the common outline that are new, each from its first crossing and in the order of those, and
/// marks the contours that they replace.
bool CLPTraceMergedOutline(std::span<CLPContourInfo> contours, const CLP6Path& rings, Polycurve& out) {
    std::unordered_set<uint64_t> loneNodes;
    std::map<std::vector<uint64_t>, CLPContourInfo*> byPoints;
    for (CLPContourInfo& contour : contours) {
        contour.merged = contour.meetsOther;
        const std::vector<uint64_t> nodes = PointSet(contour.path, contour.meetsOther);
        if (contour.meetsOther)
            byPoints.emplace(nodes, &contour);
        else if (contour.closed)
            loneNodes.insert(nodes.begin(), nodes.end());
    }

    Polycurve outline;
    ResolveOverlaps(rings, outline);
    const ContourEdges edges(contours);
    std::vector<std::pair<ContourEdges::Pass, Polycurve>> started;
    for (const Subpath& ring : Subpaths(outline)) {
        if (std::ranges::any_of(PointSet(ring, false), [&](uint64_t node) { return loneNodes.contains(node); }))
            continue;
        if (const auto same = byPoints.find(PointSet(ring, true)); same != byPoints.end()) {
            same->second->merged = false;
            continue;
        }
        if (!FitsTraceBuffer(ring))
            return false;
        const auto first = FirstCrossing(edges, ring);
        started.emplace_back(first ? first->first : ContourEdges::Pass{SIZE_MAX, 0, 0},
                             StartedAt(ring, first ? first->second : 0));
    }
    std::ranges::stable_sort(started, {}, &std::pair<ContourEdges::Pass, Polycurve>::first);
    for (const auto& [pass, ring] : started)
        out.PushBack(ring);
    return true;
}

}  // namespace

bool CLPMergeContours(PathView path, bool keepWinding, ContourOutput& out) {
    std::vector<CLPContourInfo> contours = CLPCollectContours(path, keepWinding);
    const CLP6Path rings = LoadAndMarkMeeting(contours);
    if (std::ranges::any_of(contours, &CLPContourInfo::meetsOther) && !CLPTraceMergedOutline(contours, rings, out.path))
        return false;

    for (const CLPContourInfo& contour : contours) {
        if (contour.merged)
            out.changed = true;
        else
            out.path.PushBack(contour.path);
    }
    return true;
}

}  // namespace VekGfx::clip
