// The boolean engine beside Clipper, on the same polygons.
#include <cmath>

#include "harness.h"
#include "support/path_oracle.h"
#include "vekgfx/clip.h"

namespace {

using namespace ClipperLib;
using namespace support;
using VekCrv::Polycurve;

/// A ring with a wave every fifty edges.
Polycurve WavyRing(int edges, int centreX, double phase) {
    std::vector<tagPOINT> corners;
    for (int i = 0; i < edges; ++i) {
        const double angle = 2 * M_PI * i / edges;
        const double radius = 1e6 + 5e4 * std::sin(angle * (edges / 50) + phase);
        corners.push_back(
            {centreX + static_cast<int>(radius * std::cos(angle)), static_cast<int>(radius * std::sin(angle))});
    }
    return PolygonPath(corners);
}

std::vector<Polycurve> WavyRings(int edges) {
    return {WavyRing(edges, 0, 0), WavyRing(edges, 20000, 2)};
}

void RequireSameArea(const Polycurve& ours, const Paths& peers) {
    bench::Require(AreaBetween(ToPolygons(ours), peers) < OracleArea(peers) * 0.001, "the areas differ");
}

/// Each blob overlaps a few on either side of it along a winding line, as the pieces of a stroke do.
bench::Times CompareWelds(bool curved) {
    std::mt19937 random(1);
    std::vector<Polycurve> pieces;
    for (int i = 0; i < 1000; ++i) {
        const tagPOINT centre{static_cast<int>(4e5 * std::sin(i * 0.02)), i * 1500};
        pieces.push_back(BlobPath(random, centre, 15000, curved ? 3 : 8, curved));
    }
    const Paths polygons = ToPolygons(JoinedPaths(pieces));
    Polycurve ours;
    Paths peers;
    const bench::Times times = bench::Compare([&] { ours = WeldPaths(pieces, kClipUnion).path; },
                                              [&] { peers = OracleOp(polygons, {}, ctUnion, pftNonZero); });
    RequireSameArea(ours, peers);
    return times;
}

const bench::Registration kIntersect("clip/intersect", [] {
    const std::vector<Polycurve> rings = WavyRings(10000);
    const Paths a = ToPolygons(rings[0]);
    const Paths b = ToPolygons(rings[1]);
    Polycurve ours;
    Paths peers;
    const bench::Times times = bench::Compare([&] { ours = WeldPaths(rings, kClipIntersection).path; },
                                              [&] { peers = OracleOp(a, b, ctIntersection); });
    RequireSameArea(ours, peers);
    return times;
});

const bench::Registration kWeld("clip/weld", [] { return CompareWelds(false); });
const bench::Registration kWeldCurves("clip/weld-curves", [] { return CompareWelds(true); });

const bench::Registration kGrowth("clip/growth", [] {
    const std::vector<Polycurve> large = WavyRings(10000);
    const std::vector<Polycurve> small = WavyRings(1000);
    const auto intersect = [](const std::vector<Polycurve>& rings) {
        bench::Require(WeldPaths(rings, kClipIntersection).answer == 1, "the intersection is empty");
    };
    return bench::Compare([&] { intersect(large); }, [&] { intersect(small); });
});

}  // namespace
