// Shapes, clips, fills and text on the colour raster port.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "backend/rip/bands.h"
#include "backend/rip/rip_test.h"
#include "support/fills.h"
#include "support/platform/fonts.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/polycurve.h"

namespace rip_test {
namespace {

using std::numbers::pi;

// Joins several outlines into one path. Points and types grow together, so that each point keeps
// the type at the same index.
struct Figure {
    void Add(vek::PathView path) {
        points.insert(points.end(), path.points.begin(), path.points.end());
        types.insert(types.end(), path.types.begin(), path.types.end());
    }
    operator vek::PathView() const { return {points, types}; }

    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
};

Figure Star(double radius) {
    const VekCrv::RectanglePath box = Grid::Box(0, 0, 1, 1);
    Figure star{.types = {box.types.begin(), box.types.end()}};
    // The box gives five node types: a start, the lines between and a closing node. A pentagram
    // needs six nodes, so one more line type goes in behind the start.
    star.types.insert(star.types.begin() + 1, box.types[1]);
    // Each step turns by 144 degrees. The sixth point, after two full turns, falls on the first
    // and closes the outline.
    for (int i = 0; i <= 5; ++i)
        star.points.push_back(Grid::At(64 + radius * std::sin(i * 0.8 * pi), 64 + radius * std::cos(i * 0.8 * pi)));
    return star;
}

TEST(RasterShapes, FillsCoverTheirAreaAsOnSkia) {
    constexpr double kRadius = 60;
    Figure disc, ring;
    disc.Add(Circle(64, 64, kRadius));
    ring.Add(disc);
    // Both circles run the same way, so the inner disc is wound twice: a hole in alternate mode
    // and filled in winding mode.
    ring.Add(Circle(64, 64, kRadius / 2));
    // The distance from the centre to the inner corners of the star, about 22.9. The star then
    // covers about 4041 pixels, and the pentagon in its middle, which alternate mode leaves empty,
    // about 1249.
    const double inner = kRadius * std::cos(0.4 * pi) / std::cos(0.2 * pi);
    const double star = 5 * kRadius * inner * std::sin(0.2 * pi);
    const double pentagon = 2.5 * inner * inner * std::sin(0.4 * pi);
    const double circle = pi * kRadius * kRadius;
    const struct {
        Figure figure;
        UDIFILLMODE mode;
        double area;
    } cases[] = {{disc, kFillModeAlternate, circle},
                 {ring, kFillModeAlternate, 0.75 * circle},
                 {ring, kFillModeWinding, circle},
                 {Star(kRadius), kFillModeAlternate, star - pentagon},
                 {Star(kRadius), kFillModeWinding, star}};
    for (const auto& c : cases) {
        RasterPort port(128, 128);
        const SkiaPort skia(128, 128);
        for (IUDI* target : {&port.BackEnd(), &skia.BackEnd()}) {
            Send<UDIMSG_SETFILLMODE>(*target, c.mode);
            Fill(*target, c.figure, kBlack);
        }
        // The area is checked by formula to one percent, and the shape itself against Skia, so an
        // error common to both ports would still show.
        EXPECT_NEAR(InkedArea(port.Pixels()), c.area, c.area / 100);
        EXPECT_TRUE(
            PicturesMatch(port.Pixels(), skia.Pixels().Flattened(), {.levels = 2, .radius = 1, .outliers = 0.002}));
    }
}

TEST(RasterShapes, TransparentResultOverWhiteIsTheOpaqueOne) {
    // One image handle serves both ports, and so has to outlive the two calls of draw.
    const udi::ImagePtr letter = HandleOf(RasterOf(LetterPicture(12, 12)));
    const auto draw = [&](const RasterPort::Setup& setup) {
        RasterPort port(64, 64, setup);
        IUDI& rip = port.BackEnd();
        Fill(rip, Circle(20, 20, 14.2), kRed);
        PushClip(rip, Circle(36, 30, 19.5));
        Fill(rip, Circle(34, 22, 17), MakeFill(MakeFountain(ClrFountainFillType::Radial)));
        EXPECT_EQ((PlacedImage{letter.get(), Inside(30, 30, 54, 54)}.SendTo(rip)), UDIRC_OK);
        // The clip goes before the line is drawn, as the line runs from (2, 60) to (61, 41), well
        // outside the clipping circle.
        PopClip(rip);
        const tagPOINT line[] = {Grid::At(2, 60), Grid::At(61, 41)};
        const CLR_COLORSPEC blue = Spec(kBlue);
        EXPECT_EQ(rip.PolyLine(line, 2, &blue), UDIRC_OK);
        return port.Result();
    };
    const Picture transparent = draw(RasterPort::Transparent);
    // A pixel that nothing has touched must stay wholly transparent; were it white, the flattened
    // comparison below could not tell.
    EXPECT_EQ(transparent.At(62, 2).alpha, 0);
    EXPECT_TRUE(PicturesMatch(transparent.Flattened(), draw({}), {.levels = 2}));
}

TEST(RasterShapes, PiecesOfAnOutlineArePaintedTogetherAtItsEnd) {
    RasterPort port(16, 16, RasterPort::Transparent);
    IUDI& rip = port.BackEnd();
    EXPECT_EQ(Send<UDIMSG_ENDOUTLINE>(rip), UDIRC_OK) << "no outline has been begun";

    // Under a half-covering clip, a second pass would show.
    PushClip(rip, Grid::Box(0, 4.5, 16, 16));
    TOV_OUTLINE outline(Spec(kBlue), 0);
    Send<UDIMSG_BEGINOUTLINE>(rip, UDI_OUTLINE{&outline});
    // The two pieces overlap in columns 6 to 8. They are only gathered here, so the pixel below is
    // still white.
    Fill(rip, Grid::Box(1, 2, 9, 8), kRed);
    Fill(rip, Grid::Box(6, 2, 14, 8), kRed);
    EXPECT_EQ(port.Pixels().At(7, 6), kWhite);
    EXPECT_EQ(Send<UDIMSG_ENDOUTLINE>(rip), UDIRC_OK);

    // An outline without pieces must paint nothing: the blue of the one before would turn green if
    // its pieces were kept.
    outline.color = Spec(kGreen);
    Send<UDIMSG_BEGINOUTLINE>(rip, UDI_OUTLINE{&outline});
    EXPECT_EQ(Send<UDIMSG_ENDOUTLINE>(rip), UDIRC_OK);
    const Picture picture = port.Result();
    // The pieces take the colour of the outline and not the red that they were sent with.
    EXPECT_EQ(picture.At(12, 6), kBlue);
    // Row 4 is half covered by the clip and column 7 lies in both pieces. One pass gives an alpha
    // of 128, two would give about 191.
    EXPECT_NEAR(picture.At(7, 4).alpha, 128, 1);
}

TEST(RasterShapes, ClipShapeKeepsAStrokeOnItsSide) {
    for (const StrokePosition position : {StrokePosition::Inside, StrokePosition::Outside}) {
        RasterPort port(16, 16);
        IUDI& rip = port.BackEnd();
        const VekCrv::RectanglePath shape = Grid::Box(0, 0, 8, 16);
        TOV_OUTLINE outline(Spec(kRed), 0);
        outline.strokePosition = position;
        // The shape covers the left half of the port, and the piece sent below lies half in it and
        // half out of it.
        Send(rip, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(shape)});
        Send<UDIMSG_BEGINOUTLINE>(rip, UDI_OUTLINE{&outline});
        Fill(rip, Grid::Box(4, 0, 12, 8), kRed);
        Send<UDIMSG_ENDOUTLINE>(rip);
        Fill(rip, Grid::Box(4, 8, 12, 16), kBlue);

        const Picture picture = port.Pixels();
        EXPECT_EQ(picture.At(6, 4), position == StrokePosition::Inside ? kRed : kWhite);
        EXPECT_EQ(picture.At(10, 4), position == StrokePosition::Inside ? kWhite : kRed);
        // The fill after the outline has ended must ignore the shape, and so looks the same on
        // both sides.
        EXPECT_EQ(picture.At(6, 12), picture.At(10, 12));
        // The shape is not used up by the outline: the port still answers it.
        UDI_CLIP_SHAPE kept;
        EXPECT_TRUE(AskClipShape(rip, kept));
    }
}

TEST(RasterShapes, SnappingSurvivesUnbalancedPops) {
    RasterPort port(8, 8);
    IUDI& rip = port.BackEnd();
    // These pops come before any push. They must not be remembered, or the push below would be
    // cancelled.
    Send<UDIMSG_POPSNAPMODE>(rip);
    Send<kMsgPopAntiAliasMode>(rip);
    Send<UDIMSG_PUSHSNAPMODE>(rip, 1);
    // With snapping, the edge at 1.3 moves to 1 and pixel 1 is fully black. Without it the pixel
    // would be covered by 0.7 only.
    Fill(rip, Grid::Box(1.3, 0, 3.7, 4), kBlack);
    Send<UDIMSG_POPSNAPMODE>(rip);
    Fill(rip, Grid::Box(1.5, 4, 3.7, 8), kBlack);
    EXPECT_EQ(port.Pixels().At(1, 1), kBlack);
    // Snapping is off again, so the edge at 1.5 covers half of the pixel.
    EXPECT_NEAR(port.Pixels().At(1, 6).red, 128, 1);
}

// Only a fill whose own outline is thin lies on pixel centres: one without an outline lies on their edges again.
TEST(RasterShapes, FillUnderAThinOutlineSnapsToPixelCenters) {
    TOV_OUTLINE thin(Spec(kRed), Grid::Length(0.1));
    TOV_OUTLINE wide(Spec(kRed), Grid::Length(4));
    const struct {
        const char* name;
        std::vector<TOV_OUTLINE*> outlines;  // of the fills begun, the last one drawn
        // The edge at 1.2 goes to the pixel centre 1.5 under a thin outline, which covers half of
        // pixel 1 and leaves 128. On the pixel edge at 1 it covers the whole pixel and leaves 0.
        int red;
    } cases[] = {{"thin", {&thin}, 128}, {"wide", {&wide}, 0}, {"none after thin", {&thin, nullptr}, 0}};
    for (const auto& [name, outlines, red] : cases) {
        SCOPED_TRACE(name);
        RasterPort port(8, 8, [](auto& p) { p.alignToPixel = true; });
        // In the last case the second fill begins without an outline and must replace the thin one
        // of the first.
        for (TOV_OUTLINE* outline : outlines)
            Send<UDIMSG_BEGINFILL>(port.BackEnd(), UDI_FILL{.outline = outline});
        Fill(port.BackEnd(), Grid::Box(1.2, 0, 6, 8), kBlack);
        EXPECT_NEAR(port.Pixels().At(1, 4).red, red, 1);
    }
}

TEST(RasterShapes, AMappingWithoutAnExtentLeavesTheOneInForce) {
    const tagSIZE none{0, 0}, flat{0, 4}, thin{4, 0};
    for (const auto& [logical, device] : {std::pair{tagSIZE{4000, 4000}, none},
                                          {tagSIZE{4000, 4000}, flat},
                                          {tagSIZE{4000, 4000}, thin},
                                          {none, tagSIZE{4, 4}}}) {
        RasterPort port(8, 8);
        IUDI& rip = port.BackEnd();
        const UDX_MAP_MODE before = AskMappingMode(rip).value();
        // A zero in either extent makes the mapping unusable. The message still succeeds, but
        // nothing of it is taken over, not even the device origin of (3, 3).
        EXPECT_EQ(Send<UDIMSG_SETMAPPINGMODE>(rip, UDX_MAP_MODE{{0, 0}, logical, {3, 3}, device}), UDIRC_OK);
        const UDX_MAP_MODE after = AskMappingMode(rip).value();
        EXPECT_EQ(after.logicalOrigin, before.logicalOrigin);
        EXPECT_EQ(after.logicalExtent, before.logicalExtent);
        EXPECT_EQ(after.deviceOrigin, before.deviceOrigin);
        EXPECT_EQ(after.deviceExtent, before.deviceExtent);
        // 2 by 3 pixels: the drawing scale is also the one from before the message.
        Fill(rip, Grid::Box(1, 1, 3, 4), kBlack);
        EXPECT_NEAR(InkedArea(port.Pixels()), 6, 0.01);
    }
}

TEST(RasterShapes, PiecesAfterTheBeginOfNoOutlineAreDrawnAsTheyCome) {
    RasterPort port(8, 8);
    IUDI& rip = port.BackEnd();
    EXPECT_EQ(Send<UDIMSG_BEGINOUTLINE>(rip, UDI_OUTLINE{}), UDIRC_OK);
    const CLR_COLORSPEC black = Spec(kBlack);
    const VekCrv::RectanglePath piece = VekCrv::BuildRectangle(Grid::Rect(0, 0, 4, 8));
    EXPECT_EQ(rip.PolyCurveFill(piece.points.data(), piece.types.data(), 5, &black), UDIRC_OK);
    // The piece of 4 by 8 pixels is there before the end of the outline, and the end must not
    // paint it once more.
    EXPECT_NEAR(InkedArea(port.Pixels()), 32, 0.01);
    EXPECT_EQ(Send<UDIMSG_ENDOUTLINE>(rip), UDIRC_OK);
    EXPECT_NEAR(InkedArea(port.Pixels()), 32, 0.01);
}

TEST(RasterClips, SoftClipsMultiplyAndPop) {
    RasterPort port(16, 16);
    IUDI& rip = port.BackEnd();
    // Each row is painted under another state of the clip stack, so one picture records them all.
    const auto row = [](int y) { return Grid::Box(0, y, 16, y + 1); };
    PushClip(rip, Grid::Box(4.5, 0, 12, 16));
    // Both clips cover half of pixel 4. Their product is a quarter, which leaves 191 of 255 in row
    // 0.
    PushClip(rip, Grid::Box(4.5, 0, 8, 16));
    Fill(rip, row(0), kBlack);
    PopClip(rip);
    // This clip replaces the half coverage of the first one instead of multiplying with it, so row
    // 1 shows 128. It does not widen the first: pixel 15 stays white.
    PushClip(rip, Grid::Box(4.5, 0, 16, 16), kClipModeReplace);
    Fill(rip, row(1), kBlack);
    PopClip(rip);
    PushClip(rip, Grid::Box(30, 30, 40, 40));
    // The clip before this one leaves nothing, and a larger clip on top must not bring anything
    // back. After its pop, row 2 is still empty.
    PushClip(rip, Grid::Box(0, 0, 16, 16));
    PopClip(rip);
    Fill(rip, row(2), kBlack);
    PopClip(rip);
    Fill(rip, row(3), kBlack);
    PopClip(rip);
    Fill(rip, row(4), kBlack);
    // One pop more than there were pushes; row 5 must be painted unclipped like row 4.
    PopClip(rip);
    Fill(rip, row(5), kBlack);

    const Picture picture = port.Pixels();
    const int halfCovered[] = {191, 128, 255, 128, 0, 0};
    for (int y = 0; y < 6; ++y) {
        EXPECT_NEAR(picture.At(4, y).red, halfCovered[y], 1) << y;
        EXPECT_EQ(picture.At(15, y), y < 4 ? kWhite : kBlack) << y;
    }
    UDIRGN strip = UDIRGN::OfXRange(0, 5);
    // A region given as a range of columns is refused with an error and not silently ignored.
    EXPECT_EQ(Send<UDIMSG_ADDCLIPPINGREGION>(rip, UDI_CLIPPINGREGION{&strip}), UDIRC_CLIPFAILED);
}

TEST(RasterFills, FountainsFollowTheirRampAcrossBands) {
    // Four million pixels need many bands, and the diagonal read below crosses them in both
    // directions.
    constexpr int kSide = 2000;
    for (const ClrFountainFillType type : {ClrFountainFillType::Linear, ClrFountainFillType::Radial}) {
        RasterPort port(kSide, kSide, [](auto& p) { p.antiAliasing = false; });
        Fill(port.BackEnd(), Grid::Box(0, 0, kSide, kSide), MakeFill(MakeFountain(type)));
        const _RIMAGE* image = port.Finish();
        double worst = 0;
        for (int i = 0; i < kSide; ++i) {
            const double x = (i + 0.5) / kSide;
            // The ramp is reckoned at the pixel centre. For i = 500, x is 0.25025: the linear fill
            // should hold about 64 there, the radial one about 75, and outside its circle 0.
            const double ramp =
                type == ClrFountainFillType::Linear ? x : std::max(1 - std::hypot(x - 0.5, x - 0.5) * 2, 0.0);
            worst = std::max(worst, std::abs(*RIPGetImageDataPtr(image, i, i) - 255 * ramp));
        }
        EXPECT_LE(worst, 1.5);
    }
}

// A fountain without a step count of its own takes that of the port, and keeps having none.
TEST(RasterFills, FountainWithoutStepsTakesThoseOfThePort) {
    TOV_FILL fill = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    // Zero stands for no count of its own. The same fill is used on all three ports, so a count
    // written back by the first would show on the next.
    fill.GetFountain().SetNumSteps(0);
    for (const int32_t steps : {2, 5, 256}) {
        SCOPED_TRACE(steps);
        RasterPort port(128, 4, [&](auto& p) {
            p.antiAliasing = false;
            p.SetDefaultFountainStep(steps);
        });
        Fill(port.BackEnd(), Grid::Box(0, 0, 128, 4), fill);
        const Picture picture = port.Pixels();
        std::set<uint8_t> levels;
        for (int x = 0; x < 128; ++x)
            levels.insert(picture.At(x, 2).red);
        // Across 128 columns no more than 128 levels can appear, even with 256 steps.
        EXPECT_EQ(levels.size(), std::min(steps, 128));
        EXPECT_EQ(fill.GetFountain().GetNumSteps(), 0);
    }
}

TEST(RasterFills, BandsStayWithinTheirBudget) {
    rip::FillBands bands;
    const R_IMG_ENUM types[] = {kRasterCMYK, kRasterCoverage};
    // One object serves all three areas and has to be fitted anew each time. A CMYK row of 100,001
    // pixels takes 400,004 bytes, so two of them would already pass the budget.
    for (const tagSIZE area : {tagSIZE{2000, 2000}, {3, 1'000'000}, {100'001, 40}}) {
        EXPECT_GT(bands.Reserve(vek::RRectAt(0, 0, area.cx, area.cy), types).cx, 0);
        EXPECT_LE(RIPGetDataSize(bands[0]), 524288u);
    }
    EXPECT_EQ(rip::BandSize(vek::RRectAt(0, 0, 500, 500), 1).cx, 32);
}

TEST(RasterFills, PostScriptPlaceholderRunsOnAcrossBands) {
    const TOV_FILL fill = MakeFill(TovFillType::PostScript);
    const VekCrv::RectanglePath box = Grid::Box(13, 5, 700, 300);
    // Without the placeholder option the port cannot draw this fill and has to say so.
    EXPECT_EQ(DrawShape(&RasterPort(4, 4).BackEnd(), box, &fill), UDIRC_FAILED);

    RasterPort port(700, 300, [](auto& p) { p.postScriptPlaceholder = p.rasterizeWithTransparency = true; });
    Fill(port.BackEnd(), box, fill);
    constexpr uint8_t kRows[] = {0xFF, 0xBB, 0xBD, 0xBD, 0x9B, 0xAB, 0x9D, 0xFF};
    const Picture expected = DrawPicture(700, 300, [&](int x, int y) {
        // The pattern repeats every 8 pixels and is anchored at the origin of the port. The box
        // starts at (13, 5), so a pattern counted from the corner of the shape or of a band would
        // be out of step. The high bit is the leftmost pixel.
        return x < 13 || y < 5 ? Rgba{.alpha = 0} : kRows[y % 8] & 0x80 >> x % 8 ? kWhite : kBlack;
    });
    EXPECT_TRUE(PicturesMatch(port.Result(), expected));
}

TEST(RasterFills, GlassLensTintsWhatLiesBelowIt) {
    RasterPort port(16, 16);
    Fill(port.BackEnd(), Grid::Box(0, 0, 8, 16), kRed);
    TOV_LENS lens{.kind = LensKind::Glass};
    // A rate of 1000 is the full inversion: red turns to cyan and white to black.
    lens.glass = {TintKind::Invert, 1000, Spec(kBlack)};
    // There is no fill, so the colours inside the box can only come from the pixels already on the
    // port.
    EXPECT_EQ(DrawShape(&port.BackEnd(), Grid::Box(4, 4, 12, 12), nullptr, nullptr, &lens), UDIRC_OK);
    const Picture expected = DrawPicture(16, 16, [](int x, int y) {
        const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
        return inside ? (x < 8 ? Rgba{0, 255, 255} : kBlack) : (x < 8 ? kRed : kWhite);
    });
    EXPECT_TRUE(PicturesMatch(port.Pixels(), expected));
}

// A shape of which the clip leaves nothing changes no pixel and is a success, whatever its fill or lens.
TEST(RasterFills, AShapeOutsideTheClipIsASuccess) {
    const TOV_FILL uniform(Spec(kRed));
    const TOV_FILL fountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    TOV_LENS glass{.kind = LensKind::Glass};
    glass.glass = {TintKind::Invert, 1000, Spec(kBlack)};
    const std::pair<const TOV_FILL*, const TOV_LENS*> cases[] = {
        {&uniform, nullptr}, {&fountain, nullptr}, {nullptr, &glass}};
    for (const auto& [fill, lens] : cases) {
        RasterPort port(32, 32);
        // The clip ends at 8 and the shape starts at 16, so nothing is left for the fill or for
        // the lens, which has no pixels to read either.
        PushClip(port.BackEnd(), Grid::Box(0, 0, 8, 8));
        EXPECT_EQ(DrawShape(&port.BackEnd(), Grid::Box(16, 16, 30, 30), fill, nullptr, lens), UDIRC_OK);
        const Picture picture = port.Pixels();
        EXPECT_TRUE(std::ranges::all_of(picture.pixels, [](const Rgba& pixel) { return pixel == kWhite; }));
    }
}

TEST(RasterFills, MarksShowOnlyForDisplay) {
    const TOV_FILL fill(Spec(kRed));
    CLR_COLORSPEC green = Spec(kGreen), blue = Spec(kBlue);
    TOV_URL link{.hatchColor = &blue, .fillColor = &green};
    DISPATTRIB bundle(&fill, nullptr);
    bundle.url = &link;
    for (const auto& [forDisplay, followShape] : {std::pair{false, false}, {true, false}, {true, true}}) {
        RasterPort port(32, 32, [&](auto& p) { p.forDisplay = forDisplay; });
        // The bundle holds a pointer to the link, so the change takes effect without building the
        // bundle again.
        link.followShape = followShape;
        EXPECT_EQ(DrawShape(&port.BackEnd(), Circle(16, 16, 15), bundle), UDIRC_OK);
        const Picture picture = port.Pixels();
        // For display, column 16 lies on a line of the hatch and column 17 between lines. In print
        // both keep the red of the fill.
        EXPECT_EQ(picture.At(16, 16), forDisplay ? kBlue : kRed);
        EXPECT_EQ(picture.At(17, 16), forDisplay ? kGreen : kRed);
        // This pixel is about 18 away from the centre, outside the circle of 15 but inside its
        // box. The mark reaches it only when it does not follow the shape.
        EXPECT_EQ(picture.At(3, 2), forDisplay && !followShape ? kGreen : kWhite);
    }
}

// A hatch, which follows its shape or not, stays within the clip around the shape.
TEST(RasterFills, MarksKeepToTheClip) {
    const TOV_FILL fill(Spec(kRed));
    TOV_OVERLAYHATCH hatch{.color = Spec(kBlue)};
    DISPATTRIB bundle(&fill, nullptr);
    bundle.overlayHatch = &hatch;
    for (const bool followShape : {false, true}) {
        SCOPED_TRACE(followShape);
        RasterPort port(32, 32, [](auto& p) { p.forDisplay = true; });
        hatch.followShape = followShape ? 1 : 0;
        PushClip(port.BackEnd(), Grid::Box(0, 0, 16, 32));
        EXPECT_EQ(DrawShape(&port.BackEnd(), Circle(16, 16, 15), bundle), UDIRC_OK);
        const Picture picture = port.Pixels();
        int hatched = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                hatched += picture.At(x, y) == kBlue;
                // The clip ends at column 16, and the circle goes on to 31. From column 17 on,
                // nothing may be painted in either mode.
                if (x >= 17) {
                    ASSERT_EQ(picture.At(x, y), kWhite) << x << ", " << y;
                }
            }
        }
        // Shows that the hatch was drawn at all; without it, an empty hatch would pass the check
        // above.
        EXPECT_GT(hatched, 16);
    }
}

TEST(RasterText, MaskCurvesAndBarsLandInOnePlace) {
    UseFixedFonts();
    const TXT_FontInfo font = FontInfo(Grid::Length(30));
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Rfg");
    const tagPOINT positions[] = {Grid::At(24, 30), Grid::At(50, 30), Grid::At(64, 30)};
    const auto draw = [&](const TOV_FILL& fill, const RasterPort::Setup& setup = {}) {
        RasterPort port(96, 80, setup);
        DISPATTRIB bundle(&fill, nullptr);
        // The text is turned by 10 degrees, so the ways of drawing it must agree on the placing of
        // turned letters too.
        MATRIX turn = Turn(10);
        EXPECT_EQ(Send(port.BackEnd(), UDI_SIMPLETEXT(&bundle, font.fontId, font.fontStyle, font.size, 0,
                                                      characters.data(), 3, &turn, positions, nullptr, false)),
                  UDIRC_OK);
        return port.Result().Flattened();
    };
    const TOV_FILL black(Spec(kBlack));
    // With black at each stop the fountain looks like the plain fill but still has to be drawn as
    // a fountain. Any difference then comes from the way of drawing, not from the colour.
    TOV_FILL flatFountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    for (CLR_FOUNTCOLOR& stop : flatFountain.GetFountain().GetColors())
        stop.color = Spec(kBlack);

    const Picture mask = draw(black);
    // Guards the comparisons below, which two empty pictures would pass.
    EXPECT_GT(InkedArea(mask), 250);
    EXPECT_TRUE(PicturesMatch(mask, draw(flatFountain), {.levels = 64}));
    EXPECT_TRUE(PicturesMatch(mask, draw(black, RasterPort::Transparent), {.levels = 1}));
    // Without smoothing no pixel may be partly covered, so only the two pure colours can occur.
    for (const Rgba& pixel : draw(black, [](auto& p) { p.antiAliasing = false; }).pixels)
        ASSERT_TRUE(pixel == kWhite || pixel == kBlack);
    // The letters are 30 high, below the threshold of 40, so bars stand in for them. They must
    // leave ink but not the same pixels as the letters.
    const Picture bars = draw(black, [](auto& p) { p.greekingThreshold = 40; });
    EXPECT_GT(InkedArea(bars), 50);
    EXPECT_NE(bars.pixels, mask.pixels);
}

}  // namespace
}  // namespace rip_test
