// The contour weld and the accumulated area.
#include "vekgfx/clip/contour_weld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "support/path_oracle.h"
#include "vekgfx/clip/accumulated_area.h"
#include "vekgfx/clip/break_up.h"
#include "vekgfx/clip/subpaths.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/subpaths.h"

namespace {

using namespace support;
using VekCrv::Polycurve;

struct Options {
    // Drops the loops that wind against their contour. Without an area from outside, the sign of
    // the contour's own area tells which way counts, and an area of exactly 0 counts as positive.
    bool dropTwists = false;
    // Without this the weld may turn rings round: a hole inside an outline comes out winding the
    // same way as the outline, so signed areas add up instead of cancelling.
    bool keepWinding = false;
    // One value for each input subpath, and its sign stands in for the sign of the contour's own
    // area. Borrowed, so the array has to live until the Weld is constructed.
    const double* areas = nullptr;
};

// Runs the weld once, in its constructor, and keeps everything that the call gives back, so that a
// test can build one and look at its members straight away.
struct Weld {
    explicit Weld(const Polycurve& input, Options options = {}) {
        std::vector<tagPOINT> points;
        std::vector<NODETYPE> types;
        answer = CLPContourWeld(input.GetPoints(), input.GetNodeTypes(), input.GetNumPoints(), &points, &types,
                                options.dropTwists, options.keepWinding, options.areas, &changed);
        path = Polycurve(points.data(), types.data(), points.size());
    }

    int subpaths() const { return CRV_NumSubpaths(path.types()); }

