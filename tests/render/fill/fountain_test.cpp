// Fountains as bands, in rasters and through ports.
#include <gmock/gmock.h>

#include "support/fountain_scene.h"
#include "support/platform/colors.h"
#include "support/platform/host.h"
#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/fill/fountain_bands.h"
#include "vekgfx/fill/fountain_port.h"
#include "vekgfx/fill/fountain_raster.h"
#include "vekgfx/image.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rasterizer.h"
#include "vekplatform/raster/render_state.h"

namespace {

using namespace support;
using namespace testing;
using Spread = TovFountainFillSpreadMethod;

// Checks fountains on three routes: as bands handed to a callback, drawn straight into a raster,
// and sent to a recording port. RenderBands and SendTo wrap the first and the last, so that a test
// supplies little more than the fountain and what the receiver answers. Port tests script the
// answers before sending, because these decide between an image and bands, and then read the order
// of messages from the log. Pictures are compared with the scene's reference or with a raster
// drawn directly.
constexpr int kSide = FountainScene::kSide;
constexpr int kPixel = 1000;
constexpr tagRECT kBox{0, kSide* kPixel, kSide* kPixel, 0};
// The same box as kBox, counted in pixels for the calls that draw straight into a raster.
constexpr tagRECT kPixelBox{0, kSide, kSide, 0};

using DrawBand = std::function<bool(const VekCrv::Polycurve&, const CLR_COLORSPEC&)>;

// The callback is a plain function pointer with a context, so the std::function travels as the
// context and forward unpacks it. That pointer refers to the parameter draw and is valid only
// until this function returns. The scale is in device pixels per unit and can lower the number of
// bands.
bool RenderBands(const TOV_FOUNTAINFILL& fountain, int steps, DrawBand draw, double scale = 1, tagRECT box = kBox) {
    const auto forward = [](void* context, const VekCrv::Polycurve& band, const CLR_COLORSPEC* color) {
        return (*static_cast<DrawBand*>(context))(band, *color);
    };
    return VekGfx::RenderFountainFill(VekCrv::Polycurve(VekCrv::BuildRectangle(box)), fountain, steps, box, true, false,
                                      DefaultContext(), {scale, scale}, {&draw, forward});
}

// The path and the bounding box are both kBox, so the clip that is sent has the shape of the whole
// object. The bundle is given no outline.
UDI_RC SendTo(IUDI& port, const TOV_FOUNTAINFILL& fountain) {
    const TOV_FILL fill = MakeFill(fountain);
    const DISPATTRIB bundle(&fill, nullptr);
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
    return RenderFountainFillToImage(&port, path.points.data(), path.types.data(), path.size(), &bundle, &kBox);
}

TEST(Fountain, BandsAndRastersMatchTheGradient) {
    for (const FountainScene& scene : FountainScene::All()) {
        SCOPED_TRACE(Message() << "type " << int(scene.type) << ", spread " << int(scene.spread));
        const Picture expected = scene.Expected();
        const vek::RasterPtr banded = BlankRaster(kRasterBGR, kSide, kSide);
        // With 1000 units to a pixel, kBox covers the raster exactly.
        const _RS state{.logExtent = {kPixel, kPixel}};
        EXPECT_TRUE(RenderBands(scene.Fountain(), 64, [&](const VekCrv::Polycurve& band, const CLR_COLORSPEC& color) {
            const vek::RasterizerPtr rasterizer(CreateRC(banded.get(), &state));
            rasterizer->SetColor(color);
            rasterizer->PolyFill(band);
            return true;
        }));
        const Picture picture = PictureOf(banded.get());
        EXPECT_TRUE(PicturesMatch(picture, expected, FountainScene::kTolerance));
        // The raster starts out white, so a white pixel here is a gap between two bands, which a
        // tolerant comparison might let through.
        EXPECT_THAT(picture.pixels, Not(Contains(Rgba{255, 255, 255})));

        const vek::RasterPtr image = BlankRaster(kRasterBGR, kSide, kSide);
        EXPECT_TRUE(VekGfx::RenderFountainFill(nullptr, scene.Fountain(), image.get(), kPixelBox,
                                               vek::RasterRect(image.get()), 0, false, 1));
        EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), expected, FountainScene::kTolerance));
    }
}

