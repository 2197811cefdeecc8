// The size and place of arrowheads, and the line under them.
#include <gmock/gmock.h>

#include "render/outline/stroke.h"
#include "support/recording_port.h"
#include "support/strokes.h"
#include "vekgfx/outline.h"

namespace {

using namespace support;
using TamMath::Vector2d;
using VekCrv::Polycurve;

constexpr int32_t kUnit = TOV_ARROWATTRIB::kReferenceWidth;
// A unit vector off both axes, with kLeft its quarter turn to the left. Swapped or mirrored
// coordinates thus show up in the expected points.
constexpr Vector2d kAlong{0.6, 0.8};
constexpr Vector2d kLeft{-0.8, 0.6};
constexpr Vector2d kStart{1000, 2000};
// At 2,000,000 units the line has room for the largest arrowheads below, which take 4 * 127000 =
// 508000 at each end.
constexpr Vector2d kEnd = kStart + kAlong * 2e6;

// Allows 6 units of distance for rounding, as the expected points are computed in doubles.
MATCHER_P(IsAt, expected, testing::PrintToString(expected.x) + ", " + testing::PrintToString(expected.y)) {
    return TamMath::Distance(TamMath::ToVector(arg), expected) <= 6;
}

struct Arrowheads : testing::Test {
    TOV_OUTLINE WithArrows(TOV_OUTLINE outline) const {
        // The outline holds a bare pointer into the fixture's block. A test that replaces arrow
        // must do so before it sets the pointer.
        outline.startArrowhead = outline.endArrowhead = arrow.get();
        return outline;
    }

