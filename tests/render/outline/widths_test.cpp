// Variable widths and wide lines, measured on what they draw, and a sheet of both to be looked at.
#include <gmock/gmock.h>

#include "render/outline/sheet.h"
#include "render/outline/wideline/tenths.h"
#include "render/outline/wideline/thread_path.h"
#include "render/outline/wideline/thread_stroker.h"
#include "render/outline/wideline/wideline.h"
#include "support/platform/picture_match.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "support/strokes.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/outline.h"

namespace {

using namespace support;
using namespace VekGfx::wideline;
using TamMath::ToVector;
using VekCrv::Polycurve;

// A thread at one of the wideline's grid positions. An empty list of lengths makes it solid.
TOV_VARO_WIDELINE_ENTRY Thread(int32_t position, int32_t span = 1, std::vector<int32_t> dashes = {},
                               bool hollow = false) {
    TOV_VARO_WIDELINE_ENTRY entry;
    entry.position = position;
    entry.span = span;
    entry.widthDivisor = 1;
    entry.capCode = entry.joinCode = 7;
    // Has to come before the two lines below, which write through the style it sets up.
    entry.SetStyle(true);
    entry.style->lengths = std::move(dashes);
    entry.style->hollow = hollow;
    return entry;
}

// Starts from a solid thread and makes it swing between the two ends of its profile. The factor
// sets the period: with a pen of 10,000, a factor of 2 repeats every 20,000.
TOV_VARO_WIDELINE_ENTRY Zigzag(uint32_t periodFactor) {
    TOV_VARO_WIDELINE_ENTRY entry = Thread(0);
    entry.SetCyclical(true);
    entry.cyclical->profile = {0, 100};
    entry.cyclical->periodFactor = periodFactor;
    return entry;
}

// Gives the outline a pattern whose threads are a tenth of the pen wide, so a pen of 10,000 has
// threads of 1000. The outline is taken by value and the caller's own is left as it was.
TOV_OUTLINE Wide(TOV_OUTLINE outline, uint32_t grid, std::vector<TOV_VARO_WIDELINE_ENTRY> entries) {
    TOV_VARO_WIDELINE wideline;
    wideline.threadWidth = outline.width / 10;
    wideline.gridPositions = grid;
    wideline.entries = std::move(entries);
    outline.SetToWideline(wideline);
    return outline;
}

// Draws on a device that fills curves and also fails the test if the stroke reports a failure, so
// an empty result means that nothing was drawn and not that drawing went wrong.
ClipperLib::Paths InkOf(const Polycurve& path, const TOV_OUTLINE& outline) {
    StrokeDevice device(true);
    EXPECT_TRUE(device.Render(path, outline));
    return device.Ink();
}

// Distance is a share of the whole path's length, from 0 to 1, over all its subpaths. In the
// result x is the width of side 1 and y that of side 2, both measured from the path.
TamMath::Vector2d WidthsAt(const TOV_OUTLINE& outline, const Polycurve& path, double distance) {
    return TOVGetVariableWidthsAtDistance(&outline, path.GetNodeTypes(), path.GetPoints(), path.size(), distance);
}

tagRECT BoxOf(const Polycurve& path, const TOV_OUTLINE& outline) {
    tagRECT box{};
    EXPECT_TRUE(GFXGetOutlineBBox(&outline, path.GetPoints(), path.GetNodeTypes(), path.size(), 0, &box));
    return box;
}

// The curve is symmetric about x = 200,000, so half of its length is also the middle of its
// parameter. The test of the profile relies on that.
Polycurve Arch() {
    Polycurve arch;
    arch.MoveTo({0, 0});
    arch.CubicTo({100'000, 150'000}, {300'000, 150'000}, {400'000, 0});
    return arch;
}

TEST(VariableWidth, FollowsItsProfile) {
    // A plain pen of 1000 answers with half its width on either side, but one of 762 with 762 on
    // both; that width is answered in its own way.
    EXPECT_EQ(WidthsAt(PlainPen(1000), Arch(), 0.3), (TamMath::Vector2d{500, 500}));
    EXPECT_EQ(WidthsAt(PlainPen(762), Arch(), 0.3), (TamMath::Vector2d{762, 762}));
    const TOV_OUTLINE flared = Varied(PlainPen(1000), {{0, 100, 100}, {1, 300, 500}});
    // Halfway along a curve the start width has a weight of 1/8 and the end width 7/8: 12.5 +
    // 437.5 = 450. On the straight line in the next check the width runs evenly from 100 to 500
    // and is 300 in the middle.
    EXPECT_NEAR(WidthsAt(flared, Arch(), 0.5).y, 100.0 / 8 + 500.0 * 7 / 8, 0.01);
    EXPECT_NEAR(WidthsAt(flared, PolylinePath({{0, 0}, {9000, 0}}), 0.5).y, 300, 0.01);

    const TOV_OUTLINE loop = Varied(PlainPen(1000), {{0.2, 100, 100}, {0.7, 900, 900}});
    const Polycurve circle = CirclePath({0, 0}, 100'000);
    EXPECT_NEAR(WidthsAt(loop, circle, 0).x, WidthsAt(loop, circle, 1).x, 0.01);
    // On a closed path the widths run on past the end: from 0.7 round to 0.2 is half the length,
    // and 0.95 is the middle of it, so the answer lies halfway between 900 and 100.
    EXPECT_NEAR(WidthsAt(loop, circle, 0.95).x, 500, 1);
    // With a single node the far side of the loop, half the length away, keeps the plain pen's
    // 500.
    EXPECT_NEAR(WidthsAt(Varied(PlainPen(1000), {{0.1, 50, 50}}), circle, 0.6).x, 500, 1);
}

// A width node moves onto the first node of the path that lies within a two-thousandth of the length, and that may be
// the node that an earlier width node brought: the width then changes at once.
TEST(VariableWidth, ANodeCloseAfterAnotherMovesOntoIt) {
    const Polycurve line = PolylinePath({{0, 0}, {100'000, 0}});
    // The nodes are 40 units apart on a line of 100,000, inside the limit of 50, so the width
    // jumps from 100 to 300 at the first one. The outline further down has them 60 apart; both
    // stay, and the width halfway between them is 200.
    const TOV_OUTLINE close = Varied(PlainPen(1000), {{0.3, 100, 100}, {0.3004, 300, 300}});
    for (const double distance : {0.3001, 0.3002, 0.3004})
        EXPECT_NEAR(WidthsAt(close, line, distance).x, 300, 0.1) << distance;
    EXPECT_NEAR(WidthsAt(close, line, 0.2999).x, 100, 0.1);
    const TOV_OUTLINE apart = Varied(PlainPen(1000), {{0.3, 100, 100}, {0.3006, 300, 300}});
    EXPECT_NEAR(WidthsAt(apart, line, 0.3003).x, 200, 0.5);
}

TEST(VariableWidth, ALaterSubpathTakesItsWidthsFromItsOwnNodes) {
    // Each subpath is 100,000 long, so the second one runs from 0.5 to 1.
    Polycurve lines;
    lines.MoveTo({0, 0});
    lines.LineTo({100'000, 0});
    lines.MoveTo({0, 50'000});
    lines.LineTo({100'000, 50'000});
    Polycurve lineAndSquare;
    lineAndSquare.MoveTo({0, 0});
    lineAndSquare.LineTo({100'000, 0});
    // The square's sides of 25,000 add up to the same 100,000 as the line, so it also covers the
    // distances from 0.5 to 1.
    lineAndSquare.CreateRectangleSubpath({0, 75'000, 25'000, 50'000});

    const struct {
        const char* name;
        // A reference, so the paths must outlive the table, as the two locals above do.
        const Polycurve& path;
        TOV_OUTLINE outline;
        double distance;
    } cases[] = {
        // Neither the node at the path's start nor the plain width governs the start of the next subpath.
        {"after a node at the start", lines, Varied(PlainPen(1000), {{0, 100, 100}, {0.5, 900, 900}, {1, 900, 900}}),
         0.75},
        {"without one", lines, Varied(PlainPen(1000), {{0.5, 900, 900}, {1, 900, 900}}), 0.75},
        // A loop runs from its last node round to its first, whatever lies before it.
        {"a loop", lineAndSquare, Varied(PlainPen(1000), {{0, 100, 100}, {0.7, 900, 900}, {0.9, 900, 900}}), 0.55},
        {"the loop's closing node", lineAndSquare,
         Varied(PlainPen(1000), {{0, 100, 100}, {0.7, 900, 900}, {0.9, 900, 900}}), 1},
    };
    for (const auto& [name, path, outline, distance] : cases) {
        const TamMath::Vector2d widths = WidthsAt(outline, path, distance);
        EXPECT_NEAR(widths.x, 900, 0.01) << name;
        EXPECT_NEAR(widths.y, 900, 0.01) << name;
    }
}

TEST(VariableWidth, IsDrawnAsWideAsItAnswers) {
    // How far the drawn edge may be from the answered width. It has to stay below the narrowest
    // side, which is 5000 here, or the probes inside the stroke would land on its other side.
    constexpr double kSlack = 900;
    const TOV_OUTLINE outline = Varied(PlainPen(20'000), {{0.2, 5000, 25'000}, {0.7, 30'000, 8000}});
    for (const Polycurve& path : {PolylinePath({{0, 0}, {400'000, 0}}), Arch(), CirclePath({0, 0}, 150'000)}) {
        const ClipperLib::Paths ink = InkOf(path, outline);
        const auto at = [&](double d) { return ToVector(*GetPointOnCurve(path, path.GetPositionAtRelativeLength(d))); };
        for (double d = 0.05; d < 1; d += 0.1) {
            // The direction across the path comes from two points close to d, one before and one
            // after. The samples run from 0.05 to 0.95, so both points stay within the path.
            TamMath::Vector2d left = TamMath::Perpendicular(at(d + 0.005) - at(d - 0.005));
            TamMath::NormalizeVector(left);
            const auto covers = [&](double reach) { return Covers(ink, TamMath::ToPoint(at(d) + left * reach)); };
            const auto [side1, side2] = WidthsAt(outline, path, d);
            // Side 1 lies along the normal and side 2 against it, hence the reversed signs for
            // side 2. The ink must hold a point just inside either edge, and the next line asks
            // for none just outside.
            EXPECT_TRUE(covers(side1 - kSlack) && covers(kSlack - side2)) << d;
            EXPECT_FALSE(covers(side1 + kSlack) || covers(-kSlack - side2)) << d;
        }
    }
}

// Of two width nodes at the start, the later governs the line, as it does after any other place with two; the
// answer is the width that is drawn.
TEST(VariableWidth, TwoNodesAtTheStartAnswerAsTheLineIsDrawn) {
    constexpr double kSlack = 900;
    const TOV_OUTLINE outline = Varied(PlainPen(20'000), {{0, 5000, 5000}, {0, 15'000, 15'000}, {1, 25'000, 25'000}});
    const Polycurve line = PolylinePath({{0, 0}, {400'000, 0}});
    const ClipperLib::Paths ink = InkOf(line, outline);
    // The widths run from the second node's 15,000 to 25,000, which gives 17,500 at a quarter of
    // the line. Had the first node governed, it would be 10,000, far outside the slack.
    for (const auto& [distance, width] : {std::pair{0.25, 17'500.0}, {0.5, 20'000.0}, {0.75, 22'500.0}}) {
        const auto [side1, side2] = WidthsAt(outline, line, distance);
        EXPECT_NEAR(side1, width, 0.01) << distance;
        EXPECT_NEAR(side2, width, 0.01) << distance;
        const int32_t x = static_cast<int32_t>(400'000 * distance);
        EXPECT_TRUE(Covers(ink, {x, static_cast<int32_t>(width - kSlack)})) << distance;
        EXPECT_FALSE(Covers(ink, {x, static_cast<int32_t>(width + kSlack)})) << distance;
    }
}

TEST(VariableWidth, EvenNodesGiveThePlainStrokeAndItsBox) {
    // Both nodes are half the pen wide. There is none at the end, so the last stretch also shows
    // that the width holds after the last node.
    const TOV_OUTLINE outline = Varied(RoundPen(40'000), {{0, 20'000, 20'000}, {0.4, 20'000, 20'000}});
    for (const Polycurve& path : {Arch(), PolylinePath({{0, 0}, {200'000, 50'000}, {400'000, 0}})})
        EXPECT_TRUE(AgreeWithin(InkOf(path, outline), OracleStroke(path, 40'000), 1200));
    const Polycurve line = PolylinePath({{0, 0}, {9000, 0}});
    // The box takes the greatest width of each side by itself: 300 from the end node above the
    // line and 700 from the start node below. The plain ends add nothing in x.
    EXPECT_EQ(BoxOf(line, Varied(PlainPen(1000), {{0, 100, 700}, {1, 300, 0}})), (tagRECT{0, 300, 9000, -700}));
}

TEST(VariableWidth, KeepsItsDotsToTheEnd) {
    // Dashes of no length with round caps make dots, and a gap of 4 pen widths puts them 40,000
    // apart. On a line of 410,000 the last is centred at 400,000, and 380,000 falls midway between
    // two of them.
    const TOV_OUTLINE dotted = Varied(Dashed(RoundPen(10'000), {0, 4}), {{0, 4000, 4000}, {1, 8000, 8000}});
    const ClipperLib::Paths ink = InkOf(PolylinePath({{0, 0}, {410'000, 0}}), dotted);
    EXPECT_TRUE(Covers(ink, {401'000, 0}));
    EXPECT_FALSE(Covers(ink, {380'000, 0}));
}

// Wraps the outline in a bundle that points to it and lives just for this call. A null port is
// allowed, and some of the tests below pass one.
bool RenderVariable(IUDI* port, DEVICE& device, const Polycurve& path, const TOV_OUTLINE& outline, VarRenderType type) {
    const DISPATTRIB bundle(nullptr, &outline);
    return TOVRenderVariableOutline(port, &bundle, &device, path.GetNodeTypes(), path.GetPoints(), path.size(), 1, true,
                                    type);
}

TEST(VariableWidth, RenderTypeAndPortDecideHowThePiecesLeave) {
    using enum VarRenderType;
    enum class Sent { Welded, Collected, OneByOne, Outlined };
    // For the port, a recorder gets a welded stroke and a RIP the collected pieces, but wanting
    // every effect makes them come one by one. The explicit types override the port.
    // FilledOrOutlined goes by the device: filled if it can fill curves, outlined if not.
    const struct {
        VarRenderType type;
        UDIPORT_TYPE port;
        bool wantsPieces, fillsCurves;
        Sent expected;
    } cases[] = {
        {ForPort, UDIPORT_RECORDER, false, true, Sent::Welded},
        {ForPort, UDIPORT_RIP, false, true, Sent::Collected},
        {ForPort, UDIPORT_RECORDER, true, true, Sent::OneByOne},
        {Welded, UDIPORT_RIP, false, true, Sent::Welded},
        {Unwelded, UDIPORT_RECORDER, false, true, Sent::Collected},
        {FilledOrOutlined, UDIPORT_RIP, false, true, Sent::Welded},
        {FilledOrOutlined, UDIPORT_RIP, false, false, Sent::Outlined},
        {OutlinedPieces, UDIPORT_RIP, false, true, Sent::Outlined},
    };
    // The bend is needed: a single straight band would be one piece, and then a collected stroke
    // would look just like a welded one.
    const Polycurve path = PolylinePath({{0, 0}, {200'000, 50'000}, {400'000, 0}});
    const ClipperLib::Paths stroke = OracleStroke(path, 40'000);
    // The plain pen and the pen with even width nodes must leave the same way and ink the same
    // area.
    for (const TOV_OUTLINE& outline : {RoundPen(40'000), Varied(RoundPen(40'000), {{0.3, 20'000, 20'000}})}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(testing::Message() << "row " << &row - cases << ", nodes " << outline.HasVariableWidth());
            RecordingBackEnd port(row.port);
            port.script.everyEffect = row.wantsPieces;
            StrokeDevice device(row.fillsCurves);
            ASSERT_TRUE(RenderVariable(&port, device, path, outline, row.type));
            const DeviceCall& first = device.calls.at(0);
            // The order of the tests counts. Outlined pieces are recognised by the kind of the
            // first call, before the number of calls is looked at, as there may be several of them
            // too. A single fill is then told apart by its subpaths: more than one means separate
            // pieces, one means a welded stroke.
            const Sent sent = first.kind == DeviceCall::Kind::CurveLine ? Sent::Outlined
                              : device.calls.size() > 1                 ? Sent::OneByOne
                              : first.path.GetSubPaths().size() > 1     ? Sent::Collected
                                                                        : Sent::Welded;
            EXPECT_EQ(sent, row.expected);
            // Outlines are lines and not fills, so their area is left out of the comparison.
            EXPECT_TRUE(sent == Sent::Outlined || AgreeWithin(device.Ink(), stroke, 1200));
        }
    }
    StrokeDevice polygonsOnly(false);
    // The stroke has to fail here, with a device that fills polygons only and no port to take
    // unwelded pieces.
    EXPECT_FALSE(RenderVariable(nullptr, polygonsOnly, path, RoundPen(40'000), Unwelded));
}

// The wedge between two bands fills the outer side of a turn; a path that goes on almost straight, or turns back on
// itself, has none.
TEST(VariableWidth, OnlyARealTurnGetsACornerWedge) {
    const struct {
        tagPOINT after;
        bool wedge;
    } cases[] = {
        {{200'000, 50}, false},       // 0.0005 radians
        {{200'000, 150}, true},       // 0.0015 radians
        {{200'000, 100'000}, true},   // 45 degrees
        {{200'000, -100'000}, true},  // the other way
        {{0, 0}, false},              // back along itself
    };
    constexpr tagPOINT kCorner{100'000, 0};
    for (const auto& c : cases) {
        StrokeDevice device(true);
        const Polycurve path = PolylinePath({{0, 0}, kCorner, c.after});
        // Outlined pieces leave the device one call at a time, which lets the wedge be looked for
        // among them by its shape.
        ASSERT_TRUE(RenderVariable(nullptr, device, path, Varied(RoundPen(100'000), {{0.25, 60'000, 60'000}}),
                                   VarRenderType::OutlinedPieces));
        const bool wedge = std::ranges::any_of(device.calls, [&](const DeviceCall& call) {
            const std::span<const tagPOINT> points = call.path.points();
            // A wedge is a closed triangle that begins and ends on the corner itself, so it has
            // four points with the first one repeated.
            return points.size() == 4 && points.front() == kCorner && points.back() == kCorner;
        });
        EXPECT_EQ(wedge, c.wedge) << c.after.x << ", " << c.after.y;
    }
}

// A fine stroke has pieces with edges of only a few units; they are kept, or the pieces would no longer meet.
TEST(VariableWidth, AFineStrokeIsOneUnbrokenInk) {
    Polycurve arch;
    arch.MoveTo({0, 0});
    arch.CubicTo({1000, 1500}, {3000, 1500}, {4000, 0});
    // The arch is just 4000 units long and its curve is cut into many pieces. A gap between them
    // would split the ink into several rings and a hole would add one, so a single ring rules out
    // both.
    StrokeDevice device(true);
    ASSERT_TRUE(RenderVariable(nullptr, device, arch, Varied(RoundPen(400), {{0.3, 100, 100}, {0.7, 800, 800}}),
                               VarRenderType::Unwelded));
    EXPECT_EQ(device.Ink().size(), 1u);
}

TEST(VariableWidth, EvenNodesKeepTheShapeOfTheNib) {
    TOV_OUTLINE nib = RoundPen(40'000);
    nib.stretch = 30;
    nib.nibAngle = 25'000'000;
    // Half the pen on either side, the same as no variation. The result has to match the stretched
    // and turned nib, which shows that the width nodes do not replace it with a round one.
    const TOV_OUTLINE varied = Varied(nib, {{0, 20'000, 20'000}, {1, 20'000, 20'000}});
    for (const Polycurve& path : {Arch(), PolylinePath({{0, 0}, {200'000, 90'000}, {400'000, 0}})})
        EXPECT_TRUE(AgreeWithin(InkOf(path, varied), InkOf(path, nib), 1200)) << path.size();
}

TEST(VariableWidth, BevelLeavesNoGapAndNoSpike) {
    const TOV_OUTLINE outline = Varied(PlainPen(20'000, LineCap::Round, LineJoin::Bevel),
                                       {{0, 4000, 4000}, {0.5, 20'000, 20'000}, {1, 4000, 4000}});
    // The sign of y chooses the side to which the path turns and its size how sharply: the legs
    // are about 17 degrees apart for 90,000 and about 53 for 300,000.
    for (const int32_t y : {-300'000, -90'000, 90'000, 300'000}) {
        const Polycurve path = PolylinePath({{0, -y / 2}, {300'000, 0}, {0, y / 2}});
        const ClipperLib::Paths ink = InkOf(path, outline);
        // The middle of a bevel lies the half width times the sine of half the angle between the
        // legs from the corner. For y = 90,000 that is 20,000 * 0.148, about 2970, and for 300,000
        // about 8940. The corner is at half the length, where the sides are 20,000 wide.
        const double bevel = 20'000 * std::sin(std::atan2(std::abs(y) / 2, 300'000));
        EXPECT_EQ(ink.size(), 1u) << y;
        EXPECT_TRUE(Covers(ink, {300'000 + vek::Round(bevel) - 900, 0})) << y;
        EXPECT_FALSE(Covers(ink, {300'000 + vek::Round(bevel) + 900, 0})) << y;
        // What the ink has beyond a round stroke at the greatest width would be a spike. Just the
        // excess is looked at, as the tapered ends are narrower than this reference.
        EXPECT_TRUE(AgreeWithin(OracleOp(ink, OracleStroke(path, 40'000), ClipperLib::ctDifference), {}, 900)) << y;
    }
}

TEST(VariableWidth, SurvivesOddPatternsAndEmptyMeasures) {
    const Polycurve line = PolylinePath({{0, 0}, {200'000, 0}});
    const TOV_OUTLINE solid = Varied(RoundPen(10'000), {{0, 4000, 4000}, {1, 8000, 8000}});
    // Every one of these has to come out solid: no entries at all, dashes and gaps of no length,
    // dashes without gaps, a dash with no gap listed, and a list of eleven entries.
    for (const std::vector<uint32_t>& pattern :
         {std::vector<uint32_t>{}, {0, 0}, {3, 0}, {3}, std::vector<uint32_t>(11, 4)})
        EXPECT_TRUE(AgreeWithin(InkOf(line, Dashed(solid, pattern)), InkOf(line, solid), 1200)) << pattern.size();

    // Both points coincide, so there is no length to measure along. Nothing is drawn, and the
    // width asked for is half the plain pen, 5000, and not something between the nodes' 4000 and
    // 8000.
    const Polycurve point = PolylinePath({{500, 500}, {500, 500}});
    EXPECT_TRUE(InkOf(point, solid).empty());
    EXPECT_EQ(WidthsAt(solid, point, 0.5), (TamMath::Vector2d{5000, 5000}));
    TOV_OUTLINE widthless = solid;
    // The nodes carry their own widths, so the stroke must still work with a pen of 0. At most
    // 8000 on either side, it has to stay within a reference 17,000 wide.
    widthless.width = 0;
    const Polycurve bend = PolylinePath({{0, 0}, {90'000, 0}, {0, 50'000}});
    EXPECT_TRUE(
        AgreeWithin(OracleOp(InkOf(bend, widthless), OracleStroke(bend, 17'000), ClipperLib::ctDifference), {}, 900));
}

TEST(VariableWidth, ArrowheadsSitOnTheEndsOfThePath) {
    const vek::OwnedBlock arrow = LopsidedArrowhead();
    TOV_OUTLINE plain = PlainPen(10'000);
    // The outline takes bare pointers to a block that arrow owns, and the copy made for varied
    // shares them. The arrowhead must live until both strokes are drawn.
    plain.startArrowhead = plain.endArrowhead = arrow.get();
    const TOV_OUTLINE varied = Varied(plain, {{0, 5000, 5000}, {1, 5000, 5000}});
    const Polycurve line = PolylinePath({{0, 0}, {300'000, 100'000}});
    EXPECT_TRUE(AgreeWithin(InkOf(line, varied), InkOf(line, plain), 900));
}

TEST(WideLine, DashedThreadKeepsItsRuns) {
    const ClipperLib::Paths ink =
        InkOf(PolylinePath({{0, 0}, {100'000, 0}}), Wide(PlainPen(10'000), 3, {Thread(0), Thread(1, 1, {8, 4})}));
    for (int32_t x = 0; x < 90'000; x += 30'000) {
        EXPECT_TRUE(Covers(ink, {x + 1000, 0}) && Covers(ink, {x + 19'000, 0})) << x;
        EXPECT_FALSE(Covers(ink, {x + 21'000, 0}) || Covers(ink, {x + 29'000, 0})) << x;
    }
}

TEST(WideLine, SmallPathGivesTheSameThreadsFarFromTheOrigin) {
    constexpr int32_t kFar = 25'400'000;
    const auto bendAt = [](int32_t x, int32_t y) {
        return PolylinePath({{x, y}, {x + 8000, y}, {x + 9000, y + 7000}});
    };
    // Dashes, a hollow thread and a zigzag are tried because each cuts the path at places that
    // have to be calculated. On a path of 9000 units, an error from the large coordinates would
    // show.
    for (const TOV_VARO_WIDELINE_ENTRY& entry : {Thread(0, 1, {4, 4}), Thread(0, 1, {8, 4}, true), Zigzag(2)}) {
        const TOV_OUTLINE outline = Wide(PlainPen(1000), 2, {entry, Thread(1)});
        const ClipperLib::Paths atOrigin = InkOf(bendAt(0, 0), outline);
        ClipperLib::Paths movedBack = InkOf(bendAt(kFar, -kFar), outline);
        // The ink is shifted back in place before it is compared. The path was moved by +kFar in x
        // and -kFar in y, so the signs are the other way round here.
        for (ClipperLib::Path& ring : movedBack) {
            for (ClipperLib::IntPoint& corner : ring)
                corner = {corner.X - kFar, corner.Y + kFar};
        }
        // Without this check two empty drawings would pass as equal.
        EXPECT_FALSE(atOrigin.empty());
        EXPECT_TRUE(AgreeWithin(movedBack, atOrigin, 10));
    }
}

TEST(WideLine, CountsInTenthsOfADegree) {
    // The table's 47 degrees is one above the rounded sine, and tenths between whole degrees are interpolated.
    EXPECT_EQ(SinTenths(470), 11983);
    EXPECT_EQ(SinTenths(475), 12080);
    EXPECT_EQ(NegSinQ14(900), -16384);
    EXPECT_EQ(NegSinQ14(2700), 16384);
    EXPECT_EQ(CosTimes(0, 1000), 1000);
    EXPECT_EQ(CosTimes(1800, 1000), -1000);
    // The product with 16384 does not fit in 32 bits, yet the greatest magnitude has to come back
    // unchanged.
    EXPECT_EQ(CosTimes(0, INT32_MIN), INT32_MIN);
    // As y points down, 90 degrees points to negative y. Negative angles are accepted too, as the
    // next check shows.
    EXPECT_EQ(VectorAt(900, 1000), (tagPOINT{0, -1000}));
    EXPECT_EQ(VectorAt(-1800, 1000), (tagPOINT{-1000, 0}));
    for (const auto& [vector, angle] :
         {std::pair{tagPOINT{1, 0}, 0}, {tagPOINT{0, -1}, 900}, {tagPOINT{-1, 0}, 1800}, {tagPOINT{0, 1}, 2700}})
        EXPECT_EQ(GetVectorAngle(vector), angle) << vector.x << ", " << vector.y;
}

TEST(WideLine, AnOpenSegmentMovesWholeAlongItsNormal) {
    // A segment running along +x has its normal towards -y, as y points down here.
    for (const int32_t distance : {250, -250}) {
        // The polyline is moved in place. Both ends go by the full distance, so a distance of 250
        // takes y from 100 to -150 and -250 takes it to 350, while the length stays 800.
        ThreadPath path{{{100, 100}, {900, 100}}, false};
        OffsetThreadPolyline(path, distance);
        EXPECT_THAT(path.points, testing::ElementsAre(tagPOINT{100, 100 - distance}, tagPOINT{900, 100 - distance}));
    }
}

TEST(WideLine, ShortRoundJoinTakesTheMiddleAngleRoundedDown) {
    // Bends of 10.1 degrees either way: the outer side of each round join gets one point, halfway round.
    constexpr int32_t kHalf = 1'000'000;
    const auto fromNode = [](tagPOINT v) { return tagPOINT{2'000'000 + v.x, v.y}; };
    // The path arrives along +x, where the normals are at 900 and 2700. Leaving at 3499, the
    // normal on the outer side is at 799, and halfway between 900 and 799 is 849.5, taken as 849.
    // Leaving at 101, the outer normals are 2700 and 2801, and 2750.5 becomes 2750.
    for (const auto& [leaving, middle] : {std::pair{tagPOINT{984'503, 175'367}, 849}, {{984'503, -175'367}, 2750}}) {
        // Makes sure that the vector has the angle the sum was made with, since the expected
        // middle means nothing otherwise.
        ASSERT_EQ(GetVectorAngle(leaving), middle == 849 ? 3499 : 101);
        Polycurve band;
        CWideline({true, ThreadCap::Butt, ThreadJoin::Round, kHalf, kHalf}, band)
            .Render({{{0, 0}, fromNode({}), fromNode(leaving)}, false});
        const std::span<const tagPOINT> points = band.points();
        EXPECT_NE(std::ranges::find(points, fromNode(VectorAt(middle, kHalf))), points.end()) << middle;
        EXPECT_EQ(std::ranges::find(points, fromNode(VectorAt(middle + 1, kHalf))), points.end()) << middle;
    }
}

TEST(WideLine, ThreadsLieAtTheirOffsetsOnBothLegs) {
    const Polycurve bend = PolylinePath({{0, 0}, {100'000, 0}, {100'000, 100'000}});
    const TOV_OUTLINE outline = Wide(PlainPen(10'000), 4, {Thread(0), Thread(3)});
    const ClipperLib::Paths ink = InkOf(bend, outline);
    // The outermost threads are centred on the pen's edges, 5000 from the path, and not in the
    // middle of quarters of its width, which would be 3750. The path itself must stay free.
    for (const int32_t offset : {-5000, -3750, 0, 3750, 5000}) {
        EXPECT_EQ(Covers(ink, {50'000, offset}), std::abs(offset) == 5000);
        EXPECT_EQ(Covers(ink, {100'000 + offset, 50'000}), std::abs(offset) == 5000);
    }
    // Half a thread, 500, lies beyond the pen's edge, so the box reaches 5500 out on the outer
    // side of the bend. It adds nothing past the two ends of the path.
    EXPECT_EQ(BoxOf(bend, outline), (tagRECT{0, 100'000, 105'500, -5500}));
}

TEST(WideLine, BoxHoldsTheBandWhateverTheWidthNodes) {
    // The threads are drawn at the pattern's width, and width nodes do not narrow them.
    const Polycurve line = PolylinePath({{0, 0}, {100'000, 0}});
    const TOV_OUTLINE outline = Wide(PlainPen(10'000), 4, {Thread(0), Thread(3)});
    const TOV_OUTLINE noded = Varied(outline, {{0, 10, 10}, {1, 10, 10}});
    // If the nodes had not been taken over, the comparison below would hold for no reason.
    ASSERT_TRUE(noded.HasVariableWidth());
    EXPECT_EQ(BoxOf(line, noded), BoxOf(line, outline));
    EXPECT_EQ(BoxOf(line, noded), (tagRECT{0, 5500, 100'000, -5500}));
}

TEST(WideLine, CyclicalThreadHasItsPeriodOrFails) {
    const Polycurve line = PolylinePath({{0, 0}, {100'000, 0}});
    const ClipperLib::Paths ink = InkOf(line, Wide(PlainPen(10'000), 1, {Zigzag(2)}));
    // The period is 2 * 10,000. The thread starts each one near the top edge and has crossed to
    // the bottom by its middle, so at x + 9000 there is ink at -4000 and none at 4000.
    for (int32_t x = 0; x < 100'000; x += 20'000)
        EXPECT_TRUE(Covers(ink, {x + 1000, 4000}) && Covers(ink, {x + 9000, -4000}) && !Covers(ink, {x + 9000, 4000}));
    // A factor of 0 would give a period of no length, and the stroke has to report that as a
    // failure.
    EXPECT_FALSE(StrokeDevice(true).Render(line, Wide(PlainPen(10'000), 1, {Zigzag(0)})));
}

TEST(WideLine, HollowThreadOutlinesItsBandAnywhere) {
    // These lengths are too short for dashes on this band, and the band is expected in one piece.
    // The list is declared outside the loop and outlives the objects that are given it.
    const std::vector<int32_t> tooShort{1, 2};
    for (const int32_t x : {0, 25'400'000}) {
        Polycurve band;
        CWideline({true, ThreadCap::Square, ThreadJoin::Miter, 100, 100, tooShort}, band)
            .Render({{{x, 0}, {x + 5000, 0}}, false});
        // The square caps add the half width of 100 at either end, which makes the band 5200 long
        // and 200 wide. The far position tests the arithmetic: 25,400,000 * 100 no longer fits in
        // 32 bits, and the area must still be exact.
        EXPECT_EQ(VekCrv::GetLooseBBox(band.points()), (tagRECT{x - 100, 100, x + 5100, -100}));
        EXPECT_EQ(std::abs(band.GetArea()), 5200 * 200);
    }
}

// A device pixel is as long whichever way the device is turned, and the threads follow a curve as closely.
TEST(WideLine, ThreadsFollowACurveToAPixelOfTheirDevice) {
    constexpr double kUnitsPerPixel = 20;
    // Returns the number of points in the thread that reaches the port, with the device's own
    // conversion replaced by the given one. Anything but exactly one thread gives 0.
    const auto flattened = [](int (*deviceToDocument)(DEVICE*, const tagPOINT*, tagPOINT*, int)) {
        StrokeDevice device(true);
        device.DevToLogPoints = deviceToDocument;
        RecordingBackEnd port;
        EXPECT_TRUE(
            TOVRenderWidelineThreads(&port, device, Wide(PlainPen(10'000), 1, {Thread(0)}), nullptr, Arch(), 1));
        const auto threads = port.log->Only(UDIMSG_POLYCURVE);
        return threads.size() == 1 ? threads[0].points.size() : 0;
    };
    const size_t upright = flattened([](DEVICE*, const tagPOINT* in, tagPOINT* out, int count) {
        for (int i = 0; i < count; ++i)
            out[i] = TamMath::ToPoint(ToVector(in[i]) * kUnitsPerPixel);
        return 1;
    });
    const size_t turned = flattened([](DEVICE*, const tagPOINT* in, tagPOINT* out, int count) {
        // Dividing by the root of 2 makes up for the length that the sum and difference of x and y
        // add. A pixel stays 20 units long while the device is turned by 45 degrees.
        const double scale = kUnitsPerPixel / std::sqrt(2.0);
        for (int i = 0; i < count; ++i) {
            const TamMath::Vector2d p = ToVector(in[i]);
            out[i] = TamMath::ToPoint(TamMath::Vector2d{p.x - p.y, p.x + p.y} * scale);
        }
        return 1;
    });
    // Shows that the curve was really flattened; a failure would give 0 for both, and the next
    // check alone would accept that.
    EXPECT_GT(upright, 10u);
    EXPECT_EQ(turned, upright);
}

TEST(WideLine, LongBandComesInChunksWithoutGaps) {
    ThreadPath wave;
    // 601 points, with every other one raised by 2000, so each of the 600 segments ends in a
    // corner and the band is long enough to be split.
    for (int32_t i = 0; i <= 600; ++i)
        wave.points.push_back({i * 10'000, i % 2 * 2000});
    Polycurve band;
    CWideline({true, ThreadCap::Butt, ThreadJoin::Miter, 500, 500}, band).Render(wave);
    EXPECT_GT(band.GetSubPaths().size(), 2u);
    // Area divided by length is the mean width, expected to be 500 + 500. Chunks that left gaps or
    // overlapped would move it by more than the 5 allowed.
    EXPECT_NEAR(std::abs(band.GetArea()) / LengthOf(wave.points), 1000, 5);
}

TEST(TransformRect, KeepsBothEdgesOfItsPixels) {
    const tagRECT source{10, 20, 19, 29};
    MATRIX matrix;
    tagRECT result{};
    GFXTransformRect(&result, &matrix, &source);
    // The matrix is left as constructed and the x values come back unchanged. The top and bottom
    // are exchanged so that the top is the greater, and neither edge is moved by a unit.
    EXPECT_EQ(result, (tagRECT{10, 29, 19, 20}));
}

// Draws every outline on every shape by the route it is given. Calls for different routes build
// the same outlines and shapes, so any difference between the pictures comes from the route.
Picture DrawSheet(StrokeRoute stroke) {
    constexpr int32_t px = SkiaPort::kPixel;
    const auto at = SkiaPort::At;
    const vek::OwnedBlock arrow = LopsidedArrowhead();
    // Swells to 9 pixels on one side and 4 on the other at 0.4 of the path, and narrows to 2 and 3
    // at the end, so the two sides can be told apart by eye.
    const auto swollen = [](TOV_OUTLINE o) {
        return Varied(o, {{0, px, px}, {0.4, 9 * px, 4 * px}, {1, 2 * px, 3 * px}});
    };
    TOV_OUTLINE arrowed = swollen(PlainPen(6 * px));
    // The pointer is copied along with the outline into the list below, so arrow has to stay alive
    // until the grid is drawn.
    arrowed.endArrowhead = arrow.get();
    const std::vector<TOV_OUTLINE> outlines{swollen(PlainPen(6 * px)),
                                            swollen(RoundPen(6 * px)),
                                            swollen(PlainPen(6 * px, LineCap::Square, LineJoin::Bevel)),
                                            swollen(Dashed(RoundPen(6 * px), {2, 3})),
                                            arrowed,
                                            Wide(PlainPen(14 * px), 3, {Thread(0), Thread(1, 1, {4, 4}), Thread(2)}),
                                            Wide(RoundPen(14 * px), 1, {Thread(0, 1, {}, true)}),
                                            Wide(PlainPen(14 * px), 1, {Thread(0, 1, {8, 4}, true)}),
                                            Wide(PlainPen(14 * px), 1, {Zigzag(1)})};
    Polycurve wave;
    wave.MoveTo(at(25, 30));
    wave.CubicTo(at(130, 10), at(-20, 100), at(85, 80));
    const std::vector<Polycurve> shapes{PolylinePath({at(15, 20), at(35, 80), at(55, 30), at(70, 70), at(100, 80)}),
                                        wave, PolygonPath({at(20, 20), at(90, 20), at(90, 90), at(20, 70)}),
                                        CirclePath(at(55, 55), SkiaPort::Length(35))};
    return DrawStrokeGrid(outlines, shapes, stroke);
}

TEST(WidthSheet, PortAndDeviceRoutesAgree) {
    const Picture port = DrawSheet(StrokeAsPortShapes);
    const Picture device = DrawSheet(StrokeOnDevice);
    // Both pictures are written before they are compared, so they can be looked at whatever the
    // result.
    WritePng(port, "width_sheet_port");
    WritePng(device, "width_sheet_device");
    // On a device, threads have no joins.
    EXPECT_TRUE(PicturesMatch(port, device, {.levels = 100, .radius = 1, .outliers = 0.003}));
}

}  // namespace

TEST(VariableWidth, AStraightBandStartsOnTheSecondSideUnlessItIsSampled) {
    // Side 1 is 10000 wide and side 2 30000; the pen's offset along +x points to -y, so side 2 lies below.
    const TOV_OUTLINE outline = Varied(PlainPen(40'000), {{0, 10'000, 30'000}, {1, 10'000, 30'000}});
    // The turn decides how the first segment is built: a right angle leaves it a plain straight
    // band, while the other path bends by just 0.025 radians.
    const Polycurve sharp = PolylinePath({{0, 0}, {400'000, 0}, {400'000, 400'000}});
    const Polycurve gentle = PolylinePath({{0, 0}, {400'000, 0}, {800'000, 10'000}});
    // The letter tells the end of the first segment and the digit the side. In the order b2, a2,
    // a1, b1 the ring has a negative area, so filling it means running it the other way round.
    const tagPOINT a1{0, 10'000}, a2{0, -30'000}, b1{400'000, 10'000}, b2{400'000, -30'000};
    const struct {
        const Polycurve* path;
        VarRenderType type;
        std::vector<tagPOINT> firstBand;  ///< Only its start, for a sampled band.
    } cases[] = {
        // Outlined pieces keep their order; filled ones are turned to a positive area.
        {&sharp, VarRenderType::OutlinedPieces, {b2, a2, a1, b1, b2}},
        {&sharp, VarRenderType::ForPort, {b2, b1, a1, a2, b2}},
        // Bent gently, the same segment is sampled, and runs back along side 1 first.
        {&gentle, VarRenderType::OutlinedPieces, {b1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - cases);
        RecordingBackEnd port(UDIPORT_RECORDER);
        // Makes the pieces come one by one, so that the first recorded call is the first band.
        // Otherwise the recorder would get a single welded shape in the filled case.
        port.script.everyEffect = true;
        StrokeDevice device(true);
        ASSERT_TRUE(RenderVariable(&port, device, *c.path, outline, c.type));
        ASSERT_FALSE(device.calls.empty());
        const std::span<const tagPOINT> band = device.calls[0].path.points();
        // A row with a single point stands for a sampled band. Its exact points are not listed; it
        // just has to start at the right corner and have more than the five points of a straight
        // band.
        if (c.firstBand.size() > 1) {
            EXPECT_EQ(std::vector(band.begin(), band.end()), c.firstBand);
        } else {
            ASSERT_GT(band.size(), 5u);
            EXPECT_EQ(band.front(), c.firstBand.front());
        }
    }
}