TEST(Fountain, BandsFollowStepsDeviceAndSpread) {
    const auto blues = [](const TOV_FOUNTAINFILL& fountain, int steps, double scale = 1) {
        std::vector<int> levels;
        const auto note = [&](const VekCrv::Polycurve&, const CLR_COLORSPEC& color) {
            // Rounds blue to the nearest of four levels: 0, 85, 170 and 255 become 0, 1, 2 and 3,
            // since (170 + 42) / 85 is 2 and (255 + 42) / 85 is 3.
            levels.push_back((color.GetBlue() + 42) / 85);
            return true;
        };
        EXPECT_TRUE(RenderBands(fountain, steps, note, scale));
        return levels;
    };
    const TOV_FOUNTAINFILL linear = MakeFountain(ClrFountainFillType::Linear);
    // The scale makes the box 40 device pixels wide, and 256 requested steps shrink to one band
    // for each pixel.
    EXPECT_THAT(blues(linear, 256, 40.0 / (kSide * kPixel)), SizeIs(40));
    // One step still gives two bands, so that both end colours appear.
    EXPECT_THAT(blues(linear, 1), ElementsAre(0, 3));
    EXPECT_THAT(blues(MakeFountain(ClrFountainFillType::Conical), 2), ElementsAre(3, 0));
    // Reflected, the colours run up and down again, which takes six bands although four steps were
    // asked for.
    EXPECT_THAT(blues(FountainScene{ClrFountainFillType::Conical, Spread::Reflect}.Fountain(), 4),
                ElementsAre(1, 2, 3, 2, 1, 0));
    // A spread of the bare number 3 gives one plain run from the first colour to the last.
    EXPECT_THAT(blues(FountainScene{ClrFountainFillType::Linear, Spread{3}}.Fountain(), 4), ElementsAre(0, 1, 2, 3));
}

TEST(Fountain, WithoutExtentSendsNoBand) {
    const DrawBand never = [](auto&, auto&) {
        ADD_FAILURE();
        return false;
    };
    TOV_FOUNTAINFILL fountain = FountainScene{.spread = Spread::Repeat}.Fountain();
    // An empty box counts as success with nothing to draw, whereas a collapsed fountain matrix,
    // below, counts as failure.
    EXPECT_TRUE(RenderBands(fountain, 8, never, 1, {5, 5, 5, 5}));
    // 1e-11 is not zero and could still be inverted, yet it is refused as well, so a plain test
    // for zero would not do.
    for (const double scale : {0.0, 1e-11}) {
        fountain.SetMatrix(TamMath::ConstructScaleMatrix(scale, scale));
        EXPECT_FALSE(RenderBands(fountain, 8, never));
    }
}

TEST(Fountain, OpacitiesAndAlphaCountOnceEach) {
    // Paints only from column 32 on, so column 31 must stay white, and returns the green of the
    // first painted column. Less green means more coverage, as the opaque fountain has none there.
    const auto greenAtRight = [](const TOV_FOUNTAINFILL& fountain, double opacity, _RIMAGE* alpha) {
        const vek::RasterPtr image = BlankRaster(kRasterBGR, kSide, kSide);
        RIPSetAlpha(image.get(), alpha);
        EXPECT_TRUE(
            VekGfx::RenderFountainFill(nullptr, fountain, image.get(), kPixelBox, {32, 63, 63, 0}, 0, true, opacity));
        // The coverage raster stays owned by the test, so it is detached before the image is
        // released.
        RIPSetAlpha(image.get(), nullptr);
        const Picture picture = PictureOf(image.get());
        EXPECT_EQ(picture.At(31, 5), (Rgba{255, 255, 255}));
        return picture.At(32, 5).green;
    };
    const vek::RasterPtr half = BlankRaster(kRasterCoverage, kSide, kSide);
    RIPMemsetData(half.get(), 128);
    const TOV_FOUNTAINFILL opaque = MakeFountain(ClrFountainFillType::Linear);
    // Half of white remains: 255 * 0.5 is about 127. An opacity applied twice would cover only a
    // quarter and leave about 191.
    EXPECT_NEAR(greenAtRight(opaque, 0.5, nullptr), 127, 1);
    EXPECT_NEAR(greenAtRight(opaque, 1, half.get()), 127, 1);
    // In the middle the fading fill is itself about half clear, so a further 0.5 leaves a quarter
    // of coverage: 255 * 0.75 is about 191.
    EXPECT_NEAR(greenAtRight(MakeFadingFill(0).GetFountain(), 0.5, nullptr), 190, 2);
}

TEST(Fountain, PortGetsAnImageOfTheVisiblePart) {
    // 32 by 56 pixels, matching the device size answered below, so the image keeps one pixel for
    // each 1000 units.
    constexpr tagRECT kVisible{16 * kPixel, kSide * kPixel, 48 * kPixel, 8 * kPixel};
    RecordingBackEnd port;
    port.script.Answer(kReqTakesRasterImages, 1)
        .AnswerWith(UDIREQ_GETCLIPBOX, kVisible)
        .AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{32, 56});
    Picture sent;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            sent = PictureOf(UDIIMGGetBaseImage(static_cast<UDI_IMAGE*>(payload)->image));
    };
    const FountainScene scene{ClrFountainFillType::Conical};
    EXPECT_EQ(SendTo(port, scene.Fountain()), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_IMAGE, UDIMSG_REMOVELASTCLIPPINGREGION));
    const Picture whole = scene.Expected();
    // The image starts at the lower left corner of the visible part, so its pixel (0, 0) is pixel
    // (16, 8) of the whole scene.
    EXPECT_TRUE(PicturesMatch(sent, DrawPicture(32, 56, [&](int x, int y) { return whole.At(x + 16, y + 8); }),
                              FountainScene::kTolerance));

    port.log->Clear();
    // This clip box lies left of and below the object. No image is sent, but the call succeeds and
    // the clip is still added and removed.
    port.script.AnswerWith(UDIREQ_GETCLIPBOX, tagRECT{-9, -1, -1, -9});
    EXPECT_EQ(SendTo(port, scene.Fountain()), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION));
}

