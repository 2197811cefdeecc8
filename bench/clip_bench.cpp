// The boolean engine beside Clipper, on the same polygons.
#include <cmath>

#include "harness.h"
#include "support/path_oracle.h"
#include "vekgfx/clip.h"
#include "vekplatform/curve/offset.h"

namespace {

using namespace ClipperLib;
using namespace support;
using VekCrv::Polycurve;

/// A ring with a wave every fifty edges.
Polycurve WavyRing(int edges, int centreX, double phase) {
    std::vector<tagPOINT> corners;
    for (int i = 0; i < edges; ++i) {
        const double angle = 2 * M_PI * i / edges;
        // The integer division gives the number of waves round the ring: 10000 edges make 200
        // waves, 1000 make 20. The radius swings between 950000 and 1050000.
        const double radius = 1e6 + 5e4 * std::sin(angle * (edges / 50) + phase);
        corners.push_back(
            {centreX + static_cast<int>(radius * std::cos(angle)), static_cast<int>(radius * std::sin(angle))});
    }
    return PolygonPath(corners);
}

std::vector<Polycurve> WavyRings(int edges) {
    // The phase shift of 2 radians makes the radii differ by up to about 84000 either way, more
    // than the 20000 between the centres, so the outlines cross again and again along the whole
    // ring.
    return {WavyRing(edges, 0, 0), WavyRing(edges, 20000, 2)};
}

void RequireSameArea(const Polycurve& ours, const Paths& peers) {
    // The region covered by one result but not the other must stay below a thousandth of the
    // peer's area. The comparison is strict, so two empty results fail too.
    bench::Require(AreaBetween(ToPolygons(ours), peers) < OracleArea(peers) * 0.001, "the areas differ");
}

/// Each blob overlaps a few on either side of it along a winding line, as the pieces of a stroke do.
bench::Times CompareWelds(bool curved) {
    // The fixed seed gives the same blobs in each process, and drawing them in order from one
    // generator makes them differ from one another.
    std::mt19937 random(1);
    std::vector<Polycurve> pieces;
    for (int i = 0; i < 1000; ++i) {
        // Neighbouring centres are 1500 apart in y and at most about 8000 in x, since 4e5 * 0.02 =
        // 8000. That is well within a blob's 15000, hence the overlaps.
        const tagPOINT centre{static_cast<int>(4e5 * std::sin(i * 0.02)), i * 1500};
        pieces.push_back(BlobPath(random, centre, 15000, curved ? 3 : 8, curved));
    }
    // Flattening and joining happen outside the timing, so Clipper is measured on ready polygons
    // while our side takes the pieces as they are, curves included.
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
    // Clipper takes the rings as two separate operands, so they are converted one by one.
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

/// A closed ring of `edges` long edges between random corners, as a hand scribbles over a square.
Polycurve Scribble(int edges) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 1000000);
    std::vector<tagPOINT> corners;
    // Within 50 corners y climbs in steps of 20000 with up to 100000 of jitter, then drops back:
    // corner 49 lies between 980000 and 1080000, corner 50 again between 0 and 100000. Long edges
    // thus cross many others.
    for (int i = 0; i < edges; ++i)
        corners.push_back({coordinate(random), (i % 50) * 20000 + coordinate(random) / 10});
    return PolygonPath(corners);
}

const bench::Registration kScribble("clip/scribble", [] {
    const Polycurve scribble = Scribble(5000);
    const Paths polygons = ToPolygons(scribble);
    Polycurve ours;
    Paths peers;
    const bench::Times times = bench::Compare([&] { ours = WeldPaths({scribble}, kClipUnion).path; },
                                              [&] { peers = OracleOp(polygons, {}, ctUnion, pftNonZero); });
    RequireSameArea(ours, peers);
    return times;
});

/// An open curve that runs to and fro: each run ends in a hairpin, a cubic that turns round over `2 * radius`.
Polycurve Serpentine(int bends, int radius) {
    constexpr int kRun = 60000;
    Polycurve path;
    path.MoveTo({0, 0});
    for (int i = 0; i < bends; ++i) {
        // A hairpin ends 2 * radius higher, exactly where the next run starts, so the curve has no
        // gaps.
        const int y = 2 * radius * i;
        // Even runs go right along a slightly waved cubic, odd runs come back to 0 along a
        // straight line, so the offset meets both kinds of segment.
        const int to = i % 2 ? 0 : kRun;
        if (i % 2)
            path.LineTo({to, y});
        else
            path.CubicTo({kRun / 3, y + radius / 4}, {2 * kRun / 3, y - radius / 4}, {to, y});
        const int out = i % 2 ? -1 : 1;
        // A cubic whose two controls both lie `reach` out bulges by three quarters of that, here
        // one radius: 4 * 1000 / 3 = 1333, and three quarters of it is about 1000.
        const int reach = 4 * radius / 3;
        path.CubicTo({to + out * reach, y}, {to + out * reach, y + 2 * radius}, {to, y + 2 * radius});
    }
    return path;
}

const bench::Registration kOffset("clip/offset", [] {
    // This is more than the 2000 between runs, so the offsets of neighbouring runs overlap and
    // have to be merged.
    constexpr double kDistance = 3000;
    const Polycurve path = Serpentine(200, 1000);
    // Flattened once beforehand, so the peer's time holds the offsetting alone.
    Paths flattened = ToPolygons(path);
    Polycurve ours;
    Paths peers;
    const auto peer = [&] {
        ClipperOffset offset(10, kDistance / 4000);
        offset.AddPaths(flattened, jtMiter, etOpenButt);
        offset.Execute(peers, kDistance);
    };
    const auto offset = [&] {
        ours = VekCrv::CreateOffsetCurve(path, VekCrv::CornerModel::Ray, VekCrv::CornerModel::Bevel, kDistance, false);
    };
    const bench::Times times = bench::Compare(offset, peer);
    // With one point for the start, one for each of 100 lines and three for each of 300 cubics,
    // 200 bends make 1001 points. Fewer bends would fail here.
    bench::Require(path.size() > 1000, "the curve is too short");
    RequireSameArea(ours, peers);
    return times;
});

// Both sides are our own engine: ten times the edges, and ten times the waves, so the ratio of the
// times shows how the cost grows with the input.
const bench::Registration kGrowth("clip/growth", [] {
    const std::vector<Polycurve> large = WavyRings(10000);
    const std::vector<Polycurve> small = WavyRings(1000);
    const auto intersect = [](const std::vector<Polycurve>& rings) {
        bench::Require(WeldPaths(rings, kClipIntersection).answer == 1, "the intersection is empty");
    };
    return bench::Compare([&] { intersect(large); }, [&] { intersect(small); });
});

}  // namespace
