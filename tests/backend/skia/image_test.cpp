// Images on the Skia port and its wireframe form.
#include "vekplatform/raster/image.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkImage.h"
#include "port/send.h"
#include "skia_test.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/platform/colors.h"
#include "support/platform/rasters.h"
#include "vekgfx/core/payload/images.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/math/angle.h"

namespace skia_test {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

/// An image message that fills a port of the usual size, until a test changes it.
struct Placement {
    // The message holds pointers to the members of this placement, so the placement must stay
    // alive and in place until the message has been sent.
    UDI_IMAGE Payload() {
        return {&bundle,
                {.image = image.get(), .kind = kind, .imageRect = &rect, .matrix = &matrix, .cropRect = crop},
                nullptr};
    }

    // Draws on a new port each time. A test can change a member, draw again and see nothing of the
    // earlier picture.
    Picture Drawn(const SkiaPort::Setup& setup = {}) {
        const SkiaPort port(kWidth, kHeight, setup);
        EXPECT_EQ(VekGfx::Send(port.BackEnd(), Payload()), UDIRC_OK);
        return port.Pixels();
    }

    udi::ImagePtr image;
    UDIIMAGEKIND kind = kImageKindOrdinary;
    DISPATTRIB bundle;
    // By default an image of kWidth by kHeight pixels lands one to one on the port's pixels.
    tagRECT rect = SkiaPort::Rect(0, 0, kWidth, kHeight);
    MATRIX matrix;
    tagRECT* crop = nullptr;
};

Picture Colors() {
    return GradientPicture(kWidth, kHeight);
}

/// Black in its left half.
udi::ImagePtr HalfBlack() {
    // Columns 0 to 7 are black and take the outline's colour, columns 8 to 15 are white and take
    // the fill's. The tests therefore look at (3, 5) for the ink and at (12, 5) for the paper.
    return ImageOf(DrawPicture(kWidth, kHeight, [](int x, int) { return x < kWidth / 2 ? kBlack : kWhite; }),
                   kRasterMono);
}

void Wireframe(UDI_SKIA_PARAM& params) {
    params.wireframe = true;
}

TEST(SkiaImage, EveryPixelTypeLandsOneToOne) {
    for (const R_IMG_ENUM type :
         {kRasterGray, kRasterBGR, kRasterCMYK, kRasterPaletted, kRasterMono, kRasterRGBA, kRasterBGRA, kRasterLab}) {
        for (const auto order : {UDI_SKIA_PARAM::ColorType::Rgba, UDI_SKIA_PARAM::ColorType::Bgra}) {
            // The expected picture is read back from the converted image and not from Colors(),
            // because types such as grey or one-bit have already lost some of the colours.
            Placement placement{ImageOf(Colors(), type)};
            EXPECT_TRUE(PicturesMatch(placement.Drawn([&](UDI_SKIA_PARAM& params) { params.colorType = order; }),
                                      PictureOf(placement.image), {.levels = 1}))
                << type;
        }
    }
    // An image with a named ink beside the usual types must come out as the raster library shows
    // it too.
    Placement spot{SpotImageOf(Colors(), {NamedInk(u"Gold", CLR_COLORSPEC::MakeRGB(240, 180, 0))})};
    EXPECT_TRUE(PicturesMatch(spot.Drawn(), PictureOf(spot.image), {.levels = 1}));
}

TEST(SkiaImage, FourthByteIsAlphaOnlyWhenTheRasterSaysSo) {
    // One pixel covers the whole port, so it doesn't matter which pixel is read.
    Placement placement{ImageOf(RasterFromBytes(kRasterRGBA, 1, 1, {100, 0, 0, 100}))};
    EXPECT_EQ(placement.Drawn().At(3, 3), (Rgba{100, 0, 0}));
    // With the flag set the colour counts as premultiplied: a red of 100 under an alpha of 100 is
    // full red, 255, at that alpha. Without it the fourth byte is ignored and the red stays 100.
    RIPSetUseRGBAAlphaChannel(UDIIMGGetBaseImage(placement.image.get()), true);
    EXPECT_EQ(placement.Drawn().At(3, 3), (Rgba{255, 0, 0, 100}));
    // A colour converter handles the three colours only. The alpha has to come through it
    // unchanged.
    placement.image->colorConverter =
        ColorSystem::ColorConverter::Create(WideGamutContext(), nullptr, DefaultContext());
    EXPECT_EQ(placement.Drawn().At(3, 3).alpha, 100);
}

TEST(SkiaImage, MaskAndOpacityApplyAndLeaveTheImageAlone) {
    for (const R_IMG_ENUM maskType : {kRasterCoverage, kRasterMono}) {
        const Picture maskLevels = PictureOf(RampRaster(kRasterGray, kWidth, kHeight).get());
        Placement placement{ImageOf(RasterOf(Colors(), kRasterRGBA), RasterOf(maskLevels, maskType))};
        const _RIMAGE* raster = UDIIMGGetBaseImage(placement.image.get());
        // A copy of the stored bytes is taken before drawing. It shows afterwards that mask and
        // opacity were applied to something other than the caller's raster.
        const std::vector<uint8_t> before = StoredBytes(raster);
        placement.image->opacity = 204;

        Picture expected = PictureOf(placement.image);
        // An opacity of 204 is 0.8 of 255. It multiplies the alpha that the mask has already
        // given.
        for (Rgba& pixel : expected.pixels)
            pixel.alpha = vek::Round<uint8_t>(pixel.alpha * 0.8);
        EXPECT_TRUE(PicturesMatch(placement.Drawn().Flattened(), expected.Flattened(), {.levels = 2}));
        EXPECT_EQ(StoredBytes(raster), before);
        // A count of 1 means that the port, which is gone by now, has kept no reference to the
        // image.
        EXPECT_EQ(UDIIMGGetRefCount(placement.image.get()), 1);
    }
}

TEST(SkiaImage, TintsAndConvertersChangeTheColours) {
    // The bytes are in the order blue, green, red, so the colour is (120, 160, 60) and its inverse
    // is (135, 95, 195).
    Placement placement{ImageOf(RasterFromBytes(kRasterBGR, 1, 1, {60, 160, 120}))};
    TINT_LIST invert = TintListOf({{.kind = TintKind::Invert, .amount = TINT::kFullAmount}});
    placement.image->tintList = &invert;
    EXPECT_TRUE(IsNear(placement.Drawn().At(3, 3), {135, 95, 195}));

    using ColorSystem::ColorModel;
    // The tint is removed first, so that the second half sees the converter alone.
    placement.image->tintList = nullptr;
    placement.image->colorConverter =
        ColorSystem::ColorConverter::Create(WideGamutContext(), nullptr, DefaultContext());
    // The reference gets the bytes in the stored order and gives them back in it. That is why red
    // is read from index 2 in the comparison.
    const std::vector<uint8_t> bgr =
        ReferenceTransform(WideGamutContext(), ColorModel::Rgb, DefaultContext(), ColorModel::Rgb)
            .Apply(std::vector<uint8_t>{60, 160, 120});
    EXPECT_TRUE(IsNear(placement.Drawn().At(3, 3), {bgr[2], bgr[1], bgr[0]}, 2));
}

TEST(SkiaImage, MatrixCropAndPathPlaceAndCutIt) {
    const Picture source = GradientPicture(8, 8);
    // The crop keeps columns 0 to 5 of the image. The rest of the rectangle stays empty; the kept
    // part isn't stretched over it.
    tagRECT crop = SkiaPort::Rect(0, 0, 6, 8);
    Placement placement{.image = ImageOf(source), .rect = SkiaPort::Rect(0, 0, 8, 8), .crop = &crop};
    // The matrix maps (x, y) to (10 - y, x), a quarter turn followed by a move of 10 pixels to the
    // right.
    placement.matrix = {0, -1, 10.0 * SkiaPort::kPixel, 1, 0, 0};
    const SkiaPort port(kWidth, kHeight);
    const auto window = SkiaPort::Box(4, 0, kWidth, kHeight);
    EXPECT_EQ(VekGfx::Send(port.BackEnd(), UDI_POLYCURVEIMAGE(placement.Payload(), window)), UDIRC_OK);
    // This is the matrix read backwards. The device pixel (4, 0) shows column 0 and row 5 of the
    // source. The window cuts off x below 4, and the six cropped columns end up as the rows below
    // 6.
    const auto expected = [&](int x, int y) { return x >= 4 && x < 10 && y < 6 ? source.At(y, 9 - x) : kNothing; };
    EXPECT_TRUE(PicturesMatch(port.Pixels(), DrawPicture(kWidth, kHeight, expected), {.levels = 1}));
}

TEST(SkiaImage, CroppingToTheClipMovesNeitherPixelsNorTransparency) {
    const TOV_LENS lens = Transparency(MakeFill(MakeFountain(ClrFountainFillType::Linear)), 0, 50);
    // Each image pixel covers two by two device pixels.
    Placement placement{.image = ImageOf(GradientPicture(150, 60)), .rect = SkiaPort::Rect(0, 0, 300, 120)};
    placement.bundle.SetSimpleLens(&lens);
    const SkiaPort whole(300, 120);
    VekGfx::Send(whole.BackEnd(), placement.Payload());
    const Picture all = whole.Pixels();
    // The port shows a window of 16 by 12 pixels out of the large page. It starts at 201 and 41,
    // in the middle of an enlarged image pixel, so a crop to whole image pixels that forgot to
    // correct the position would shift the picture. The transparency has to keep its place on the
    // whole image as well.
    const Picture part =
        placement.Drawn([](UDI_SKIA_PARAM& params) { params.sourceRect = SkiaPort::Rect(201, 41, 217, 53); });
    EXPECT_TRUE(PicturesMatch(part, DrawPicture(kWidth, kHeight, [&](int x, int y) { return all.At(x + 201, y + 41); }),
                              {.levels = 4}));
}

TEST(SkiaImage, ImagesThatMeetLeaveNoSeam) {
    // A masked image reaches the port as bands of rows that meet exactly, wherever the pixels fall.
    const TOV_OUTLINE ink = Pen(kBlue, 1);
    const TOV_FILL paper = Solid(kWhite);
    for (const bool monochrome : {false, true}) {
        for (const double edge : {5.25, 5.5, 6.7}) {
            for (const bool rows : {true, false}) {
                SCOPED_TRACE(testing::Message() << "edge " << edge << (rows ? " between rows" : " between columns")
                                                << (monochrome ? ", one-bit" : ", colour"));
                const SkiaPort port(kWidth, kHeight);
                // The two rectangles share the very same edge. At 5.25, smoothing each by itself
                // would cover that row by 0.25 and by 0.75, and blending these gives only 0.81: a
                // seam that shows.
                const tagRECT first =
                    rows ? SkiaPort::Rect(1.5, 1.3, 14.5, edge) : SkiaPort::Rect(1.3, 1.5, edge, 10.5);
                const tagRECT second =
                    rows ? SkiaPort::Rect(1.5, edge, 14.5, 10.7) : SkiaPort::Rect(edge, 1.5, 14.7, 10.5);
                for (const tagRECT& rect : {first, second}) {
                    // The one-bit image is all black and so shows its blue ink, which makes blue
                    // the expected colour of both kinds.
                    Placement band{.image = monochrome ? ImageOf(Picture(4, 4, kBlack), kRasterMono)
                                                       : ImageOf(Picture(4, 4, kBlue)),
                                   .kind = monochrome ? kImageKindOneBit : kImageKindOrdinary,
                                   .bundle = monochrome ? DISPATTRIB(&paper, &ink) : DISPATTRIB(),
                                   .rect = rect};
                    EXPECT_EQ(VekGfx::Send(port.BackEnd(), band.Payload()), UDIRC_OK);
                }
                const Picture picture = port.Pixels();
                // The outer edges lie between pixels too, so their partly covered rows and columns
                // are left out. What remains must be exactly blue, with no tolerance.
                for (int y = 2; y < 10; ++y) {
                    for (int x = 2; x < 14; ++x)
                        ASSERT_EQ(picture.At(x, y), kBlue) << x << ", " << y;
                }
            }
        }
    }
}

TEST(SkiaImage, APictureWithClearMarginsFadesAsItWouldWhole) {
    // Premultiplied pixels of a picture drawn alone: what Skia gives for the whole picture is what the port must give.
    using Pixel = std::array<uint8_t, 4>;
    const Pixel clear{0, 0, 0, 0};
    const Pixel strayColor{40, 0, 0, 0};  // Not a premultiplied pixel, but Skia still adds it to what lies below.
    // The alpha is at least 130 and no colour exceeds 120, so these are proper premultiplied
    // pixels.
    const auto painted = [](int x, int y) {
        return Pixel{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 10), 60, static_cast<uint8_t>(130 + x + y)};
    };
    const struct {
        const char* name;
        std::function<Pixel(int, int)> pixel;
    } cases[] = {
        {"a block inside", [&](int x, int y) { return x >= 3 && x < 11 && y >= 2 && y < 9 ? painted(x, y) : clear; }},
        {"one pixel", [&](int x, int y) { return x == 13 && y == 1 ? painted(x, y) : clear; }},
        {"every edge", [&](int x, int y) { return (x + y) % 3 == 0 ? painted(x, y) : clear; }},
        {"a stray colour in a corner",
         [&](int x, int y) {
             return x == kWidth - 1 && y == kHeight - 1 ? strayColor : x == 5 && y == 4 ? painted(x, y) : clear;
         }},
        {"nothing", [&](int, int) { return clear; }},
    };
    const TOV_LENS fade = Fade(40);
    constexpr uint8_t kFadedAlpha = 153;  // What is left of 255 at 40 per cent.
    for (const auto& [name, pixel] : cases) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        // The rows are laid out one after the other without padding, which the row length of
        // kWidth * 4 below relies on.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                std::ranges::copy(pixel(x, y), std::back_inserter(bytes));
        vek::RasterPtr raster = RasterFromBytes(kRasterRGBA, kWidth, kHeight, bytes);
        RIPSetUseRGBAAlphaChannel(raster.get(), true);
        Placement placement{ImageOf(std::move(raster))};
        placement.bundle.SetSimpleLens(&fade);

