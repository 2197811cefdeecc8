// The Skia port's targets, orientation, clips, transforms and snapping.
#include "backend/skia/paths.h"
#include "backend/skia/skia_test.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkSurface.h"
#include "port/brackets.h"
#include "port/queries.h"
#include "support/platform/rasters.h"
#include "vekgfx/port.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"

namespace skia_test {
namespace {

using namespace VekGfx;
using ColorType = UDI_SKIA_PARAM::ColorType;

constexpr int kWidth = 120;
constexpr int kHeight = 80;

// A new raster surface starts out fully transparent, so whatever is not drawn on stays empty in
// the comparison.
sk_sp<SkSurface> NewSurface() {
    return SkSurfaces::Raster(SkImageInfo::MakeN32Premul(kWidth, kHeight));
}

/// A lopsided leaf with a square inside that runs the same way round.
void SendScene(IUDI& port) {
    VekCrv::Polycurve leaf = Line({{4, 4}, {40, 8}});
    leaf.CubicTo(SkiaPort::At(56, 30), SkiaPort::At(20, 60), SkiaPort::At(6, 34));
    leaf.CloseLastSubpathWithOptionalLine();
    // As the square runs the same way round as the leaf, the even-odd rule leaves it as a hole
    // while the winding rule fills it. The scene uses both.
    leaf.CreateRectangleSubpath(SkiaPort::Rect(14, 14, 26, 24));

    Fill(&port, leaf, kRed);
    {
        // The block takes back the clip, the mapping and the fill mode before the blue leaf is
        // sent. Without it that leaf would be clipped and stretched as well.
        const ScopedClip clip(port, UDIRGN::OfRect(SkiaPort::Rect(60, 0, 110, 30)));
        // The mapping stretches x by 75 / 50 = 1.5, leaves y as it is and carries (4, 4) to (50,
        // 2). The corner of the square at (14, 14) lands on (65, 12).
        const ScopedMapping mapping(port, SkiaPort::Rect(4, 4, 54, 54), SkiaPort::Rect(50, 2, 125, 52));
        const ScopedFillMode winding(port, kFillModeWinding);
        Fill(&port, leaf, kGreen);
    }
    const VekCrv::Polycurve wedge = Line({{30, 40}, {118, 44}, {60, 79}});
    // The clip goes on before the transform, so the wedge stays where it is and only the leaf is
    // turned.
    const ScopedClip clip(port, wedge);
    MATRIX turn;
    // Angles are in millionths of a degree, so this is the 30 degrees that ExpectedScene passes to
    // Skia. The move is added after the turn and thus isn't turned itself.
    UTLRotateMatrix(turn, 30'000'000);
    UTLTranslateMatrix(turn, SkiaPort::Length(62), SkiaPort::Length(30));
    const ScopedTransform transform(port, turn);
    Fill(&port, leaf, kBlue);
}

/// The same in pixels, with row 0 at the bottom.
Picture ExpectedScene() {
    const sk_sp<SkSurface> surface = NewSurface();
    SkCanvas& canvas = *surface->getCanvas();
    // The path is built anew for each colour because the fill rule is part of an SkPath, whereas
    // the port takes it as a mode.
    const auto leaf = [&](SkColor4f color, SkPathFillType rule) {
        SkPaint paint(color);
        paint.setAntiAlias(true);
        SkPathBuilder path(rule);
        path.moveTo(4, 4).lineTo(40, 8).cubicTo(56, 30, 20, 60, 6, 34).close().addRect({14, 14, 26, 24});
        canvas.drawPath(path.detach(), paint);
    };
    leaf(SkColors::kRed, SkPathFillType::kEvenOdd);
    canvas.save();
    canvas.clipRect({60, 0, 110, 30});
    // Skia applies the rightmost matrix first: the corner (4, 4) goes to zero, is scaled there and
    // then moves to (50, 2), just as the mapping in SendScene does it.
    canvas.concat(SkMatrix::Translate(50, 2) * SkMatrix::Scale(1.5f, 1) * SkMatrix::Translate(-4, -4));
    leaf(SkColors::kGreen, SkPathFillType::kWinding);
    canvas.restore();
    // The restore above has dropped the green leaf's clip and matrix, so the wedge is clipped in
    // plain page coordinates. It must come before the translation and the turn, which would
    // otherwise move it too.
    canvas.clipPath(SkPathBuilder().moveTo(30, 40).lineTo(118, 44).lineTo(60, 79).detach(), true);
    canvas.translate(62, 30);
    canvas.rotate(30);
    leaf(SkColors::kBlue, SkPathFillType::kEvenOdd);
    return PixelsOf(*surface).Flattened();
}

TEST(SkiaTargets, SceneMatchesPlainSkiaOnEveryTarget) {
    const Picture upright = ExpectedScene();
    // A port with noFlip stores the rows the other way up, so row 0 is expected to hold row 79 of
    // the upright picture.
    const Picture mirrored = DrawPicture(kWidth, kHeight, [&](int x, int y) { return upright.At(x, kHeight - 1 - y); });
    // The port only draws into this raster and the test owns it. It has to outlive the loop, since
    // it is read once more after the last port is gone.
    const vek::RasterPtr given = BlankRaster(kRasterRGBA, kWidth, kHeight);
    const sk_sp<SkSurface> surface = NewSurface();
    const SkiaPort::Setup targets[] = {
        [](auto&) {},
        [](auto& p) { p.colorType = ColorType::Rgba; },
        [](auto& p) { p.noFlip = true; },
        [&](auto& p) { p.raster = given.get(), p.createRaster = false, p.colorType = ColorType::Rgba; },
        [&](auto& p) { p.canvas = surface->getCanvas(), p.surface = surface; },
    };
    for (const SkiaPort::Setup& target : targets) {
        const SkiaPort port(kWidth, kHeight, target);
        ASSERT_NE(port.get(), nullptr);
        SendScene(*port);
        EXPECT_TRUE(PicturesMatch(port.Pixels().Flattened(), port.Params().noFlip ? mirrored : upright,
                                  {.levels = 1, .radius = 1}));
    }
    // The fourth target drew into this raster. Reading it without the port shows that the stored
    // byte order is the one the raster type promises.
    EXPECT_EQ(PictureOf(given.get()).At(8, 8), kRed) << "the raster library reads the same bytes the same way";
}

TEST(SkiaTargets, NoPortWithoutSomethingToDrawOn) {
    const vek::RasterPtr bgr = BlankRaster(kRasterBGR, 4, 4);
    const vek::RasterPtr tiled(RIPCreateImageEx(kRasterBGRA, 4, 4, 0, 0, kRasterTiled));
    // In turn: an unknown byte order, an empty width, no target at all, a raster without a fourth
    // byte and a raster that is stored in tiles. Each must give a null port and not one that fails
    // later.
    const SkiaPort::Setup unusable[] = {
        [](auto& p) { p.colorType = ColorType{5}; },
        [](auto& p) { p.width = 0; },
        [](auto& p) { p.createRaster = false; },
        [&](auto& p) { p.createRaster = false, p.raster = bgr.get(); },
        [&](auto& p) { p.createRaster = false, p.raster = tiled.get(); },
    };
    for (const SkiaPort::Setup& setup : unusable)
        EXPECT_EQ(SkiaPort(4, 4, setup).get(), nullptr);
    EXPECT_EQ(UDICreatePort(UDIPORT_SKIA, nullptr, {}), nullptr);
}

TEST(SkiaTargets, GivenRasterKeepsItsClipRectangle) {
    const vek::RasterPtr raster = BlankRaster(kRasterBGRA, 10, 10);
    // The blank raster is cleared to transparent, so that InkBox finds only what the port has
    // drawn.
    RIPMemsetData(raster.get(), 0);
    const tagRECT clip{2, 8, 5, 3};
    RIPSetClipRect(raster.get(), &clip);
    const SkiaPort port(10, 10, [&](auto& p) { p.createRaster = false, p.raster = raster.get(); });
    FillAll(port, kRed);
    // The fill covers all of the 10 by 10 pixels, yet ink may only appear in columns 2 to 5 and
    // rows 3 to 8. InkBox counts its last column and row as inside, as the clip rectangle does.
    EXPECT_EQ(InkBox(port.Pixels()), clip);
}

TEST(SkiaTargets, CallersCanvasSurvivesUnbalancedStreams) {
    const sk_sp<SkSurface> surface = NewSurface();
    SkCanvas& canvas = *surface->getCanvas();
    // This save makes the count 2. The port must hand the canvas back at that depth, with the clip
    // and the translation set here.
    canvas.save();
    canvas.clipRect({5, 5, 50, 50});
    canvas.translate(10, 20);
    {
        const SkiaPort port(kWidth, kHeight, [&](auto& p) { p.canvas = &canvas; });
        IUDI& backEnd = port.BackEnd();
        // Nothing has been pushed yet, so each of these pops is one too many. They must be
        // accepted without undoing the caller's own save, clip or translation.
        for (const UDIMSG_TYPE pop :
             {UDIMSG_REMOVELASTCLIPPINGREGION, UDIMSG_POPMAPPINGMODE, UDIMSG_RESTORELASTGLOBALTRANSFO})
            EXPECT_EQ(backEnd.ObjectConductor(pop, nullptr), UDIRC_OK);
        EXPECT_EQ(Send(backEnd, UDI_CLIP_SHAPE()), UDIRC_OK);
        // The caller's translation still applies: the box lands on columns 10 to 69 and rows 20 to
        // 23, and the caller's clip cuts it off after column 49.
        Fill(port, SkiaPort::Box(0, 0, 60, 4), kRed);

        // This clip and the transform after it are never popped. They are still in force when the
        // port is destroyed, which has to unwind them.
        PushClip(backEnd, UDIRGN::OfRect(SkiaPort::Rect(0, 0, 2, 2)), kClipModeReplace);
        Send<UDIMSG_ADDGLOBALTRANSFO>(backEnd, TamMath::ConstructScaleMatrix(2, 3));
    }
    EXPECT_EQ(InkBox(PixelsOf(*surface)), (tagRECT{10, 23, 49, 20}));
    // Had an early pop reached the caller's save, the count would be 1. Had a late push been left
    // behind, it would be above 2.
    EXPECT_EQ(canvas.getSaveCount(), 2);
    EXPECT_EQ(canvas.getLocalToDeviceAs3x3(), SkMatrix::Translate(10, 20));
    EXPECT_EQ(canvas.getDeviceClipBounds(), SkIRect::MakeLTRB(5, 5, 50, 50));
}

TEST(SkiaState, ClipShapeKeepsTheInsideOrTheOutsideAndIsHandedOut) {
    const auto square = SkiaPort::Box(2, 2, 6, 6);
    // The square covers 4 * 4 = 16 of the 100 pixels, so the outside is 84.
    for (const auto& [position, area] : {std::pair{StrokePosition::Inside, 16}, {StrokePosition::Outside, 84}}) {
        const SkiaPort port(10, 10);
        UDI_CLIP_SHAPE answer;
        {
            const ScopedClipShape clip(port.BackEnd(),
                                       {UDI_POLYCURVEDATA::Over(square), static_cast<uint16_t>(position), 7});
            FillAll(port, kRed);
            // The port must hand out the shape while the clip is in force. The same question after
            // the block has to be answered with false, so the clip shape can't outlive its scope.
            ASSERT_TRUE(AskClipShape(port.BackEnd(), answer));
            EXPECT_EQ(VekCrv::Polycurve(answer.Path()), VekCrv::Polycurve(square));
            EXPECT_EQ(answer.strokePosition, static_cast<uint16_t>(position));
        }
        EXPECT_NEAR(CoveredArea(port.Pixels()), area, 0.1);
        EXPECT_FALSE(AskClipShape(port.BackEnd(), answer));
    }
}

TEST(SkiaState, BandRegionsAreRefusedAndFlatMappingsKeepTheScale) {
    const SkiaPort port(10, 10);
    // A region that is bounded in x alone is reported as a failed clip.
    EXPECT_EQ(PushClip(port.BackEnd(), UDIRGN::OfXRange(0, 1), kClipModeIntersect), UDIRC_CLIPFAILED);
    // Neither a clip without its region nor a mapping without its rectangles is taken.
    EXPECT_EQ(Send<UDIMSG_ADDCLIPPINGREGION>(port.BackEnd(), UDI_CLIPPINGREGION{}), UDIRC_BADPARAM);
    tagRECT target = SkiaPort::Rect(3, 4, 9, 6);
    EXPECT_EQ(Send<UDIMSG_PUSHMAPPINGMODE>(port.BackEnd(), UDI_MAPPINGMODE{.logical = nullptr, .target = &target}),
              UDIRC_BADPARAM);
    {
        // The logical rectangle has no width, so no scale can be worked out for x and it stays at
        // 1. In y the height 1 becomes 2. The box of 2 by 2 thus covers columns 3 and 4 and rows 4
        // to 7.
        const ScopedMapping flat(port.BackEnd(), SkiaPort::Rect(0, 0, 0, 1), SkiaPort::Rect(3, 4, 9, 6));
        Fill(port, SkiaPort::Box(0, 0, 2, 2), kRed);
    }
    EXPECT_EQ(InkBox(port.Pixels()), (tagRECT{3, 7, 4, 4}));
    // The mapping has ended with its block, so only the port's own conversion from units to pixels
    // is left.
    EXPECT_EQ(port.BackEnd().LogToDev(SkiaPort::Rect(1, 2, 3, 4)), (tagRECT{1, 4, 3, 2}));
}

TEST(SkiaSnapping, FillsAndClipsLandOnWholePixels) {
    // Draws one rectangle either as a fill or as a clip over a full fill, and returns the area it
    // covers. Both ways must snap to the same pixels.
    const auto area = [](const SkiaPort::Setup& setup, int32_t mode, const tagRECT& rect, bool asClip) {
        const SkiaPort port(16, 16, setup);
        const ScopedSnapMode outer(*port, 1);
        // The mode is a stack whose top counts. Snapping is on underneath in each case, so a 0
        // here has to hide it.
        const ScopedSnapMode inner(*port, mode);
        const ScopedClip clip(*port, UDIRGN::OfRect(asClip ? rect : SkiaPort::Rect(0, 0, 16, 16)));
        Fill(port, asClip ? SkiaPort::Box(0, 0, 16, 16) : VekCrv::BuildRectangle(rect), kRed);
        return CoveredArea(port.Pixels());
    };
    // The edges at 0.2, 10.6 and 10.4 go to 0, 11 and 10, which makes 110 pixels. Without snapping
    // the area stays at about 106, far enough away to tell the two apart.
    const tagRECT rect = SkiaPort::Rect(0.2, 0.2, 10.6, 10.4);
    EXPECT_NEAR(area({}, 1, rect, false), 11 * 10, 0.1);
    EXPECT_NEAR(area({}, 1, rect, true), 11 * 10, 0.1);
    EXPECT_NEAR(area({}, 0, rect, false), 10.4 * 10.2, 1) << "a zero on top turns snapping off";

    // The right edge lies a single unit above 10.5 pixels and must still go to 10. Plain rounding
    // of the exact value would give 11 columns and an area of 44.
    const tagRECT hairAbove{0, SkiaPort::Length(4), SkiaPort::Length(10.5) + 1, 0};
    EXPECT_NEAR(area({}, 1, hairAbove, false), 10 * 4, 0.1);
}

TEST(SkiaSnapping, TurnedClipRectanglesKeepTheirSize) {
    // A turned rectangle has no edge on the grid; the box round it would let four times as much through.
    const SkiaPort port(64, 64);
    MATRIX turn;
    // The turn is about the middle of the clip rectangle, which therefore stays well inside the
    // picture, and its area of 256 is the same as before the turn.
    UTLRotateMatrixAround(turn, 45'000'000, SkiaPort::Length(32), SkiaPort::Length(32));
    // The transform has to be in force before the clip is sent, or the rectangle would lie
    // straight and snap like any other.
    const ScopedTransform transform(*port, turn);
    const ScopedSnapMode snap(*port, 1);
    const ScopedClip clip(*port, UDIRGN::OfRect(SkiaPort::Rect(24, 24, 40, 40)));
    FillAll(port, kRed);
    EXPECT_NEAR(CoveredArea(port.Pixels()), 16 * 16, 2);
}

TEST(SkiaSnapping, OddStrokesCoverWholeRows) {
    // Widths go to whole pixels but never below one: 0 and 1.4 both give one row, 2.2 gives two
    // and 3.3 three.
    for (const auto& [width, rows] : {std::pair{0.0, 1}, {1.4, 1}, {2.2, 2}, {3.3, 3}}) {
        const SkiaPort port(16, 16);
        const ScopedSnapMode snap(*port, 1);
        const TOV_OUTLINE pen = Pen(kRed, width);
        DrawShape(port, Line({{1, 7.2}, {15, 7.2}}), nullptr, &pen);
        const Picture picture = port.Pixels();
        int full = 0;
        // Column 8 is far from both ends of the line, so the caps play no part. A row that is
        // neither empty nor full means that the stroke has missed the grid, even if its width is
        // right.
        for (int y = 0; y < 16; ++y) {
            const int alpha = picture.At(8, y).alpha;
            EXPECT_TRUE(alpha <= 4 || alpha >= 251) << width << " row " << y << ": " << alpha;
            full += alpha > 128;
        }
        EXPECT_EQ(full, rows) << width;
    }
}

TEST(SkiaSnapping, StrokesKeepTheirWidthUnderTurns) {
    for (const int32_t degrees : {45, 90, 135, 180}) {
        const SkiaPort port(64, 64, [](auto& p) { p.hairlines = false; });
        MATRIX turn;
        // The line is 50 pixels long and has its middle at the pivot, so it stays inside the
        // picture at each angle.
        UTLRotateMatrixAround(turn, degrees * 1'000'000, SkiaPort::Length(32), SkiaPort::Length(32));
        const ScopedTransform transform(*port, turn);
        const ScopedSnapMode snap(*port, 1);
        const TOV_OUTLINE pen = Pen(kRed, 5.2);
        DrawShape(port, Line({{7, 32}, {57, 32}}), nullptr, &pen);
        // The area divided by the length of 50 is the mean width, which works at angles where no
        // row or column lies along the stroke.
        EXPECT_NEAR(CoveredArea(port.Pixels()) / 50, 5, 0.25) << degrees;
    }
}

TEST(SkiaPaths, RectanglesFillAsTheirPathsDo) {
    // Whether a rectangle lies on whole pixels or not, what the port draws is what Skia draws for its path.
    struct Box {
        double left, bottom, right, top;
    };
    const struct {
        const char* name;
        std::vector<Box> boxes;
    } cases[] = {
        {"on whole pixels", {{2, 3, 30, 19}, {20, 10, 60, 40}, {50, 50, 51, 51}, {0, 0, kWidth, 2}}},
        {"between pixels", {{2.5, 3, 30, 19.25}, {20.1, 10.9, 60.7, 40.3}, {50.5, 50.5, 51, 51}}},
        {"partly outside", {{-5, -5, 10, 10}, {kWidth - 4, kHeight - 3, kWidth + 9, kHeight + 6}}},
    };
    // A fade of 40 per cent leaves 0.6 * 255 = 153, the alpha that the plain Skia paint is given.
    const TOV_LENS fade = Fade(40);
    constexpr uint8_t kFadedAlpha = 153;
    for (const auto& [name, boxes] : cases) {
        SCOPED_TRACE(name);
        const sk_sp<SkSurface> surface = NewSurface();
        const SkiaPort port(kWidth, kHeight,
                            [&](UDI_SKIA_PARAM& p) { p.canvas = surface->getCanvas(), p.surface = surface; });
        const sk_sp<SkSurface> expected = NewSurface();
        // Even boxes are solid red and odd ones faded blue. They go onto the same surface one
        // after the other, so where they overlap, as in columns 20 to 29 of the first case, the
        // blending is compared too.
        for (size_t i = 0; i < boxes.size(); ++i) {
            const auto [left, bottom, right, top] = boxes[i];
            const Rgba color = i % 2 == 0 ? kRed : kBlue;
            const TOV_FILL fill = Solid(color);
            EXPECT_EQ(DrawShape(port, SkiaPort::Box(left, bottom, right, top), &fill, nullptr, i % 2 ? &fade : nullptr),
                      UDIRC_OK);
            SkPaint paint(SkColor4f::FromColor(SkColorSetRGB(color.red, color.green, color.blue)));
            paint.setAntiAlias(true);
            if (i % 2)
                paint.setAlpha(kFadedAlpha);
            // Row 0 of both pictures is the bottom of the page.
            const SkRect rect = SkRect::MakeLTRB(static_cast<float>(left), static_cast<float>(bottom),
                                                 static_cast<float>(right), static_cast<float>(top));
            expected->getCanvas()->drawPath(SkPath::Rect(rect), paint);
        }
        // No tolerance is allowed: any shortcut for rectangles must give the same bytes as the
        // path.
        EXPECT_TRUE(PicturesMatch(PixelsOf(*surface), PixelsOf(*expected), {.levels = 0}));
    }
}

TEST(SkiaPaths, LoneStartsAndBrokenCubicsAddNothing) {
    // The start at (9, 9) is followed by another start and so draws nothing. The curve to (3, 3)
    // has one control point in place of two and is dropped. The last line must run from (1, 1),
    // not from the end of the dropped curve.
    const tagPOINT points[] = {{9, 9}, {1, 1}, {2, 2}, {3, 3}, {4, 1}};
    const NODETYPE types[] = {vek::kNodeStart, vek::kNodeStart, vek::kNodeControl, vek::kCurveNode, vek::kLineNode};
    EXPECT_EQ(skia::MakePath({points, types, 5}, SkPathFillType::kWinding), SkPath::Line({1, 1}, {4, 1}));
}

TEST(SkiaPaths, ComeBackAsPolyCurves) {
    VekCrv::Polycurve curve = Line({{0, 0}, {3, 1}});
    curve.CreateCircleSubpath({-500, 70}, 1000);
    curve.CreateRectangleSubpath({0, 9, 9, 0});
    const VekCrv::Polycurve back = skia::SkPathToPolycurve(skia::MakePath(curve, SkPathFillType::kEvenOdd));
    // The points survive exactly because Skia's floats hold whole numbers of this size without
    // rounding. The assertion also guards the loop, which indexes both curves by the size of one.
    ASSERT_TRUE(std::ranges::equal(back.points(), curve.points()));
    for (size_t i = 0; i < curve.size(); ++i) {
        // Kind and closing flag are compared by themselves, so other bits of a node's type are
        // free to differ.
        EXPECT_EQ(vek::NodeKind(back.types()[i]), vek::NodeKind(curve.types()[i])) << i;
        EXPECT_EQ(vek::IsClosed(back.types()[i]), vek::IsClosed(curve.types()[i])) << i;
    }
}

}  // namespace
}  // namespace skia_test