    Polycurve path;
    int answer = 0;
    // Starts at 9, which is neither of the values that the tests expect, so a weld that forgot to
    // write it would fail a check for 0 as well as a check for 1.
    uint32_t changed = 9;
};

/// The right lobe is the larger and runs clockwise.
Polycurve FigureEight() {
    // The first and third edges cross at (0, 0). The right lobe is a triangle 20000 deep and 40000
    // high that winds to -4e8, the left one is 10000 deep and 20000 high and winds to +1e8. The
    // whole contour thus has the signed area -3e8, while its lobes cover 5e8.
    return PolygonPath({{-10000, -10000}, {20000, 20000}, {20000, -20000}, {-10000, 10000}});
}

TEST(ContourWeld, OverlappingContoursGiveTheirUnion) {
    // Each square covers 16e6 and they share 2000 by 2000, so the union is 16e6 + 16e6 - 4e6 =
    // 28e6. The second square is given by its corners in swapped order, so the two do not run the
    // same way.
    const Weld squares(JoinedPaths({BoxPath(0, 0, 4000, 4000), BoxPath(6000, 2000, 2000, 6000)}));
    EXPECT_EQ(squares.subpaths(), 1);
    EXPECT_EQ(squares.changed, 1u);
    EXPECT_EQ(CoveredArea(squares.path), 28e6);

    // Nine centres at steps of 0.7 radians go once round a circle of radius 150000, each about
    // 103000 from the next, so that neighbours overlap. The seed is the loop variable, which lets
    // a failure be repeated from the number in its message.
    for (int seed = 0; seed < 12; ++seed) {
        std::mt19937 random(seed);
        Polycurve ring;
        for (int i = 0; i < 9; ++i) {
            const tagPOINT centre{static_cast<int>(150000 * std::cos(i * 0.7)),
                                  static_cast<int>(150000 * std::sin(i * 0.7))};
            ring.PushBack(BlobPath(random, centre, 100000, 7, seed % 2));
        }
        const Weld weld(ring);
        ASSERT_TRUE(HasOnlyClosedRings(weld.path)) << seed;
        const auto expected = OracleOp(ToPolygons(ring), {}, ClipperLib::ctUnion, ClipperLib::pftNonZero);
        EXPECT_LT(AreaBetween(ToPolygons(weld.path), expected), 0.001 * OracleArea(expected)) << seed;
        // Outlines that still crossed would differ between the two fill rules.
        EXPECT_NEAR(CoveredArea(weld.path, ClipperLib::pftNonZero), CoveredArea(weld.path), 1000) << seed;
        // Welding a welded outline again has to find nothing to do. The windings are kept here,
        // because a plain weld also turns rings round.
        EXPECT_EQ(Weld(weld.path, {.keepWinding = true}).changed, 0u) << seed;
    }
}

TEST(ContourWeld, AMergedOutlineHasJointsThatKeepOnlyTheirContinuity) {
    Polycurve first = BoxPath(0, 0, 40000, 40000);
    // The types of two joints of each square are set by hand. In the first square 0x53 and 0x63
    // are expected back as 0x54 and 0x64: the upper four bits carry over and the lower four are
    // written anew. Both marks on the second square are expected to come out as plain line nodes.
    first.types()[2] = 0x53;
    first.types()[3] = 0x63;
    Polycurve second = BoxPath(20000, 20000, 60000, 60000);
    second.types()[2] = 0x47;
    second.types()[3] = 0x43;
    const Weld weld(JoinedPaths({first, second}));
    ASSERT_EQ(weld.subpaths(), 1);
    std::vector<NODETYPE> expected(weld.path.size(), vek::kLineNode);
    expected.front() = vek::kClosedStartNode;
    expected.back() = vek::kClosingLineNode;
    // Nodes are looked up by their point and not by their index, since the merged ring starts at a
    // crossing and numbers its nodes afresh. A marked corner that the other square covers is not
    // in the outline and simply finds no match.
    for (size_t node = 0; node < weld.path.size(); ++node) {
        if (weld.path.points()[node] == first.points()[2])
            expected[node] = 0x54;
        else if (weld.path.points()[node] == first.points()[3])
            expected[node] = 0x64;
    }
    EXPECT_EQ(std::vector(weld.path.types().begin(), weld.path.types().end()), expected);
}

/// A ring whose bottom is a zigzag of `teeth` corners, and a square over its top right corner, merge into one
/// outline of `teeth` nodes and a few more.
Polycurve ZigzagUnderSquare(int teeth) {
    std::vector<tagPOINT> corners{{0, 100000}, {0, 0}};
    // Odd corners dip to -5 and even ones stay at 0, so no three in a row lie on one line and each
    // counts as a node that has to be kept.
    for (int i = 1; i <= teeth; ++i)
        corners.push_back({i * 10, i % 2 ? -5 : 0});
    const int right = (teeth + 1) * 10;
    corners.insert(corners.end(), {{right, 0}, {right, 100000}});
    // The square is placed from the right end, so it covers the top right corner for any number of
    // teeth. On a strip narrower than 50000 it reaches past the left side too and covers both top
    // corners.
    return JoinedPaths({PolygonPath(corners), BoxPath(right - 50000, 50000, right + 50000, 150000)});
}

TEST(ContourWeld, AMergedOutlineStartsAtItsFirstCrossing) {
    // Each new ring starts at the crossing that comes first, in the order of the contours and along each, among those
    // from which it goes on along a contour, and the rings come in the order of those crossings.
    const Polycurve c = PolygonPath(
        {{0, 0}, {6000, 0}, {6000, 2000}, {2000, 2000}, {2000, 4000}, {6000, 4000}, {6000, 6000}, {0, 6000}});
    const std::pair<const char*, std::pair<Polycurve, Polycurve>> cases[] = {
        {"two squares",
         {JoinedPaths({BoxPath(0, 0, 4000, 4000), BoxPath(2000, 2000, 6000, 6000)}),
          PolygonPath(
              {{2000, 4000}, {0, 4000}, {0, 0}, {4000, 0}, {4000, 2000}, {6000, 2000}, {6000, 6000}, {2000, 6000}})}},
        {"the same squares the other way round",
         {JoinedPaths({BoxPath(2000, 2000, 6000, 6000), BoxPath(0, 0, 4000, 4000)}),
          PolygonPath(
              {{4000, 2000}, {6000, 2000}, {6000, 6000}, {2000, 6000}, {2000, 4000}, {0, 4000}, {0, 0}, {4000, 0}})}},
        {"a bar across the mouth of a C, whose hole comes first",
         {JoinedPaths({c, BoxPath(5000, 1000, 7000, 5000)}),
          JoinedPaths(
              {PolygonPath({{5000, 2000}, {2000, 2000}, {2000, 4000}, {5000, 4000}}), PolygonPath({{6000, 5000},
                                                                                                   {6000, 6000},
                                                                                                   {0, 6000},
                                                                                                   {0, 0},
                                                                                                   {6000, 0},
                                                                                                   {6000, 1000},
                                                                                                   {7000, 1000},
                                                                                                   {7000, 5000}})})}},
    };
    for (const auto& [name, test] : cases) {
        const Weld weld(test.first);
        EXPECT_EQ(weld.answer, 1) << name;
        EXPECT_EQ(weld.path, test.second) << name;
    }
}

TEST(ContourWeld, AMergedOutlineLeavesRoomForFourMoreNodesBeforeItsLastLine) {
    const Weld small(ZigzagUnderSquare(10));
    ASSERT_EQ(small.subpaths(), 1);
    // The nodes that are not teeth number the same for a small and a large strip. With 10 teeth
    // they are two strip corners, four square corners, two crossings and the closing node, 9 in
    // all. A wide strip keeps one more corner of its own and hides one of the square's, so the
    // count measured here holds for the large cases.
    const int others = static_cast<int>(small.path.size()) - 10;
    // 32764 nodes is the largest outline that is accepted, and one more already gives the answer
    // 0. The size is checked only for the accepted one.
    for (const auto& [nodes, answer] : {std::pair(32764, 1), {32765, 0}, {32767, 0}}) {
        const Weld weld(ZigzagUnderSquare(nodes - others));
        EXPECT_EQ(weld.answer, answer) << nodes;
        if (answer == 1) {
            EXPECT_EQ(weld.path.size(), static_cast<size_t>(nodes));
        }
    }
}

TEST(ContourWeld, KeptWindingsOfOpposedContoursDrawWhereTheyWind) {
    // An anticlockwise square over a clockwise one: where they overlap, they wind 0.
    const Polycurve first = BoxPath(0, 0, 40000, 40000);
    // Not const, unlike the first square, because its nodes are reversed in place on the next
    // line. The assertion after that makes sure that the two really run in opposite ways before
    // anything is concluded from the weld.
    Polycurve second = BoxPath(20000, 20000, 60000, 60000);
    CLPReverseWinding(second.GetPoints(), second.GetNodeTypes(), second.GetNumPoints());
    ASSERT_LT(second.GetArea(), 0);
    const Polycurve both = JoinedPaths({first, second});
    const Weld weld(both, {.keepWinding = true});
    ASSERT_EQ(weld.answer, 1);
    EXPECT_TRUE(HasOnlyClosedRings(weld.path));
    const ClipperLib::Paths expected = OracleOp(ToPolygons(both), {}, ClipperLib::ctUnion, ClipperLib::pftNonZero);
    // Each square covers 16e8 and the overlap of 4e8 winds 1 - 1 = 0, so it is left out of both:
    // 32e8 - 8e8 = 24e8.
    EXPECT_EQ(OracleArea(expected), 24e8);
    // The two rules agree only if the result has no place that winds twice, so the pair of checks
    // also rules out rings that are left lying over each other.
    for (const auto rule : {ClipperLib::pftNonZero, ClipperLib::pftEvenOdd}) {
        const ClipperLib::Paths drawn = OracleOp(ToPolygons(weld.path), {}, ClipperLib::ctUnion, rule);
        EXPECT_EQ(AreaBetween(drawn, expected), 0) << rule;
    }
}

TEST(ContourWeld, TheStartNodeSaysThatAContourIsClosed) {
    Polycurve square = BoxPath(0, 0, 4000, 4000);
    // The last node loses its closing mark while the start node keeps its own. If the weld went by
    // the last node, this square would count as open and the area would not come to 16e6 + 16e6 -
    // 4e6.
    square.types().back() = vek::kLineNode;
    EXPECT_EQ(CoveredArea(Weld(JoinedPaths({square, BoxPath(2000, 2000, 6000, 6000)})).path), 28e6);
}

TEST(ContourWeld, ContoursThatCrossNothingStay) {
    const Polycurve outer = BoxPath(0, 0, 9000, 9000);
    const Polycurve hole = BoxPath(4000, 2000, 2000, 4000);
    // The line passes through the left and right sides of the outer square, near y = 510 and y =
    // 685. It is open, though, and an open contour is not welded with closed ones, so this path
    // still has to come back as it was.
    const Polycurve line = PolylinePath({{-500, 500}, {20000, 900}});
    for (const Polycurve& path : {CirclePath({0, 0}, 50), JoinedPaths({outer, hole, line}),
                                  JoinedPaths({outer, BoxPath(9000, 9000, 12000, 12000)})}) {
        const Weld weld(path, {.keepWinding = true});
        EXPECT_EQ(weld.path, path);
        EXPECT_EQ(weld.changed, 0u);
    }
    // The outer square covers 81e6 and the hole 4e6. Turned round, the hole adds to the signed
    // area instead of taking from it: 81e6 + 4e6 = 85e6.
    EXPECT_EQ(Weld(JoinedPaths({outer, hole})).path.GetArea(), 85e6) << "The hole is turned round.";
    // The speck is 999 by 1000. The circle of radius 50 above is smaller still and stays, but
    // there the windings are kept.
    EXPECT_EQ(Weld(JoinedPaths({outer, BoxPath(20000, 0, 20999, 1000)})).path, outer) << "The speck is dropped.";

    // The holes are 4e6 each and share 1e6. Inside the outline each hole alone winds 1 - 1 = 0,
    // which leaves out 3e6 + 3e6, and their overlap winds 1 - 2 = -1, which is drawn. So 6e6 is
    // missing, and not the 7e6 of the holes' union.
    const Weld twoHoles(JoinedPaths({outer, hole, BoxPath(5000, 3000, 3000, 5000)}), {.keepWinding = true});
    EXPECT_EQ(CoveredArea(twoHoles.path), 81e6 - 6e6) << "The holes count against an outline that meets neither.";
}

TEST(ContourWeld, AFigureEightFallsIntoLobes) {
    const Weld both(FigureEight());
    EXPECT_EQ(both.subpaths(), 2);
    EXPECT_TRUE(HasOnlyClosedRings(both.path));
    EXPECT_EQ(CoveredArea(both.path), 5e8);
    // The contour's own area is -3e8, so the clockwise lobe stays and the anticlockwise one counts
    // as the twist.
    EXPECT_EQ(Weld(FigureEight(), {.dropTwists = true}).path.GetArea(), -4e8);

    // A positive area from outside overrules the contour's own negative one and makes the smaller
    // lobe the one that stays. Only the sign matters here, as the value 1 is far from any real
    // area.
    const double positive = 1;
    EXPECT_EQ(Weld(FigureEight(), {.dropTwists = true, .areas = &positive}).path.GetArea(), 1e8);
}

TEST(ContourWeld, DroppingTwistsStartsEachLoopWhereTracingItFromCrossingToCrossingWould) {
    // Each loop starts at the crossing from which the contour first runs along it, and the loops come in the order
    // of those crossings along the contour.
    constexpr int a = 10000;
    constexpr int h = 5000;
    // The lobes of the bow are +1e8 and -1e8, so its area is exactly 0 and the tie goes to the
    // anticlockwise one. In the second case the left, middle and right lobes are -2e8, +1e8 and
    // -5e7, so the sum is negative and the middle one goes. The contour meets the crossing at
    // (30000, 0) and runs on into the right lobe before it returns to (10000, 0) for the left one,
    // which puts the right lobe first.
    const std::pair<const char*, std::pair<Polycurve, Polycurve>> cases[] = {
        {"a bow whose lower lobe stays",
         {PolygonPath({{0, 0}, {20000, 0}, {0, 20000}, {20000, 20000}}),
          PolygonPath({{10000, 10000}, {0, 0}, {20000, 0}})}},
        {"three lobes whose outer two stay, the right one first",
         {PolygonPath({{0, h}, {2 * a, -h}, {4 * a, h}, {4 * a, -h}, {2 * a, h}, {0, -h}, {-3 * a, 0}}),
          JoinedPaths({PolygonPath({{3 * a, 0}, {4 * a, h}, {4 * a, -h}}),
                       PolygonPath({{a, 0}, {0, -h}, {-3 * a, 0}, {0, h}})})}},
    };
    for (const auto& [name, test] : cases) {
        const Weld weld(test.first, {.dropTwists = true});
        EXPECT_EQ(weld.answer, 1) << name;
        EXPECT_EQ(weld.path, test.second) << name;
    }
}

TEST(ContourWeld, DroppingTwistsLeavesWhatRunsWithTheContour) {
    // The signed area of each of these contours is positive, or exactly 0 for the two lobes that
    // run along one edge the same way. The weld therefore keeps what winds anticlockwise, and the
    // test can compare with the positive fill rule throughout.
    const std::pair<const char*, std::vector<tagPOINT>> cases[] = {
        {"a loop whose nodes lie on others",
         {{145600, 111400}, {13400, 75600}, {197400, 128000}, {54200, 186000}, {77600, 83200}, {160600, 186200}}},
        {"a corner visited twice", {{0, 20000}, {20000, 0}, {10000, 0}, {10000, 20000}, {20000, 0}, {20000, 20000}}},
        {"three edges through a point",
         {{0, 0}, {60000, 60000}, {0, 30000}, {0, 60000}, {30000, 30000}, {30000, 60000}}},
        {"one edge twice", {{60000, 0}, {0, 30000}, {0, 0}, {60000, 0}, {30000, 30000}, {0, 0}}},
        {"back along its own edge through a crossing",
         {{100000, 0}, {200000, 200000}, {200000, 0}, {0, 200000}, {0, 0}, {200000, 0}, {100000, 0}}},
        {"two lobes that run along one edge the same way",
         {{0, 0}, {40000, 0}, {40000, 20000}, {0, 20000}, {0, 40000}, {40000, 40000}, {40000, 20000}, {0, 20000}}},
        {"two lobes that cross where they meet along an edge",
         {{0, 0}, {40000, 0}, {40000, 20000}, {0, 20000}, {40000, 40000}, {0, 40000}, {40000, 20000}, {0, 20000}}},
        {"a lobe that runs along part of an edge of the outline",
         {{0, 0},
          {60000, 0},
          {60000, 60000},
          {20000, 60000},
          {20000, 80000},
          {40000, 80000},
          {40000, 60000},
          {0, 60000}}},
    };
    for (const auto& [name, corners] : cases) {
        const Polycurve tangle = PolygonPath(corners);
        const Weld weld(tangle, {.dropTwists = true});
        const double expected = CoveredArea(tangle, ClipperLib::pftPositive);
        EXPECT_TRUE(HasOnlyClosedRings(weld.path)) << name;
        // The input is measured by the positive rule, the result by the nonzero one. What is
        // dropped winds negatively in the input, so any twist left in the result would be drawn
        // and make it too large.
        EXPECT_NEAR(CoveredArea(weld.path, ClipperLib::pftNonZero), expected, expected / 1000) << name;
        EXPECT_EQ(weld.changed, 1u) << name;
    }

    // The second (40000, 0) makes an edge of no length. Taken for a return to the same point, it
    // would cut the contour in two there.
    const Polycurve doubled = PolygonPath({{0, 0}, {40000, 0}, {40000, 0}, {40000, 40000}, {0, 40000}});
    const Weld same(doubled, {.dropTwists = true});
    EXPECT_EQ(same.path, doubled) << "A node twice in a row is no return to it.";
    EXPECT_EQ(same.changed, 0u);
}

/// A closed contour that wanders over a grid of 3 x 3 cells: it revisits corners, runs back along its edges, touches
/// itself at points and along stretches, and with `curved` bends some of its steps into cubics.
Polycurve Tangle(std::mt19937& random, bool curved) {
    constexpr int kCell = 40000;
    // One of 0, 40000, 80000 and 120000. So few places make repeated corners and shared edges
    // common. Callers that draw a point in braces get x before y, since braces fix the order of
    // evaluation.
    const auto corner = [&] { return static_cast<int>(random() % 4) * kCell; };
    std::vector<tagPOINT> corners{{corner(), corner()}};
    const int steps = 5 + static_cast<int>(random() % 9);
    for (int i = 1; i < steps; ++i) {
        const bool goesBack = corners.size() > 1 && random() % 4 == 0;
        // One step in four goes to the corner before the last, which runs back along the edge just
        // drawn.
        const tagPOINT next = goesBack ? corners[corners.size() - 2] : tagPOINT{corner(), corner()};
        // A corner that repeats the one before it is skipped, so there may be fewer corners than
        // steps. Only neighbours in the list are compared: the last corner may still equal the
        // first, and then the closing step has no length.
        if (next != corners.back())
            corners.push_back(next);
    }
    Polycurve tangle;
    tangle.PushBack(corners.front(), vek::kClosedStartNode);
    // Runs one past the last index, and the remainder brings that last step back to the first
    // corner, so the contour ends on a node at its start point.
    for (size_t i = 1; i <= corners.size(); ++i) {
        const tagPOINT to = corners[i % corners.size()];
        const tagPOINT from = corners[i - 1];
        if (curved && random() % 3 == 0) {
            // The bend pushes the control points off the thirds of the step, the second by the
            // same amount as the first but turned by a quarter. From (0, 0) to (40000, 0) with a
            // bend of (20000, 20000) they are (23333, 10000) and (16666, 10000), in reverse order
            // along x, so even a short step can curl.
            const tagPOINT bend{corner() - kCell / 2, corner() - kCell / 2};
            tangle.CubicTo({(2 * from.x + to.x) / 3 + bend.x / 2, (2 * from.y + to.y) / 3 + bend.y / 2},
                           {(from.x + 2 * to.x) / 3 - bend.y / 2, (from.y + 2 * to.y) / 3 + bend.x / 2}, to);
        } else {
            tangle.LineTo(to);
        }
    }
    // The last step may have been a line or a cubic, so the closing mark is added to the type that
    // is there.
    tangle.types().back() = vek::AsClosingNode(tangle.types().back());
    return tangle;
}

TEST(ContourWeld, DroppingTwistsKeepsWhereTheContourWinds) {
    int curvesKept = 0;
    for (int seed = 0; seed < 300; ++seed) {
        std::mt19937 random(seed);
        const bool curved = seed % 2 != 0;
        const Polycurve tangle = Tangle(random, curved);
        // A contour whose area is 0 counts as positive, just as in the weld. The two have to agree
        // on the tie, or the oracle would be asked for the other side.
        const bool positive = tangle.GetArea() >= 0;
        const auto rule = positive ? ClipperLib::pftPositive : ClipperLib::pftNegative;
        const ClipperLib::Paths expected = OracleOp(ToPolygons(tangle), {}, ClipperLib::ctUnion, rule);

        const Weld weld(tangle, {.dropTwists = true, .keepWinding = true});
        ASSERT_EQ(weld.answer, 1) << seed;
        // A contour may wind nowhere in its own sense, for example when it only runs out and back,
        // and then nothing is left to be checked for closed rings.
        EXPECT_TRUE(weld.path.empty() || HasOnlyClosedRings(weld.path)) << seed;
        // Crossings are rounded to whole units, and each cubic is measured in 64 steps.
        const double slack = 2e-4 * OracleArea(expected) + (curved ? 4e6 : 4e5);
        EXPECT_LT(AreaBetween(ToPolygons(weld.path), expected), slack) << seed;
        // An empty result has no sense to compare.
        if (OracleArea(expected) > 0) {
            EXPECT_EQ(weld.path.GetArea() > 0, positive) << seed << ": the outlines run with the contour.";
        }
        // Counts the nodes that end a cubic. Curves broken into short lines would pass the area
        // checks above, so the total after the loop is what shows that they are kept as curves.
        curvesKept += static_cast<int>(
            std::ranges::count_if(weld.path.types(), [](NODETYPE type) { return (type & 0xC0) == 0x80; }));
    }
    EXPECT_GT(curvesKept, 100);
}

TEST(ContourWeld, DroppingTwistsKeepsTheCubicLobeOfAFigureEight) {
    // The lobe on the right is a cubic and runs clockwise; the one on the left is an anticlockwise triangle.
    for (const bool cubicLarger : {true, false}) {
        // The cubic lobe winds to -0.3 times the square of the reach: -2.43e9 for 90000 and -2.7e8
        // for 30000. The triangle winds to +2.4e9, so the first case is decided by only 3e7 and a
        // rough measure of the curve could pick the wrong lobe.
        const int reach = cubicLarger ? 90000 : 30000;
        Polycurve eight;
        eight.PushBack({0, 0}, vek::kClosedStartNode);
        eight.CubicTo({reach, reach}, {reach, -reach}, {0, 0});
        eight.LineTo({-60000, 40000});
        eight.LineTo({-60000, -40000});
        eight.LineTo({0, 0});
        eight.types().back() = vek::AsClosingNode(eight.types().back());
        // The crossing is the shared corner, so the cubic stays whole whichever lobe is kept.
        const bool positive = eight.GetArea() >= 0;
        const auto rule = positive ? ClipperLib::pftPositive : ClipperLib::pftNegative;
        const ClipperLib::Paths expected = OracleOp(ToPolygons(eight), {}, ClipperLib::ctUnion, rule);
        const Weld weld(eight, {.dropTwists = true, .keepWinding = true});
        ASSERT_EQ(weld.answer, 1) << cubicLarger;
        EXPECT_TRUE(HasOnlyClosedRings(weld.path)) << cubicLarger;
        EXPECT_LT(AreaBetween(ToPolygons(weld.path), expected), 1e-3 * OracleArea(expected)) << cubicLarger;
        EXPECT_EQ(weld.subpaths(), 1) << cubicLarger;
        // A whole cubic has two control nodes. More would mean that it was split at its own end
        // point, and in the second case any at all would mean that the dropped lobe is still
        // there.
        EXPECT_EQ(std::ranges::count(weld.path.types(), vek::kNodeControl), cubicLarger ? 2 : 0) << cubicLarger;
    }

    // A cubic lobe that crosses a line in its middle is cut there and kept as parts of the same cubic.
    Polycurve crossed;
    crossed.PushBack({0, 0}, vek::kClosedStartNode);
    // The curve reaches x = 60000 where 360000 * t * (1 - t) = 60000, at t of about 0.21 and 0.79,
    // so the vertical line through that x cuts it twice.
    crossed.CubicTo({120000, -60000}, {120000, 60000}, {0, 20000});
    crossed.LineTo({60000, 60000});
    crossed.LineTo({60000, -60000});
    crossed.LineTo({0, 0});
    crossed.types().back() = vek::AsClosingNode(crossed.types().back());
    const bool positive = crossed.GetArea() >= 0;
    const ClipperLib::Paths expected = OracleOp(ToPolygons(crossed), {}, ClipperLib::ctUnion,
                                                positive ? ClipperLib::pftPositive : ClipperLib::pftNegative);
    const Weld weld(crossed, {.dropTwists = true, .keepWinding = true});
    ASSERT_EQ(weld.answer, 1);
    EXPECT_LT(AreaBetween(ToPolygons(weld.path), expected), 2e-4 * OracleArea(expected) + 4e6);
    EXPECT_GT(std::ranges::count(weld.path.types(), vek::kNodeControl), 0);
    EXPECT_EQ(weld.path.GetArea() > 0, positive);
}

TEST(ContourWeld, DroppingTwistsTakesTheSenseOfACubicLoopFromWhereTheCurveRuns) {
    // Each contour starts with a cubic that loops over itself. Its control polygon winds with the loop and overstates
    // it, so only the curve itself tells which of the loop and the rest is the larger.
    struct Case {
        const char* name;
        std::array<tagPOINT, 3> controls;  ///< From (0, 0).
        // The corners after the cubic, without the return to (0, 0), which the loop below adds.
        std::vector<tagPOINT> rest;
        double keptArea;
    };
    // In the first case the control polygon of the cubic winds to +3e8 and the triangle under it
    // to -1e8, so by control points the contour would come to +2e8. The curve itself gives -0.9e8,
    // which makes the real area -1.9e8: the lobe of -2.15e8 has to stay and the loop of +0.25e8
    // has to go. The third case is the close one, with -2.4e8 from the cubic and +2.6e8 from the
    // rest.
    const Case cases[] = {
        {"a small loop against a clockwise lobe",
         {{{30000, 30000}, {-10000, 30000}, {20000, 0}}},
         {{20000, -10000}},
         -2.15e8},
        {"the same mirrored, so that both run the other way",
         {{{-30000, 30000}, {10000, 30000}, {-20000, 0}}},
         {{-20000, -10000}},
         2.15e8},
        {"a loop larger than the rest", {{{60000, 40000}, {-20000, 40000}, {40000, 0}}}, {{20000, 13000}}, 6.73e7},
        {"a looped cubic as one edge of a polygon",
         {{{30000, 30000}, {-10000, 30000}, {20000, 0}}},
         {{20000, -10000}, {10000, -4000}, {0, -10000}},
         -2.55e8},
    };
    for (const Case& test : cases) {
        Polycurve contour;
        contour.PushBack({0, 0}, vek::kClosedStartNode);
        contour.CubicTo(test.controls[0], test.controls[1], test.controls[2]);
        for (const tagPOINT corner : test.rest)
            contour.LineTo(corner);
        contour.LineTo({0, 0});
        contour.types().back() = vek::AsClosingNode(contour.types().back());

        const Weld weld(contour, {.dropTwists = true, .keepWinding = true});
        ASSERT_EQ(weld.answer, 1) << test.name;
        EXPECT_TRUE(HasOnlyClosedRings(weld.path)) << test.name;
        EXPECT_NEAR(weld.path.GetArea(), test.keptArea, 0.01 * std::abs(test.keptArea)) << test.name;
        const auto rule = test.keptArea > 0 ? ClipperLib::pftPositive : ClipperLib::pftNegative;
        const ClipperLib::Paths expected = OracleOp(ToPolygons(contour), {}, ClipperLib::ctUnion, rule);
        EXPECT_LT(AreaBetween(ToPolygons(weld.path), expected), 2e-3 * OracleArea(expected)) << test.name;
    }
}

TEST(ContourWeld, DroppingTwistsJudgesTheLoopOfAnOpenContourAsItIsDrawn) {
    // The loop runs from the crossing at (0, 0) along a cubic that bulges so far against its control polygon that the
    // polygon runs clockwise, while the loop itself runs anticlockwise, as the contour does.
    Polycurve contour;
    contour.MoveTo({20000, -16000});
    // This line and the last one both pass through (0, 0), with slopes of -4/5 and 2/3, and that
    // is the crossing that cuts off the loop.
    contour.LineTo({-100000, 80000});
    contour.CubicTo({110000, -190000}, {-80000, -160000}, {90000, 60000});
    contour.LineTo({-18000, -12000});
    ASSERT_GT(contour.GetArea(), 0);

    const Weld weld(contour, {.dropTwists = true});
    ASSERT_EQ(weld.subpaths(), 2);
    // The first three nodes are the open run: the start, the crossing and the end. What follows is
    // the loop alone.
    const Polycurve loop(weld.path.view().slice(3, weld.path.size() - 3));
    EXPECT_EQ(loop.points().front(), loop.points().back());
    // The cubic over its chord adds about 13.875e9 and the triangle from (0, 0) to its ends takes
    // away 6.6e9. The control polygon, checked next, comes to -6.5e9, so judging by it would drop
    // a loop that has to stay.
    EXPECT_NEAR(loop.GetArea(), 7.2756e9, 1e7);
    EXPECT_LT(VekCrv::GetPolygonArea(loop.points()), 0);
}

TEST(ContourWeld, ALoopedCubicIsSplit) {
    Polycurve looped;
    looped.MoveTo({0, 0});
    looped.CubicTo({60000, 40000}, {-20000, 40000}, {40000, 0});
    const Weld weld(looped);
    // The first seven nodes are the open run, one cubic up to the crossing and one after it. The
    // last four are the loop between the two passes, as a closed subpath of its own.
    EXPECT_EQ(std::vector(weld.path.types().begin(), weld.path.types().end()),
              (std::vector<NODETYPE>{0x04, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x84, 0x0C, 0xC0, 0xC0, 0x88}));
    EXPECT_NEAR(weld.path.GetLength(), looped.GetLength(), 5);
    // The curve as a whole winds clockwise and its loop anticlockwise, so only the seven nodes of
    // the run remain.
    EXPECT_EQ(Weld(looped, {.dropTwists = true}).path.size(), 7u);

    // The second subpath takes the second area, however many loops the first one has.
    const double areas[] = {1, 1};
    const Weld pair(JoinedPaths({looped, FigureEight()}), {.dropTwists = true, .areas = areas});
    // Skips the seven nodes that the looped cubic leaves. The figure eight by itself would keep
    // its lobe of -4e8, so +1e8 shows that its area was read from the second entry.
    EXPECT_EQ(Polycurve(pair.path.view().slice(7, pair.path.size() - 7)).GetArea(), 1e8);

    // The cubic ends where it starts. That shared point is the joint of the closed contour and no
    // crossing, so there is nothing to cut.
    Polycurve teardrop;
    teardrop.MoveTo({0, 0});
    teardrop.CubicTo({30000, 10000}, {10000, 30000}, {0, 0});
    teardrop.CloseOpenSubpaths();
    EXPECT_EQ(Weld(teardrop, {.dropTwists = true}).path, teardrop);
}

TEST(ContourWeld, AnOpenContourKeepsTheRunBetweenItsEnds) {
    // The last edge crosses the first at (2000, 0). The run between the ends is 5000 long and the
    // loop cut off there 8000, together the 13000 of the whole curl.
    const Polycurve curl = PolylinePath({{0, 0}, {4000, 0}, {4000, 2000}, {2000, 2000}, {2000, -3000}});
    const Polycurve run = PolylinePath({{0, 0}, {2000, 0}, {2000, -3000}});
    const Weld weld(curl);
    EXPECT_EQ(weld.subpaths(), 2);
    EXPECT_EQ(Polycurve(weld.path.view().slice(0, 3)), run);
    EXPECT_EQ(weld.path.GetLength(), curl.GetLength());
    EXPECT_EQ(Polycurve(Weld(curl, {.dropTwists = true}).path.view().slice(0, 3)), run);
}

/// Arrays of a fixed size, as the older entry points fill them.
struct FixedResult {
    Polycurve path() const { return {points.data(), types.data(), count}; }

