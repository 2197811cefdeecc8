// Conversion between pixel types, dithering, colour management and overprinting.
#include <numeric>

#include "platform/raster/raster_test.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/palette.h"

namespace raster_test {
namespace {

using ColorSystem::ColorContext;
using ColorSystem::ColorConverter;

// The result is made blank at the source's size first, because the conversion writes into an
// existing image and takes the target type from it. A failed conversion is recorded as a test
// failure, but the raster is still returned, so the caller's own comparison runs as well.
RasterPtr Converted(const RasterPtr& source, R_IMG_ENUM type, RIPRenderType renderType = kRenderNearest) {
    RasterPtr result = BlankRaster(type, RIPGetWidth(source.get()), RIPGetHeight(source.get()));
    const _RS state{.renderType = renderType};
    EXPECT_TRUE(RIPConvertImageToImage(&state, result.get(), source.get()));
    return result;
}

// Green alone decides: 127 becomes black and 128 white. Applied to both sides of a comparison,
// this hides colour loss and leaves only the shape.
Picture DarkAndLight(Picture picture) {
    for (Rgba& pixel : picture.pixels)
        pixel = pixel.green < 128 ? Rgba{0, 0, 0} : Rgba{255, 255, 255};
    return picture;
}

TEST(RasterConversion, KeepsTheOrientationBetweenAnyTwoTypes) {
    // At one bit a pixel, 21 columns fill two bytes and five bits of a third, so mistakes in bit
    // order or row padding move the shape.
    const Picture letter = DarkAndLight(LetterPicture(21, 7));
    for (const R_IMG_ENUM from : kAllTypes) {
        const RasterPtr source = RasterOf(letter, from);
        // The picture passes through two types before it is compared, so a flip in either step
        // shows. The streamed pair names the failing one.
        for (const R_IMG_ENUM to : kAllTypes)
            EXPECT_TRUE(PicturesMatch(DarkAndLight(PictureOf(Converted(source, to).get())), letter))
                << from << ">" << to;
    }
}

TEST(RasterConversion, KeepsColorsBetweenColorTypes) {
    const Picture gradient = GradientPicture(13, 5);
    // The number is the loss in levels that each type may add. The losses of both ends are summed,
    // so Lab to CMYK may differ by 6 + 14 = 20, while BGR to RGBA must be exact.
    const std::pair<R_IMG_ENUM, int> typesAndLoss[] = {{kRasterBGR, 0},      {kRasterRGBA, 0}, {kRasterBGRA, 0},
                                                       {kRasterPaletted, 0}, {kRasterLab, 6},  {kRasterCMYK, 14}};
    for (const auto& [from, lossFrom] : typesAndLoss) {
        for (const auto& [to, lossTo] : typesAndLoss) {
            // Paletted is tried as a source only.
            if (to == kRasterPaletted)
                continue;
            const RasterPtr result = Converted(RasterOf(gradient, from), to);
            EXPECT_TRUE(PicturesMatch(PictureOf(result.get()), gradient, {lossFrom + lossTo})) << from << ">" << to;
        }
    }
}

TEST(RasterConversion, OrdersBytesAndCarriesTheFourth) {
    // Three different values make any swap visible: blue is 1, green 2 and red 3. A source without
    // a fourth byte yields 255 there, while an existing 4 is carried over unchanged.
    const RasterPtr bgr = RasterFromBytes(kRasterBGR, 1, 1, {1, 2, 3});
    EXPECT_EQ(StoredBytes(Converted(bgr, kRasterRGBA).get()), (Bytes{3, 2, 1, 255}));
    EXPECT_EQ(StoredBytes(Converted(bgr, kRasterBGRA).get()), (Bytes{1, 2, 3, 255}));
    EXPECT_EQ(StoredBytes(Converted(RasterFromBytes(kRasterRGBA, 1, 1, {1, 2, 3, 4}), kRasterBGRA).get()),
              (Bytes{3, 2, 1, 4}));
    // Bytes(4) is four zeros: white needs no ink. Black in the next check goes to the fourth ink
    // alone, not to a mix of the other three.
    EXPECT_EQ(StoredBytes(Converted(ByteRow(kRasterGray, {255}), kRasterCMYK).get()), Bytes(4));
    EXPECT_EQ(StoredBytes(Converted(ByteRow(kRasterGray, {0}), kRasterCMYK).get()), (Bytes{0, 0, 0, 255}));

    // Green has a negative a and a positive b.
    const Bytes lab = StoredBytes(RasterOf(Picture(1, 1, {0, 200, 0}), kRasterLab).get());
    // a and b are stored as signed bytes, so -66 is held as 190. Without the cast the comparison
    // would see 190.
    EXPECT_NEAR(static_cast<int8_t>(lab[1]), -66, 3);
    EXPECT_NEAR(static_cast<int8_t>(lab[2]), 67, 3);
}

TEST(RasterConversion, GrayValuesSurviveEveryGrayTypeAndRgb) {
    // The ramp holds each value from 0 to 255 once, so a single lost or merged level breaks the
    // equality below.
    Bytes ramp(256);
    std::iota(ramp.begin(), ramp.end(), 0);
    for (const R_IMG_ENUM type : {kRasterGray, kRasterInk, kRasterCoverage}) {
        // Each row goes to the other type and back. If the way there turns v into 255 - v, the way
        // back must undo it exactly.
        for (const R_IMG_ENUM via : {kRasterGray, kRasterInk, kRasterCoverage, kRasterBGR, kRasterPaletted8})
            EXPECT_EQ(StoredBytes(Converted(Converted(ByteRow(type, ramp), via), type).get()), ramp)
                << type << " " << via;
    }
}

TEST(RasterConversion, DitheringKeepsTheMeanLevelAndLeavesExactColorsClean) {
    // The divisor is fixed, so this fits 64 by 64 images only.
    const auto meanRed = [](const RasterPtr& image) {
        double sum = 0;
        for (const Rgba& pixel : PictureOf(image.get()).pixels)
            sum += pixel.red;
        return sum / (64 * 64);
    };
    const RasterPtr gray = RasterOf(Picture(64, 64, {70, 70, 70}));
    const RasterPtr letter = RasterOf(LetterPicture(15, 14));
    // Without dithering 70 is nearer to 0 than to 255, so the whole image turns black.
    EXPECT_EQ(meanRed(Converted(gray, kRasterMono)), 0);
    for (const RIPRenderType type : {kRenderOrderedDither, kRenderFloydSteinberg, kRenderStucki, kRenderJarvis}) {
        // A mean of 70 in black and white needs about 70 / 255 of the 4096 pixels white, some
        // 1124. The tolerance of 3 levels is about 48 pixels.
        EXPECT_NEAR(meanRed(Converted(gray, kRasterMono, type)), 70, 3) << type;
        EXPECT_NEAR(meanRed(Converted(gray, kRasterPaletted4, type)), 70, 3) << type;
        // Colours that the palette holds exactly leave no error to spread, so not one pixel may be
        // speckled.
        EXPECT_TRUE(PicturesMatch(PictureOf(Converted(letter, kRasterPaletted4, type).get()), LetterPicture(15, 14)));
    }
}

TEST(RasterColors, ImageTakesTheDestinationsModelAndAgreesWithSingleColors) {
    const ColorConverter toScreen(ColorContext::GetApplicationDefaultColorContext(),
                                  ColorContext::GetDisplayColorContext());
    const RasterPtr inks = RasterFromBytes(kRasterCMYK, 1, 1, {200, 30, 90, 10});
    // With kRasterNone the function picks the type itself, which is checked below to be BGR for
    // this destination.
    const RasterPtr shown(RIPConvertImageColors(inks.get(), toScreen, kRasterNone));
    CLR_COLORSPEC color;
    // The same four inks go through the converter as a single colour and give the reference for
    // the pixel.
    ASSERT_TRUE(toScreen.Convert(CLR_COLORSPEC::MakeCMYK255(200, 30, 90, 10), ClrColorType::Rgb, color));
    const Picture expected(1, 1, {color.GetRed(), color.GetGreen(), color.GetBlue()});
    EXPECT_EQ(RIPGetImageType(shown.get()), kRasterBGR);
    EXPECT_TRUE(PicturesMatch(PictureOf(shown.get()), expected, {.levels = 1}));
    // A destination of two pixels for a source of one is refused.
    EXPECT_FALSE(RIPConvertImageColors(inks.get(), BlankRaster(kRasterBGR, 2, 1).get(), toScreen));
}

TEST(RasterColors, PalettedImageKeepsItsIndicesAndLeavesTheSourcesPaletteAlone) {
    const ColorContext& context = ColorContext::GetApplicationDefaultColorContext();
    ColorContext press = context;
    // The setting is made on a copy, since the default context is const here.
    press.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
    const ColorSystem::ProofColorSettings proof(press);
    // Source and destination are the same context, so a change of colour can come only from the
    // proof between them.
    const ColorConverter proofing(context, &proof, context);

    const Picture letter = LetterPicture(5, 7);
    const RasterPtr source = RasterOf(letter, kRasterPaletted);
    const RasterPtr result(RIPConvertImageColors(source.get(), proofing, kRasterNone));
    // The same picture without a palette is converted pixel by pixel, as the reference for the
    // converted palette.
    const RasterPtr direct(RIPConvertImageColors(RasterOf(letter).get(), proofing, kRasterNone));
    // Equal indices show that the change went into the palette, and the next check that the source
    // does not share that palette.
    EXPECT_EQ(StoredBytes(result.get()), StoredBytes(source.get()));
    EXPECT_TRUE(PicturesMatch(PictureOf(source.get()), letter));
    EXPECT_TRUE(PicturesMatch(PictureOf(result.get()), PictureOf(direct.get()), {.levels = 1}));
    // Guards against an empty pass: a conversion that changed nothing would satisfy the checks
    // above.
    EXPECT_GT(ColorDistance(PictureOf(result.get()).At(3, 1), letter.At(3, 1)), 10);
}

TEST(RasterOverprint, InksMultiplyTheProcessPlateEvenWhenThatIsTheResult) {
    const RasterPtr process = RasterFromBytes(kRasterBGR, 3, 1, Bytes(9, 200));
    const RasterPtr spot = ByteRow(kRasterInk, {0, 51, 255});
    const RasterPtr softMask = ByteRow(kRasterCoverage, {255, 255, 255});
    // Colours run parallel to the plates. The process plate and the soft mask have empty entries.
    const CLR_COLORSPEC colors[] = {{}, CLR_COLORSPEC::MakeRGB(255, 51, 0), {}};
    const _RIMAGE* plates[] = {process.get(), spot.get(), softMask.get()};
    // The process plate is also the target, so `process` keeps the ownership and `result` must not
    // be freed.
    _RIMAGE* result = process.get();
    ASSERT_EQ(RIPOverprint(kRasterBGR, result, colors, plates, nullptr), kRipSucceeded);
    EXPECT_EQ(result, process.get());
    // Each channel is multiplied by 1 - ink * (1 - colour). At ink 51, a fifth, green 51 gives 200
    // * (1 - 0.2 * 0.8) = 168 and blue 0 gives 200 * 0.8 = 160. At full ink they fall to 40 and 0,
    // while red stays at 200.
    EXPECT_EQ(StoredBytes(result), (Bytes{200, 200, 200, 160, 168, 200, 0, 40, 200}));
    // The given image is BGR, so asking for CMYK fails.
    EXPECT_EQ(RIPOverprint(kRasterCMYK, result, colors, plates, nullptr), kRipFailed);
}

TEST(RasterOverprint, StartsFromPaperWithoutAProcessPlate) {
    const RasterPtr first = ByteRow(kRasterInk, {0, 255});
    const RasterPtr second = ByteRow(kRasterInk, {0, 102});
    const CLR_COLORSPEC colors[] = {CLR_COLORSPEC::MakeCMYK255(155, 0, 0, 0),
                                    CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 50)};
    const _RIMAGE* plates[] = {first.get(), second.get()};
    // A null result asks for a new image, which the caller then owns.
    _RIMAGE* result = nullptr;
    ASSERT_EQ(RIPOverprint(kRasterCMYK, result, colors, plates, nullptr), kRipSucceeded);
    // Ink 102 is 40 percent. Cyan leaves 100 / 255 of the paper after the first plate and 0.6 of
    // that after the second, so 255 - 60 = 195; black is 50 * 0.4 = 20. The exchange frees the
    // image and makes `result` null again for the call below.
    EXPECT_EQ(StoredBytes(RasterPtr(std::exchange(result, nullptr)).get()), (Bytes{0, 0, 0, 0, 195, 0, 0, 20}));

    const RasterPtr tooSmall = ByteRow(kRasterInk, {0});
    // One pixel against two: plates of unequal width fail, and `result` stays null, so there is
    // nothing to free.
    plates[1] = tooSmall.get();
    EXPECT_EQ(RIPOverprint(kRasterCMYK, result, colors, plates, nullptr), kRipFailed);
    EXPECT_FALSE(result);
}

}  // namespace
}  // namespace raster_test
