// Curves that are made from others: reduced, offset, sliced and mapped onto a stroke.
#include "curve_samples.h"
#include "vekplatform/curve/offset.h"
#include "vekplatform/curve/reduce.h"
#include "vekplatform/curve/repair.h"
#include "vekplatform/curve/slice.h"
#include "vekplatform/curve/stroke_map.h"

namespace samples {
namespace {

using namespace VekCrv;
using enum CornerModel;

// The limits of 40 for the reduction and 41 for the check leave one unit for rounding. The result
// is measured against the flattened path, since that is all the reduction gets to see. 25 points
// are at most eight cubics.
TEST(Reduce, TurnsPolylinesBackIntoFewCubics) {
    for (const Polycurve& original : {Circle({0, 0}, 100000), OneCubic(kSCurve), OneCubic(kLoop), OneCubic(kCusp)}) {
        const Polycurve flat = original.GetPolyline(false, 256, 0.25);
        const Polycurve reduced = ReduceNodes(flat, {.maxError = 40, .angleToSmooth = 15});
        EXPECT_TRUE(IsWellFormed(reduced));
        EXPECT_LE(Separation(reduced, flat), 41);
        EXPECT_LE(reduced.size(), 25u);
    }
}

TEST(Reduce, KeepsCornersAndStraightSides) {
    // The point (400, 1) is one unit off its side, (900, 0) occurs twice and (300, 900) lies on a
    // straight side. All of them must go, while the real corners stay exactly in place.
    const Polycurve box = Polygon({{0, 0}, {400, 1}, {900, 0}, {900, 0}, {900, 900}, {300, 900}, {0, 900}});
    EXPECT_EQ(ReduceNodes(box, {.maxError = 5}), Box(0, 0, 900, 900));
}

TEST(Reduce, RemovesOnlySelectedNodesWhenAsked) {
    Polycurve path = OneCubic(kSCurve);
    // Four added nodes turn the single cubic into five, with nodes at the indices 0, 3, 6, 9, 12
    // and 15.
    for (const double place : {0.2, 0.4, 0.6, 0.8})
        path.AddNodeHere(path.GetPositionAtRelativeLength(place));
    EXPECT_EQ(ReduceNodes(path, {.maxError = 10}).size(), 4u);

    // Node 6 is left out and therefore has to survive. Node 0 is selected but is an end of the
    // path, so it stays as well and keeps its selection. What remains is two cubics, or seven
    // points.
    for (const int node : {0, 3, 9, 12})
        path.types()[node] |= vek::kNodeEnabled;
    const Polycurve reduced = ReduceNodes(path, {.maxError = 10, .onlySelected = true});
    ASSERT_EQ(reduced.size(), 7u);
    EXPECT_EQ(reduced.points()[3], path.points()[6]);
    EXPECT_TRUE(vek::IsEnabled(reduced.types()[0]));
    EXPECT_FALSE(vek::IsEnabled(reduced.types()[3]));
}

TEST(Offset, AreasMatchGeometry) {
    const Polycurve box = Box(0, 0, 1000, 1000);
    const Polycurve frame = box + Box(300, 300, 700, 700);
    const Polycurve line = Polyline({{0, 0}, {1000, 0}});
    // Two squares of 500 are joined by a neck 100 high. Moving the outline inward by 100 uses up
    // the neck and leaves a square of 300 on either side.
    const Polycurve dumbbell = Polygon({{0, 0},
                                        {500, 0},
                                        {500, 200},
                                        {900, 200},
                                        {900, 0},
                                        {1400, 0},
                                        {1400, 500},
                                        {900, 500},
                                        {900, 300},
                                        {500, 300},
                                        {500, 500},
                                        {0, 500}});
    // Areas compare exactly because the expected corners fall on integers. A bevel cuts a triangle
    // of 100 · 100 / 2 = 5000 off each corner. An offset bevel keeps the full distance at its
    // middle, so its legs are 200 - 100 √2, about 58.6 and rounded to 59. For the open line the
    // second corner model shapes the ends: Bevel stops flush at 1000, OffsetBevel adds 100 at both
    // ends.
    const struct {
        const char* name;
        Polycurve offset;
        double area;
        int rings;
    } cases[]{
        {"rays", CreateOffsetCurve(box, Ray, Ray, 100, false), 1200 * 1200, 1},
        {"clockwise", CreateOffsetCurve(Reversed(box), Ray, Ray, 100, false), 1200 * 1200, 1},
        {"bevels", CreateOffsetCurve(box, Bevel, Bevel, 100, false), 1200 * 1200 - 4 * 5000, 1},
        {"offset bevels", CreateOffsetCurve(box, OffsetBevel, Bevel, 100, false), 1200 * 1200 - 2 * 59 * 59, 1},
        {"inward", CreateOffsetCurve(box, Ray, Ray, 100, true), 800 * 800, 1},
        {"collapsed", CreateOffsetCurve(box, Ray, Ray, 600, true), 0, 0},
        {"collapsed circle", CreateOffsetCurve(Circle({0, 0}, 500), Ray, Ray, 700, true), 0, 0},
        {"hole shrinks", CreateOffsetCurve(frame, Ray, Ray, 100, false), 1200 * 1200 - 200 * 200, 2},
        {"hole closes", CreateOffsetCurve(frame, Ray, Ray, 250, false), 1500 * 1500, 1},
        {"neighbours merge", CreateOffsetCurve(box + Box(1100, 0, 2000, 1000), Ray, Ray, 100, false), 2200 * 1200, 1},
        {"neck breaks", CreateOffsetCurve(dumbbell, Ray, Ray, 100, true), 2 * 300 * 300, 2},
        {"butt ends", CreateOffsetCurve(line, OffsetBevel, Bevel, 100, false), 1000 * 200, 1},
        {"square ends", CreateOffsetCurve(line, Bevel, OffsetBevel, 100, false), 1200 * 200, 1},
    };
    for (const auto& [name, offset, area, rings] : cases) {
        EXPECT_TRUE(IsWellFormed(offset)) << name;
        EXPECT_EQ(offset.GetArea(), area) << name;
        EXPECT_EQ(CRV_NumSubpaths(offset.types()), rings) << name;
    }
}

TEST(Offset, ARayThatRunsTooFarIsBevelled) {
    // The tip has a half angle of about 0.005, so a full ray would reach some 100 / 0.005 = 20000
    // units past it.
    const Polycurve spike = CreateOffsetCurve(Polygon({{0, -50}, {10000, 0}, {0, 50}}), Ray, Ray, 100, false);
    EXPECT_LT(GetTightBBox(spike).right, 10010);
}

TEST(Offset, CurvesKeepTheirDistance) {
    const tagPOINT polygon[]{{0, 0}, {40000, -20000}, {40000, 40000}, {10000, 9000}};
    Polycurve drop = OneCubic(polygon);
    // The handles line up at both nodes, including the one where the path closes. With no corner
    // to bevel, the distance can be 4000 all the way round.
    drop.CubicTo({4000, 2800}, {-8000, 4000}, {0, 0});
    drop.CloseLastSubpath(0);
    for (const Polycurve& shape : {Circle({500, 500}, 20000), drop}) {
        for (const bool inward : {false, true}) {
            const Polycurve offset = CreateOffsetCurve(shape, OffsetBevel, Bevel, 4000, inward);
            const auto [least, most] = DistanceRange(offset, shape);
            EXPECT_NEAR(least, 4000, 5);
            EXPECT_NEAR(most, 4000, 5);
            // The least and greatest distance are the same on either side of the shape, so the
            // side has to be checked separately.
            EXPECT_EQ(IsPointInShape(shape, offset.points().front()), inward);
            EXPECT_LT(offset.size(), 90u);
        }
    }
}

TEST(Offset, OutlineOfALoopOrCuspNeverComesCloser) {
    for (const tagPOINT* curve : {kLoop, kCusp, kSCurve}) {
        const Polycurve outline = CreateOffsetCurve(OneCubic(curve), OffsetBevel, OffsetBevel, 1000, false);
        const auto [least, most] = DistanceRange(outline, OneCubic(curve));
        EXPECT_NEAR(least, 1000, 3);
        // The farthest points are the corners of the squared ends, 1000 along and 1000 across from
        // the end of the curve.
        EXPECT_NEAR(most, 1000 * std::sqrt(2.0), 5);
        // The area enclosed by the loop is wide enough to leave a hole, which adds a second ring.
        EXPECT_EQ(CRV_NumSubpaths(outline.types()), curve == kLoop ? 2 : 1);
    }
}

TEST(Slice, GivesTheLeftAndTheRightOfTheKnife) {
    const Polycurve box = Box(0, 0, 1000, 1000);
    const Polycurve fork =
        Polygon({{0, 0}, {900, 0}, {900, 900}, {600, 900}, {600, 300}, {300, 300}, {300, 900}, {0, 900}});
    const Polycurve level = Polyline({{-2000, 600}, {2000, 600}});
    // Left is meant in the direction of travel: a knife going right at height 600 has the upper
    // 400 · 1000 on its left. Reversing the knife swaps the sides, while reversing the shape
    // changes nothing. The prongs above the cut give 2 · 300 · 300 = 180000, and the island of
    // 10000 goes to the side it lies on although the knife never touches it.
    const struct {
        const char* name;
        Polycurve shape, knife;
        double left, right;
    } cases[]{
        {"straight", box, level, 400000, 600000},
        {"backwards", box, Reversed(level), 600000, 400000},
        {"clockwise", Reversed(box), level, 400000, 600000},
        {"corner to corner", box, Polyline({{0, 0}, {1000, 1000}}), 500000, 500000},
        {"bent", box, Polyline({{0, 500}, {500, 500}, {500, 1000}}), 250000, 750000},
        {"two prongs", fork, level, 180000, 450000},
        {"hole kept", box + Box(100, 100, 200, 200), level, 400000, 590000},
        {"hole cut", box + Box(100, 500, 200, 700), level, 390000, 590000},
        {"island", box + Box(0, 1100, 100, 1200), level, 410000, 600000},
    };
    for (const auto& [name, shape, knife, leftArea, rightArea] : cases) {
        Polycurve left, right;
        ASSERT_TRUE(Slice(shape, knife, left, right)) << name;
        EXPECT_TRUE(IsWellFormed(left + right)) << name;
        EXPECT_EQ(left.GetArea(), leftArea) << name;
        EXPECT_EQ(right.GetArea(), rightArea) << name;
    }
}

TEST(Slice, CurvesStayCurves) {
    const Polycurve disc = Circle({4500, 0}, 4000);
    Polycurve left, right;
    ASSERT_TRUE(Slice(disc, OneCubic(kSCurve), left, right));
    // The knife is symmetric about the centre of the disc, so both parts are halves.
    EXPECT_NEAR(left.GetArea() / disc.GetArea(), 0.5, 2e-4);
    EXPECT_TRUE(IsPointInShape(left, {4500, 3500}));
    // A flattened outline would need far more points than this.
    EXPECT_LE(right.size(), 16u);
}

TEST(Slice, FailsUnlessTheKnifeDivides) {
    const Polycurve frame = Box(0, 0, 1000, 1000) + Box(400, 400, 600, 600);
    // In turn, the knives end inside the material, end in the hole, run along an edge, pass by
    // outside and are empty. Cutting through one arm of the frame still leaves it in one piece.
    // After a failure both results must be empty.
    for (const Polycurve& knife : {Polyline({{-9, 100}, {500, 100}}), Polyline({{-9, 500}, {500, 500}}),
                                   Polyline({{-9, 0}, {2000, 0}}), Polyline({{-9, -9}, {2000, -9}}), Polycurve()}) {
        Polycurve left, right;
        EXPECT_FALSE(Slice(frame, knife, left, right));
        EXPECT_TRUE(left.empty() && right.empty());
    }
}

TEST(MapToStroke, AStraightSpineOnlyMovesTurnsAndScales) {
    // The handles are spaced unevenly, so places along the spine must be found by length and not
    // by parameter.
    const tagPOINT upward[]{{0, 0}, {0, 0}, {0, 500}, {0, 4000}};
    const Polycurve mapped = MapToStroke(Box(0, 50, 100, 100), {0, 100, 100, 0}, {1, upward}, 2, 0.25, 1.25);
    // The spine is 4000 long, so 0.25 and 1.25 become 1000 and 5000, the latter past its end. The
    // middle of the picture, y = 50, lies on the spine, and y = 100 is 50 · 2 = 100 to the left of
    // it.
    EXPECT_EQ(mapped, Polygon({{0, 1000}, {0, 5000}, {-100, 5000}, {-100, 1000}}));
    // A spine without cubics and a picture without width give an empty path.
    EXPECT_TRUE(MapToStroke(mapped, {0, 100, 100, 0}, {0, upward}, 1, 0, 1).empty());
    EXPECT_TRUE(MapToStroke(mapped, {5, 100, 5, 0}, {1, upward}, 1, 0, 1).empty());
}

TEST(MapToStroke, LinesBendRoundACircle) {
    const Polycurve spine = Circle({0, 0}, 50000);
    const tagRECT picture{0, 1000, 1000, -1000};
    // The line lies 1000 above the middle of the picture. Ten times that is 10000 towards the
    // centre, which leaves a radius of 40000. With only two points to start from, the line has to
    // be subdivided to follow the arc.
    const Polycurve arc =
        MapToStroke(Polyline({{0, 1000}, {1000, 1000}}), picture, {4, spine.GetPoints()}, 10, 0, 0.75);
    // A line of zero length serves as the centre point to measure from.
    const auto [least, most] = DistanceRange(arc, Polyline({{0, 0}, {0, 0}}));
    EXPECT_NEAR(least, 40000, 50);
    EXPECT_NEAR(most, 40000, 50);
    EXPECT_NEAR(arc.GetLength(), 0.75 * 2 * kPi * 40000, 150);
    EXPECT_LT(arc.size(), 60u);
}

TEST(HostilePaths, EveryOperationEnds) {
    Random random(3);
    // Zero is listed twice to make coinciding points more frequent, and the extreme values make
    // differences overflow 32 bits unless they are taken in a wider type.
    const int32_t coordinates[]{0, 0, 1, -1, 1000, -77777, INT32_MAX, INT32_MIN};
    const NODETYPE types[]{0x04, 0x0C, 0x44, 0x48, 0xC0, 0xC0, 0xC4, 0x84, 0x89};
    const auto point = [&] { return tagPOINT{coordinates[random.Below(8)], coordinates[random.Below(8)]}; };
    for (int round = 0; round < 60; ++round) {
        Polycurve path;
        // Lengths run from zero to seven, so the empty path is covered too.
        for (int i = round % 8; i > 0; --i)
            path.PushBack(point(), types[random.Below(std::size(types))]);
        const tagPOINT cubic[]{point(), point(), point(), point()};
        // In these rounds the path already has at least one point, which the cubic can start from.
        if (round % 10 == 9)
            path.CubicTo(cubic[1], cubic[2], cubic[3]);

        // A slice that fails is fine here. What counts is that each operation returns and leaves a
        // valid sequence of types, even if the path it was given had none.
        Polycurve left, right, edited = path;
        Slice(path, OneCubic(cubic), left, right);
        edited.BreakAtIntersections(OneCubic(cubic));
        edited.AddNodeHere(edited.GetPositionAtRelativeLength(0.3));
        edited.JoinClosestPairsAddingLineSegments();
        for (const Polycurve& result : {left, right, Reversed(edited), RepairCurves(path), path.GetPolyline(true),
                                        ReduceNodes(path, {}), CreateOffsetCurve(path, Ray, Bevel, 1e7, round % 2),
                                        MapToStroke(path, {INT32_MIN, 9, INT32_MAX, 0}, {1, cubic}, 1, 0, 1)})
            EXPECT_TRUE(IsValidCurve(result.types())) << "round " << round;
        EXPECT_TRUE(std::isfinite(path.GetArea() + path.GetLength()));
        EXPECT_LE(GetTightBBox(path).right, GetLooseBBox(path.points()).right);
    }
}

}  // namespace
}  // namespace samples