    std::vector<tagPOINT> points = std::vector<tagPOINT>(kWeldCapacity);
    std::vector<NODETYPE> types = std::vector<NODETYPE>(kWeldCapacity);
    // Stays at -1 until a call writes a result, which tells an untouched output from an empty one.
    // Call path() only after a call that succeeded.
    int count = -1;
};

TEST(ContourWeld, AResultThatDoesNotFitIsNotWritten) {
    const Polycurve eight = FigureEight();
    FixedResult out;
    const auto weld = [&](int capacity) {
        return CLPOldWeld(eight.GetPoints(), eight.GetNodeTypes(), eight.GetNumPoints(), out.points.data(),
                          out.types.data(), &out.count, 0, 0, nullptr, capacity);
    };
    // The two lobes are triangles of three corners and a closing node each, eight nodes in all, so
    // seven places are one too few.
    EXPECT_EQ(weld(7), 0);
    EXPECT_EQ(out.count, -1);
    EXPECT_EQ(weld(8), 1);
    EXPECT_EQ(out.path(), Weld(eight).path);
}

// The accumulated area is global state shared by all calls, so each test begins with a new one and
// releases it at the end. Tests that go through several cases call CLPCreateGlobalPath again to
// empty it between them.
class AccumulatedArea : public testing::Test {
protected:
    void SetUp() override { CLPCreateGlobalPath(); }
    void TearDown() override { CLPReleaseGlobalPath(); }