    // Its tip lies on the anchor, and its back corners lie 4 units behind, 2 to one side and 1 to
    // the other. The uneven sides tell a mirrored arrowhead from one turned by half.
    vek::OwnedBlock arrow = LopsidedArrowhead();
    Polycurve line = PolylinePath({TamMath::ToPoint(kStart), TamMath::ToPoint(kEnd)});
    StrokeDevice device{false};
};

TEST_F(Arrowheads, SitOnTheEndsAndTheLineStopsUnderThem) {
    // The arrowhead grows with the line only within bounds: a width of 1000 is treated as 3556 and
    // one of 200000 as 127000, while 20000 is taken as it is.
    for (const auto& [width, size] : {std::pair{1000, 3556.0}, {20000, 20000.0}, {200000, 127000.0}}) {
        const TOV_OUTLINE outline = WithArrows(PlainPen(width));
        device.calls.clear();
        device.Render(line, outline);
        ASSERT_EQ(device.calls.size(), 3u);
        // Both arrowheads have their long side on kLeft, so the one at the start mirrors the other
        // along the line. They are drawn in the order start, line, end.
        EXPECT_THAT(device.calls[0].path.points(),
                    testing::ElementsAre(IsAt(kStart), IsAt(kStart + (4 * kAlong + 2 * kLeft) * size),
                                         IsAt(kStart + (4 * kAlong - kLeft) * size), IsAt(kStart)));
        EXPECT_THAT(device.calls[2].path.points(),
                    testing::ElementsAre(IsAt(kEnd), IsAt(kEnd + (2 * kLeft - 4 * kAlong) * size),
                                         IsAt(kEnd - (kLeft + 4 * kAlong) * size), IsAt(kEnd)));

        // The line stops 3 sizes short of each end while the arrowhead is 4 long, so they overlap
        // by one size and leave no gap.
        const Vector2d from = kStart + kAlong * (3 * size), to = kEnd - kAlong * (3 * size), side = kLeft * (width / 2);
        EXPECT_THAT(device.calls[1].path.points(),
                    testing::ElementsAre(IsAt(to + side), IsAt(from + side), IsAt(from - side), IsAt(to - side)));
        // Works in place on the copy and must reach the same ends as the stroke above.
        Polycurve shortened = line;
        TOVShortenPathForArrowheads(&outline, shortened.points(), shortened.types());
        EXPECT_THAT(shortened.points(), testing::ElementsAre(IsAt(from), IsAt(to)));

        StrokeDevice shapes(true);
        TOVStrokeOutlineEx(nullptr, shapes, outline, line, {});
        EXPECT_TRUE(AgreeWithin(shapes.Ink(), device.Ink(), 4));
    }
}

TEST_F(Arrowheads, MoveOutWhenTheLineCannotGiveWay) {
    Polycurve curve;
    curve.MoveTo({-500000, 90000});
    curve.CubicTo({-300000, 0}, {-200000, 0}, {0, 0});
    TOV_OUTLINE outline = PlainPen(10000);
    outline.endArrowhead = arrow.get();
    const auto tipOf = [&](vek::PathView path) {
        device.calls.clear();
        device.Render(path, outline);
        return device.calls.back().path.points()[0];
    };
    // The pull of 3 units would be 30000 on this pen. The curve is not shortened, and the second
    // line is only 29000 long, so in both cases the arrowhead moves out by 30000 instead.
    EXPECT_EQ(tipOf(curve), (tagPOINT{30000, 0}));
    EXPECT_EQ(tipOf(PolylinePath({{-29000, 0}, {0, 0}})), (tagPOINT{30000, 0}));

    outline.type |= kOutlineAlwaysShortens;
    EXPECT_EQ(tipOf(curve), (tagPOINT{0, 0}));
    // Reads the calls left by the tipOf just above, where the first one is the line: the curve now
    // gives way and the tip stays on its end.
    EXPECT_EQ(VekCrv::GetLooseBBox(device.calls[0].path.points()).right, -30000);
    // The arrow matrix sizes and turns the arrowhead about its anchor; a shift in it would part it from the line.
    outline.arrowMatrix = TamMath::ConstructTranslationMatrix(5000, 7000);
    EXPECT_EQ(tipOf(curve), (tagPOINT{0, 0}));

    // A direction that vanishes in the arrow matrix pulls nothing back.
    outline.arrowMatrix = TamMath::ConstructScaleMatrix(1e7, 1e7);
    Polycurve shortened = line;
    TOVShortenPathForArrowheads(&outline, shortened.points(), shortened.types());
    // Compared exactly, so no point may move even by rounding.
    EXPECT_EQ(shortened, line);
}

TEST_F(Arrowheads, AStartArrowheadLeftForLaterMakesRoomUnlessACurveHolds) {
    Polycurve curve;
    curve.MoveTo({0, 0});
    curve.CubicTo({-200000, 0}, {-300000, 0}, {-500000, 90000});
    const Polycurve straight = PolylinePath({{0, 0}, {-500000, 0}});
    const struct {
        const Polycurve* path;
        bool alwaysShortens;
        // The rightmost ink expected. Each path leaves the origin along negative x, so its
        // square-cut end shows directly how far the start was pulled back.
        int32_t right;
    } cases[] = {{&straight, false, -30000}, {&curve, false, 0}, {&curve, true, -30000}};
    for (const auto& c : cases) {
        TOV_OUTLINE outline = PlainPen(10000);
        outline.startArrowhead = arrow.get();
        if (c.alwaysShortens)
            outline.type |= kOutlineAlwaysShortens;
        StrokeDevice shapes(true);
        // The arrowhead itself is not drawn, but its room of 3 * 10000 is still kept free on the
        // straight line.
        TOVStrokeOutlineEx(nullptr, shapes, outline, *c.path, {.drawArrowheads = false});
        ASSERT_FALSE(shapes.calls.empty());
        int32_t right = INT32_MIN;
        for (const DeviceCall& call : shapes.calls)
            right = std::max(right, VekCrv::GetLooseBBox(call.path.points()).right);
        EXPECT_NEAR(right, c.right, 6) << (c.path == &curve) << c.alwaysShortens;
    }
}

TEST_F(Arrowheads, AreFilledPolygonsWhenAPortTakesThePiecesOneByOne) {
    using Kind = DeviceCall::Kind;
    const struct {
        bool portTakesPieces;
        std::vector<Kind> kinds;
    } cases[] = {
        {false, {Kind::CurveFill}},
        {true, {Kind::Polygon, Kind::CurveFill, Kind::Polygon}},
    };
    for (const auto& c : cases) {
        support::RecordingBackEnd port;
        // With this set the port takes the start, line and end as calls of their own; otherwise
        // all three arrive as one filled path.
        port.script.everyEffect = c.portTakesPieces;
        StrokeDevice shapes(true);
        TOVStrokeOutlineEx(&port, shapes, WithArrows(PlainPen(10000)), line, {});
        std::vector<Kind> kinds;
        for (const DeviceCall& call : shapes.calls)
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, c.kinds) << c.portTakesPieces;
    }
}

TEST_F(Arrowheads, PlacementMirrorsSizesTurnsAndShifts) {
    TOV_ARROWATTRIB placement;
    placement.SetLength(8 * kUnit);
    placement.SetVertical(true);
    placement.SetRotation(90'000'000);
    placement.SetYOffset(100);
    MATRIX matrix;
    ASSERT_EQ(TOVGetArrowMatrix(arrow.get(), kArrowAtEnd, placement, matrix), 1);
    // The length of 8 units doubles the shape's 4, so (10, 1) becomes (20, 1), mirrored (20, -1),
    // and turned (1, 20). The offset of 100 then adds 3 units, equal to the shape's height from -1
    // to 2. It comes after the turn, or it would land in x.
    EXPECT_EQ(matrix.TransformPoint(tagPOINT{10, 1}), (tagPOINT{1, 20 + 3 * kUnit}));
    TOVGetArrowMatrix(arrow.get(), kArrowAtStart, placement, matrix);
    // At the start both signs change, but the shift keeps its direction.
    EXPECT_EQ(matrix.TransformPoint(tagPOINT{10, 1}), (tagPOINT{-1, -20 + 3 * kUnit}));

    MEMMANReAlloc(arrow.get(), sizeof(TOV_ARROWHEAD) + 8);
    EXPECT_EQ(TOVGetArrowMatrix(arrow.get(), kArrowAtEnd, placement, matrix), 0);
    // The matrix still held the start placement, so a failed call has to reset it.
    EXPECT_TRUE(matrix.IsIdentity());
    device.Render(line, WithArrows(PlainPen(1000)));
    EXPECT_EQ(device.calls.size(), 1u) << "a block that is cut short is no arrowhead";
}

