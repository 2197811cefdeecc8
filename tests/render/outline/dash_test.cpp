// Where dashes begin and end, thick and thin, plain and fitted.
#include <gmock/gmock.h>

#include <numbers>
#include <variant>

#include "render/outline/dash/dash_runs.h"
#include "render/outline/stroke.h"
#include "support/strokes.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/outline.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using VekCrv::Polycurve;
using Spans = std::vector<std::pair<int, int>>;

// Patterns count in pen widths unless a dash unit is stored, so a length of 3 is 3000 here.
constexpr int kWidth = 1000;

Polycurve Line(int widths) {
    return PolylinePath({{0, 0}, {widths * kWidth, 0}});
}

/// The x ranges of the ink.
Spans InkedSpans(vek::PathView path, const TOV_OUTLINE& outline) {
    StrokeDevice device(false);
    device.Render(path, outline);
    Spans spans;
    // Each separate piece of ink gives one span, so dashes that touch count as one. The rings need
    // not come in the order of the line, hence the sort. The spans mean something only for
    // horizontal paths.
    for (const ClipperLib::Path& ring : device.Ink()) {
        const auto [left, right] = std::ranges::minmax(ring, {}, &ClipperLib::IntPoint::X);
        spans.emplace_back(left.X, right.X);
    }
    std::ranges::sort(spans);
    return spans;
}

TOV_OUTLINE WithUnit(TOV_OUTLINE outline, uint32_t unit) {
    outline.dashUnit = unit;
    return outline;
}