    // Welds the path against the area and leaves in m_out what the area does not cover. With a
    // closed result the object then joins the area. With an open one the area stays as it was, so
    // tests ask for the open result first and the closed one after it. A failed call leaves both
    // the area and m_out alone.
    int Add(const Polycurve& path, bool closedResult = true, int capacity = kWeldCapacity) {
        return CLPWeldIntoGlobalPath(path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), m_out.points.data(),
                                     m_out.types.data(), &m_out.count, closedResult, closedResult, capacity);
    }

    FixedResult m_out;
};

TEST_F(AccumulatedArea, EachResultIsWhatTheEarlierObjectsLeave) {
    // Overlapping, disjoint, overlapping only one of two, enclosing, hidden, and crossing while enclosing.
    const Polycurve boxes[] = {BoxPath(0, 0, 100, 100),     BoxPath(50, 51, 150, 151),   BoxPath(300, 2, 400, 102),
                               BoxPath(350, 53, 450, 153),  BoxPath(-20, -21, 170, 171), BoxPath(10, 11, 30, 31),
                               BoxPath(160, -40, 500, 200), BoxPath(-50, 60, 600, 70)};
    ClipperLib::Paths covered;
    for (const Polycurve& box : boxes) {
        ASSERT_EQ(Add(box), 1);
        EXPECT_EQ(AreaBetween(ToPolygons(m_out.path()), OracleOp(ToPolygons(box), covered, ClipperLib::ctDifference)),
                  0);
        // Grows only after the comparison, since an object is cut by those before it and not by
        // itself.
        covered = OracleOp(ToPolygons(box), covered, ClipperLib::ctUnion);
    }
}