// Each edge of the object's box is measured from the visible part in pixels and rounded half away from zero: here
// the left edge lies 22.5 pixels out and the right one 193.54 pixels in.
TEST(Fountain, PortImageHasTheBoxRoundedEdgeByEdge) {
    // The visible part gives 25400 / 100 = 254 units to a pixel. The left edge is -5715 / 254 =
    // -22.5, rounded to -23, and the right one 49158 / 254, rounded to 194. That makes 217 pixels,
    // where rounding the width as a whole, 54873 / 254, would give 216.
    constexpr tagRECT kWide{-16406, 25400, 38467, 0};
    constexpr tagRECT kVisible{-10691, 25400, 14709, 0};
    RecordingBackEnd port;
    port.script.Answer(kReqTakesRasterImages, 1)
        .AnswerWith(UDIREQ_GETCLIPBOX, kVisible)
        .AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{100, 100});
    Picture sent;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            sent = PictureOf(UDIIMGGetBaseImage(static_cast<UDI_IMAGE*>(payload)->image));
    };
    const TOV_FOUNTAINFILL fountain = MakeFountain(ClrFountainFillType::Linear);
    const TOV_FILL fill = MakeFill(fountain);
    const DISPATTRIB bundle(&fill, nullptr);
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kWide);
    EXPECT_EQ(RenderFountainFillToImage(&port, path.points.data(), path.types.data(), path.size(), &bundle, &kWide),
              UDIRC_OK);

    const vek::RasterPtr expected = BlankRaster(kRasterBGR, 100, 100);
    const _RS state{};
    const tagRECT pixelBox{-23, 100, 194, 0};
    const tagRECT whole = vek::RasterRect(expected.get());
    ASSERT_TRUE(TOVFastFountainFill(&state, &fountain, expected.get(), &pixelBox, &whole, 0));
    ASSERT_EQ(sent.width, 100);
    // Compared without tolerance, because a box wrong by one pixel shifts the colours only
    // slightly.
    EXPECT_EQ(sent.pixels, PictureOf(expected.get()).pixels);
}

TEST(Fountain, PortGetsNoImageThatTheScreeningRefuses) {
    RefusingService service;
    const ScopedHostSettings settings({.identityInitialized = true});
    RecordingBackEnd port(UDIPORT_RIP);
    port.script.Answer(kReqTakesRasterImages, 1).AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{8, 8});
    // A refused image is not an error for the caller. The single judgement checked below shows
    // that the image did reach the service.
    EXPECT_EQ(SendTo(port, MakeFountain(ClrFountainFillType::Linear)), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION));
    EXPECT_THAT(service.judged, SizeIs(1));
}

TEST(Fountain, PortWithoutImagesGetsItsOwnNumberOfBands) {
    RecordingBackEnd port;
    port.script.Answer(kReqTakesRasterImages, 0).Answer(kReqFountainSteps, 7);
    EXPECT_EQ(SendTo(port, MakeFountain(ClrFountainFillType::Linear)), UDIRC_OK);
    EXPECT_THAT(port.log->Only(UDIMSG_POLYCURVE), SizeIs(7));

    port.log->Clear();
    // The first failing band ends the run, the clip is still removed, and the caller sees the
    // general failure code, not the port's own.
    port.script.Fail(UDIMSG_POLYCURVE, UDIRC_WRITEFAILED);
    EXPECT_EQ(SendTo(port, MakeFountain(ClrFountainFillType::Linear)), UDIRC_FAILED);
    EXPECT_THAT(port.log->Ids(),
                ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE, UDIMSG_REMOVELASTCLIPPINGREGION));
}

// Only a clip that a port took is taken away again, so that no clip of the caller's goes with it.
TEST(Fountain, ClipThatNoPortTookIsNotRemoved) {
    RecordingBackEnd port;
    // UDIRC_NOTHANDLED for the clip does not stop the drawing: both bands still go out and the
    // call succeeds.
    port.script.Answer(kReqTakesRasterImages, 0)
        .Answer(kReqFountainSteps, 2)
        .Fail(UDIMSG_ADDCLIPPINGREGION, UDIRC_NOTHANDLED);
    EXPECT_EQ(SendTo(port, MakeFountain(ClrFountainFillType::Linear)), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE, UDIMSG_POLYCURVE));
}

}  // namespace