TEST_F(Arrowheads, OpenShapesAreMitredStrokesOrThinLines) {
    arrow = MakeArrowhead(PolylinePath({{-3 * kUnit, 3 * kUnit}, {0, 0}, {-3 * kUnit, -3 * kUnit}}), 0);
    TOV_OUTLINE outline = PlainPen(10000);
    outline.endArrowhead = arrow.get();
    outline.strokePosition = StrokePosition::Inside;
    const Polycurve flat = PolylinePath({{-90000, 0}, {0, 0}});

    StrokeDevice fine(true, 100), coarse(true, 6000);
    TOVStrokeOutlineEx(nullptr, fine, outline, flat, {.arrowheadsOnly = true});
    // Each arm is sqrt(18) * 10000 long and 10000 wide. At the right angle the mitre adds as much
    // as the arms overlap, so the area is exactly that of two strips. The full width also shows
    // that the inside position does not apply to the arrowhead.
    EXPECT_NEAR(OracleArea(fine.Ink()), 2 * std::sqrt(18) * 1e8, 1e6);
    // The mitre reaches 5000 * sqrt(2) = 7071 past the corner, where a round join would end at
    // 5000.
    EXPECT_TRUE(Covers(fine.Ink(), {7000, 0}));
    TOVStrokeOutlineEx(nullptr, coarse, outline, flat, {.arrowheadsOnly = true});
    ASSERT_EQ(coarse.calls.size(), 1u);
    EXPECT_EQ(coarse.calls[0].kind, DeviceCall::Kind::Line);
    EXPECT_EQ(coarse.calls[0].path, PolylinePath({{-30000, 30000}, {0, 0}, {-30000, -30000}}));
}

TEST_F(Arrowheads, ThatTheDeviceCannotDrawLeaveTheLineWhole) {
    // Thin on this device, so its open strokes would be lines, which the device cannot draw.
    arrow = MakeArrowhead(PolylinePath({{-3 * kUnit, 3 * kUnit}, {0, 0}, {-3 * kUnit, -3 * kUnit}}), 3 * kUnit);
    TOV_OUTLINE outline = PlainPen(10000);
    outline.endArrowhead = arrow.get();
    const Polycurve flat = PolylinePath({{-90000, 0}, {0, 0}});
    for (const bool shapes : {false, true}) {
        StrokeDevice coarse(shapes, 6000);
        // Devices may lack this callback. The arrowhead is then dropped, and the line must not be
        // pulled back to -30000 for something that is never drawn.
        coarse.PolyLine = nullptr;
        (shapes ? TOVStrokeOutlineEx : TOVStrokeOutline)(nullptr, coarse, outline, flat, {});
        ASSERT_EQ(coarse.calls.size(), 1u) << shapes;
        EXPECT_EQ(VekCrv::GetTightBBox(coarse.calls[0].path).right, 0) << shapes;
    }
}

TEST_F(Arrowheads, AloneStayOnTheOpenLinesOfAOneSidedOutline) {
    TOV_OUTLINE outline = WithArrows(PlainPen(10000));
    outline.strokePosition = StrokePosition::Inside;
    const Polycurve mixed = JoinedPaths({BoxPath(0, 0, 90000, 90000), line});
    for (const bool shapes : {false, true}) {
        StrokeDevice lines(shapes);
        (shapes ? TOVStrokeOutlineEx : TOVStrokeOutline)(nullptr, lines, outline, mixed, {.arrowheadsOnly = true});
        ASSERT_FALSE(lines.calls.empty()) << shapes;
        EXPECT_TRUE(Covers(lines.Ink(), TamMath::ToPoint(kStart + kAlong * 2000))) << shapes;
        EXPECT_TRUE(Covers(lines.Ink(), TamMath::ToPoint(kEnd - kAlong * 2000))) << shapes;
    }
}

TEST_F(Arrowheads, AreOnlyOnOpenSubpathsAlsoWhenThin) {
    device.Render(JoinedPaths({BoxPath(0, 0, 90000, 90000), line}), WithArrows(PlainPen(0)), true);
    // The closed box gets no arrowheads. A thin line is drawn before both of its arrowheads,
    // whereas a thick one comes between them.
    ASSERT_EQ(device.calls.size(), 3u);
    EXPECT_EQ(device.calls[0].kind, DeviceCall::Kind::CurveLine);
    EXPECT_THAT(device.calls[1].path.points()[0], IsAt(kStart));
    EXPECT_THAT(device.calls[2].path.points()[0], IsAt(kEnd));
}

}  // namespace