TEST_F(AccumulatedArea, CirclesLeaveACrescentAndAnArc) {
    constexpr double kRadius = 100000;
    constexpr double kPi = 3.141592653589793;
    ASSERT_EQ(Add(CirclePath({0, 0}, kRadius)), 1);
    const Polycurve second = CirclePath({100000, 0}, kRadius);

    ASSERT_EQ(Add(second, false), 1);
    EXPECT_FALSE(m_out.path().ContainsClosedSubpaths());
    // The centres are one radius apart, so a third of the second circle lies inside the first. The
    // other two thirds are an arc of 4 * pi / 3 radii.
    EXPECT_NEAR(m_out.path().GetLength(), 4 * kPi / 3 * kRadius, 0.002 * kRadius);

    // Five places are too few for the crescent. The refused call must not add the circle, or the
    // same object would be left nothing three lines further on.
    EXPECT_EQ(Add(second, true, 5), 0);
    EXPECT_EQ(CLPGetGlobalPathCount(), 13) << "Neither call may have grown the area.";

    ASSERT_EQ(Add(second), 1);
    // The two circles share (2 * pi / 3 - sqrt(3) / 2) squared radii. Taken from pi, that leaves
    // pi / 3 + sqrt(3) / 2, about 1.913.
    EXPECT_NEAR(CoveredArea(m_out.path()) / (kRadius * kRadius), kPi / 3 + std::sqrt(3.0) / 2, 0.005);
}

