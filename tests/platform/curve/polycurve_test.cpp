/*
 * Exercises Polycurve and the functions around it on small paths that are built in place, chained
 * with + and compared as whole node lists or with values known from geometry. A path is a list of
 * integer points with one type byte each. The top two bits make a node a start (0x00), a line end
 * (0x40), a cubic's end (0x80) or a control point (0xC0), and 0x08 marks the first and last node
 * of a closed subpath. Each test builds its own paths, so the tests can run in any order.
 */
#include <algorithm>

#include "curve_samples.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/curve/repair.h"
#include "vekplatform/curve/shapes.h"

namespace samples {
namespace {

using namespace VekCrv;
using Bytes = std::vector<int>;
using PointList = std::vector<tagPOINT>;

/// Nodes of these types, 100 apart on the x axis.
Polycurve Row(std::initializer_list<NODETYPE> types) {
    // The node count is read before the push, so node i lands at (100 * i, 0) and no two nodes
    // coincide.
    Polycurve path;
    for (const NODETYPE type : types)
        path.PushBack({100 * path.GetNumPoints(), 0}, type);
    return path;
}

TEST(Walk, ReadsBrokenCubicsAsLines) {
    // Nodes 0 to 5 form one subpath, node 6 stands alone and nodes 7 to 9 form the third. Only
    // nodes 2 to 5 hold a full cubic; the other cubic nodes lack partners and count as a start or
    // as line ends.
    Polycurve path = Row({0xC0, 0x80, 0xC4, 0xC0, 0xC4, 0x84, 0x04, 0x04, 0xC0, 0xC0});
    std::vector<std::pair<size_t, size_t>> segments;
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        for (const vek::Segment& segment : subpath.segments())
            segments.emplace_back(segment.first, segment.last);
    }
    EXPECT_EQ(segments, (decltype(segments){{0, 1}, {1, 2}, {2, 5}, {7, 8}, {8, 9}}));
    EXPECT_EQ(CRV_NumSubpaths(path.types()), 3);
    // The lone node 6 is a subpath but does not count as open.
    EXPECT_EQ(CRV_HowManyOpenSubpaths(path.types()), 2);