        const SkiaPort port(kWidth, kHeight,
                            [](UDI_SKIA_PARAM& params) { params.colorType = UDI_SKIA_PARAM::ColorType::Rgba; });
        ASSERT_NE(port.Params().raster, nullptr);
        // The backdrop is blue in one half, green in a quarter and empty in the last quarter. The
        // image is thus blended over opaque as well as over transparent pixels.
        Fill(port, SkiaPort::Box(0, 0, kWidth, kHeight / 2), kBlue);
        Fill(port, SkiaPort::Box(0, kHeight / 2, kWidth / 2, kHeight), kGreen);
        // The copy is taken after the backdrop and before the image, so both ways start from the
        // same bytes.
        std::vector<uint8_t> expected = StoredBytes(port.Params().raster);
        EXPECT_EQ(VekGfx::Send(port.BackEnd(), placement.Payload()), UDIRC_OK);

        const SkImageInfo info = SkImageInfo::Make(kWidth, kHeight, kRGBA_8888_SkColorType, kPremul_SkAlphaType);
        // The canvas writes straight into the vector, which must not be resized while the canvas
        // is in use.
        const std::unique_ptr<SkCanvas> below = SkCanvas::MakeRasterDirect(info, expected.data(), kWidth * 4);
        // The pixmap only refers to the bytes, and no release function is given for the image made
        // from it, so the vector has to live until the drawing is done.
        const SkPixmap source(info, bytes.data(), kWidth * 4);
        SkPaint paint;
        paint.setAlpha(kFadedAlpha);
        below->drawImage(SkImages::RasterFromPixmap(source, nullptr, nullptr), 0, 0, SkSamplingOptions(), &paint);
        // The stored bytes have to be equal. Any part that the port leaves out because it is clear
        // must be one that wouldn't have changed the result.
        EXPECT_EQ(StoredBytes(port.Params().raster), expected);
    }
}

