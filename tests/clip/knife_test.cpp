// Differences whose second object is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/path_oracle.h"
#include "vekgfx/clip.h"

namespace {

using namespace support;
using VekCrv::Polycurve;

// Cuts shapes with open paths through WeldPaths and checks the pieces, the answer and the status.
// Most checks go by the sorted areas of the resulting rings, so they don't depend on the order or
// the start node of the pieces. Where the exact outline matters, whole paths are compared instead.
// The square of side 100 is the shape in most cases, which makes the expected areas easy to work
// out by hand.
const Polycurve kSquare = BoxPath(0, 0, 100, 100);

std::vector<double> RingAreas(const Polycurve& path) {
    std::vector<double> areas;
    for (const vek::Subpath& ring : vek::Subpaths(path))
        areas.push_back(CoveredArea(ring));
    // The cases list their areas in rising order, so the rings have to be sorted before the two
    // can be compared.
    std::ranges::sort(areas);
    return areas;
}

TEST(Knife, CutsAreasIntoClosedPieces) {
    struct Case {
        const char* name;
        Polycurve shape;
        Polycurve knife;
        std::vector<double> areas;
    };
    const Polycurve across = PolylinePath({{-10, 30}, {110, 30}});
    // In "crossing itself" the knife cuts at y = 30 and at x = 40, which gives 40 * 30, 60 * 30,
    // 40 * 70 and 60 * 70. In "through a hole" the lower piece is 100 * 30 less the 60 * 10 of the
    // hole, so 2400, and the upper one is 7000 less 60 * 50, so 4000.
    const Case cases[] = {
        {"across", kSquare, across, {3000, 7000}},
        {"from corner to corner", kSquare, PolylinePath({{0, 0}, {100, 100}}), {5000, 5000}},
        {"ending inside", kSquare, PolylinePath({{-10, 30}, {50, 30}}), {10000}},
        {"along an edge", kSquare, PolylinePath({{-10, 0}, {50, 0}}), {10000}},
        {"along an edge, then across", kSquare, PolylinePath({{-10, 0}, {40, 0}, {40, 110}}), {4000, 6000}},
        {"missing", kSquare, PolylinePath({{-10, 200}, {110, 200}}), {10000}},
        {"missing, with the shape between it and its detour",
         kSquare,
         PolylinePath({{-200, -10}, {200, -10}}),
         {10000}},
        {"crossing itself",
         kSquare,
         PolylinePath({{-10, 30}, {120, 30}, {120, 120}, {40, 120}, {40, -10}}),
         {1200, 1800, 2800, 4200}},
        {"two knives", kSquare, JoinedPaths({across, PolylinePath({{40, -10}, {40, 30}})}), {1200, 1800, 7000}},
        {"with a closed part", kSquare, JoinedPaths({BoxPath(50, -10, 110, 110), across}), {1500, 3500}},
        {"through a hole", JoinedPaths({kSquare, BoxPath(20, 20, 80, 80)}), across, {2400, 4000}},
        {"beside others on both sides",
         JoinedPaths({BoxPath(10, 200, 20, 210), kSquare, BoxPath(10, -90, 30, -70)}),
         across,
         {100, 400, 3000, 7000}},
    };
    for (const Case& c : cases) {
        // The third object covers every shape, so taking it away as well would leave nothing. The
        // expected areas hold only if the difference subtracts the second object alone.
        const Welded cut = WeldPaths({c.shape, c.knife, BoxPath(-500, -500, 500, 500)}, kClipDifference);
        EXPECT_EQ(cut.answer, 1) << c.name;
        EXPECT_EQ(cut.status, 1u) << c.name;
        EXPECT_TRUE(HasOnlyClosedRings(cut.path)) << c.name;
        EXPECT_EQ(RingAreas(cut.path), c.areas) << c.name;
    }
}

TEST(Knife, LeavesASlitWhereItEnds) {
    // The knife ends inside, so it can't part the square. The outline runs from (0, 30) in to (50,
    // 30) and back along the same line, which encloses no extra area. The stretch from x = -10 to
    // 0 lies outside and leaves no trace.
    EXPECT_EQ(WeldPaths({kSquare, PolylinePath({{-10, 30}, {50, 30}})}, kClipTrim).path,
              PolygonPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 30}, {50, 30}, {0, 30}}));
}

TEST(Knife, ACurveHalvesACircle) {
    Polycurve wave;
    wave.MoveTo({-150000, 0});
    // The curve is symmetric about the origin, the centre of the circle, so both pieces must have
    // the same area.
    wave.CubicTo({-50000, 120000}, {50000, -120000}, {150000, 0});
    const Polycurve halves = WeldPaths({CirclePath({0, 0}, 100000), wave}, kClipDifference).path;

    const double disc = M_PI * 1e10;
    const std::vector<double> areas = RingAreas(halves);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0], disc / 2, disc * 0.001);
    EXPECT_NEAR(areas[1], disc / 2, disc * 0.001);
    EXPECT_NEAR(CoveredArea(halves), disc, disc * 0.001);
    // Neither the circle nor the wave has a line, so a line end here would mean that a curve was
    // flattened on the way.
    EXPECT_TRUE(std::ranges::none_of(halves.types(), vek::IsLineEnd));
}

TEST(Knife, DividesLinesAndStaysWhereItTouchesNothing) {
    EXPECT_EQ(WeldPaths({PolylinePath({{0, 0}, {100, 0}}), PolylinePath({{30, -10}, {30, 10}})}, kClipTrim).path,
              JoinedPaths({PolylinePath({{0, 0}, {30, 0}}), PolylinePath({{30, 0}, {100, 0}})}));
    // This line lies inside the square without reaching an edge. It divides nothing and is kept as
    // an open subpath after the square.
    const Polycurve scratch = PolylinePath({{20, 20}, {60, 60}});
    EXPECT_EQ(WeldPaths({kSquare, scratch}, kClipTrim).path, JoinedPaths({kSquare, scratch}));
}

TEST(Knife, StatusTellsOfFailureAndOfAnEmptyResult) {
    Polycurve cover = BoxPath(-10, -10, 110, 110);
    cover.types().front() = vek::kOpenStartNode;
    const Welded nothing = WeldPaths({kSquare, cover}, kClipDifference);
    EXPECT_EQ(nothing.answer, 1);
    // A status of 0 alone doesn't mean failure: here the answer is 1 and nothing is left, while
    // the broken knife below gives 0 for both.
    EXPECT_EQ(nothing.status, 0u);

    const Welded cutAway = WeldPaths({kSquare, JoinedPaths({cover, PolylinePath({{-10, 30}, {110, 30}})})}, kClipTrim);
    EXPECT_EQ(cutAway.answer, 1);
    EXPECT_EQ(cutAway.status, 1u) << "The cut succeeded, though it has nothing left to cut.";
    EXPECT_TRUE(cutAway.path.empty());

    Polycurve broken = PolylinePath({{-10, 30}, {110, 30}});
    // A control node with no end node after it is an unfinished curve, which makes the whole
    // operation fail.
    broken.PushBack({0, 0}, vek::kNodeControl);
    const Welded failed = WeldPaths({kSquare, broken}, kClipDifference);
    EXPECT_EQ(failed.answer, 0);
    EXPECT_EQ(failed.status, 0u);
}

}  // namespace
