// Clipping by rectangles, bands, paths and prepared shapes.
#include "clip/clip_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/path_oracle.h"

namespace {

using namespace support;
using VekCrv::Polycurve;
using Axis = CLPClipShape::Axis;

// What one clipping call produced. The count of callbacks tells an empty result that was delivered
// from no delivery at all, which path alone cannot show.
struct Clipped {
    int answer = 0;
    int calls = 0;
    Polycurve path;
};

Clipped Clip(const Polycurve& object, const CLPClipShape& shape, int outlineFlag = 0, int verdict = 1) {
    // A lambda without captures converts to a plain function pointer, so its state travels through
    // the two user pointers: the Clipped to fill and the verdict to return.
    const CLPResultCallback collect = [](tagPOINT* points, NODETYPE* types, int count, void* target, void* answer) {
        ++static_cast<Clipped*>(target)->calls;
        static_cast<Clipped*>(target)->path = Polycurve(points, types, count);
        return *static_cast<int*>(answer);
    };
    Clipped clipped;
    clipped.answer = CLPClipObjectEx(object.GetPoints(), object.GetNodeTypes(), object.GetNumPoints(), &shape, collect,
                                     &clipped, outlineFlag, &verdict);
    return clipped;
}

TEST(ClipObject, ACircleStaysCurved) {
    constexpr int kRadius = 1000000;
    constexpr int kHalf = kRadius / 2;
    // Measures of the unit circle: the cap beyond half the radius, and its arc.
    const double cap = M_PI / 3 - std::sqrt(3.0) / 4;
    // A line at half the radius meets the circle 60 degrees either side of the axis, which gives
    // an arc of 2 * pi / 3, about 2.094, and a cap of about 0.614.
    const double arc = 2 * M_PI / 3;
    // Two unit circles whose centres are one radius apart share a lens made of two such caps, and
    // the part of one outline inside the other is a single arc.
    const Polycurve other = CirclePath({kRadius, 0}, kRadius);
    struct Case {
        CLPClipShape shape;
        double area;
        double length;
    };
    // Expected values are for radius 1, so results are divided by the radius once for lengths and
    // twice for areas. The band that begins at kClipBandMin has no effective lower edge and takes
    // off one cap instead of two.
    const Case cases[] = {
        {CLPClipShape::OfRect({kHalf, 2 * kRadius, 2 * kRadius, -2 * kRadius}), cap, arc},
        {CLPClipShape::OfRect({0, kRadius, kRadius, 0}), M_PI / 4, M_PI / 2},
        {CLPClipShape::OfBand(-kHalf, kHalf, Axis::Horizontal), M_PI - 2 * cap, 2 * M_PI - 2 * arc},
        {CLPClipShape::OfBand(kClipBandMin, kHalf, Axis::Vertical), M_PI - cap, 2 * M_PI - arc},
        {CLPClipShape::OfPath(other), 2 * cap, arc},
    };
    const Polycurve circle = CirclePath({0, 0}, kRadius);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        const Polycurve area = Clip(circle, c.shape).path;
        EXPECT_TRUE(HasOnlyClosedRings(area));
        // The small node count, together with the curve test below, rules out a result flattened
        // into many short lines.
        EXPECT_LE(area.size(), 16u);
        EXPECT_TRUE(std::ranges::any_of(area.types(), vek::IsCurveEnd));
        EXPECT_NEAR(CoveredArea(area) / kRadius / kRadius, c.area, c.area * 0.005);

        const Polycurve outline = Clip(circle, c.shape, 1).path;
        // Clipped as an outline, the circle must yield open runs; a closed one would draw a line
        // along the clip edge.
        EXPECT_TRUE(std::ranges::none_of(outline.types(), vek::IsClosed));
        EXPECT_NEAR(outline.GetLength() / kRadius, c.length, c.length * 0.005);

        // Preparing works on a copy, so c.shape stays unprepared for comparison. A second
        // preparation must succeed without harm, one release follows the two, and repeated use
        // must give exactly the unprepared result.
        CLPClipShape prepared = c.shape;
        ASSERT_EQ(CLPPrepareClip(&prepared), 1);
        ASSERT_EQ(CLPPrepareClip(&prepared), 1);
        for (int use = 0; use < 2; ++use) {
            EXPECT_EQ(Clip(circle, prepared).path, area);
            EXPECT_EQ(Clip(circle, prepared, 1).path, outline);
        }
        CLPReleaseClip(&prepared);
    }
}

