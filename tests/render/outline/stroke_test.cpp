// Solid strokes on every route, against Clipper and against geometry.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "render/outline/piece/figures.h"
#include "render/outline/piece/segments.h"
#include "render/outline/stroke.h"
#include "support/recording_port.h"
#include "support/strokes.h"
#include "vekgfx/outline.h"
#include "vekplatform/dc/cgi.h"

namespace {

using namespace ClipperLib;
using namespace support;
using testing::ElementsAre;
using VekCrv::Polycurve;

// The pen width that most of the stroke tests share. The tolerances and expected areas are worked
// out from it, so a new value moves them along, but the coordinates in the test paths stay as they
// are.
constexpr int kWidth = 10000;
// The division is done in int, which is exact here: 10000 / 50 = 200 units, a fiftieth of the pen.
// A width that is no multiple of 50 would lose its remainder.
constexpr double kSlack = kWidth / 50;
constexpr double kPixel = 20;

Polycurve CubicPath(tagPOINT start, tagPOINT control1, tagPOINT control2, tagPOINT end) {
    Polycurve path;
    path.MoveTo(start);
    path.CubicTo(control1, control2, end);
    return path;
}

// The first two routes go through the device's Render and differ in whether the device is built to
// fill curves. The other two call TOVStrokeOutlineEx directly and differ in whether a back end is
// passed. Failure messages print the value as a number from 0 to 3, and the loops run over
// kRoutes, so a new enumerator has to be added there as well.
enum class Route { Welded, Polygons, Collected, OneByOne };
constexpr Route kRoutes[] = {Route::Welded, Route::Polygons, Route::Collected, Route::OneByOne};

// Strokes the path on a device of its own, so nothing recorded for one route can reach the next,
// and returns the area that was inked. The checks are EXPECT and not ASSERT because a fatal
// assertion cannot be used in a function that returns a value.
Paths InkOn(Route route, vek::PathView path, const TOV_OUTLINE& outline) {
    StrokeDevice device(route != Route::Polygons, kPixel);
    RecordingBackEnd wantsPieces;
    if (route == Route::Welded || route == Route::Polygons)
        EXPECT_EQ(device.Render(path, outline), 1);
    else
        TOVStrokeOutlineEx(route == Route::OneByOne ? &wantsPieces : nullptr, device, outline, path, {});
    // Both of these routes must deliver the whole stroke in one fill made of closed rings. The
    // other two may call the device several times, so their calls are not counted here.
    if (route == Route::Welded || route == Route::Collected) {
        EXPECT_EQ(device.calls.size(), 1u);
        // Since the check above does not stop the function, at() matters: with no recorded call it
        // throws and fails the test, where an unchecked index would read past the end.
        EXPECT_TRUE(HasOnlyClosedRings(device.calls.at(0).path));
    }
    return device.Ink();
}

TEST(Stroke, RoundPenCoversWhatClipperDoesOnEveryRoute) {
    // The paths are chosen for their edge cases. The zigzag repeats {50000, 0}, which gives a
    // segment of no length; "there and back" retraces half of its own line; the small circle has a
    // radius of 3000 against the pen's half width of 5000; "no handles" has its first control
    // point on its start.
    const std::pair<const char*, Polycurve> cases[] = {
        {"zigzag", PolylinePath({{0, 0}, {50000, 0}, {50000, 0}, {10000, 20000}, {60000, 70000}, {60000, 20000}})},
        {"there and back", PolylinePath({{0, 0}, {50000, 30000}, {25000, 15000}})},
        {"triangle", PolygonPath({{0, 0}, {80000, 10000}, {20000, 60000}})},
        {"circle", CirclePath({5000, -3000}, 30000)},
        {"circle inside the pen", CirclePath({0, 0}, 3000)},
        {"s-curve", CubicPath({0, 0}, {80000, 0}, {20000, 90000}, {100000, 90000})},
        {"no handles", CubicPath({0, 0}, {0, 0}, {80000, 0}, {80000, 80000})},
        {"gentle", CubicPath({0, 0}, {7000, 25}, {14000, 30}, {21000, 10})},
        {"loop", CubicPath({0, 0}, {150000, 100000}, {-50000, 100000}, {100000, 0})},
    };
    for (const auto& [name, path] : cases) {
        // The reference depends on the path alone, so it is worked out once and compared with all
        // four routes.
        const Paths expected = OracleStroke(path, kWidth);
        for (const Route route : kRoutes)
            EXPECT_TRUE(AgreeWithin(InkOn(route, path, RoundPen(kWidth)), expected, kSlack))
                << name << ' ' << int(route);
    }
}

// The stroke is held between two references instead of being matched with one. The first curve has
// a true cusp: at its middle, {50000, 75000}, both parts of the derivative are zero, so there is
// no direction to offset along. The third turns round between legs 4000 apart, less than half the
// pen.
TEST(Stroke, CuspsAndTightBendsLeaveNoStretchUncovered) {
    for (const Polycurve& path : {CubicPath({0, 0}, {100000, 100000}, {0, 100000}, {100000, 0}),
                                  CubicPath({0, 0}, {60000, 50000}, {-4000, 50000}, {50000, 0}),
                                  CubicPath({0, 0}, {90000, 0}, {90000, 4000}, {0, 4000})}) {
        for (const Route route : kRoutes) {
            const Paths ink = InkOn(route, path, RoundPen(kWidth));
            const Paths core = OracleStroke(path, kWidth / 50);
            const Paths reach = OracleStroke(path, kWidth * 1.1);
            // Cutting the core with the ink gives back the core only if the ink covers it. The
            // core is a stroke 10000 / 50 = 200 wide, so a gap across the path shows up here.
            EXPECT_TRUE(AgreeWithin(OracleOp(core, ink, ctIntersection), core, kSlack)) << int(route);
            // Adding the ink to the reach leaves the reach as it was only if the ink stays inside
            // it. At 1.1 times the width that allows 500 units beyond the pen on either side.
            EXPECT_TRUE(AgreeWithin(OracleOp(reach, ink, ctUnion), reach, kSlack)) << int(route);
            // A thin line along the path would pass both checks above, so the area must also come
            // to 95 percent of the reference.
            EXPECT_GT(OracleArea(ink), 0.95 * OracleArea(OracleStroke(path, kWidth))) << int(route);
        }
    }
}

// The last curve has an exact cusp, and the one before it just misses: moving the second control
// point from x = 0 to x = 1000 leaves a very short bend in place of the cusp.
TEST(Stroke, HairpinBendsAreRoundAndKeepTheirWidth) {
    constexpr int kNarrow = 2000;
    for (const Polycurve& path : {CubicPath({16345, 44999}, {94419, 89372}, {48010, 96190}, {39278, 3680}),
                                  CubicPath({39278, 3680}, {23032, 43831}, {56919, 53217}, {25969, 74829}),
                                  CubicPath({97674, 45192}, {51632, 79669}, {88307, 51052}, {96025, 45549}),
                                  CubicPath({0, 0}, {100000, 100000}, {1000, 100000}, {100000, 0}),
                                  CubicPath({0, 0}, {100000, 100000}, {0, 100000}, {100000, 0})}) {
        for (const Route route : kRoutes) {
            // The difference is taken one way, reference minus ink, so this test sees missing ink
            // and says nothing about ink that goes too far.
            const Paths missing =
                OracleOp(OracleStroke(path, kNarrow), InkOn(route, path, RoundPen(kNarrow)), ctDifference);
            // Nothing may be missing beyond a slack of 2000 / 20 = 100 units. The paths have no
            // names, so the message gives the x of the second control point, which differs from
            // curve to curve.
            EXPECT_TRUE(AgreeWithin(missing, {}, kNarrow / 20)) << path.points()[2].x << ' ' << int(route);
        }
    }
}

TEST(Stroke, CapsAndJoinsHaveTheirAreas) {
    constexpr double w = kWidth;
    // Two legs of 50000 have 100000 * w between them, but with butt ends they overlap in a square
    // of half the width at the corner. That square, w / 2 by w / 2, is counted twice and taken off
    // once.
    constexpr double body = 100000 * w - w * w / 4;
    struct Case {
        LineCap cap;
        LineJoin join;
        double area;
    };
    // What is added to the body: a bevel is a triangle with legs of w / 2, so w * w / 8. A miter
    // is the full square, w * w / 4, and two square caps add w * w. A round join is a quarter disc
    // and two round caps make a whole one, together 5 / 4 of pi * w * w / 4.
    const Case cases[] = {{LineCap::Butt, LineJoin::Bevel, body + w * w / 8},
                          {LineCap::Square, LineJoin::Miter, body + w * w / 4 + w * w},
                          {LineCap::Round, LineJoin::Round, body + M_PI * w * w * 5 / 16}};
    for (const auto& [cap, join, area] : cases) {
        // Mirroring the pen swaps its two sides, and the path is turned both ways below. A join
        // put on the inner side of the corner would lie under the legs and its area would be
        // missing.
        for (const double mirror : {1, -1}) {
            TOV_OUTLINE outline = PlainPen(kWidth, cap, join);
            outline.penMatrix.m11 = mirror;
            for (const Route route : kRoutes) {
                for (const int turn : {50000, -50000}) {
                    const Paths ink = InkOn(route, PolylinePath({{0, 0}, {50000, 0}, {50000, turn}}), outline);
                    // The tolerance is 1,000,000 square units. The smallest part looked for, the
                    // bevel's triangle, has 12,500,000, so a missing join cannot hide in it.
                    EXPECT_NEAR(OracleArea(ink), area, w * w / 100) << int(join) << ' ' << mirror << ' ' << int(route);
                }
            }
        }
    }
}

TEST(Stroke, ShapedNibSweepsItsEllipse) {
    TOV_OUTLINE outline = RoundPen(kWidth);
    outline.stretch = 30;
    // Angles in the outline are in millionths of a degree, so this is the same 25 degrees that the
    // matrix below gets in radians. The stretch is a percentage: 30 turns the half width of 5000
    // into 1500 along one axis.
    outline.nibAngle = 25'000'000;
    const MATRIX nib = TamMath::ConstructScaledRotationMatrix(0.3 * kWidth / 2, kWidth / 2, 25 * M_PI / 180);
    Path ellipse;
    // Steps of 4 degrees go round once in 90 points; a further one would repeat the first. The
    // chords lie at most about 3 units inside the ellipse, far less than the slack of 200.
    for (int i = 0; i < 90; ++i) {
        const tagPOINT point = TamMath::ToPoint(nib({std::cos(i * M_PI / 45), std::sin(i * M_PI / 45)}));
        ellipse.emplace_back(point.x, point.y);
    }
    Paths swept;
    MinkowskiSum(ellipse, Path{{0, 0}, {60000, 10000}, {20000, 50000}}, swept, false);
    // Clipper gives outer rings a true orientation and holes a false one. This open path with a
    // single bend encloses nothing, so rings of the second kind are not part of the expected area.
    std::erase_if(swept, [](const Path& ring) { return !Orientation(ring); });
    for (const Route route : kRoutes) {
        const Paths ink = InkOn(route, PolylinePath({{0, 0}, {60000, 10000}, {20000, 50000}}), outline);
        EXPECT_TRUE(AgreeWithin(ink, swept, kSlack)) << int(route);
    }
}

TEST(Stroke, PositionKeepsItsSideOfAShapeWithAHole) {
    const Polycurve shape =
        JoinedPaths({PolygonPath({{0, 0}, {200000, 0}, {200000, 155000}, {100000, 110000}, {0, 150000}}),
                     CirclePath({60000, 55000}, 25000)});
    for (const StrokePosition position : {StrokePosition::Inside, StrokePosition::Outside}) {
        // Gaps of 0 send the same stroke down the dashed route.
        for (TOV_OUTLINE outline : {RoundPen(kWidth), Dashed(RoundPen(kWidth), {7, 0})}) {
            outline.strokePosition = position;
            // The open line shares the path with the closed shape but has no inside or outside. It
            // is expected centred at its normal width for both positions, and it starts 100000
            // units from the shape, so the two strokes cannot touch.
            const Polycurve line = PolylinePath({{300000, 0}, {300000, 90000}, {330000, 0}});
            StrokeDevice device(true);
            ASSERT_EQ(device.Render(JoinedPaths({shape, line}), outline), 1);
            ASSERT_EQ(device.calls.size(), 1u);
            device.calls[0].winding = false;
            // A centred stroke of twice the width has one full pen width on either side of the
            // outline. Cutting it with the shape leaves the inner band and subtracting the shape
            // leaves the outer one, the hole's edge included.
            const Paths half = OracleOp(OracleStroke(shape, 2 * kWidth), ToPolygons(shape),
                                        position == StrokePosition::Inside ? ctIntersection : ctDifference);
            EXPECT_TRUE(AgreeWithin(device.Ink(), OracleOp(half, OracleStroke(line, kWidth), ctUnion), kSlack))
                << int(position) << ' ' << outline.type;
        }
    }
}

TEST(Stroke, FailuresAreReported) {
    TOV_OUTLINE inside = PlainPen(kWidth);
    inside.strokePosition = StrokePosition::Inside;
    StrokeDevice device(true);
    // The two points of this closed path enclose no area. The result of the call is not looked at,
    // just that no ink comes of it.
    device.Render(PolygonPath({{0, 0}, {50000, 0}}), inside);
    EXPECT_EQ(OracleArea(device.Ink()), 0) << "a path without an area has no inside";

    // From here on the device answers 0, and Render has to pass that on. The same device serves
    // the last check too, where the exported entry has to report the failure as false.
    device.answer = 0;
    EXPECT_EQ(device.Render(BoxPath(0, 0, 50000, 50000), inside), 0);
    EXPECT_FALSE(TOVStrokeOutline(nullptr, device, PlainPen(kWidth), BoxPath(0, 0, 50000, 50000), {}));
}

// The loop makes no assertion about its drawings; the test is that the calls return. Points, node
// types, widths, dashes and positions are drawn independently, so most of the paths are malformed
// in some way.
TEST(Stroke, SurvivesAnyNodesAndCoordinates) {
    const vek::OwnedBlock arrow = LopsidedArrowhead();
    // The fixed seed repeats the same cases from run to run. Some draws are made in separate
    // arguments of one call, whose order C++ leaves open, so another compiler may see other cases.
    std::mt19937 random(5);
    // A value listed more than once is drawn that much more often: 0xC0 fills three of the nine
    // places in the list of node types and so comes up in about a third of the draws.
    const auto pick = [&](std::initializer_list<int32_t> values) { return values.begin()[random() % values.size()]; };
    for (int round = 0; round < 300; ++round) {
        Polycurve path;
        // Gives 0 to 6 points, so empty paths and single points are among the cases, and nothing
        // makes the first node a start node.
        for (int i = random() % 7; i > 0; --i) {
            path.PushBack({pick({0, 0, 1, 40000, INT32_MIN}), pick({0, 3, -70000, INT32_MAX})},
                          pick({0x00, 0x0C, 0x44, 0x48, 0x84, 0x84, 0xC0, 0xC0, 0xC0}));
        }
        TOV_OUTLINE outline =
            PlainPen(pick({0, 1, -5000, 200'000'000, INT32_MAX}), LineCap(random() % 4), LineJoin(random() % 4));
        // Half of the outlines are dashed. The -1 turns into 4294967295 in the cast, the longest
        // dash the type can hold, and 0 gives dashes and gaps without length.
        if (random() % 2)
            outline =
                Dashed(outline, {uint32_t(pick({0, 2, -1})), uint32_t(pick({0, 1}))}, TOV_DASH_ADJUST(random() % 3));
        outline.stretch = pick({100, 100, 50, -300});
        outline.strokePosition = StrokePosition(random() % 3);
        // Both ends take the same bare pointer. The block is held by arrow, declared outside the
        // loop, so it outlives the outlines that point to it.
        outline.startArrowhead = outline.endArrowhead = random() % 2 ? arrow.get() : nullptr;
        // Fine patterns on the short paths among these are sound, but slow.
        if (outline.width <= 1)
            outline.dashUnit = 300'000'000;
        StrokeDevice device(random() % 2, 1e6);
        device.Render(path, outline, random() % 4 == 0);
        TOVStrokeOutlineEx(nullptr, device, outline, path, {.dashed = true});
    }

    const tagPOINT points[] = {{0, 0}, {50000, 0}};
    // The second node claims to be a curve but has no control points before it. It is expected to
    // be drawn as a straight line, with an area of exactly 50000 * 10000.
    const NODETYPE types[] = {vek::kOpenStartNode, vek::kCurveNode};
    for (const Route route : kRoutes)
        EXPECT_EQ(OracleArea(InkOn(route, {points, types, 2}, PlainPen(kWidth))), 50000.0 * kWidth);
}

// Ends more than a coordinate's range apart: their difference does not fit, and must still give the line's direction.
TEST(Stroke, LinesLongerThanACoordinateReachesKeepTheirWidthAndDashes) {
    // The ends of the line are 4,000,000,000 apart in x, more than the 2,147,483,647 an int32_t
    // holds, while each coordinate fits by itself.
    constexpr int32_t kPen = 1'000'000;
    const Polycurve path = PolylinePath({{-2'000'000'000, -500'000'000}, {2'000'000'000, 500'000'000}});
    const double band = std::hypot(4e9, 1e9) * kPen;
    // The areas are around 4e15, so they are compared as a ratio: 0.3 percent off is allowed,
    // whatever the size.
    const auto expectArea = [](const Paths& ink, double area) { EXPECT_NEAR(OracleArea(ink) / area, 1, 0.003); };
    for (const Route route : kRoutes) {
        SCOPED_TRACE(static_cast<int>(route));
        expectArea(InkOn(route, path, PlainPen(kPen)), band);
    }
    // Half the pen on either side at both ends adds up to the plain pen, so the variable-width
    // code must ink the full band. A pattern of 3 on and 2 off inks 3 / 5 of it, with or without
    // width nodes.
    const TOV_OUTLINE even = Varied(PlainPen(kPen), {{0, kPen / 2, kPen / 2}, {1, kPen / 2, kPen / 2}});
    const TOV_OUTLINE dashed = Dashed(PlainPen(kPen), {3, 2});
    const std::pair<TOV_OUTLINE, double> outlines[] = {{even, 1}, {dashed, 0.6}, {Dashed(even, {3, 2}), 0.6}};
    for (const auto& [outline, share] : outlines) {
        SCOPED_TRACE(&outline - &outlines[0].first);
        for (const bool fillsCurves : {false, true}) {
            // Variable widths are measured just on the device that fills curves; the plain dashed
            // pen is measured on both.
            if (!fillsCurves && outline.HasVariableWidth())
                continue;
            StrokeDevice device(fillsCurves, kPixel);
            device.Render(path, outline);
            expectArea(device.Ink(), band * share);
        }
    }
}

TEST(Stroke, ThreadsGetWhatOneThreadGets) {
    // Runs on a device of its own and returns the paths of all its calls joined in order, so the
    // comparison also notices calls that come in another order. The seed changes the circles and
    // the pen width, so that data leaking between threads would give a different result.
    const auto stroke = [](int seed) {
        StrokeDevice device(false, kPixel);
        for (int i = 0; i < 10; ++i)
            device.Render(CirclePath({i, seed}, 40000), Dashed(RoundPen(2000 + seed), {2, 3}));
        Polycurve all;
        for (const DeviceCall& call : device.calls)
            all.PushBack(call.path);
        return all;
    };
    std::array<Polycurve, 4> results;
    {
        // The vector lives in a block of its own because a jthread joins when it is destroyed: at
        // the closing brace all four results are complete and can be read. Each thread writes to
        // its own element and takes its seed by value, as the loop variable goes on changing.
        std::vector<std::jthread> threads;
        for (int seed = 0; seed < 4; ++seed)
            threads.emplace_back([&, seed] { results[seed] = stroke(seed); });
    }
    for (int seed = 0; seed < 4; ++seed)
        EXPECT_TRUE(results[seed] == stroke(seed));
}

TEST(ScratchPool, ReusesReleasedSlotsAndIgnoresOthers) {
    size_t first = 0, second = 0, third = 0;
    AcquireScratchBuffers(first);
    AcquireScratchBuffers(second);
    EXPECT_NE(GetScratchPointBuffer(first), GetScratchPointBuffer(second));
    // The freed slot has to be the one the next request gets, so third equals first. Releasing
    // SIZE_MAX, which was not handed out, must change nothing in between.
    ReleaseScratchBuffers(first);
    ReleaseScratchBuffers(SIZE_MAX);
    AcquireScratchBuffers(third);
    EXPECT_EQ(third, first);
    EXPECT_EQ(GetScratchTypeBuffer(SIZE_MAX), nullptr);
    // Two releases are enough to give everything back: first was released above, and third is that
    // same slot in use again.
    ReleaseScratchBuffers(second);
    ReleaseScratchBuffers(third);
}

// Members are initialised in the order they are declared, and style is built from device and pen,
// so those two must stay above it. Google Test makes a new fixture for each test, so changes to
// style do not carry over.
struct Figures : testing::Test {
    StrokeDevice device{true};
    VekGfx::stroke::Pen pen{PlainPen(1000), true};
    VekGfx::stroke::FigureStyle style{device, pen, 1, true};
    VekGfx::stroke::Piece piece;
};

TEST_F(Figures, MiterIsWholeThenCutThenGone) {
    // The corner comes in along +x to the origin and leaves for next. The limit is given in
    // degrees and passed on in millionths of a degree; the result is the number of points, with 0
    // for no join.
    const auto miter = [&](tagPOINT next, int degrees) {
        return TOVBuildMiterJoin(style, {{-9000, 0}, {0, 0}, next}, degrees * 1'000'000, 1000, piece);
    };
    EXPECT_EQ(miter({0, -9000}, 45), 4u);
    EXPECT_THAT(piece.points(), ElementsAre(tagPOINT{0, 500}, tagPOINT{500, 500}, tagPOINT{500, 0}, tagPOINT{0, 500}));
    // The reach is 1000 / sin 50 - 707 = 598 along the diagonal, so the cut lies on x + y = 846.
    ASSERT_EQ(miter({0, -9000}, 100), 5u);
    // On the edge y = 500 the cut x + y = 846 lies at x = 346, and on the edge x = 500 at y = 346.
    // The tip is replaced by these two points, which makes five in place of four.
    EXPECT_NEAR(piece.points()[1].x, 346, 1);
    EXPECT_NEAR(piece.points()[2].y, 346, 1);
    // The legs are 30 degrees apart, far sharper than the limit of 90, so the miter is dropped
    // altogether and not cut.
    EXPECT_EQ(miter({-8660, 5000}, 90), 0u);
    // The path goes on almost straight, one unit aside in 9000, and there is no corner to fill.
    EXPECT_EQ(miter({9000, 1}, 45), 0u);
    // By the sum above, the reach is 1000 - 707 = 293. The bevel already lies 500 * sin 45 = 354
    // from the corner, so no part of a miter is left.
    EXPECT_EQ(miter({0, -9000}, 180), 0u);
}

TEST_F(Figures, FollowTheEdgesOfAVariableWidth) {
    // The sides are 300 and 900 wide, and their edges spread by 1 in 10. The square cap is half
    // their sum deep, 600, and its far corners follow the edges out by 60: 300 becomes 360 and
    // -900 becomes -960.
    VariableWidthContext widths{1000, 300, 900, {10, 1}, {10, -1}};
    style.widths = &widths;
    TOVBuildCap(style, LineCap::Square, {{0, 0}, {1, 0}}, piece);
    EXPECT_THAT(piece.points(), ElementsAre(tagPOINT{0, -900}, tagPOINT{600, -960}, tagPOINT{600, 360},
                                            tagPOINT{0, 300}, tagPOINT{0, -900}));
    // The style points to this object, so assigning to it is enough to change what the builders
    // see. The cap now faces -x, and side 1 must still end at y = 300 and side 2 at -900, with the
    // same depth of 600.
    widths = {1000, 300, 900, {1, 0}, {1, 0}, {0, 1}, {0, 1}};
    TOVBuildCap(style, LineCap::Round, {{0, 0}, {-1, 0}, true}, piece);
    EXPECT_EQ(VekCrv::GetTightBBox(piece.view()), (tagRECT{-600, 300, 0, -900}));

    // A left turn has side 2 outside.
    const VekGfx::stroke::Corner corner{{-9000, 0}, {0, 0}, {0, 9000}};
    TOVBuildRoundJoin(style, corner, 45'000'000, piece);
    // The join holds just what lies beyond the bevel: a quarter disc with side 2's radius of 900,
    // less the triangle under its chord, about 231,000 square units.
    EXPECT_NEAR(std::abs(VekCrv::GetArea(piece.view())), (M_PI / 4 - 0.5) * 900 * 900, 2000);
    TOVBuildMiterJoin(style, corner, 45'000'000, 1000, piece);
    EXPECT_THAT(piece.points(), testing::Contains(tagPOINT{900, -900}));

    // With no pen width there is nothing to build, even though both sides still have widths: every
    // builder must answer 0 points.
    widths.penWidth = 0;
    EXPECT_EQ(TOVBuildCap(style, LineCap::Square, {{0, 0}, {1, 0}}, piece), 0u);
    EXPECT_EQ(TOVBuildCap(style, LineCap::Round, {{0, 0}, {1, 0}}, piece), 0u);
    EXPECT_EQ(TOVBuildRoundJoin(style, corner, 45'000'000, piece), 0u);
    EXPECT_EQ(TOVBuildMiterJoin(style, corner, 45'000'000, 0, piece), 0u);
}

TEST_F(Figures, FlatteningHalvesItsLimitWithEachLevel) {
    const tagPOINT curve[] = {{0, 0}, {0, 9'000'000}, {9'000'000, 9'000'000}, {9'000'000, 0}};
    VekGfx::stroke::CurvePoints out;
    // The same curve gives 64 when started at level 3 and 2 when started at level 99. A high level
    // thus ends the splitting at once, even for a curve 9,000,000 units across.
    EXPECT_EQ(TOVFlattenBezier(device, curve, out, 3), 64);
    EXPECT_EQ(TOVFlattenBezier(device, curve, out, 99), 2);
}

TEST(SegmentClip, CountsACornerOnce) {
    const tagRECT box{0, 10, 10, 0};
    // This line meets the left and the top edge in the same point, the corner {0, 10}, and leaves
    // through the bottom at x = 5. Both ends are changed in place.
    tagPOINT from{-1, 12}, to{6, -2};
    EXPECT_TRUE(ClipSegmentToRect(from, to, box));
    EXPECT_EQ(from, (tagPOINT{0, 10}));
    EXPECT_EQ(to, (tagPOINT{5, 0}));
    from = {11, 5}, to = {20, 5};
    EXPECT_FALSE(ClipSegmentToRect(from, to, box));
    // A segment that lies wholly inside has to come back with its ends untouched.
    from = {1, 5}, to = {2, 6};
    EXPECT_TRUE(ClipSegmentToRect(from, to, box));
    EXPECT_EQ(to, (tagPOINT{2, 6}));
}

TEST(Thinness, ComparesThePenAndItsGapsWithAPixel) {
    // Takes the outline by value, so the change is made to a copy, and returns it through the
    // comma operator once the change has been applied.
    const auto changed = [](TOV_OUTLINE outline, auto change) { return change(outline), outline; };
    const auto scaled = [](TOV_OUTLINE& o) { o.type |= kOutlineScalesWithObject, o.penMatrix.m22 = 2; };
    struct Case {
        TOV_OUTLINE outline;
        int thin;
        int gapsVanish;
    };
    // A pixel is 500 units here, and a pen of exactly that width is still thin. Matrix, stretch
    // and width nodes count: 300 doubled is 600, and nodes of 300 and 201 add up to 501. Gaps are
    // measured in pen widths: 4 * 100 is less than a pixel and vanishes, while in {1, 2, 1, 5} the
    // one gap of 500 is enough to keep the pattern.
    const Case cases[] = {
        {TOV_OUTLINE(), 0, -1},
        {PlainPen(0), 1, -1},
        {PlainPen(762), 1, -1},
        {changed(PlainPen(762), scaled), 0, 0},
        {PlainPen(500), 1, 0},
        {PlainPen(501), 0, 0},
        {changed(PlainPen(300), scaled), 0, 0},
        {changed(PlainPen(300), [](TOV_OUTLINE& o) { o.stretch = 200; }), 0, 0},
        {changed(PlainPen(300), [](TOV_OUTLINE& o) { o.variableWidth.AddNode({}, 0.5, false, 300, 201); }), 0, 0},
        {Dashed(PlainPen(100), {9, 4}), 1, 1},
        {Dashed(PlainPen(100), {1, 2, 1, 5}), 1, 0},
        {Dashed(PlainPen(100), {9, 4}, TOV_DASH_ADJUST::Stretch), 1, 1},
    };
    StrokeDevice device(false, 500);
    for (const Case& c : cases) {
        // Starts at -1 so that the table can tell an answer of 0 from no answer: where it expects
        // -1, the function must leave the variable alone.
        int gapsVanish = -1;
        EXPECT_EQ(TOVIsOutlineThin(&c.outline, &device, &gapsVanish), c.thin) << &c - cases;
        EXPECT_EQ(gapsVanish, c.gapsVanish) << &c - cases;
    }
}

// A pixel is as long whichever way the device is turned: measured along the page's x axis alone, a device turned a
// quarter would find no pen thin and no gap vanishing.
TEST(Thinness, DoesNotDependOnHowTheDeviceIsTurned) {
    struct TurnedDevice : DEVICE {
        explicit TurnedDevice(double degrees)
            : cosine(std::cos(degrees * M_PI / 180)), sine(std::sin(degrees * M_PI / 180)) {
            hairlinePixels = 1;
            // The callbacks are plain function pointers, so the lambdas capture nothing and get
            // the angle back by casting the device they are handed. That holds as long as they are
            // installed on a TurnedDevice and nothing else.
            DevToLogVectors = [](DEVICE* device, const TamMath::Vector2d* from, TamMath::Vector2d* to, int count) {
                const auto& self = *static_cast<TurnedDevice*>(device);
                for (int i = 0; i < count; ++i)
                    to[i] = self.ToPage(from[i]);
                return 1;
            };
            DevToLogPoints = [](DEVICE* device, const tagPOINT* from, tagPOINT* to, int count) {
                const auto& self = *static_cast<TurnedDevice*>(device);
                for (int i = 0; i < count; ++i)
                    to[i] = TamMath::ToPoint(self.ToPage(TamMath::ToVector(from[i])));
                return 1;
            };
        }
        // Turns the vector and scales it by 500, so a pixel is 500 units long at any angle. The
        // pen of 520 in the table below leaves some room for the rounding that a turned pixel
        // brings.
        TamMath::Vector2d ToPage(TamMath::Vector2d p) const {
            return {500 * (p.x * cosine - p.y * sine), 500 * (p.x * sine + p.y * cosine)};
        }
        double cosine;
        double sine;
    };
    const struct {
        TOV_OUTLINE outline;
        int thin;
        int gapsVanish;
    } cases[] = {
        {PlainPen(500), 1, 0},
        {PlainPen(520), 0, 0},
        {Dashed(PlainPen(100), {9, 4}), 1, 1},
        {Dashed(PlainPen(100), {1, 6}), 1, 0},
    };
    for (const double degrees : {0.0, 30.0, 90.0, 180.0}) {
        TurnedDevice device(degrees);
        for (const auto& c : cases) {
            int gapsVanish = -1;
            EXPECT_EQ(TOVIsOutlineThin(&c.outline, &device, &gapsVanish), c.thin) << degrees << ' ' << &c - cases;
            EXPECT_EQ(gapsVanish, c.gapsVanish) << degrees << ' ' << &c - cases;
        }
    }
}

TEST(Thinness, IsTwoPixelsOnADeviceContext) {
    __CGIDC dc;
    // With this window a pen of 200 still counts as simple and one of 201 does not. Without a
    // device context even the finer pen is taken as complex.
    dc.windowExt = {100, 100};
    const TOV_OUTLINE fine = PlainPen(200), wide = PlainPen(201);
    EXPECT_EQ(TOVIsOutlineComplex(&dc, &fine), 0);
    EXPECT_EQ(TOVIsOutlineComplex(&dc, &wide), 1);
    EXPECT_EQ(TOVIsOutlineComplex(nullptr, &fine), 1);
}

}  // namespace