TEST(SkiaImage, ATurnedImageKeepsSmoothEdges) {
    Placement turned{.image = ImageOf(Picture(4, 4, kBlue)), .rect = SkiaPort::Rect(4, 2, 10, 8)};
    turned.matrix = TamMath::ConstructTransformAroundMatrix(TamMath::ConstructRotationMatrix(TamMath::kPi / 6),
                                                            TamMath::ToVector(SkiaPort::At(7, 5)));
    const Picture picture = turned.Drawn();
    // Pixels that are neither nearly clear nor nearly opaque can only lie on the edge here, as the
    // image itself is opaque.
    const auto partly = std::ranges::count_if(picture.pixels, [](Rgba p) { return p.alpha > 16 && p.alpha < 240; });
    EXPECT_GT(partly, 10);
}

TEST(SkiaImage, OnlyAColourImageWithoutPixelsFails) {
    const SkiaPort port(kWidth, kHeight);
    // An image object without pixels is reported as a failure.
    Placement empty{udi::ImagePtr(new UDIIMG)};
    EXPECT_EQ(VekGfx::Send(port.BackEnd(), empty.Payload()), UDIRC_FAILED);
    // An image that lies wholly beside the port is no failure: Drawn expects success, and nothing
    // is covered.
    Placement outside{.image = ImageOf(Colors()), .rect = SkiaPort::Rect(90, 90, 99, 99)};
    EXPECT_EQ(CoveredArea(outside.Drawn()), 0);
}

