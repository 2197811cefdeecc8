// Loading and cutting operands, and the small routines on points and nodes.
#include "clip/operand.h"

#include <gtest/gtest.h>

#include <cmath>

#include "clip/points.h"
#include "support/path_oracle.h"
#include "vekgfx/clip.h"

namespace {

using namespace support;
using VekCrv::Polycurve;
using Points = std::vector<tagPOINT>;
using Types = std::vector<NODETYPE>;

// Loads paths into operands and checks the rings, flattened points and cuts that come out, then
// tests the helpers for nodes and points directly. Load wraps a whole path as one object whose
// node range runs from 0 to its size, and most operand tests start from it. Corners reduces an
// operand to the start points of its segments, so a ring can be compared with a plain list. The
// cutting tests change their operands in place and read the corners afterwards.
CLP6Path Load(vek::PathView path, const CLP6FlattenSettings* settings = nullptr) {
    const int starts[] = {0, static_cast<int>(path.size())};
    CLP6Path operand;
    EXPECT_EQ(CLP6LoadOperand(path.points.data(), path.types.data(), starts, 1, &operand, settings), 1);
    return operand;
}

/// Where the segments of all rings start.
Points Corners(const CLP6Path& path) {
    // The end of an open path still shows up here, since the segment of the detour that closes its
    // ring starts there.
    Points corners;
    for (const CLP6Subpath& ring : path.subpaths) {
        for (const CLP6Segment& segment : ring.segments)
            corners.push_back(segment.start());
    }
    return corners;
}

TEST(Operand, SubpathsBecomeRings) {
    struct Case {
        const char* name;
        Points points;
        Types types;
        Points corners;
    };
    // An open line gets one extra corner, so that its ring has an inside. For the level line that
    // corner is (0, 1000), because (1000, 0) would lie on the line's own extension. Repeated
    // points add no corner: the six nodes of "no length" leave three. Subpaths of a single place
    // vanish altogether.
    const Case cases[] = {
        {"level detour", {{0, 0}, {100, 0}}, {0x00, 0x40}, {{0, 0}, {100, 0}, {0, 1000}}},
        {"other detour", {{0, 0}, {100, 50}}, {0x00, 0x40}, {{0, 0}, {100, 50}, {1000, 0}}},
        {"closing line", {{0, 0}, {9, 0}, {9, 9}}, {0x0C, 0x44, 0x48}, {{0, 0}, {9, 0}, {9, 9}}},
        {"no length",
         {{0, 0}, {0, 0}, {9, 0}, {9, 9}, {0, 0}, {0, 0}},
         {0x0C, 0x44, 0x44, 0x44, 0x44, 0x48},
         {{0, 0}, {9, 0}, {9, 9}}},
        {"lone nodes", {{7, 7}, {8, 8}, {0, 0}, {9, 9}, {5, 5}}, {0x40, 0x00, 0x00, 0x48, 0x00}, {{0, 0}, {9, 9}}},
        {"only a dot", {{3, 3}, {3, 3}, {0, 0}, {9, 9}}, {0x00, 0x40, 0x00, 0x48}, {{0, 0}, {9, 9}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Corners(Load({c.points, c.types})), c.corners) << c.name;
}

TEST(Operand, SubpathsAreBuiltByNumber) {
    const Polycurve two = JoinedPaths({BoxPath(0, 0, 10, 10), BoxPath(20, 30, 40, 50)});
    CLP6Subpath ring;
    // Subpaths are numbered from 1, so 2 is the second box and 3 is past the end, which returns 0.
    // The 10 is the node count of both boxes together.
    ASSERT_EQ(CLP6BuildSubpath(two.GetPoints(), two.GetNodeTypes(), 10, 2, &ring, nullptr), 1);
    // The box holds left, top, right and bottom with y pointing up, so top is the larger value,
    // 50.
    EXPECT_EQ(ring.box, (tagRECT{20, 50, 40, 30}));
    EXPECT_TRUE(ring.closed);
    EXPECT_EQ(CLP6BuildSubpath(two.GetPoints(), two.GetNodeTypes(), 10, 3, &ring, nullptr), 0);
}

TEST(Operand, CubicsAreFlattenedBySizeOrTolerance) {
    const auto polyline = [](int width, const CLP6FlattenSettings* settings) {
        Polycurve arch;
        arch.MoveTo({0, 0});
        arch.CubicTo({0, width / 2}, {width, width / 2}, {width, 0});
        // The segment is copied out because the loaded path is a temporary that is gone after this
        // statement.
        CLP6Segment cubic = Load(arch, settings).subpaths[0].segments[0];
        EXPECT_EQ(CLP6FlattenSegment(&cubic), 1);
        // Flattening a second time does nothing and says so with 0; the points of the first call
        // stay.
        EXPECT_EQ(CLP6FlattenSegment(&cubic), 0);
        EXPECT_EQ(cubic.flatPoints().size(), cubic.flatCount);
        EXPECT_EQ(cubic.flatPoints().back(), cubic.end());
        return cubic.flatCount;
    };
    // Without settings the count follows the size of the curve in steps, each one more than a
    // power of two. It doesn't rise steadily: a width of 10 gives 3 points and 20 gives 2.
    const std::pair<int, uint32_t> counts[] = {{10, 3}, {20, 2}, {24, 3}, {130, 5}, {136, 17}, {264, 33}, {520, 65}};
    for (const auto& [width, count] : counts)
        EXPECT_EQ(polyline(width, nullptr), count) << width;
    const CLP6FlattenSettings fine{1, 1};
    EXPECT_GT(polyline(100000, &fine), 65u);
}

TEST(Operand, PointInPathIsEvenOddAndUndecidedOnTheBoundary) {
    const CLP6Path path = Load(JoinedPaths({PolygonPath({{50, 0}, {100, 50}, {50, 100}, {0, 50}}),
                                            BoxPath(45, 45, 55, 55), PolylinePath({{200, 0}, {300, 0}})}));
    // Gives 1 for inside, 0 for outside, and -1 when the call itself returns 0 because the point
    // is on an edge.
    const auto test = [&](double x, double y, int includeOpen = 0) {
        int inside = 0;
        return CLP6PointInPath(&path, x, y, &inside, includeOpen) ? inside : -1;
    };
    EXPECT_EQ(test(20, 50), 1);
    EXPECT_EQ(test(50, 50), 0);
    // This point is level with the top corner of the diamond at (50, 100). Counting that corner as
    // a single crossing would wrongly put the point inside.
    EXPECT_EQ(test(10, 100), 0);
    // The edge from (50, 0) to (100, 50) passes exactly through this point.
    EXPECT_EQ(test(74.5, 24.5), -1);
    EXPECT_EQ(test(50, 55), -1);
    EXPECT_EQ(test(210, 10), 0);
    // The open line counts only on request. The point is then inside the ring that the line forms
    // with its detour.
    EXPECT_EQ(test(210, 10, 1), 1);
}

TEST(Operand, SegmentsAreCutAtTheRoundedCrossing) {
    CLP6Path a = Load(PolygonPath({{0, -1}, {5, -6}, {100, -100}, {0, -100}}));
    CLP6Path b = Load(PolygonPath({{0, -6}, {5, -1}, {-50, 50}}));
    int status = 0;
    // The lines y = -1 - x and y = x - 6 meet at (2.5, -3.5). The shared corner becomes (3, -4),
    // so halves are rounded away from zero.
    EXPECT_EQ(CLP6IntersectSegments(&a.subpaths[0].segments[0], &b.subpaths[0].segments[0], 1.0, 1, &status), 1);
    EXPECT_EQ(status, 1);
    // After cutting single segments the ring is read only once this call is done;
    // CLP6IntersectOperands below needs no such step.
    CLP6FreeSegmentReplacements(&b);
    EXPECT_EQ(Corners(b), (Points{{0, -6}, {3, -4}, {5, -1}, {-50, 50}}));
}

TEST(Operand, OperandsCutEachOtherAndKeepTheirShapes) {
    CLP6Path circle = Load(CirclePath({0, 0}, 10000));
    CLP6Path bar = Load(BoxPath(-20000, 5000, 20000, 6000));
    int status = 0;
    EXPECT_GE(CLP6IntersectOperands(&circle, &bar, 0, 0, &status), 4);
    EXPECT_EQ(status, 1);
    // The bar has four corners and crosses the circle four times, which makes eight. Its edge at y
    // = 5000 meets the circle at x = sqrt(10000² - 5000²), about 8660 on either side.
    const Points corners = Corners(bar);
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_NEAR(corners[1].x, -8660, 5);
    EXPECT_NEAR(corners[2].x, 8660, 5);

    ASSERT_EQ(circle.subpaths[0].segments.size(), 8u);
    for (const CLP6Segment& arc : circle.subpaths[0].segments) {
        const tagPOINT* p = arc.points.data();
        ASSERT_TRUE(arc.isCubic());
        // This is the point of the cubic at t = 0.5, (p0 + 3 * p1 + 3 * p2 + p3) / 8. Its distance
        // from the centre shows that the cut arcs still follow the circle.
        EXPECT_NEAR(std::hypot(p[0].x + 3 * (p[1].x + p[2].x) + p[3].x, p[0].y + 3 * (p[1].y + p[2].y) + p[3].y) / 8,
                    10000, 5);
    }
}

TEST(Nodes, OpenAndClosedSubpathsAreFound) {
    // A lone 0x00 counts as an open subpath, but a lone 0x40 counts as neither kind, and in front
    // of a closed subpath it changes nothing.
    const std::tuple<Types, int, int> cases[] = {{{0x0C, 0x44, 0x44, 0x48}, 0, 1},
                                                 {{0x00, 0x40, 0x40}, 1, 0},
                                                 {{0x0C, 0x44, 0x48, 0x00, 0x40}, 1, 1},
                                                 {{0x40, 0x0C, 0x48}, 0, 1},
                                                 {{0x00}, 1, 0},
                                                 {{0x40}, 0, 0},
                                                 {{}, 0, 0}};
    for (const auto& [types, open, closed] : cases) {
        EXPECT_EQ(CLPContainsOpenSubpath(types.data(), static_cast<int>(types.size())), open);
        EXPECT_EQ(CLPContainsClosedSubpath(types.data(), static_cast<int>(types.size())), closed);
    }
}

TEST(Nodes, ReversalMovesKindsAndKeepsTheEnds) {
    std::pair<Types, Types> cases[] = {{{0x0C, 0x44, 0x44, 0x48}, {0x0C, 0x44, 0x44, 0x48}},
                                       {{0x0C, 0xC0, 0xC0, 0x88}, {0x0C, 0xC0, 0xC0, 0x88}},
                                       {{0x00, 0x40, 0x40}, {0x04, 0x40, 0x40}},
                                       {{0x0C, 0x44, 0xC0, 0xC0, 0x88}, {0x0C, 0xC0, 0xC0, 0x84, 0x48}}};
    for (auto& [types, reversed] : cases) {
        Points points(types.size());
        // Marks one point, which must come out second from last. With three nodes that is the same
        // place, so only the longer cases show it moving.
        points[1] = {1, 2};
        CLPReverseWinding(points.data(), types.data(), static_cast<int>(types.size()));
        EXPECT_EQ(types, reversed);
        EXPECT_EQ(points[points.size() - 2], (tagPOINT{1, 2}));
    }
}

TEST(Points, FlatnessInterpolationAndCrossing) {
    EXPECT_EQ(CLPIsCurveFlat({0, 0}, {30, 2}, {60, -2}, {100, 0}), 1);
    EXPECT_EQ(CLPIsCurveFlat({0, 0}, {30, 0}, {60, -3}, {100, 0}), 0);
    EXPECT_EQ(CLPIsCurveFlat({0, 0}, {-50, 2}, {50, 2}, {0, 0}), 1);
    EXPECT_EQ(CLPIsCurveFlat({0, 0}, {-50, 30}, {50, 30}, {0, 0}), 0);
    // The differences between these coordinates don't fit in 32 bits, so the test for flatness has
    // to calculate in a wider type.
    EXPECT_EQ(CLPIsCurveFlat({INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX}, {0, 0}, {INT32_MAX, INT32_MAX}), 0);

    const tagPOINT ends[] = {{-10, 10}, {-7, 7}};
    // The middle is (-8.5, 8.5) and comes out as (-8, 8), so interpolation cuts halves off towards
    // zero, unlike the crossing of segments.
    EXPECT_EQ(CLPInterpolatePoint(0.5, &ends[0], &ends[1]), (tagPOINT{-8, 8}));
    std::array<int, 4> extent{};
    CLPGetPointsExtent(ends, 2, extent.data());
    EXPECT_EQ(extent, (std::array{-10, -7, 7, 10}));

    double ta = 0;
    double tb = 0;
    EXPECT_FALSE(CLPIntersectLines({0, 0}, {4, 4}, {1, 1}, {9, 9}, &ta, &tb));
    // The lines meet at (1, 0), a quarter along the first and at twice the length of the second.
    // Parameters beyond 1 are thus still reported as a crossing.
    ASSERT_TRUE(CLPIntersectLines({0, 0}, {4, 0}, {1, 4}, {1, 2}, &ta, &tb));
    EXPECT_EQ(ta, 0.25);
    EXPECT_EQ(tb, 2);
}

}  // namespace