TEST_F(AccumulatedArea, TheOpenResultIsOneRunWithoutAnEmptyRestart) {
    ASSERT_EQ(Add(BoxPath(0, 0, 100, 100)), 1);
    const Polycurve second = BoxPath(50, 50, 150, 150);
    ASSERT_EQ(Add(second, false), 1);
    // The open result holds only stretches of the object's own outline. The corner (100, 100)
    // belongs to the area, so it appears in the closed result below and not here.
    EXPECT_EQ(m_out.path(), PolylinePath({{100, 50}, {150, 50}, {150, 150}, {50, 150}, {50, 100}}));
    ASSERT_EQ(Add(second), 1);
    EXPECT_EQ(m_out.path(), PolygonPath({{100, 50}, {150, 50}, {150, 150}, {50, 150}, {50, 100}, {100, 100}}));
}

TEST_F(AccumulatedArea, AnObjectThatOnlyTouchesTheAreaIsLeftWhole) {
    const struct {
        const char* name;
        Polycurve object;
    } cases[] = {
        {"a corner on an edge, from outside", PolygonPath({{100, 50}, {150, 0}, {200, 50}, {150, 100}})},
        {"a corner on a corner", BoxPath(100, 100, 200, 200)},
        {"an edge through a corner", PolygonPath({{50, 150}, {150, 50}, {200, 200}})},
        {"a shared edge", BoxPath(100, 0, 200, 100)},
        {"part of a shared edge", BoxPath(100, 50, 200, 150)},
    };
    for (const auto& c : cases) {
        // Each case needs an empty area, as the objects of the earlier ones would otherwise cover
        // parts of this one.
        CLPCreateGlobalPath();
        ASSERT_EQ(Add(BoxPath(0, 0, 100, 100)), 1) << c.name;
        ASSERT_EQ(Add(c.object, false), 1) << c.name;
        EXPECT_EQ(m_out.path(), c.object) << c.name << ", open";
        ASSERT_EQ(Add(c.object), 1) << c.name;
        EXPECT_EQ(m_out.path(), c.object) << c.name;
        // Both stay in the area: a third object over both is left nothing.
        ASSERT_EQ(Add(BoxPath(10, 10, 20, 20)), 1) << c.name;
        EXPECT_EQ(m_out.count, 0) << c.name;
        ASSERT_EQ(Add(c.object), 1) << c.name;
        EXPECT_EQ(m_out.count, 0) << c.name;
    }
}

TEST_F(AccumulatedArea, TheHolesThatTheAreaMakesFollowWhatIsLeft) {
    ASSERT_EQ(Add(BoxPath(150, 20, 160, 30)), 1);
    ASSERT_EQ(Add(BoxPath(0, 0, 100, 100)), 1);
    ASSERT_EQ(Add(BoxPath(50, -10, 200, 110)), 1);
    // The small box was added first but comes last: it lies whole inside the new object, and rings
    // that the object's outline cuts go before the holes. Its sides inside the big square are
    // gone.
    EXPECT_EQ(
        m_out.path(),
        JoinedPaths(
            {PolygonPath({{50, 0}, {50, -10}, {200, -10}, {200, 110}, {50, 110}, {50, 100}, {100, 100}, {100, 0}}),
             BoxPath(150, 20, 160, 30)}));
}