TEST(SkiaImage, MonochromeImageIsItsOutlineOverItsFill) {
    const TOV_FILL green = Solid(kGreen);
    const TOV_FILL fountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    const TOV_OUTLINE blue = Pen(kBlue, 1);
    const TOV_LENS both = Fade(50);
    const TOV_LENS fillOnly = Fade(50, LensTarget::Fill);
    // A uniform transparency without a colour of both parts needs no layer, and fades neither.
    const TOV_LENS blank = Transparency(TOV_FILL(CLR_COLORSPEC()), 50, 100);
    // Black pixels take the outline's colour and white ones the fill's; a part that is missing
    // draws nothing. The fountain at column 12 is 12.5 / 16 = 0.78 of the way, which gives (56, 0,
    // 199). When both parts are faded, the ink stays pure blue at an alpha of 127, with no green
    // showing through it.
    const struct {
        DISPATTRIB bundle;
        Rgba onBlack, onWhite;
    } cases[] = {
        {{&green, &blue}, kBlue, kGreen},
        {{nullptr, &blue}, kBlue, kNothing},
        {{&green, nullptr}, kGreen, kGreen},
        {{&fountain, &blue}, kBlue, {56, 0, 199}},
        {{&green, &blue, &both}, {0, 0, 255, 127}, {0, 255, 0, 127}},
        {{&green, &blue, &fillOnly}, kBlue, {0, 255, 0, 127}},
        {{&green, &blue, &blank}, kBlue, kGreen},
    };
    for (const auto& [bundle, onBlack, onWhite] : cases) {
        const Picture picture = Placement{HalfBlack(), kImageKindOneBit, bundle}.Drawn();
        EXPECT_TRUE(IsNear(picture.At(3, 5), onBlack));
        EXPECT_TRUE(IsNear(picture.At(12, 5), onWhite));
    }
}