TEST(Stroke, WhatADeviceThrowsComesBackAsAFailure) {
    // No exception leaves the exported entry, not even one of the caller's own callbacks.
    const Polycurve path = PolylinePath({{0, 0}, {50000, 0}, {50000, 40000}});
    const struct {
        const char* name;
        // The lambdas below spell out their int result because a body that just throws would be
        // taken as returning void and would not convert to this type. One throws a plain int,
        // which a handler for std::exception alone would let through.
        int (*polyFill)(DEVICE*, const tagPOINT*, int, int);
    } cases[] = {
        {"runtime error", [](DEVICE*, const tagPOINT*, int, int) -> int { throw std::runtime_error("device"); }},
        {"no memory", [](DEVICE*, const tagPOINT*, int, int) -> int { throw std::bad_alloc(); }},
        {"integer", [](DEVICE*, const tagPOINT*, int, int) -> int { throw 0; }},
    };
    for (const auto& c : cases) {
        StrokeDevice device(false);
        device.PolyFill = c.polyFill;
        // Starts as a success, so the 0 checked below must have come from Render. If an exception
        // got out, the assignment would not happen and the 1 would remain.
        int result = 1;
        EXPECT_NO_THROW(result = device.Render(path, PlainPen(kWidth))) << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
}

// A closed subpath whose points all coincide is stroked into nothing, which is no failure: the stroke goes on with
// what follows, and nothing is filled for it.
TEST(Stroke, AClosedSubpathWithNothingToStrokeLeavesTheRestDrawn) {
    const Polycurve dot = PolygonPath({{7, 7}, {7, 7}});
    const Polycurve line = PolylinePath({{0, 90000}, {50000, 90000}});
    for (const StrokePosition position : {StrokePosition::Inside, StrokePosition::Outside}) {
        for (TOV_OUTLINE outline : {PlainPen(kWidth), Dashed(PlainPen(kWidth), {3, 1})}) {
            outline.strokePosition = position;
            StrokeDevice alone(true);
            EXPECT_EQ(alone.Render(dot, outline), 1);
            EXPECT_TRUE(alone.calls.empty());

            StrokeDevice device(true);
            EXPECT_EQ(device.Render(JoinedPaths({dot, line}), outline), 1);
            // The dot comes first in the path, so the single call shows both that it added no fill
            // and that the stroke did not stop at it.
            ASSERT_EQ(device.calls.size(), 1u) << int(position) << ' ' << outline.type;
            // An open line has no side to keep to, so the reference is the same line stroked alone
            // and centred. The outline is changed only after the device under test has drawn with
            // it.
            outline.strokePosition = StrokePosition::Centered;
            StrokeDevice centered(true);
            TOVStrokeByShape(centered, outline, line, 1);
            EXPECT_TRUE(AgreeWithin(device.Ink(), centered.Ink(), kSlack)) << int(position) << ' ' << outline.type;
        }
    }
}

// The side of an inside or outside stroke is probed a few units off the path, however narrow the pen: a probe that
// rounds onto the path itself would find both orientations of a shape on the same side.
TEST(StrokeSide, IsFoundForNarrowPensOnBothOrientations) {
    const struct {
        Polycurve shape;
        tagPOINT from;
        // The same box is drawn in both directions by swapping its x coordinates. The point probed
        // is in the middle of the edge y = 0; reached from the left, the pen's side lies below the
        // box, and reached from the right, inside it. Centred strokes have no side, so their
        // answer is false for both.
        bool acrossIsInside;
    } shapes[] = {{BoxPath(0, 0, 50000, 40000), {0, 0}, false}, {BoxPath(50000, 0, 0, 40000), {50000, 0}, true}};
    for (const int32_t width : {1, 300, 20000}) {
        const VekGfx::stroke::Pen pen(PlainPen(width), true);
        for (const auto& [shape, from, acrossIsInside] : shapes) {
            EXPECT_EQ(TOVIsOnStrokeSide({25000, 0}, from, pen, StrokePosition::Inside, shape), acrossIsInside) << width;
            EXPECT_EQ(TOVIsOnStrokeSide({25000, 0}, from, pen, StrokePosition::Outside, shape), !acrossIsInside)
                << width;
            EXPECT_FALSE(TOVIsOnStrokeSide({25000, 0}, from, pen, StrokePosition::Centered, shape));
        }
    }
}

// The handles of a round cap between the edges of a variable width are as long as the cap is deep, as in the plain
// cap: with even widths the two are the same for a nib stretched along the path or across it, and the cap never
// reaches beyond the pen.
TEST_F(Figures, RoundCapBetweenEvenEdgesIsThePlainCap) {
    for (const int degrees : {0, 90}) {
        TOV_OUTLINE nib = PlainPen(1000);
        nib.stretch = 300;
        nib.nibAngle = degrees * 1'000'000;
        const VekGfx::stroke::Pen stretched(nib, true);
        VekGfx::stroke::FigureStyle shaped{device, stretched, 1, true};
        TOVBuildCap(shaped, LineCap::Round, {{0, 0}, {1, 0}}, piece);
        // Copied out, because the second cap is built into the same piece and would overwrite the
        // one it is compared with.
        const std::vector<tagPOINT> plain(piece.points().begin(), piece.points().end());
        const VariableWidthContext widths{1000, 500, 500, {1, 0}, {1, 0}};
        shaped.widths = &widths;
        TOVBuildCap(shaped, LineCap::Round, {{0, 0}, {1, 0}}, piece);
        EXPECT_THAT(piece.points(), testing::ElementsAreArray(plain)) << degrees;
        // The nib is three times as long as it is wide. Lying along the path it makes the cap 3 *
        // 500 = 1500 deep, and turned by 90 degrees 500.
        EXPECT_EQ(VekCrv::GetTightBBox(piece.view()).right, degrees == 0 ? 1500 : 500);
    }
}

// Where the outer edges of a variable width run parallel at a corner, they have no crossing to aim at: the join is
// the arc between them that bulges as far as the pen reaches, on the outside of either turn, and never beyond it.
TEST_F(Figures, RoundJoinBetweenParallelEdgesReachesAsFarAsThePen) {
    const VariableWidthContext widths{1000, 500, 500, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    style.widths = &widths;
    // Without curves the join comes as points on the arc itself. The handles of a curve lie
    // outside its arc, and the longest distance measured below would be too great.
    style.wantsCurves = false;
    for (const int turn : {-1, 1}) {
        ASSERT_GT(TOVBuildRoundJoin(style, {{-9000, 0}, {0, 0}, {0, 9000 * turn}}, 45'000'000, piece), 0u) << turn;
        double reach = 0;
        for (const tagPOINT point : piece.points())
            reach = std::max(reach, std::hypot(point.x, point.y));
        EXPECT_NEAR(reach, 500, 5) << turn;
        // The middle of the arc lies at 45 degrees on the outer side of the turn, at 500 * sin 45
        // = 354 in both directions.
        EXPECT_THAT(piece.points(), testing::Contains(tagPOINT{354, -354 * turn})) << turn;
    }
}