// A ring that the area cuts starts where the object's outline crosses the area's, at the crossing that comes first
// along the area's nodes, and runs from there along the object's outline, against its own sense where need be. The
// rings go in the order of those crossings, and the object's uncut rings follow. The open result gives the same
// stretches of the object's outline, one run each.
TEST_F(AccumulatedArea, WhatIsLeftStartsAtItsFirstCrossingAlongTheArea) {
    const Polycurve startsOutside = PolygonPath({{150, 50}, {150, 150}, {50, 150}, {50, 50}});
    const std::vector<tagPOINT> cornerLeft{{100, 50}, {150, 50}, {150, 150}, {50, 150}, {50, 100}};
    std::vector<tagPOINT> cornerRing = cornerLeft;
    cornerRing.push_back({100, 100});
    const std::vector<tagPOINT> rightEnd{{100, 40}, {150, 40}, {150, 60}, {100, 60}};
    const std::vector<tagPOINT> leftEnd{{0, 60}, {-50, 60}, {-50, 40}, {0, 40}};
    // In the last case the tip reaches x = 99, one unit inside the square. Its two edges cross x =
    // 100 at about y = 49.84 and y = 50.16, and both round to (100, 50). In the case of the bar,
    // the crossing at (100, 40) comes before the one at (0, 60) along the square, so the right end
    // goes first.
    const struct {
        const char* name;
        Polycurve object;
        Polycurve closed;
        Polycurve open;
    } cases[] = {
        {"started outside the area", startsOutside, PolygonPath(cornerRing), PolylinePath(cornerLeft)},
        {"clockwise", PolygonPath({{150, 50}, {50, 50}, {50, 150}, {150, 150}}), PolygonPath(cornerRing),
         PolylinePath(cornerLeft)},
        {"a bar across it", PolygonPath({{-50, 40}, {150, 40}, {150, 60}, {-50, 60}}),
         JoinedPaths({PolygonPath(rightEnd), PolygonPath(leftEnd)}),
         JoinedPaths({PolylinePath(rightEnd), PolylinePath(leftEnd)})},
        {"beside a ring that it does not cut", JoinedPaths({BoxPath(300, 0, 400, 100), startsOutside}),
         JoinedPaths({PolygonPath(cornerRing), BoxPath(300, 0, 400, 100)}),
         JoinedPaths({PolylinePath(cornerLeft), BoxPath(300, 0, 400, 100)})},
        // Both crossings round to one point, and the stretch of the area between them to nothing.
        {"dipping under it by less than a unit", PolygonPath({{160, 40}, {160, 60}, {99, 50}}),
         PolygonPath({{100, 50}, {160, 40}, {160, 60}}), PolylinePath({{100, 50}, {160, 40}, {160, 60}, {100, 50}})},
    };
    for (const auto& c : cases) {
        CLPCreateGlobalPath();
        ASSERT_EQ(Add(BoxPath(0, 0, 100, 100)), 1) << c.name;
        ASSERT_EQ(Add(c.object, false), 1) << c.name;
        EXPECT_EQ(m_out.path(), c.open) << c.name;
        ASSERT_EQ(Add(c.object), 1) << c.name;
        EXPECT_EQ(m_out.path(), c.closed) << c.name;
    }
}

/// A strip between `base` and a zigzag of `edges` edges that swings from `low` to `high`.
Polycurve Saw(int edges, int base, int low, int high) {
    // The zigzag is drawn from left to right whether the base lies below or above it. Two strips
    // on either side of one zigzag therefore run along it in the same direction and wind opposite
    // ways.
    std::vector<tagPOINT> corners{{edges * 100, base}, {0, base}};
    for (int i = 0; i <= edges; ++i)
        corners.push_back({i * 100, i % 2 ? high : low});
    return PolygonPath(corners);
}

// What is left lies inside the object and outside the area, whatever the boxes of the rings: a ring of the area
// within the object's box but outside its outline is no hole, and a ring of the object under the area is gone.
TEST_F(AccumulatedArea, WhatIsLeftHasNoRingOfTheWrongSide) {
    const Polycurve area = JoinedPaths({BoxPath(0, 0, 100, 100), BoxPath(300, 300, 310, 310)});
    // The first object is an L whose box holds the small square at (300, 300) while its outline
    // passes it by. In the second, the box from 10 to 20 lies wholly under the area. Either way a
    // single ring is left.
    const Polycurve objects[] = {
        PolygonPath({{50, 50}, {400, 50}, {400, 120}, {120, 120}, {120, 400}, {50, 400}}),
        JoinedPaths({BoxPath(50, 50, 150, 150), BoxPath(10, 10, 20, 20)}),
    };
    for (const Polycurve& object : objects) {
        CLPCreateGlobalPath();
        ASSERT_EQ(Add(area), 1);
        ASSERT_EQ(Add(object), 1);
        EXPECT_EQ(AreaBetween(ToPolygons(m_out.path()),
                              OracleOp(ToPolygons(object), ToPolygons(area), ClipperLib::ctDifference)),
                  0);
        EXPECT_EQ(CRV_NumSubpaths(m_out.path().types()), 1);
    }
}

TEST_F(AccumulatedArea, ASharedBorderIsNoRowOfCrossings) {
    ASSERT_EQ(Add(Saw(1100, -1000, 0, 100)), 1);
    const Polycurve neighbour = Saw(1100, 1000, 0, 100);
    ASSERT_EQ(Add(neighbour), 1);
    EXPECT_EQ(CoveredArea(m_out.path()), CoveredArea(neighbour));
    // Its zigzag swings between 900 and 1100 across the neighbour's base at y = 1000, so each of
    // the 1100 edges makes a crossing. The shared border above has as many edges and makes none.
    EXPECT_EQ(Add(Saw(1100, 2000, 900, 1100)), 0) << "These are crossings, and too many.";
}

TEST_F(AccumulatedArea, ACurvedObjectWeldedAgainAndAgainLeavesSliversAndTheAreaStays) {
    // The writer adds every object, so one drawn twice at a place, or a unit beside itself, meets its own parts.
    for (const Polycurve& object : CurvedSelfCrossingPaths()) {
        for (const int dx : {0, 1}) {
            SCOPED_TRACE(testing::Message() << object.GetNumPoints() << " nodes, moved by " << dx);
            // Releasing is enough to start over here: the next Add is expected to work on an empty
            // area without a call to create one.
            CLPReleaseGlobalPath();
            const Polycurve moved = MovedPath(object, dx, 0);
            ASSERT_EQ(Add(object), 1);
            ASSERT_EQ(Add(moved), 1);
            // Taken after both copies are in, so the rounds below measure only growth that comes
            // from adding the same shapes again. Slivers that piled up with each round would pass
            // the limit of 16 nodes.
            const int areaCount = CLPGetGlobalPathCount();
            for (int round = 2; round <= 8; ++round) {
                const Polycurve& next = round % 2 ? moved : object;
                // What is left is a sliver where sides met at a rounded crossing, or where the moved copy stands out
                // by a unit.
                ASSERT_EQ(Add(next, false), 1) << round;
                EXPECT_LE(m_out.count, 32) << "The open runs of what is left. " << round;
                ASSERT_EQ(Add(next), 1) << round;
                EXPECT_LE(m_out.count, 32) << round;
                EXPECT_LE(CLPGetGlobalPathCount(), areaCount + 16) << round;
            }
        }
    }
}

