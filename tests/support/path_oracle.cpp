/*
 * Builds test paths, measures the area they cover with Clipper, and runs `CLPWeld2` on them. Paths
 * reach Clipper through `ToPolygons`, which flattens their cubics; `OracleOp` combines the
 * polygons and `OracleArea` adds up the result. `WeldPaths` joins its objects into one path with a
 * table of where each starts, and `HasOnlyClosedRings` checks the structure of a path rather than
 * its area.
 */
#include "support/path_oracle.h"

#include <cmath>
#include <numbers>

#include "vekgfx/clip.h"
#include "vekplatform/curve/subpaths.h"

using VekCrv::Polycurve;

namespace support {

// The first node starts an open subpath and the others are line ends; no corners give an empty
// path.
Polycurve PolylinePath(const std::vector<tagPOINT>& corners) {
    Polycurve path;
    for (const tagPOINT corner : corners)
        path.PushBack(corner, path.empty() ? vek::kOpenStartNode : vek::kLineNode);
    return path;
}

// Needs at least one corner. The first is repeated as the closing node, so four corners make five
// nodes.
Polycurve PolygonPath(const std::vector<tagPOINT>& corners) {
    Polycurve path = PolylinePath(corners);
    path.types().front() = vek::kClosedStartNode;
    path.PushBack(corners.front(), vek::kClosingLineNode);
    return path;
}

std::vector<Polycurve> CurvedSelfCrossingPaths() {
    // Each cubic is given by its two controls, whose nodes are followed by its end.
    const auto ring = [](const std::vector<tagPOINT>& corners, std::initializer_list<int> ends) {
        Polycurve path = PolygonPath(corners);
        for (const int end : ends) {
            path.types()[end - 2] = vek::kNodeControl;
            path.types()[end - 1] = vek::kNodeControl;
            // Only the kind is replaced, so the closing flag survives. The figure eight needs
            // this: its second cubic ends at node 6, which is also the node that closes the ring.
            path.types()[end] = vek::WithNodeKind(path.types()[end], vek::kNodeCurveEnd);
        }
        return path;
    };
    return {ring({{-98288, 106544},
                  {123360, 123360},
                  {123360, -228432},
                  {-229376, 1088},
                  {-102400, 188400},
                  {-102400, 8176},
                  {307200, 4096},
                  {307200, 8192},
                  {-512000, -303120}},
                 {3}),
            ring({{0, 0}, {400000, 300000}, {400000, -300000}, {0, 0}, {-400000, 300000}, {-400000, -300000}}, {3, 6}),
            ring({{-300000, -100000},
                  {500000, 400000},
                  {-500000, 400000},
                  {300000, -100000},
                  {300000, 200000},
                  {100000, -300000},
                  {-100000, 500000},
                  {-300000, 200000}},
                 {3, 7})};
}

Polycurve MovedPath(Polycurve path, int dx, int dy) {
    for (tagPOINT& point : path.points())
        point = {point.x + dx, point.y + dy};
    return path;
}

Polycurve BoxPath(int x0, int y0, int x1, int y1) {
    return PolygonPath({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Polycurve CirclePath(tagPOINT centre, double radius) {
    Polycurve path;
    path.CreateCircleSubpath(centre, radius);
    return path;
}

// The nodes go round the centre at evenly growing angles, and only their distance varies, which
// keeps the sides from crossing. `count` must be at least 1. The result depends on the state of
// `random`, which advances by one draw for the phase and one for each node.
Polycurve BlobPath(std::mt19937& random, tagPOINT centre, double radius, int count, bool curved) {
    std::uniform_real_distribution<double> share(0.5, 1.0);
    const int nodes = curved ? 3 * count : count;
    const double phase = 4 * std::numbers::pi * share(random);
    std::vector<tagPOINT> corners;
    for (int i = 0; i < nodes; ++i) {
        const double angle = phase + 2 * std::numbers::pi * i / nodes;
        const double reach = radius * share(random);
        corners.push_back({centre.x + static_cast<int>(reach * std::cos(angle)),
                           centre.y + static_cast<int>(reach * std::sin(angle))});
    }
    Polycurve path = PolygonPath(corners);
    // With four cubics there are 12 corners and a closing node: nodes 3, 6, 9 and 12 end curves,
    // the rest are controls. Node 12 closes the ring and keeps its flag.
    for (int i = 1; curved && i <= nodes; ++i)
        path.types()[i] = i % 3 != 0 ? vek::kNodeControl : vek::WithNodeKind(path.types()[i], vek::kNodeCurveEnd);
    return path;
}

Polycurve JoinedPaths(const std::vector<Polycurve>& paths) {
    Polycurve joined;
    for (const Polycurve& path : paths)
        joined.PushBack(path);
    return joined;
}

ClipperLib::Paths ToPolygons(vek::PathView path, int scale) {
    constexpr int kSteps = 64;
    ClipperLib::Paths polygons;
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        ClipperLib::Path& polygon = polygons.emplace_back();
        const auto add = [&](double x, double y) { polygon.emplace_back(llround(x * scale), llround(y * scale)); };
        add(subpath.points[0].x, subpath.points[0].y);
        for (const vek::Segment& segment : subpath.segments()) {
            const tagPOINT* p = segment.points;
            // Adds the 63 points inside a cubic; a line skips the loop. The end is added
            // afterwards from the node itself.
            for (int step = 1; segment.isCubic() && step < kSteps; ++step) {
                const double t = static_cast<double>(step) / kSteps;
                const double s = 1 - t;
                add(s * s * s * p[0].x + 3 * s * s * t * p[1].x + 3 * s * t * t * p[2].x + t * t * t * p[3].x,
                    s * s * s * p[0].y + 3 * s * s * t * p[1].y + 3 * s * t * t * p[2].y + t * t * t * p[3].y);
            }
            add(segment.end().x, segment.end().y);
        }
    }
    return polygons;
}

ClipperLib::Paths OracleOp(const ClipperLib::Paths& a, const ClipperLib::Paths& b, ClipperLib::ClipType op,
                           ClipperLib::PolyFillType rule) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute(op, result, rule, rule);
    return result;
}

// The areas are signed. Clipper gives holes the opposite direction to outlines, so they subtract:
// a 10 by 10 square with a 4 by 4 hole gives 100 - 16 = 84.
double OracleArea(const ClipperLib::Paths& polygons) {
    double area = 0;
    for (const ClipperLib::Path& polygon : polygons)
        area += ClipperLib::Area(polygon);
    return area;
}

double CoveredArea(vek::PathView path, ClipperLib::PolyFillType rule) {
    // The union with nothing resolves crossings and overlaps by `rule`; the raw polygons could
    // count an overlap twice.
    return OracleArea(OracleOp(ToPolygons(path), {}, ClipperLib::ctUnion, rule));
}

double AreaBetween(const ClipperLib::Paths& a, const ClipperLib::Paths& b) {
    // Both sets must have been made with the same scale.
    return std::abs(OracleArea(OracleOp(a, b, ClipperLib::ctXor)));
}

bool HasOnlyClosedRings(vek::PathView path) {
    for (const vek::Subpath& ring : vek::Subpaths(path)) {
        // A subpath that is a lone point fails here. A path without subpaths skips the loop and is
        // judged by its node types alone.
        if (!ring.hasSegments() || ring.points.front() != ring.points.back())
            return false;
        for (size_t i = 0; i < ring.size(); ++i) {
            if (vek::IsClosed(ring.types[i]) != (i == 0 || i + 1 == ring.size()))
                return false;
        }
    }
    return VekCrv::IsValidCurve(path.types);
}

Welded WeldPaths(const std::vector<Polycurve>& objects, uint32_t op) {
    Welded welded{.starts = {0}};
    for (const Polycurve& object : objects)
        welded.starts.push_back(welded.starts.back() + object.GetNumPoints());
    // Fills the table up to four entries with the total: two objects of 5 nodes give 0, 5, 10, 10.
    welded.starts.resize(std::max<size_t>(welded.starts.size(), 4), welded.starts.back());

    const Polycurve all = JoinedPaths(objects);
    tagPOINT* points = nullptr;
    NODETYPE* types = nullptr;
    int count = 0;
    int capacity = 0;
    welded.answer = CLPWeld2(all.GetPoints(), all.GetNodeTypes(), all.GetNumPoints(), welded.starts.data(), op, &points,
                             &types, &count, &welded.status, &capacity, nullptr);
    // The path has to be built before the next line frees the arrays it is built from.
    welded.path = Polycurve(points, types, count);
    CLPFreeResultPointsAndNodeTypes(&points, &types);
    return welded;
}

}  // namespace support