TEST(ClipObject, WhatLiesInsideIsLeftAlone) {
    // Crossing and doubled rings matter to a non-zero fill.
    const Polycurve star = PolygonPath({{0, 0}, {100, 70}, {-20, 70}, {80, 0}, {40, 110}});
    const Polycurve object = JoinedPaths({star, star, CirclePath({50, 50}, 60)});
    // The rectangle is exactly the bounding box of the object: the star reaches x = -20 and y =
    // 110, the circle x = 110 and y = -10. Touching the edge therefore counts as inside, and the
    // nodes come back unchanged.
    EXPECT_EQ(Clip(object, CLPClipShape::OfRect({-20, 110, 110, -10})).path, object);
}

TEST(ClipObject, AnOutlineIncludesItsClosingLine) {
    Polycurve square = PolylinePath({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // The closed flag on the last node implies the side from (0, 100) to (0, 0), with no node
    // repeated for it.
    square.types().back() |= vek::kNodeClosed;
    // The second run ends on the closing node, which loses only its closed flag.
    Polycurve back = PolylinePath({{50, 100}, {0, 100}, {0, 0}});
    back.types().back() = vek::kNodeLineEnd;
    EXPECT_EQ(Clip(square, CLPClipShape::OfRect({-10, 110, 50, -10}), 1).path,
              JoinedPaths({PolylinePath({{0, 0}, {50, 0}}), back}));
}

TEST(ClipObject, AnswersWithoutAResult) {
    const Polycurve square = BoxPath(0, 0, 100, 100);
    const Polycurve line = PolylinePath({{0, 0}, {50, 0}, {50, 50}});
    Polycurve broken = square;
    // A start followed by a lone control point forms no complete curve, which makes the object
    // invalid although its first ring is sound.
    broken.PushBack({5, 5}, vek::kNodeStart);
    broken.PushBack({6, 6}, vek::kNodeControl);
    const CLPClipShape all = CLPClipShape::OfRect({-500, 500, 500, -500});
    struct Case {
        Polycurve object;
        CLPClipShape shape;
        int answer;
    };
    // Having nothing to draw is success, bad input is failure, and neither reaches the callback.
    // An empty object succeeds even with a default shape, which fails for the square. An empty
    // clip path leaves nothing, but one that is an open line is an error.
    const Case cases[] = {{{}, {}, 1},
                          {square, CLPClipShape::OfRect({200, 100, 300, 0}), 1},
                          {square, CLPClipShape::OfPath({}), 1},
                          {square, CLPClipShape::OfPath(line), 0},
                          {square, CLPClipShape::OfBand(0, 50, Axis{3}), 0},
                          {square, {}, 0},
                          {broken, all, 0}};
    for (const Case& c : cases) {
        const Clipped clipped = Clip(c.object, c.shape);
        EXPECT_EQ(clipped.answer, c.answer) << &c - cases;
        EXPECT_EQ(clipped.calls, 0) << &c - cases;
    }
    // The callback's verdict decides the answer once there is a result: zero gives 0, and any
    // other value, such as 7, is reported as 1.
    EXPECT_EQ(Clip(square, all, 0, 0).answer, 0);
    EXPECT_EQ(Clip(square, all, 0, 7).answer, 1);
}

TEST(ClipObject, OnlyAPreparedRectangleVouchesForABox) {
    // Takes the shape by value, so each check prepares and releases its own copy. Before
    // preparation the answer must be 0 even for a rectangle that does lie inside.
    const auto contains = [](CLPClipShape shape, const tagRECT& rect) {
        EXPECT_EQ(CLPClipContainsRect(&shape, &rect), 0);
        EXPECT_EQ(CLPPrepareClip(&shape), 1);
        const int answer = CLPClipContainsRect(&shape, &rect);
        CLPReleaseClip(&shape);
        return answer;
    };
    const Polycurve diamond = PolygonPath({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
    // Shared edges count as contained, while one unit more on the right does not.
    EXPECT_EQ(contains(CLPClipShape::OfRect({0, 0, 100, 100}), {0, 0, 100, 100}), 1);
    EXPECT_EQ(contains(CLPClipShape::OfRect({0, 0, 100, 100}), {0, 0, 101, 100}), 0);
    // A vertical band limits x alone, so a height of 10000 makes no difference.
    EXPECT_EQ(contains(CLPClipShape::OfBand(0, 100, Axis::Vertical), {0, 5000, 100, -5000}), 1);
    // This box does lie within the diamond, yet the answer is 0. For a path, 0 means that
    // containment is not confirmed, not that the box sticks out.
    EXPECT_EQ(contains(CLPClipShape::OfPath(diamond), {45, 55, 55, 45}), 0);
}

}  // namespace
