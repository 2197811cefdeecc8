// Outlines and editor's marks on the Skia port, against areas known from geometry.
#include <numbers>

#include "backend/skia/skia_test.h"
#include "port/brackets.h"
#include "support/strokes.h"
#include "vekgfx/core/url.h"
#include "vekgfx/port.h"

namespace skia_test {
namespace {

using std::numbers::pi;
using Change = std::function<void(TOV_OUTLINE&)>;

// The change keeps copies of its arguments, since it runs after this call has returned. It
// replaces the whole type, not just the kind bits. With a unit of 0 the lengths count in pen
// widths, and `count` may exceed the array to try that case.
Change Dashes(std::array<uint32_t, 10> lengths, uint16_t count, double unitPixels = 0) {
    return [=](TOV_OUTLINE& pen) {
        pen.type = kOutlineDotDash;
        pen.dashes = {.count = count, .lengths = lengths};
        pen.dashUnit = SkiaPort::Length(unitPixels);
    };
}

double StrokeArea(vek::PathView path, const TOV_OUTLINE& pen, const SkiaPort::Setup& setup = {}) {
    const SkiaPort port(128, 128, setup);
    EXPECT_EQ(DrawShape(port, path, nullptr, &pen), UDIRC_OK);
    return CoveredArea(port.Pixels());
}

TEST(SkiaOutline, CoversTheAnalyticArea) {
    // The line is 80 pixels long and the pen 20 wide. Round caps add two half discs of radius 10,
    // square caps 10 pixels at each end. Dashes of 2 and 1 pen widths are 40 on, 20 off, 20 on, so
    // 60 pixels are covered; 1 and 3 units of 5 pixels cover four times 5. A round nib stretched
    // to 25 percent has caps 2.5 pixels long, together an ellipse of pi * 10 * 2.5.
    const VekCrv::Polycurve line = Line({{24, 64}, {104, 64}});
    // The two legs cover 400 pixels each and share 100, which leaves 700. The join fills the outer
    // 10 by 10 corner: wholly as a miter, half as a bevel, as a quarter disc when round. A right
    // angle needs a miter ratio of about 1.41, so a limit of 1.2 turns it into a bevel.
    const VekCrv::Polycurve corner = Line({{30, 30}, {50, 30}, {50, 50}});
    // The side is 60 pixels. A stroke of 20 inside leaves a hole of 60 - 2 * 20 = 20, and one
    // outside grows the square to 60 + 2 * 20 = 100.
    const VekCrv::Polycurve square(SkiaPort::Box(34, 34, 94, 94));
    const struct {
        const char* name;
        const VekCrv::Polycurve& path;
        Change change;
        double area;
    } cases[] = {
        {"butt", line, [](auto&) {}, 80 * 20},
        {"kind 0", line, [](auto& o) { o.type = 0; }, 80 * 20},
        {"none", line, [](auto& o) { o.type = kOutlineNone; }, 0},
        {"round cap", line, [](auto& o) { o.cap = LineCap::Round; }, 80 * 20 + pi * 100},
        {"square cap", line, [](auto& o) { o.cap = LineCap::Square; }, 100 * 20},
        {"miter", corner, [](auto&) {}, 800},
        {"miter over its limit", corner, [](auto& o) { o.SetMiterLimitRatio(1.2); }, 750},
        {"round join", corner, [](auto& o) { o.join = LineJoin::Round; }, 700 + pi * 25},
        {"bevel", corner, [](auto& o) { o.join = LineJoin::Bevel; }, 750},
        {"dashes in pen widths", line, Dashes({2, 1}, 2), 60 * 20},
        {"dashes in their own unit", line, Dashes({1, 3}, 2, 5), 20 * 20},
        {"an odd count is solid", line, Dashes({1, 1, 1}, 3), 80 * 20},
        {"a dash longer than 32 bits can count", line, Dashes({10'737'419, 1}, 2, 1), 80 * 20},
        {"too large a count is solid", line, Dashes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 12), 80 * 20},
        {"nib along the line", line, [](auto& o) { o.stretch = 25, o.cap = LineCap::Round; }, 80 * 20 + pi * 25},
        {"nib across it", line, [](auto& o) { o.stretch = 25, o.nibAngle = 90'000'000; }, 80 * 5},
        {"pen matrix", line, [](auto& o) { o.type |= kOutlineScalesWithObject, o.penMatrix = {1, 0, 999, 0, 2, 999}; },
         80 * 40},
        {"inside", square, [](auto& o) { o.strokePosition = StrokePosition::Inside; }, 60 * 60 - 20 * 20},
        {"outside", square, [](auto& o) { o.strokePosition = StrokePosition::Outside; }, 100 * 100 - 60 * 60},
    };
    for (const auto& c : cases) {
        TOV_OUTLINE pen = Pen(kRed, 20);
        c.change(pen);
        // The tolerance shrinks with the area: where the expected area is 0, not even a trace of
        // ink is allowed.
        EXPECT_NEAR(StrokeArea(c.path, pen), c.area, 0.01 * c.area) << c.name;
    }
}

TEST(SkiaOutline, ThinLinesAreAPixelWide) {
    // At 64.5 the line runs through the centres of a pixel row, so a width of one pixel fills
    // exactly that row: 80 pixels.
    const VekCrv::Polycurve line = Line({{24, 64.5}, {104, 64.5}});
    EXPECT_NEAR(StrokeArea(line, Pen(kRed, 0.1)), 80, 1);
    EXPECT_NEAR(StrokeArea(line, Pen(kRed, 0.1), [](auto& p) { p.hairlines = false; }), 80, 1);
    EXPECT_NEAR(StrokeArea(line, Pen(kRed, 0.5), [](auto& p) { p.hairlines = false, p.noFlip = true; }), 40, 2)
        << "under a mirroring the least width does not apply";

    TOV_OUTLINE dashed = Pen(kRed, 0.5);
    Dashes({4, 12}, 2)(dashed);
    // Square caps must not lengthen the dashes of so thin a pen: 4 of each 16 units cover 80 / 4 =
    // 20 pixels, and one more pixel per dash would give at least 25.
    dashed.cap = LineCap::Square;
    EXPECT_NEAR(StrokeArea(line, dashed), 20, 1);

    // Turned off the axes, a dashed hairline keeps its dashes as long as on the device, a quarter of the line.
    const auto turned = [&](const TOV_OUTLINE& pen) {
        const SkiaPort port(128, 128);
        MATRIX turn;
        UTLRotateMatrixAround(turn, 45'000'000, SkiaPort::Length(64), SkiaPort::Length(64.5));
        const VekGfx::ScopedTransform transform(*port, turn);
        DrawShape(port, line, nullptr, &pen);
        return CoveredArea(port.Pixels());
    };
    // The ratio to the solid line cancels whatever width a slanting hairline gets, so only the
    // share of the dashes is left.
    EXPECT_NEAR(turned(dashed) / turned(Pen(kRed, 0.5)), 0.25, 0.03);
}

TEST(SkiaOutline, StaysTrueWhereFloatsAreCoarse) {
    // At this distance floats have steps of a quarter of a pixel, and across this line they do even when it is centred.
    constexpr int32_t kFar = 1 << 22;
    for (const int32_t reach : {1000, kFar}) {
        // The port shows 128 units on 64 pixels, two to a pixel, so a float step of 0.5 at 1 << 22
        // is a quarter of a pixel.
        const SkiaPort port(64, 64, [](auto& p) { p.sourceRect = {kFar, kFar + 128, kFar + 128, kFar}; });
        VekCrv::Polycurve line;
        // Both lines run past both sides of the port. With the longer reach the ends stay 1 << 22
        // away from the line's own middle, so moving the origin there does not make the numbers
        // small.
        line.MoveTo({kFar - reach, kFar + 64});
        line.LineTo({kFar + reach, kFar + 64});
        const TOV_OUTLINE pen(ColorOf(kRed), 40);
        DrawShape(port, line, nullptr, &pen);
        // The line lies at pixel 32 and the pen is 40 units, or 20 pixels, wide, so its rows are
        // 22 to 41 inclusive.
        EXPECT_EQ(InkBox(port.Pixels()), (tagRECT{0, 41, 63, 22})) << reach;
    }
}

TEST(SkiaOutline, GoesBehindTheFillOnRequest) {
    const TOV_FILL fill = Solid(kRed);
    TOV_OUTLINE pen = Pen(kBlue, 4);
    for (const bool behind : {false, true}) {
        const SkiaPort port(20, 20);
        pen.SetBehindFill(behind);
        DrawShape(port, SkiaPort::Box(4, 4, 16, 16), &fill, &pen);
        // The pen covers columns 2 to 5 and the box begins at 4. Column 3 sees the pen alone,
        // while at column 4 the fill and the pen compete.
        EXPECT_EQ(port.Pixels().At(3, 10), kBlue);
        EXPECT_EQ(port.Pixels().At(4, 10), behind ? kRed : kBlue);
    }
}

TEST(SkiaShapes, TakeMissingBundlesAndBoxes) {
    const SkiaPort port(8, 8);
    const auto square = SkiaPort::Box(0, 0, 4, 4);
    EXPECT_EQ(VekGfx::Send(port.BackEnd(), UDI_POLYCURVE(nullptr, square, nullptr)), UDIRC_OK);
    EXPECT_EQ(CoveredArea(port.Pixels()), 0);

    const TOV_FILL fill = Solid(kRed);
    DISPATTRIB bundle(&fill, nullptr);
    EXPECT_EQ(VekGfx::Send(port.BackEnd(), UDI_POLYCURVE(&bundle, square, nullptr)), UDIRC_OK);
    EXPECT_NEAR(CoveredArea(port.Pixels()), 16, 0.1);
}

TEST(SkiaMarks, LinkColourReplacesTheFillButNotTheOutline) {
    const TOV_FILL fill = Solid(kRed);
    const TOV_OUTLINE pen = Pen(kBlue, 2);
    CLR_COLORSPEC green = ColorOf(kGreen);
    for (const uint32_t followShape : {0, 1}) {
        const SkiaPort port(32, 32);
        TOV_URL link{.fillColor = &green, .followShape = followShape};
        DISPATTRIB bundle(&fill, &pen);
        bundle.url = &link;
        DrawShape(port, Line({{2, 2}, {30, 2}, {2, 30}}), bundle);
        const Picture picture = port.Pixels();
        EXPECT_EQ(picture.At(8, 8), kGreen);
        EXPECT_EQ(picture.At(8, 2), kBlue);
        // This pixel lies beyond the slanted side but within the triangle's box, so it tells a
        // colour that fills the box from one that follows the shape.
        EXPECT_EQ(picture.At(26, 26), followShape ? kNothing : kGreen);
    }
}

TEST(SkiaMarks, LinkColourOfAShapeWithoutABoxCoversTheShapesBox) {
    const TOV_FILL fill = Solid(kRed);
    CLR_COLORSPEC green = ColorOf(kGreen);
    TOV_URL link{.fillColor = &green, .followShape = 0};
    DISPATTRIB bundle(&fill, nullptr);
    bundle.url = &link;
    const SkiaPort port(32, 32);
    EXPECT_EQ(VekGfx::Send(port.BackEnd(), UDI_POLYCURVE(&bundle, Line({{2, 2}, {30, 2}, {2, 30}}), nullptr)),
              UDIRC_OK);
    const Picture picture = port.Pixels();
    EXPECT_EQ(picture.At(8, 8), kGreen);
    EXPECT_EQ(picture.At(26, 26), kGreen);
}

TEST(SkiaMarks, HatchCrossesTheWholeBoxSixPixelsApart) {
    const auto hatched = [](const CLR_COLORSPEC& color, int32_t degrees) {
        const SkiaPort port(128, 128);
        MATRIX turn;
        // The turn is around the centre of the box. Half its diagonal is about 57 pixels, so the
        // turned box still fits on the port, whose edges are 64 from there.
        UTLRotateMatrixAround(turn, degrees * 1'000'000, SkiaPort::Length(64), SkiaPort::Length(64));
        const VekGfx::ScopedTransform transform(*port, turn);
        TOV_OVERLAYHATCH hatch{color};
        DISPATTRIB bundle;
        bundle.overlayHatch = &hatch;
        DrawShape(port, SkiaPort::Box(24, 24, 104, 104), bundle);
        return port.Pixels();
    };
    EXPECT_EQ(InkBox(hatched(ColorOf(kRed), 0)), (tagRECT{24, 103, 103, 24}));
    // Turned by 45 degrees the lines are upright: each family covers a sixth.
    EXPECT_NEAR(CoveredArea(hatched(ColorOf(kRed), 45)) / (80 * 80), 1 - 25.0 / 36, 0.02);
    EXPECT_EQ(CoveredArea(hatched(CLR_COLORSPEC(), 0)), 0);
}

TEST(SkiaMarks, AnOverprintMarkWithoutAColourHidesTheLinksHatch) {
    // The overprint mark, when there is one, decides alone.
    CLR_COLORSPEC green = ColorOf(kGreen);
    const struct {
        std::optional<CLR_COLORSPEC> overprint;
        Rgba hatch;
    } cases[] = {{std::nullopt, kGreen}, {ColorOf(kRed), kRed}, {CLR_COLORSPEC(), kNothing}};
    for (const auto& [overprint, hatch] : cases) {
        const SkiaPort port(64, 64);
        TOV_URL link{.hatchColor = &green};
        // A mark without a colour and no mark at all are different inputs: the mark is built in
        // both cases, but the bundle gets it only in the first.
        TOV_OVERLAYHATCH mark{overprint.value_or(CLR_COLORSPEC())};
        DISPATTRIB bundle;
        bundle.url = &link;
        bundle.overlayHatch = overprint ? &mark : nullptr;
        DrawShape(port, SkiaPort::Box(8, 8, 56, 56), bundle);
        const Picture picture = port.Pixels();
        Rgba strongest = kNothing;
        for (int x = 8; x < 56; ++x) {
            if (picture.At(x, 32).alpha > strongest.alpha)
                strongest = picture.At(x, 32);
        }
        // The lines are thin and cross the row aslant, so none of its pixels is fully covered.
        EXPECT_EQ(
            (Rgba{strongest.red, strongest.green, strongest.blue, strongest.alpha > 128 ? uint8_t{255} : uint8_t{0}}),
            hatch)
            << overprint.has_value();
    }
}

// The probed columns are chosen so that a centred pen, covering 16 to 23, would fail. At the edge
// at 20 the inside stroke covers 20 to 27, the outside one 12 to 19, and the variable one, 8 to
// each side, 12 to 27.
TEST(SkiaOutline, OffCentreAndVariableStrokesKeepTheirPlaceAndTransparency) {
    const struct {
        Change change;
        int coveredX;
        int bareX;
    } cases[] = {
        {[](TOV_OUTLINE& pen) { pen.strokePosition = StrokePosition::Inside; }, 26, 18},
        {[](TOV_OUTLINE& pen) { pen.strokePosition = StrokePosition::Outside; }, 13, 21},
        {[](TOV_OUTLINE& pen) {
             for (const double distance : {0.0, 0.5, 1.0})
                 pen.variableWidth.AddNode({}, distance, false, SkiaPort::Length(8), SkiaPort::Length(8));
         },
         13, 30},
    };
    const TOV_FILL fill = Solid(kBlue);
    const TOV_LENS lens = Fade(50);
    for (const auto& [change, coveredX, bareX] : cases) {
        SCOPED_TRACE(testing::Message() << coveredX << ", " << bareX);
        TOV_OUTLINE pen = Pen(kRed, 8);
        change(pen);
        // With a fill the pieces are drawn in a layer.
        for (const TOV_FILL* inside : {static_cast<const TOV_FILL*>(nullptr), &fill}) {
            const SkiaPort port(80, 80);
            DrawShape(port, SkiaPort::Box(20, 20, 60, 60), inside, &pen, &lens);
            const Picture picture = port.Pixels();
            // The inside stroke lies over the blue fill, which must not show through: both fade as
            // one, so the colour stays pure red at half alpha.
            EXPECT_TRUE(IsNear(picture.At(coveredX, 40), {255, 0, 0, 127}));
            EXPECT_EQ(picture.At(bareX, 40).red, 0);
        }
    }
}

TEST(SkiaOutline, KindsThatThePenCannotDrawLookLikeTheSolidPen) {
    // The older solid kind, and kinds that mix bits, go to the outline renderer and still come out solid.
    const auto shape = SkiaPort::Box(8, 10, 32, 28);
    const auto drawn = [&](uint16_t kind) {
        TOV_OUTLINE pen = Pen(kBlue, 3);
        pen.type = static_cast<uint16_t>((pen.type & ~kOutlineKindMask) | kind);
        const SkiaPort port(40, 40);
        DrawShape(port, shape, nullptr, &pen);
        return port.Pixels();
    };
    const Picture solid = drawn(kOutlineSolid);
    // Checked first because two empty pictures would match as well. The edge is 2 * (24 + 18) = 84
    // pixels long and 3 wide, so 252.
    ASSERT_NEAR(CoveredArea(solid), 3 * 2 * (24 + 18), 1);
    for (const uint16_t kind : {0, kOutlineSolid | kOutlineDotDash})
        EXPECT_TRUE(PicturesMatch(drawn(kind), solid, {.levels = 2})) << kind;
}

TEST(SkiaOutline, RenderedPiecesShareTheObjectsTransparency) {
    const vek::OwnedBlock arrow = LopsidedArrowhead();
    TOV_OUTLINE pen = Pen(kBlue, 4);
    pen.endArrowhead = arrow.get();
    // A transparency aimed at the fill leaves the outline opaque. Where the line and the arrowhead
    // overlap, fading each alone would give an alpha of about 191 instead of 127.
    for (const auto& [target, alpha] : {std::pair{LensTarget::Outline, 127}, {LensTarget::Fill, 255}}) {
        const SkiaPort port(60, 30);
        const TOV_LENS lens = Fade(50, target);
        DrawShape(port, Line({{5, 10}, {55, 10}}), nullptr, &pen, &lens);
        // Drawn afterwards, to show that no transparency of the shape is left on the port.
        Fill(port, SkiaPort::Box(0, 25, 5, 30), kRed);
        const Picture picture = port.Pixels();
        // The line, the arrowhead, and where the two overlap.
        for (const tagPOINT pixel : {tagPOINT{10, 10}, {40, 15}, {41, 10}})
            EXPECT_NEAR(picture.At(pixel.x, pixel.y).alpha, alpha, 1);
        EXPECT_EQ(picture.At(2, 27), kRed);
    }
}

TEST(SkiaOutline, ThinRenderedPiecesFadeWithTheOutline) {
    // Pieces of a line a pixel wide or less come back as hairline outlines, which fade as the fills do.
    const vek::OwnedBlock arrow = LopsidedArrowhead();
    for (const double width : {0.0, 0.25, 1.0}) {
        TOV_OUTLINE pen = Pen(kBlue, width);
        pen.endArrowhead = arrow.get();
        const SkiaPort port(60, 30);
        const TOV_LENS lens = Fade(50, LensTarget::Outline);
        DrawShape(port, Line({{5, 10}, {55, 10}}), nullptr, &pen, &lens);
        const Picture picture = port.Pixels();
        // The line at y = 10 runs between two pixel rows, so its ink may be split over them. The
        // sum of the column is the same for any split: one pixel at half strength, about 128.
        int column = 0;
        for (int y = 0; y < 30; ++y)
            column += picture.At(15, y).alpha;
        EXPECT_NEAR(column, 128, 4) << width;
    }
}

}  // namespace
}  // namespace skia_test