    EXPECT_FALSE(IsValidCurve(path.types()));
    EXPECT_TRUE(FixNodeTypes(path.types()));
    EXPECT_EQ(Types(path), (Bytes{0x00, 0x40, 0x44, 0xC0, 0xC4, 0x84, 0x04, 0x04, 0x40, 0x40}));
    EXPECT_TRUE(IsValidCurve(path.types()));
    EXPECT_EQ(RepairCurves(path), path);
}

TEST(Subpaths, AreFoundFromAnyNode) {
    const Polycurve path = Box(0, 0, 9, 9) + OneCubic(kLoop);
    EXPECT_EQ(CRV_FirstNodeOfThisSubpath(path.types(), 7), 5);
    EXPECT_EQ(CRV_LastNodeOfThisSubpath(path.types(), 0), 4);
    EXPECT_EQ(CRV_LastNodeOfThisSubpath(path.types(), 9), -1);
    EXPECT_TRUE(CRV_IsThisSubpathClosed(path.types(), 2));
    EXPECT_FALSE(CRV_IsThisSubpathClosed(path.types(), 5));
    Bytes ends;
    for (int node = 3; node < 9; ++node)
        ends.push_back(SegmentFirstNodeToSegmentLastNode(path.types(), node));
    EXPECT_EQ(ends, (Bytes{4, -1, 8, -1, -1, -1}));
}

TEST(Subpaths, ClosingAddsALineOnlyOverAGap) {
    const Polycurve path = Polyline({{0, 0}, {5, 0}}) + Polyline({{7, 7}}) + Polyline({{1, 1}, {2, 2}, {1, 1}});
    Polycurve closed;
    // Closing adds at most one node per open subpath, so this leaves enough room, and the second
    // resize trims to the count returned. The lone point stays as it is, and the last subpath
    // already ends where it began, so only its flags change.
    closed.Resize(path.size() + CRV_HowManyOpenSubpaths(path.types()));
    closed.Resize(CloseOpenSubpaths(path, closed.GetPoints(), closed.GetNodeTypes()));
    EXPECT_EQ(Types(closed), (Bytes{0x0C, 0x44, 0x48, 0x04, 0x0C, 0x44, 0x48}));
    EXPECT_TRUE(IsWellFormed(closed));
}

TEST(Subpaths, ReversalMovesKindsAndKeepsFlags) {
    const Polycurve open = Row({0x07, 0x54, 0xC0, 0xC0, 0x84});
    // The points run backwards and the kinds are dealt out anew, so the cubic now precedes the
    // line. Bit 0x02 stays on the subpath's start, while 0x01, 0x04 and 0x10 travel with their
    // points: the old start 0x07 ends as 0x45.
    EXPECT_EQ(Types(Reversed(open)), (Bytes{0x06, 0xC0, 0xC0, 0x94, 0x45}));
    EXPECT_EQ(Reversed(Reversed(open)), open);
    EXPECT_EQ(Types(Reversed(Box(0, 0, 5, 5))), (Bytes{0x0C, 0x44, 0x44, 0x44, 0x48}));
    EXPECT_EQ(Reversed(Box(0, 0, 5, 5)).GetArea(), -25);
}

TEST(Subpaths, LettersKeepTheirHolesAndSurviveExtraction) {
    Polycurve text = Box(0, 0, 9, 9) + Box(2, 2, 4, 4) + Polyline({{20, 0}, {20, 9}}) + Box(22, 0, 29, 9);
    text.SetLetter(0, true);
    text.SetLetter(10, true);
    ASSERT_EQ(text.GetLetterCurves().size(), 2u);
    EXPECT_EQ(text.GetLetterCurves()[0].size(), 10u);
    // The extracted line carried the second letter's flag, so there are still two letters only if
    // the flag passes to the box after it.
    EXPECT_EQ(text.ExtractOpenSubpaths().size(), 2u);
    EXPECT_EQ(text.GetLetterCurves().size(), 2u);
    text.ClearLetterFlags();
    EXPECT_EQ(text.GetLetterCurves().size(), 1u);
}

TEST(Subpaths, JoinAndBreak) {
    Polycurve path = Polyline({{0, 0}, {100, 0}});
    // The gap of 3 is within 5, so (103, 0) merges into (100, 0). The next call also finds its end
    // (0, 2) within 5 of the start and closes the path there.
    EXPECT_TRUE(path.AppendWithJoin(Polyline({{103, 0}, {100, 100}}), true, 5));
    EXPECT_TRUE(path.AppendWithJoin(Polyline({{100, 100}, {0, 2}}), true, 5));
    EXPECT_EQ(path, Polygon({{0, 0}, {100, 0}, {100, 100}}));
    EXPECT_FALSE(path.BreakAt(0));
    EXPECT_TRUE(path.BreakAt(1));
    EXPECT_EQ(path, Polyline({{0, 0}, {100, 0}}) + Polyline({{100, 0}, {100, 100}, {0, 0}}));
}

TEST(Subpaths, LooseEndsJoinTheirNearest) {
    // The second path closes on itself over a gap of 9. The first and third meet start to start
    // and end to end over gaps of 10, so one of them has to be reversed.
    Polycurve path = Polyline({{0, 0}, {100, 0}, {100, 45}}) + Polyline({{500, 0}, {600, 0}, {600, 100}, {500, 9}}) +
                     Polyline({{0, 10}, {0, 100}, {100, 100}, {100, 55}});
    path.JoinClosestPairsAddingLineSegments();
    EXPECT_TRUE(IsWellFormed(path));
    EXPECT_FALSE(path.ContainsOpenSubpaths());
    ASSERT_EQ(path.GetSubPaths().size(), 2u);
    EXPECT_EQ(GetArea(path.GetSubPaths(1).back()), 10000);
}

TEST(Shapes, RunCounterClockwise) {
    EXPECT_EQ(Polycurve(BuildRectangle({1, 9, 5, 2})), Box(1, 2, 5, 9));
    EXPECT_EQ(Types(Polycurve(BuildRectangle(4.0, 3.0))), (Bytes{0x0C, 0x44, 0x44, 0x44, 0x48}));
    const Polycurve circle = Circle({70, -30}, 100000);
    EXPECT_TRUE(IsWellFormed(circle));
    EXPECT_NEAR(circle.GetArea() / (kPi * 1e10), 1, 3e-4);
    EXPECT_NEAR(circle.GetLength() / (2e5 * kPi), 1, 2e-4);
    EXPECT_EQ(GetTightBBox(circle), (tagRECT{-99930, 99970, 100070, -100030}));
}

TEST(Measure, AreasAndBoxesMatchClosedForms) {
    // This is the area between y = x * x / 9000 and its chord from (0, 0) to (9000, 9000), so an
    // open path is measured as if a straight line closed it.
    EXPECT_NEAR(OneCubic(kParabola).GetArea(), 9000.0 * 9000 / 6, 1e-6);
    EXPECT_NEAR(OneCubic(kSCurve).GetArea(), 0, 1e-6);
    EXPECT_EQ(GetPolygonArea(Box(0, 0, 30, 20).points()), 600);
    // The S-curve peaks at 1500 √3 = 2598.08.
    EXPECT_EQ(GetTightBBox(OneCubic(kSCurve)), (tagRECT{0, 2599, 9000, -2599}));
    EXPECT_EQ(GetTightBBox(OneCubic(kCusp)), (tagRECT{0, 27000, 27000, -27000}));
    EXPECT_EQ(GetLooseBBox(kSCurve), (tagRECT{0, 9000, 9000, -9000}));
}

TEST(Measure, PositionInvertsLengthOverAllSubpaths) {
    // The repeated point makes a segment of length zero, which the search by length has to get
    // past.
    const Polycurve path = OneCubic(kCusp) + Polyline({{0, 0}, {0, 0}, {30000, 0}}) + OneCubic(kLoop);
    for (int i = 0; i <= 20; ++i) {
        const CurvePosition at = path.GetPositionAtRelativeLength(i / 20.0);
        ASSERT_TRUE(at.found());
        EXPECT_NEAR(path.GetLengthAlongCurveTo(at.lastNode, at.t) / path.GetLength(), i / 20.0, 1e-8);
    }
    EXPECT_EQ(path.GetNodeLengths()[7], path.GetLengthAlongCurveTo(7, 1));
    EXPECT_FALSE(path.GetPositionAtRelativeLength(1.01).found());
    EXPECT_FALSE(Polyline({{1, 1}}).GetPositionAtRelativeLength(0).found());
}

TEST(Measure, NearestAndFarthestPoints) {
    // The normal of the parabola at (4500, 2250) runs along (1, -1).
    const CurveDistance nearest = FindClosestPoint(Box(-90, -90, -9, -9) + OneCubic(kParabola), {5500, 1250});
    // The result counts segments, not nodes: the box has segments 0 to 3, although the cubic
    // starts at node 5.
    EXPECT_EQ(nearest.segment, 4);
    EXPECT_NEAR(nearest.t, 0.5, 1e-13);
    EXPECT_NEAR(nearest.distance, 1000 * std::sqrt(2.0), 1e-9);
    EXPECT_EQ(FindFarthestPoint(Box(0, 0, 30, 40), {0, 0}).distance, 50);
    EXPECT_NEAR(FindFarthestPoint(Circle({3000, 4000}, 1000), {0, 0}).distance, 6000, 1);
}

TEST(Measure, InsideTestsAreEvenOddAlsoLevelWithNodes) {
    const Polycurve ring = Circle({0, 0}, 1000) + Circle({0, 0}, 500);
    // Steps of 125 hit the heights 0, 500 and 1000 of the circles' nodes, where a ray through a
    // node must not be counted twice. The x values are odd multiples of 70, which keeps every
    // sample off both circles.
    for (int y = -1250; y <= 1250; y += 125) {
        for (int x = -1190; x < 1200; x += 140) {
            const double radius = std::hypot(x, y);
            EXPECT_EQ(IsPointInShape(ring, {x, y}), radius > 500 && radius < 1000) << x << "," << y;
        }
    }
    const tagPOINT diamond[]{{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
    EXPECT_TRUE(IsPointInPolygon(diamond, {0, 0}));
    EXPECT_FALSE(IsPointInPolygon(diamond, {-11, 0}));
    EXPECT_FALSE(IsPointInPolygon(diamond, {-5, 10}));

    const Polycurve snug = Circle({0, 0}, 1000) + Circle({0, 0}, 990);
    EXPECT_FALSE(UTLIsSubpathHole_Ex(snug, 0, 1));
    EXPECT_TRUE(UTLIsSubpathHole_Ex(snug, 13, 1));
}

TEST(Measure, CurveMeetsRectangle) {
    EXPECT_TRUE(CRV_BezierIntersectsRect(kParabola, {2900, 900, 3100, 1100}, 0));
    EXPECT_TRUE(CRV_BezierIntersectsRect(kParabola, {-10, 9999, 9999, -10}, 0));
    EXPECT_FALSE(CRV_BezierIntersectsRect(kParabola, {2900, 1300, 3000, 1200}, 0));
    // The margin moves the sides, so the corner (3000, 1200) goes to (3150, 1050), below the
    // curve's height of 1102.5 at x = 3150. The straight distance from corner to curve is about
    // 166, more than the margin.
    EXPECT_TRUE(CRV_BezierIntersectsRect(kParabola, {2900, 1300, 3000, 1200}, 150));
}

TEST(Polycurve, NewNodesAndConversionsKeepTheShape) {
    const Polycurve original = OneCubic(kLoop) + Box(0, 0, 3000, 3000);
    Polycurve path = original;
    EXPECT_EQ(path.AddNodeHere(path.GetPositionAtRelativeLength(0.2)), 3);
    EXPECT_EQ(path.AddNodeHere(path.GetPositionAtRelativeLength(1)), -1);
    path.ConvertLinesToCurves(0.5);
    EXPECT_EQ(path.size(), 7u + 13u);
    EXPECT_TRUE(IsWellFormed(path));
    EXPECT_LE(Separation(path, original), 1.5);

    const Polycurve flat = original.GetPolyline(true, 0, 25);
    EXPECT_FALSE(flat.ContainsOpenSubpaths());
    EXPECT_TRUE(std::ranges::none_of(flat.types(), vek::IsControl));
    EXPECT_LE(DistanceRange(original, flat).second, 6);
}

TEST(Polycurve, BreaksWhereAnotherPathCrosses) {
    Polycurve path = OneCubic(kSCurve);
    EXPECT_TRUE(path.BreakAtIntersections(Polyline({{-100, 0}, {9100, 0}})));
    EXPECT_EQ(Types(path), (Bytes{0x04, 0xC0, 0xC0, 0x84, 0x04, 0xC0, 0xC0, 0x84}));
    EXPECT_EQ(path.points()[4], (tagPOINT{4500, 0}));

    Polycurve box = Box(0, 0, 100, 100);
    EXPECT_FALSE(box.BreakAtIntersections(Polyline({{200, 0}, {200, 9}})));
    // This line meets the box at its corner (100, 0) and at (50, 100) on the top side, so one
    // break reuses a node and the other adds one.
    EXPECT_TRUE(box.BreakAtIntersections(Polyline({{110, -20}, {45, 110}})));
    EXPECT_EQ(box, Polyline({{0, 0}, {100, 0}}) + Polyline({{100, 0}, {100, 100}, {50, 100}}) +
                       Polyline({{50, 100}, {0, 100}, {0, 0}}));
}

TEST(Polycurve, ShortSegmentsGoButEndsStay) {
    Polycurve path = Polygon({{0, 0}, {100, 0}, {100, 0}, {100, 100}, {1, 1}}) + Polyline({{5, 5}, {6, 5}}) +
                     Polyline({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {9, 0}});
    path.RemoveShortSegments(3, true);
    // Length is measured from the last node kept: 2 is dropped, 4 kept, 6 dropped, and 8 gives way
    // to the end at 9. The subpath with a single short segment vanishes.
    EXPECT_EQ(path, Polygon({{0, 0}, {100, 0}, {100, 100}}) + Polyline({{0, 0}, {4, 0}, {9, 0}}));
}

TEST(Polycurve, RepairShutsGapsOfADamagedPath) {
    // 0xC0 and 0x88 make no full cubic and become line ends. The closed flag in 0x88 calls for a
    // line back to (0, 0), and the lone start at (300, 0) is dropped.
    const Polycurve repaired = RepairCurves(Row({0x44, 0xC0, 0x88, 0x04}));
    EXPECT_TRUE(IsWellFormed(repaired));
    EXPECT_EQ(Points(repaired), (PointList{{0, 0}, {100, 0}, {200, 0}, {0, 0}}));
}

TEST(Polycurve, WeldingScaleKeepsTheRange) {
    // The cases fit the largest power of two up to 16 that keeps reach * scale within 2^29, but
    // never less than 1. 2^25 * 16 just fits, and one unit more halves the scale.
    const std::pair<int, double> cases[]{{100, 16}, {1 << 25, 16}, {(1 << 25) + 1, 8}, {1 << 28, 2}, {INT32_MAX, 1}};
    for (const auto& [reach, scale] : cases)
        EXPECT_EQ(Box(-reach, 0, 1, 1).GetWeldingUpScale(), scale);
}

TEST(BSpline, PassesThroughEndsAndPins) {
    const tagPOINT polygon[]{{0, 0}, {600, 0}, {600, 600}, {0, 600}};
    const int pins[]{0, 0, 1, 0};
    // An unpinned inner point only attracts the curve: node 1 is ((0, 0) + 4 * (600, 0) + (600,
    // 600)) / 6 = (500, 100). The pinned (600, 600) is met exactly.
    const Polycurve open = ConvertBSplineToBezier(4, false, polygon, pins);
    ASSERT_EQ(open.size(), 10u);
    const auto node = [&](int i) { return open.points()[3 * i]; };
    EXPECT_EQ((PointList{node(0), node(1), node(2), node(3)}), (PointList{{0, 0}, {500, 100}, {600, 600}, {0, 600}}));

    tagPOINT* points = nullptr;
    NODETYPE* types = nullptr;
    EXPECT_EQ(ConvertBSplineToBezier(1, true, polygon, nullptr, &points, &types), -1);
    ASSERT_EQ(ConvertBSplineToBezier(4, true, polygon, nullptr, &points, &types), 13);
    // The caller owns both arrays and releases them with ::operator delete. The path is read after
    // that, so it must hold its own copy.
    const Polycurve closed(points, types, 13);
    ::operator delete(points);
    ::operator delete(types);
    EXPECT_TRUE(IsWellFormed(closed));
    // Halfway along a side the four control points weigh 1, 23, 23 and 1 in 48, which puts the
    // extremes at 46 * 600 / 48 = 575 and 2 * 600 / 48 = 25.
    EXPECT_EQ(GetTightBBox(closed), (tagRECT{25, 575, 575, 25}));
}

}  // namespace
}  // namespace samples