TEST(Dashes, LieWhereThePatternSays) {
    const TOV_OUTLINE butt = PlainPen(kWidth);
    // Zero dashes grow to one width under a butt cap but stay dots under a round one, whose caps
    // reach 500 to each side. In {2, 3, 1} the last dash runs into the first of the next round,
    // making 1 + 2 = 3 from 5000 to 8000. A stored unit of 500 is raised to 762, so 5 of them are
    // 3810.
    const std::pair<TOV_OUTLINE, Spans> cases[] = {
        {Dashed(butt, {3, 2}), {{0, 3000}, {5000, 8000}, {10000, 12000}}},
        {Dashed(butt, {0, 4}), {{0, 1000}, {5000, 6000}, {10000, 11000}}},
        {Dashed(RoundPen(kWidth), {0, 6}), {{-500, 500}, {5500, 6500}, {11500, 12500}}},
        {Dashed(PlainPen(kWidth, LineCap::Square), {2, 5}), {{-500, 2500}, {6500, 9500}}},
        {Dashed(butt, {2, 3, 1}), {{0, 2000}, {5000, 8000}, {11000, 12000}}},
        {WithUnit(Dashed(butt, {5, 5}), 500), {{0, 3810}, {7620, 11430}}},
        {Dashed(butt, {3, 2}, TOV_DASH_ADJUST::Stretch), {{0, 1800}, {4200, 7800}, {10200, 12000}}},
        {Dashed(butt, {4, 2}, TOV_DASH_ADJUST::FixedEnds), {{0, 2000}, {4000, 8000}, {10000, 12000}}},
        {Dashed(butt, {3, 0}), {{0, 12000}}},
        {Dashed(butt, {}), {{0, 12000}}},
        {Dashed(butt, {0, 0}), {{0, 12000}}},
        {Dashed(butt, std::vector<uint32_t>(11, 1)), {{0, 12000}}},
        {Dashed(butt, {0, 0x80000000}, TOV_DASH_ADJUST::Stretch), {{0, 12000}}},
    };
    // The fitted cases put half a dash at each end. Stretching {3, 2} over 12 widths gives two
    // periods of 6 instead of 5, so the dash grows to 3.6 and the half dash to 1.8. Patterns
    // without a gap, with eleven lengths, or with a gap of two to the thirty-first widths leave
    // the line solid.
    for (const auto& c : cases)
        EXPECT_EQ(InkedSpans(Line(12), c.first), c.second) << &c - cases;
    // The line is 2,000,000,000 units long and stays within 32 bits. A period of 4 units would
    // make 500 million dashes and as many gaps.
    EXPECT_EQ(InkedSpans(Line(2'000'000), Dashed(PlainPen(2), {1, 1})).size(), 1u)
        << "a billion dashes are a solid line";
    // A pen's dash is a few pieces and a thin line's one line, so a pen is stroked solid at fewer of them.
    const TOV_OUTLINE fine = Dashed(PlainPen(kWidth), {1, 1});
    // Here a period is 2000 units on a line of 200,000,000, which makes 100,000 dashes. The pen
    // gives up on them, while the thin line below still draws each one.
    EXPECT_EQ(InkedSpans(Line(200'000), fine).size(), 1u);
    StrokeDevice thin(false);
    thin.Render(Line(200'000), fine, true);
    EXPECT_GE(thin.calls.size(), 100'000u);
}

TEST(Dashes, OddPatternsAreTheSameOnEveryRoute) {
    const std::vector<uint32_t> patterns[] = {{0, 3}, {3, 0}, {2, 3, 1}, {4}, {0, 0}, {}, std::vector<uint32_t>(11, 1)};
    // Neither side is a multiple of the pen width, so dashes end at odd places and some cross the
    // corner.
    const Polycurve path = PolylinePath({{0, 0}, {9300, 0}, {9300, 12400}});
    for (const std::vector<uint32_t>& pattern : patterns) {
        SCOPED_TRACE(&pattern - patterns);
        const TOV_OUTLINE outline = Dashed(RoundPen(kWidth), pattern);
        // One device for each route to the ink: filled polygons, shapes as separate pieces, shapes
        // welded into one, and thin centre lines.
        StrokeDevice polygons(false), shapes(true), welded(true), thin(false);
        polygons.Render(path, outline);
        TOVStrokeOutlineEx(nullptr, shapes, outline, path, {.dashed = true});
        EXPECT_TRUE(TOVStrokeByShape(welded, outline, path, 1));
        // The thin lines are the reference: they show where the dasher put each dash before any
        // pen widened it.
        thin.Render(path, outline, true);
        Polycurve lines;
        for (const DeviceCall& call : thin.calls)
            lines.PushBack(call.path);
        // The thin route splits a dash at the corner into two lines. With a round pen this does no
        // harm, since the caps of the two lines cover the same ground as a round join.
        const ClipperLib::Paths expected = OracleStroke(lines, kWidth);
        for (const StrokeDevice* thick : {&polygons, &shapes, &welded})
            EXPECT_TRUE(AgreeWithin(thick->Ink(), expected, 20));
    }
}

TEST(Dashes, OneSidedOnesLieOnTheirSideInHalfTheStoredUnit) {
    struct Case {
        uint32_t storedUnit;
        int unit;
    };
    // Half of the stored 2000 is 1000. The other two units fall below the least unit and are
    // raised to 762.
    for (const auto& [storedUnit, unit] : {Case{0, 762}, {2000, 1000}, {1, 762}}) {
        // The gap of 1000 units is far longer than the triangle's outline, so exactly one dash is
        // drawn and its box gives the unit directly.
        TOV_OUTLINE outline = WithUnit(Dashed(PlainPen(500), {4, 1000}), storedUnit);
        outline.strokePosition = StrokePosition::Inside;
        StrokeDevice device(true);
        TOVStrokeOutlineEx(nullptr, device, outline, PolygonPath({{0, 0}, {9000, 0}, {9000, 9000}}), {.dashed = true});
        ASSERT_EQ(device.calls.size(), 1u);
        // The triangle runs anticlockwise, so its inside lies above the first side. The dash takes
        // the full pen width of 500 there and nothing below, and it ends at 4 * 762 = 3048 or 4 *
        // 1000 = 4000.
        EXPECT_EQ(VekCrv::GetLooseBBox(device.calls[0].path.points()), (tagRECT{0, 500, 4 * unit, 0})) << storedUnit;
    }
}

TEST(Dashes, CarryOnOverNodesAndRestartOnSubpaths) {
    const Polycurve path =
        JoinedPaths({PolylinePath({{0, 0}, {6000, 0}, {6000, 5000}}), PolylinePath({{0, 9000}, {4000, 9000}})});
    const TOV_OUTLINE outline = Dashed(PlainPen(kWidth), {3, 2});
    StrokeDevice thin(false);
    thin.Render(path, outline, true);
    std::vector<std::vector<tagPOINT>> lines;
    for (const DeviceCall& call : thin.calls)
        lines.emplace_back(call.path.points().begin(), call.path.points().end());
    // The dash that begins at 5000 has 3000 to go: 1000 up to the corner and 2000 beyond it, as
    // two lines. The gap then runs from 2000 to 4000 on the second side. The second subpath starts
    // with a full dash, whatever was left of the pattern.
    const std::vector<std::vector<tagPOINT>> expected{{{0, 0}, {3000, 0}},
                                                      {{5000, 0}, {6000, 0}},
                                                      {{6000, 0}, {6000, 2000}},
                                                      {{6000, 4000}, {6000, 5000}},
                                                      {{0, 9000}, {3000, 9000}}};
    EXPECT_EQ(lines, expected);

    StrokeDevice thick(false);
    thick.Render(path, outline);
    // The pieces are 3 + 1 + 2 + 1 + 3 = 10 widths long. The mitre at the corner adds just what
    // the two halves overlap, so the area is exact.
    EXPECT_EQ(OracleArea(thick.Ink()), 10.0 * kWidth * kWidth);
    // This point lies in the outer corner, which is covered only if the dash is joined across the
    // node and not cut into two butt ends.
    EXPECT_TRUE(Covers(thick.Ink(), {6450, -450}));
}

TEST(Dashes, FollowTheArcLengthOfACircleThickAndThin) {
    constexpr double kRadius = 12000;
    const Polycurve circle = CirclePath({0, 0}, kRadius);
    const TOV_OUTLINE outline = Dashed(RoundPen(kWidth), {4, 3});
    StrokeDevice thin(false);
    thin.Render(circle, outline, true);
    Polycurve lines;
    for (const DeviceCall& call : thin.calls)
        lines.PushBack(call.path);
    const ClipperLib::Paths expected = OracleStroke(lines, kWidth);
    // Samples fall at 250 past each multiple of 500, while the ink's edges lie on multiples of
    // 500, so no sample is nearer than 250 to an edge. The loop stops 1000 before the seam, where
    // the round cap of the first dash reaches back.
    for (double along = 250; along < 2 * M_PI * kRadius - 1000; along += 500) {
        const tagPOINT point =
            TamMath::ToPoint({kRadius * std::cos(along / kRadius), kRadius * std::sin(along / kRadius)});
        // The period is 7000. A dash of 4000 with a cap of 500 at each end inks 5000 of it,
        // starting 500 before the dash itself, hence the shift.
        EXPECT_EQ(Covers(expected, point), std::fmod(along + 500, 7000) < 5000) << along;
    }

    StrokeDevice polygons(false), shapes(true);
    polygons.Render(circle, outline);
    TOVStrokeOutlineEx(nullptr, shapes, outline, circle, {.dashed = true});
    EXPECT_TRUE(AgreeWithin(polygons.Ink(), expected, 20));
    EXPECT_TRUE(AgreeWithin(shapes.Ink(), expected, 20));
}

TEST(Dashes, WeldedOnesOfManyPiecesCoverWhatThePiecesCover) {
    struct Case {
        Polycurve path;
        TOV_OUTLINE outline;
    };
    // Eighty dashes apart from each other; dots between gaps of no length, whose round caps repeat those of the
    // dashes beside them; and a pen so much wider than its curve that every piece of it crosses nearly every other.
    const Case cases[] = {
        {BoxPath(-20000, -20000, 20000, 20000), Dashed(PlainPen(kWidth), {1, 1})},
        {BoxPath(-20000, -20000, 20000, 20000), Dashed(RoundPen(kWidth), {3, 0, 0})},
        {CirclePath({0, 0}, 3000), Dashed(PlainPen(200000, LineCap::Butt, LineJoin::Round), {900, 1})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        StrokeDevice pieces(true), welded(true);
        TOVStrokeOutlineEx(nullptr, pieces, c.outline, c.path, {.dashed = true});
        ASSERT_EQ(pieces.calls.size(), 1u);
        // Counts only subpaths that draw something; a lone starting point is no piece.
        size_t count = 0;
        for (const vek::Subpath& piece : vek::Subpaths(pieces.calls[0].path))
            count += piece.hasSegments();
        // Makes sure that the case really has many pieces, since a handful would not put the
        // welding to the test.
        EXPECT_GT(count, 64u);
        ASSERT_TRUE(TOVStrokeByShape(welded, c.outline, c.path, 1));
        // However many pieces go in, the weld comes out as one shape, and its ink must match that
        // of the separate pieces.
        EXPECT_EQ(welded.calls.size(), 1u);
        EXPECT_TRUE(AgreeWithin(welded.Ink(), pieces.Ink(), 20));
    }
}

TEST(Dashes, WeldedOnesOfTooFineAPatternAreWeldedSolid) {
    TOV_OUTLINE inside = PlainPen(kWidth);
    inside.strokePosition = StrokePosition::Inside;
    // Both are welded into one shape: the inside stroke cut against its path, the variable width as it is.
    const TOV_OUTLINE solids[] = {inside, Varied(PlainPen(kWidth), {{0, 300, 300}, {0.5, 700, 700}})};
    for (const TOV_OUTLINE& solid : solids) {
        const TOV_OUTLINE dashed = Dashed(solid, {1, 1});
        // The pattern makes 2,000 dashes and gaps along the smaller square and 20,000 along the larger: few enough
        // for a pen, but each would be a piece of the weld.
        for (const int half : {250'000, 2'500'000}) {
            SCOPED_TRACE(testing::Message() << &solid - solids << ", " << half);
            const Polycurve square = BoxPath(-half, -half, half, half);
            StrokeDevice plain(true), fine(true);
            ASSERT_TRUE(plain.Render(square, solid));
            ASSERT_TRUE(fine.Render(square, dashed));
            // A port reads a welded stroke by the even-odd rule.
            for (StrokeDevice* device : {&plain, &fine}) {
                // Changes how the recorded calls are read, not how they were drawn. Under the
                // even-odd rule, pieces that still overlap inside a weld would show as holes in
                // the ink.
                for (DeviceCall& call : device->calls)
                    call.winding = false;
            }
            // Dashes and gaps are equally long, so about half of the solid ink remains. The
            // tolerance leaves room for the corners and the changing width. On the larger square
            // the ink must match the solid stroke itself.
            if (half < 1'000'000)
                EXPECT_NEAR(OracleArea(fine.Ink()) / OracleArea(plain.Ink()), 0.5, 0.1);
            else
                EXPECT_TRUE(AgreeWithin(fine.Ink(), plain.Ink(), 20));
        }
    }
}

TEST(Dashes, WeldedOnesAreBoxedAsTheyAreDrawn) {
    TOV_OUTLINE outside = Dashed(PlainPen(kWidth), {1, 1});
    outside.strokePosition = StrokePosition::Outside;
    const TOV_OUTLINE outlines[] = {outside,
                                    Varied(Dashed(PlainPen(kWidth), {1, 1}), {{0, 300, 300}, {0.5, 700, 700}})};
    for (const TOV_OUTLINE& outline : outlines) {
        // Dashed round the smaller diamond, and welded solid round the larger, where the mitres stick out beyond any
        // dash.
        for (const int half : {250'000, 2'500'000}) {
            SCOPED_TRACE(testing::Message() << &outline - outlines << ", " << half);
            // The last point repeats the first, and closing the subpath turns that corner into a
            // join like the others.
            Polycurve diamond = PolylinePath({{0, -half}, {half, 0}, {0, half}, {-half, 0}, {0, -half}});
            diamond.CloseOpenSubpaths();
            StrokeDevice device(true);
            ASSERT_TRUE(device.Render(diamond, outline));
            tagRECT drawn;
            // The union has to start from an empty rectangle, not a zeroed one, which could bring
            // the origin into the result.
            TamMath::InitializeEmpty(drawn);
            for (const DeviceCall& call : device.calls)
                TamMath::UnionRect(drawn, VekCrv::GetTightBBox(call.path));
            tagRECT box{};
            // The box is worked out from the outline and path alone, without a device, and so must
            // come to the same choice between dashes and solid as the stroker. At a right angle
            // the outside mitre of a pen 1000 wide reaches 1414 past the corner, beyond what a box
            // of the dashes alone might allow.
            ASSERT_TRUE(
                GFXGetOutlineBBox(&outline, diamond.GetPoints(), diamond.GetNodeTypes(), diamond.size(), 0, &box));
            // Only containment is asked for, so the box may be larger than the ink. The y axis
            // points up: bottom is the smaller value.
            EXPECT_LE(box.left, drawn.left);
            EXPECT_LE(box.bottom, drawn.bottom);
            EXPECT_GE(box.right, drawn.right);
            EXPECT_GE(box.top, drawn.top);
        }
    }
}

TEST(Dashes, FittedOnesInkEveryCorner) {
    for (const TOV_DASH_ADJUST adjust : {TOV_DASH_ADJUST::Stretch, TOV_DASH_ADJUST::FixedEnds}) {
        for (const StrokePosition position :
             {StrokePosition::Centered, StrokePosition::Inside, StrokePosition::Outside}) {
            // The period is 9 widths and the sides are 31554 and 18666 long, so neither holds a
            // whole number of periods. Without fitting, a gap could fall on a corner.
            TOV_OUTLINE outline = Dashed(PlainPen(kWidth), {5, 4}, adjust);
            outline.strokePosition = position;
            StrokeDevice device(true);
            device.Render(BoxPath(-15777, -9333, 15777, 9333), outline);
            const ClipperLib::Paths ink = device.Ink();
            // Each test point lies 100 within the outer edge of the ink at the corner: a centred
            // pen reaches 500 out, an outside one 1000, and an inside one ends on the path.
            const int out = position == StrokePosition::Centered ? 400
                            : position == StrokePosition::Inside ? -100
                                                                 : 900;
            for (const tagPOINT sign : {tagPOINT{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
                EXPECT_TRUE(Covers(ink, {sign.x * (15777 + out), sign.y * (9333 + out)}))
                    << int(adjust) << int(position);
            // Rules out a solid outline, which would ink the corners just as well.
            EXPECT_GE(ink.size(), 8u);
        }
    }
}

TEST(Dashes, FittedOnesJoinSidesOfAnyLength) {
    const std::vector<uint32_t> patterns[] = {{5, 4}, {1, 1}, {6, 2, 1, 2}};
    for (const TOV_DASH_ADJUST adjust : {TOV_DASH_ADJUST::Stretch, TOV_DASH_ADJUST::FixedEnds}) {
        for (const std::vector<uint32_t>& pattern : patterns) {
            // The odd step keeps the sides from falling on multiples of a period. The smallest
            // diamond has sides of about 4243, shorter than the pattern {5, 4} with its 9000.
            for (int side = 3000; side < 40000; side += 3001) {
                StrokeDevice device(false);
                device.Render(PolygonPath({{side, 0}, {0, side}, {-side, 0}, {0, -side}}),
                              Dashed(PlainPen(kWidth), pattern, adjust));
                const ClipperLib::Paths ink = device.Ink();
                // The diamond has its corners on the axes. A mitre reaches 707 past each one and a
                // round join only 500, so 600 is covered only when the half dashes on both sides
                // are joined by a mitre.
                for (const tagPOINT axis : {tagPOINT{1, 0}, {0, 1}, {-1, 0}, {0, -1}})
                    EXPECT_TRUE(Covers(ink, {axis.x * (side + 600), axis.y * (side + 600)}))
                        << int(adjust) << ' ' << &pattern - patterns << ' ' << side;
            }
        }
    }
}

TEST(Dashes, OutsideTheClipRectangleAreSkipped) {
    for (const bool shapes : {false, true}) {
        // Declared inside the loop because rendering widens the rectangle through the pointer; a
        // second round must begin from the same values.
        tagRECT clip{50000, 100, 60000, -100};
        StrokeDevice device(shapes);
        device.clipRect = &clip;
        // Both functions share one signature, so the same call serves either route.
        const auto render = shapes ? TOVRenderStrokeWithNibEx : TOVRenderStrokeWithNib;
        render(nullptr, device, Line(1000), Dashed(PlainPen(kWidth), {1, 4}), {}, {});
        // The rectangle grows by 2000 on each side, two pen widths.
        EXPECT_EQ(clip, (tagRECT{48000, 2100, 62000, -2100}));
        // A dash starts every 5000 units, so those at 50000, 55000 and 60000 touch the widened
        // range from 48000 to 62000. Their neighbours at 45000 and 65000 do not, which leaves
        // three squares of ink.
        EXPECT_EQ(OracleArea(device.Ink()), 3.0 * kWidth * kWidth);
    }
    // Thin dashes are lines of their own: those in sight keep their place in the pattern.
    tagRECT clip{50000, 100, 60000, -100};
    StrokeDevice device(true);
    device.clipRect = &clip;
    TOVRenderStrokeWithNib(nullptr, device, Line(1000), Dashed(PlainPen(kWidth), {1, 4}), {}, {true, false});
    std::vector<std::vector<tagPOINT>> lines;
    for (const DeviceCall& call : device.calls) {
        const auto points = call.path.points();
        // A call of another kind leaves an empty entry, so the comparison below fails on it
        // instead of passing over it.
        lines.emplace_back(points.begin(), call.kind == DeviceCall::Kind::Line ? points.end() : points.begin());
    }
    EXPECT_EQ(lines, (std::vector<std::vector<tagPOINT>>{
                         {{50000, 0}, {51000, 0}}, {{55000, 0}, {56000, 0}}, {{60000, 0}, {61000, 0}}}));
}

TEST(Dashes, ThinOnesGiveWayToASolidLineByEachDispatchersRule) {
    struct Case {
        TOV_OUTLINE outline;
        bool gapsVanish, dashed, dashedByEx;
    };
    // Of these cases, the Ex route dashes only the one where the gaps stay visible and the pattern
    // has a real gap. The plain route looks at the stored unit too: 1000 keeps the dashes even
    // when gaps vanish, and 400 gives a solid line even when they do not. A pen of width 0 without
    // a unit is dashed as well.
    const Case cases[] = {{Dashed(PlainPen(500), {3, 0}), false, true, false},
                          {Dashed(PlainPen(500), {3, 1}), true, false, false},
                          {Dashed(PlainPen(0), {3, 1}), true, true, false},
                          {WithUnit(Dashed(PlainPen(500), {3, 1}), 1000), true, true, false},
                          {WithUnit(Dashed(PlainPen(500), {3, 1}), 400), false, false, true},
                          // Only lengths of zero: the unit still sends the line through the dasher, as lines.
                          {WithUnit(Dashed(PlainPen(500), {0, 0}), 1000), false, true, false},
                          {WithUnit(Dashed(PlainPen(500), {0, 0}), 400), false, false, false}};
    for (const Case& c : cases) {
        StrokeDevice plain(true), ex(true);
        TOVRenderStrokeWithNib(nullptr, plain, Line(20), c.outline, {}, {true, c.gapsVanish});
        TOVRenderStrokeWithNibEx(nullptr, ex, Line(20), c.outline, {}, {true, c.gapsVanish});
        // A dash arrives as a plain line and the solid stroke as another kind, so the first call
        // tells which way was taken.
        EXPECT_EQ(plain.calls.at(0).kind == DeviceCall::Kind::Line, c.dashed) << &c - cases;
        EXPECT_EQ(ex.calls.at(0).kind == DeviceCall::Kind::Line, c.dashedByEx) << &c - cases;
    }
}

TEST(DashRuns, EndAtCornersAndGoOnOverSmoothNodes) {
    using Type = TOV_ENH_DOTDASHSPEC::EDotDashLengthType;
    Polycurve path = JoinedPaths({PolylinePath({{0, 0}, {10, 0}, {30, 0}, {30, 40}}), PolylinePath({{0, 9}, {5, 9}})});
    // Marks the node at (10, 0) as smooth; the one at (30, 0) stays a corner.
    path.types()[1] |= vek::kNodeSmooth;
    StrokeDevice device(false);
    const auto runsOf = [&](Type type) {
        std::vector<std::tuple<double, bool, bool>> runs;
        // Runs of no length are left out, so the lists below show only stretches that carry ink.
        for (const DashRun& run : TOVBuildDashRuns(device, path, 1, true, {}, type).runs) {
            if (run.length > 0)
                runs.emplace_back(run.length, run.openStart, run.openEnd);
        }
        return runs;
    };
    using Runs = decltype(runsOf(Type::PenWidths));
    // The smooth node does not end the run, so 10 + 20 = 30, while the corner does and leaves 40
    // by itself. The first run of a subpath is open at its start, and the run before the next
    // subpath is open at its end.
    EXPECT_EQ(runsOf(Type::PenWidths), (Runs{{30, true, false}, {40, false, true}, {5, true, false}}));
    // Measured by path length, the corner does not end a run either, and the first subpath is one
    // run of 30 + 40 = 70.
    EXPECT_EQ(runsOf(Type::PathLength), (Runs{{70, true, true}, {5, true, false}}));
    // By run length even the smooth node ends a run, which leaves one for each of the four
    // segments.
    EXPECT_EQ(runsOf(Type::RunLength).size(), 4u);
}

TEST(DashRuns, MeasureLinesInTheNibAndCurvesInTheDocument) {
    using Type = TOV_ENH_DOTDASHSPEC::EDotDashLengthType;
    const Polycurve path = JoinedPaths({PolylinePath({{0, 0}, {1000, 0}}), CirclePath({5000, 0}, 1000)});
    StrokeDevice device(false);
    const MATRIX toNib = TamMath::ConstructScaleMatrix(2, 2);
    const auto curveNodes = [&](const DashRuns& built) {
        std::vector<const SBrokenCurveSegment*> curves;
        // A segment is stored under the node where it ends, so the control points of a curve are
        // passed over. A null pointer in the result means that the node holds some other kind of
        // segment, which the loops below check for.
        for (size_t node = 0; node < path.size(); ++node) {
            if (vek::IsCurveEnd(path.types()[node]))
                curves.push_back(std::get_if<SBrokenCurveSegment>(&built.segments[node]));
        }
        return curves;
    };

    const DashRuns dashed = TOVBuildDashRuns(device, path, 1, true, toNib, Type::RunLength);
    ASSERT_TRUE(std::holds_alternative<SLineSegment>(dashed.segments[1]));
    // The matrix doubles the line of 1000 before it is measured.
    EXPECT_DOUBLE_EQ(std::get<SLineSegment>(dashed.segments[1]).length, 2000);
    ASSERT_FALSE(curveNodes(dashed).empty());
    double circle = 0;
    for (const SBrokenCurveSegment* curve : curveNodes(dashed)) {
        ASSERT_NE(curve, nullptr);
        // Each piece lies between two neighbouring points, so there is always one length fewer
        // than points.
        EXPECT_EQ(curve->pieceLengths.size() + 1, curve->points.size());
        circle += curve->length;
    }
    // The quarters are measured unscaled, so the circle is about 2 pi long and not twice that.
    EXPECT_NEAR(circle, 2 * std::numbers::pi * 1000, 20);
    // The total adds both measures as they are: the line's 2000 in the nib and the circle's length
    // in the document.
    EXPECT_NEAR(dashed.totalLength, 2000 + circle, 1e-6);
    // The first run of the second subpath ends the first subpath's open run; the path's last run stays unended.
    ASSERT_GE(dashed.runs.size(), 3u);
    EXPECT_TRUE(dashed.runs[dashed.runOfNode[1]].openStart);
    EXPECT_TRUE(dashed.runs[dashed.runOfNode[1]].openEnd);
    EXPECT_FALSE(dashed.runs[dashed.runOfNode[2]].openStart);
    EXPECT_FALSE(dashed.runs.back().openEnd);

    // Without dashes nothing is measured: the line has no segment record and shares the run of the
    // node before it. Curves are still broken into points, as a solid stroke needs them, but their
    // lengths stay zero.
    const DashRuns plain = TOVBuildDashRuns(device, path, 1, false, toNib, Type::RunLength);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(plain.segments[1]));
    EXPECT_EQ(plain.runOfNode[1], plain.runOfNode[0]);
    for (const SBrokenCurveSegment* curve : curveNodes(plain)) {
        ASSERT_NE(curve, nullptr);
        EXPECT_GT(curve->points.size(), 2u);
        EXPECT_TRUE(curve->pieceLengths.empty());
        EXPECT_EQ(curve->length, 0);
    }
    EXPECT_EQ(plain.totalLength, 0);
}

TEST(Dashes, HaveMeasuresForPorts) {
    // Without a stored unit the pen's width is the dot length, even at 100. The least unit of 762
    // applies to stored units only, as the 5 in the next line shows.
    EXPECT_EQ(COUTL_GetDotLength(PlainPen(100)), 100);
    EXPECT_EQ(COUTL_GetDotLength(WithUnit(PlainPen(100), 5)), 762);
    // The 0 counts as one unit, so the pattern is 3 + 1 + 1 = 5 units of 1000.
    EXPECT_EQ(COUTL_GetDotPatternLength(WithUnit(Dashed(PlainPen(100), {3, 0, 1}), 1000)), 5000);
}

}  // namespace