TEST(SkiaImage, AMonochromeImageInALayerTakesItsOpacityOnce) {
    // The ink of a half-opaque image lets its fill show through. A transparency of both composes them in a layer,
    // which must look as they do without it, faded by the transparency alone: the opacity is not applied again.
    const TOV_FILL fountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    const TOV_OUTLINE blue = Pen(kBlue, 1);
    // Returns a pixel of the black half, where the ink lies over the fountain.
    const auto ink = [&](const TOV_LENS* lens, uint8_t opacity) {
        Placement placement{HalfBlack(), kImageKindOneBit, DISPATTRIB(&fountain, &blue, lens)};
        placement.image->opacity = opacity;
        return placement.Drawn().At(3, 5);
    };
    const Rgba mixed = ink(nullptr, 128);
    // If the ink came out pure blue, no fill would show through and the comparisons below would
    // hold for the wrong reason. Here the fountain has a red of about 199, of which half remains.
    ASSERT_FALSE(IsNear(mixed, kBlue, 8));
    const struct {
        const char* name;
        TOV_LENS lens;
    } cases[] = {
        {"uniform", Fade(50)},
        {"fountain", Transparency(fountain, 0, 100)},
    };
    for (const auto& [name, lens] : cases) {
        SCOPED_TRACE(name);
        const Rgba faded = ink(&lens, 128);
        // The mixture of ink and fill must be the same inside the layer; only its alpha may
        // differ.
        EXPECT_TRUE(IsNear({faded.red, faded.green, faded.blue}, {mixed.red, mixed.green, mixed.blue}, 3));
        // The fill below the ink is opaque, so the image's opacity changes the mixture but not its
        // alpha. If the layer applied it again, the alpha would fall to about half of that of the
        // opaque image.
        EXPECT_NEAR(faded.alpha, ink(&lens, UDIIMG::kOpaque).alpha, 2);
    }
}