TEST_F(AccumulatedArea, AnAreaThatWouldOutgrowItsRoomStaysAsItIs) {
    const Polycurve first = Saw(7000, -1000, 0, 100);
    ASSERT_EQ(Add(first), 1);
    // This strip lies far from the first, so nothing of it is covered and the area would have to
    // take all its nodes, about 7000 on top of the 7000 that it holds.
    EXPECT_EQ(Add(Saw(7000, 5000, 4000, 4100)), 0);
    EXPECT_EQ(CLPGetGlobalPathCount(), first.GetNumPoints());
    // The refused call wrote no result either, so m_out still shows the first strip.
    EXPECT_EQ(m_out.path(), first);
}

// Copies of a ring moved along its base share that line: each copy's stretch of it is cut wherever another's corners
// lie on it, and every junction there has a dart of each copy. The area that they make holds them as they are, and
// what it leaves of a line over them and of a box across their base is found all the same.
TEST_F(AccumulatedArea, ManyCopiesAlongOneLineLeaveWhatTheyDoNotCover) {
    constexpr int kCopies = 128;
    // The last copy is moved by 127 * 37 = 4699, less than the width of 8000, so all the copies
    // overlap in the middle. The step is no divisor of 1000, which keeps the base corners of
    // different copies from falling on each other.
    constexpr int kStep = 37;
    constexpr int kBaseCorners = 8;
    constexpr int kWidth = kBaseCorners * 1000;
    std::vector<Polycurve> copies;
    for (int copy = 0; copy < kCopies; ++copy) {
        std::vector<tagPOINT> corners;
        for (int corner = 0; corner <= kBaseCorners; ++corner)
            corners.push_back({copy * kStep + corner * 1000, 0});
        corners.push_back({copy * kStep + kWidth, 5000});
        corners.push_back({copy * kStep, 5000});
        copies.push_back(PolygonPath(corners));
    }
    const Polycurve object = JoinedPaths(copies);
    ASSERT_EQ(Add(object), 1);
    EXPECT_EQ(m_out.path(), object) << "Over an empty area the object is left whole.";
    EXPECT_EQ(CLPGetGlobalPathCount(), object.GetNumPoints());
    const Polycurve line = PolylinePath({{-1000, 2500}, {kCopies * kStep + kWidth, 2500}});
    ASSERT_EQ(Add(line), 1);
    EXPECT_EQ(m_out.path(), line) << "A line starting outside is left whole.";
    EXPECT_EQ(CLPGetGlobalPathCount(), object.GetNumPoints()) << "A line adds nothing to the area.";

    // By the even-odd rule the copies cover every other stripe between their sides.
    std::vector<int> sides;
    for (int copy = 0; copy < kCopies; ++copy) {
        sides.push_back(copy * kStep);
        sides.push_back(copy * kStep + kWidth);
    }
    std::ranges::sort(sides);
    std::vector<Polycurve> stripes;
    // The sorted sides are taken in pairs, from 0 to 37, from 74 to 111 and so on. All 128 left
    // sides come before the first right one at 8000, so between 4699 and 8000 an even number of
    // copies lies on top of each other and no stripe is made there.
    for (size_t side = 0; side + 1 < sides.size(); side += 2)
        stripes.push_back(BoxPath(sides[side], 0, sides[side + 1], 5000));
    // Starts below the shared base and ends halfway up the copies, so it crosses the base line and
    // the upright sides at once.
    const Polycurve across = BoxPath(1000, -2000, sides.back() + 3000, 2500);
    ASSERT_EQ(Add(across), 1);
    EXPECT_EQ(AreaBetween(ToPolygons(m_out.path()),
                          OracleOp(ToPolygons(across), ToPolygons(JoinedPaths(stripes)), ClipperLib::ctDifference)),
              0);
}

TEST_F(AccumulatedArea, HostileNodesEndInAnAnswer) {
    const auto accept = [](tagPOINT*, NODETYPE*, int, void*, void*) { return 1; };
    for (int seed = 0; seed < 400; ++seed) {
        std::mt19937 random(seed);
        // The large step puts coordinates up to 536870910 from 0, which still fits 32 bits, as
        // does the difference of two of them, but not their products. Only 25 places exist for 14
        // nodes, so repeated points and edges on one line are frequent.
        const int32_t step = seed % 2 ? 3000 : 0x1FFFFFFF / 2;
        Polycurve path;
        for (int i = 0; i < 14; ++i) {
            const tagPOINT point{(static_cast<int>(random() % 5) - 2) * step,
                                 (static_cast<int>(random() % 5) - 2) * step};
            path.PushBack(point, static_cast<NODETYPE>(random() | (random() % 4 ? vek::kNodeLineEnd : 0)));
        }
        // Every fourth path keeps its random types as they are, so the calls below also meet
        // sequences that form no proper curve.
        if (seed % 4 != 0)
            VekCrv::FixNodeTypes(path.types());

        const Weld weld(path, {.dropTwists = seed % 3 == 0});
        // The answer may be a refusal, but then the path has to be empty. Whatever is returned has
        // to be a valid curve.
        EXPECT_TRUE(weld.path.empty() || (weld.answer == 1 && VekCrv::IsValidCurve(weld.path.types()))) << seed;
        if (Add(path) == 1) {
            EXPECT_TRUE(m_out.count == 0 || VekCrv::IsValidCurve(m_out.path().types())) << seed;
        }
        // The results of the break-up and clip calls are not checked. They are here to show that
        // each call returns, whatever the nodes.
        CLPBreakUpFill(path.GetPoints(), path.GetNodeTypes(), 14, seed % 12, accept, nullptr, nullptr);
        CLPBreakUpOutline(path.GetPoints(), path.GetNodeTypes(), 14, seed % 9, nullptr, accept, nullptr, nullptr);
        // Every third seed clips the path by itself, so that each edge of the object lies on an
        // edge of the shape.
        const CLPClipShape shape =
            seed % 3 ? CLPClipShape::OfBand(0, step, CLPClipShape::Axis::Vertical) : CLPClipShape::OfPath(path);
        CLPClipObject(path.GetPoints(), path.GetNodeTypes(), 14, &shape, accept, nullptr, nullptr);
        // The area is emptied only every fifth seed, so most objects are welded against what
        // several hostile ones have left.
        if (seed % 5 == 0)
            CLPCreateGlobalPath();
    }
}

}  // namespace