TEST(SkiaImage, AFountainThatARasterPortPaintsTurnsAndScalesWithTheImage) {
    // A monochrome image without ink shows only its fill. With extended rendering the canvas paints a fountain of
    // steps itself; without, a raster port paints it on the image's rectangle, and the raster is placed like the
    // image. Both must lay it out alike on the page: a circular fountain under an uneven stretch is an ellipse on
    // both, and a fountain laid out for the middle of the image on the page would leave the image.
    constexpr int kSide = 64;
    // The fountain is scaled, turned and moved off its centre, so that a layout that ignores the
    // image's matrix gives a visibly different picture.
    const auto fountainOf = [](ClrFountainFillType type) {
        TOV_FOUNTAINFILL fountain = MakeFountain(type);
        fountain.SetNumSteps(64);
        fountain.SetMatrix(TamMath::ConstructScaledRotationMatrix(0.7, 0.7, 0.5));
        fountain.SetOrigin({0.15, -0.1});
        return MakeFill(fountain);
    };
    MATRIX quarterTurn = TamMath::ConstructRotationMatrix(TamMath::kHalfPi);
    MATRIX larger = TamMath::ConstructScaleMatrix(1.5, 1.5);
    MATRIX stretched = TamMath::ConstructScaleMatrix(2, 1.25);
    MATRIX turnedAndMoved = TamMath::ConstructTranslationMatrix(16.0 * SkiaPort::kPixel, 8.0 * SkiaPort::kPixel) *
                            TamMath::ConstructRotationMatrix(TamMath::kHalfPi);
    MATRIX scaledAndMoved = TamMath::ConstructTranslationMatrix(8.0 * SkiaPort::kPixel, -4.0 * SkiaPort::kPixel) *
                            TamMath::ConstructScaleMatrix(1.25, 1.25);
    const struct {
        const char* name;
        ClrFountainFillType type;
        tagRECT rect;
        MATRIX* matrix;
    } cases[] = {
        {"linear turned", ClrFountainFillType::Linear, SkiaPort::Rect(32, 16, 56, 40), &quarterTurn},
        {"radial turned", ClrFountainFillType::Radial, SkiaPort::Rect(32, 16, 56, 40), &quarterTurn},
        {"linear scaled", ClrFountainFillType::Linear, SkiaPort::Rect(8, 8, 40, 40), &larger},
        {"radial scaled", ClrFountainFillType::Radial, SkiaPort::Rect(8, 8, 40, 40), &larger},
        {"linear stretched", ClrFountainFillType::Linear, SkiaPort::Rect(8, 8, 32, 40), &stretched},
        {"radial stretched", ClrFountainFillType::Radial, SkiaPort::Rect(8, 8, 32, 40), &stretched},
        {"linear turned and moved", ClrFountainFillType::Linear, SkiaPort::Rect(16, 8, 40, 32), &turnedAndMoved},
        {"radial scaled and moved", ClrFountainFillType::Radial, SkiaPort::Rect(8, 12, 40, 40), &scaledAndMoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TOV_FILL fill = fountainOf(c.type);
        // The image's matrix works about the lower left corner of its rectangle, so the box on the
        // page is found by transforming about that corner.
        const tagRECT onPage = TamMath::GetTransformedBBox(
            c.rect,
            TamMath::ConstructTransformAroundMatrix(*c.matrix, TamMath::ToVector({c.rect.left, c.rect.bottom})));
        // As many image pixels as the image covers on the device, so that the raster port paints at full size.
        const int width = std::abs(onPage.right - onPage.left) / SkiaPort::kPixel;
        const int height = std::abs(onPage.top - onPage.bottom) / SkiaPort::kPixel;
        // A quarter turn swaps the sides, so the image's width has to be taken from the height on
        // the page.
        const bool turned = c.matrix == &quarterTurn || c.matrix == &turnedAndMoved;
        Placement placement{ImageOf(Picture(turned ? height : width, turned ? width : height, kWhite), kRasterMono),
                            kImageKindOneBit, DISPATTRIB(&fill, nullptr), c.rect, *c.matrix};
        const auto drawn = [&](bool byCanvas) {
            const SkiaPort port(kSide, kSide, [&](UDI_SKIA_PARAM& params) { params.extendedRendering = byCanvas; });
            EXPECT_EQ(VekGfx::Send(port.BackEnd(), placement.Payload()), UDIRC_OK);
            return port.Pixels();
        };
        const Picture byCanvas = drawn(true);
        // Two empty pictures would match as well. This makes sure that the fill was painted before
        // the two ways are compared.
        ASSERT_GT(CoveredArea(byCanvas), 0.9 * width * height);
        EXPECT_TRUE(PicturesMatch(drawn(false), byCanvas, {.levels = 8, .radius = 1, .outliers = 0.01}));
    }
}

TEST(SkiaImage, ARasterizedFillBehindAMonochromeImageIsSampledAsAColourImageIs) {
    // Four image pixels over sixteen device pixels: a raster port paints the fountain at four pixels across.
    TOV_FOUNTAINFILL steps = MakeFountain(ClrFountainFillType::Linear);
    steps.SetNumSteps(4);
    const TOV_FILL fill = MakeFill(steps);
    Placement placement{ImageOf(Picture(4, 4, kWhite), kRasterMono), kImageKindOneBit, DISPATTRIB(&fill, nullptr),
                        SkiaPort::Rect(0, 0, 16, 16)};
    const auto drawn = [&](bool bare, const SkiaPort::Setup& setup) {
        const SkiaPort port(16, 16, setup);
        // The group is opened without data and stays open while the image is sent.
        if (bare)
            VekGfx::Send<UDIMSG_BEGINGROUP>(port.BackEnd(), nullptr);
        EXPECT_EQ(VekGfx::Send(port.BackEnd(), placement.Payload()), UDIRC_OK);
        return port.Pixels();
    };
    // Counts the colours in the first row. The row is sorted first because unique only removes
    // equal neighbours.
    const auto distinctColors = [](const Picture& picture) {
        std::vector<Rgba> row(picture.pixels.begin(), picture.pixels.begin() + 16);
        std::ranges::sort(row, {}, [](Rgba p) { return std::tuple(p.red, p.green, p.blue, p.alpha); });
        return std::ranges::distance(row.begin(), std::ranges::unique(row).begin());
    };
    const auto antiAliased = [](UDI_SKIA_PARAM& params) { params.antiAliasing = true; };
    const auto overridden = [](UDI_SKIA_PARAM& params) { params.antiAliasingOverride = true; };
    // Blocks means that the four painted pixels are enlarged as they are, which leaves exactly
    // four colours. Otherwise they are smoothed, and colours in between appear. An open bare group
    // switches the smoothing off even with anti-aliasing set.
    const struct {
        const char* name;
        bool bare;
        SkiaPort::Setup setup;
        bool blocks;
    } cases[] = {
        {"plain", false, {}, false},
        {"anti-aliased", false, antiAliased, false},
        {"bare group", true, antiAliased, true},
        {"anti-aliasing overridden", false, overridden, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = drawn(c.bare, c.setup);
        // Most of the 256 pixels must be covered, so that the colours counted are those of the
        // fill.
        ASSERT_GT(CoveredArea(picture), 200);
        if (c.blocks)
            EXPECT_EQ(distinctColors(picture), 4);
        else
            EXPECT_GT(distinctColors(picture), 4);
    }
}

TEST(SkiaImage, FillOverrideReplacesIt) {
    CLR_COLORSPEC green = ColorOf(kGreen);
    // The colour comes from the link in the bundle. It covers the whole rectangle, and nothing of
    // the image shows.
    TOV_URL link{.fillColor = &green};
    Placement placement{ImageOf(Colors())};
    placement.bundle.url = &link;
    EXPECT_TRUE(PicturesMatch(placement.Drawn(), Picture(kWidth, kHeight, kGreen)));
}

TEST(SkiaImage, WireframeShowsItInFaintGrey) {
    Placement colored{ImageOf(Picture(kWidth, kHeight, kGreen))};
    const Rgba pixel = colored.Drawn(Wireframe).At(3, 3);
    // The pixel is compared with its own green channel, which tests that it is grey without fixing
    // which grey. The alpha of 127 is half.
    EXPECT_TRUE(IsNear(pixel, {pixel.green, pixel.green, pixel.green, 127}));
    EXPECT_GT(pixel.green, 100);

    const TOV_FILL green = Solid(kGreen);
    const TOV_OUTLINE blue = Pen(kBlue, 1);
    // The colours of the bundle don't count in wireframe: ink is shown as black and paper as
    // white, both at half alpha.
    Placement stencil{HalfBlack(), kImageKindOneBit, {&green, &blue}};
    const Picture picture = stencil.Drawn(Wireframe);
    EXPECT_TRUE(IsNear(picture.At(3, 5), {0, 0, 0, 127}));
    EXPECT_TRUE(IsNear(picture.At(12, 5), {255, 255, 255, 127}));
    // The faintness must not be written into the image, which the caller may draw again.
    EXPECT_EQ(stencil.image->opacity, UDIIMG::kOpaque);

    // Ink that lies behind the fill stays behind the paper that stands for it.
    TOV_OUTLINE behind = blue;
    // The white paper now lies over the ink, so both halves of the image look the same.
    behind.SetBehindFill(true);
    Placement hidden{HalfBlack(), kImageKindOneBit, {&green, &behind}};
    const Picture covered = hidden.Drawn(Wireframe);
    EXPECT_EQ(covered.At(3, 5), covered.At(12, 5));
    EXPECT_EQ(covered.At(3, 5).red, 255);
}

TEST(SkiaImage, WireframeReducesAnImageByItsRectangleAlone) {
    // Each level in a colour of its own: which one is shown tells which was chosen.
    constexpr int kBase = 512;
    const struct {
        int width;
        Rgba color;
    } levels[] = {{64, kRed}, {128, kBlue}};
    Placement placement{ImageOf(Picture(kBase, kBase, kGreen))};
    for (const auto& [width, color] : levels) {
        // The levels are filled in directly, and each one holds a single plate of its own colour.
        auto& level = placement.image->levels.emplace_back(std::make_unique<UDIIMG_LEVEL>());
        level->width = level->height = width;
        level->plates.push_back(RasterOf(Picture(width, width, color)));
    }
    // 256 pixels wide on the device, twice that through the matrix: a quarter of the rectangle is 64.
    placement.rect = SkiaPort::Rect(0, 0, 256, 256);
    // If the matrix counted, the width would be 512 and a quarter of it 128, which would choose
    // the blue level.
    placement.matrix = TamMath::ConstructScaleMatrix(2, 2);
    const Rgba pixel = placement.Drawn(Wireframe).At(3, 3);
    // Wireframe turns colours into grey, so the levels can only be told apart by their greys. The
    // assertion below makes sure that red and blue differ there.
    const Rgba redAsGray = Placement{ImageOf(Picture(4, 4, kRed))}.Drawn(Wireframe).At(3, 3);
    const Rgba blueAsGray = Placement{ImageOf(Picture(4, 4, kBlue))}.Drawn(Wireframe).At(3, 3);
    ASSERT_NE(redAsGray, blueAsGray);
    EXPECT_EQ(pixel, redAsGray);
}

TEST(SkiaImage, WireframeShowsTheFillOfAMonochromeImageWithoutPixels) {
    const TOV_FILL green = Solid(kGreen);
    const TOV_OUTLINE blue = Pen(kBlue, 1);
    // There is no image object at all. A one-bit image still has its fill to show, so the call
    // succeeds and the whole rectangle is white paper.
    Placement empty{nullptr, kImageKindOneBit, {&green, &blue}};
    const SkiaPort port(kWidth, kHeight, Wireframe);
    EXPECT_EQ(VekGfx::Send(port.BackEnd(), empty.Payload()), UDIRC_OK);
    EXPECT_EQ(port.Pixels().At(3, 5), kWhite);
}

// A file may place and enlarge an image across the whole 32-bit range and clip it to a path as large.
TEST(SkiaImage, PlacementsAcrossTheCoordinateRangeGiveAResult) {
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    const udi::ImagePtr image = ImageOf(Picture(4, 4, {255, 0, 0}));
    // From the lowest to the highest value the width is 4'294'967'295, which doesn't fit into 32
    // bits. Any code that subtracts these edges needs a wider type.
    const VekCrv::RectanglePath whole = VekCrv::BuildRectangle(tagRECT{kMin, kMax, kMax, kMin});
    // Besides the plain placement there is a turn, an enlargement by a million that leaves the
    // 32-bit range, and a mirror image that swaps left and right.
    for (const MATRIX& placement : {MATRIX(), TamMath::ConstructRotationMatrix(0.5),
                                    TamMath::ConstructScaleMatrix(1e6, 1e6), TamMath::ConstructScaleMatrix(-1, 1)}) {
        for (const bool clipped : {false, true}) {
            for (const uint8_t opacity : {uint8_t{255}, uint8_t{128}}) {
                const SkiaPort port(kWidth, kHeight);
                image->opacity = opacity;
                tagRECT rect{kMin, kMax, kMax, kMin};
                MATRIX matrix = placement;
                DISPATTRIB bundle;
                const UDI_IMAGE picture(&bundle, {image.get(), kImageKindOrdinary, &rect, &matrix}, nullptr);
                const UDI_RC result = clipped ? VekGfx::Send(port.BackEnd(), UDI_POLYCURVEIMAGE(picture, whole))
                                              : VekGfx::Send(port.BackEnd(), picture);
                // Either result will do, as the pixels aren't looked at. What matters is that the
                // call comes back with one of the two.
                EXPECT_TRUE(result == UDIRC_OK || result == UDIRC_FAILED) << result;
            }
        }
    }
}

}  // namespace
}  // namespace skia_test
