// The merge modes, against Skia's own, against their shader programs and against values worked out by hand.
#include "include/core/SkBitmap.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkImage.h"
#include "include/effects/SkRuntimeEffect.h"
#include "platform/raster/raster_test.h"

namespace raster_test {
namespace {

// Merges two random pictures through the raster library and through Skia and compares the results,
// then checks the remaining modes and pixel types on bytes worked out by hand. Noise(1) is the
// target and Noise(2) the source on both sides, so MergedBySkia and MergedByUs can be compared
// pixel by pixel. Merged does the same job for raw bytes in a single row. BitmapOf relies on its
// pictures being kSide pixels square.
constexpr int kSide = 40;

// Random colours, with plenty of the channel values at which formulas change their branch.
Picture Noise(unsigned seed) {
    // The generator gives the same sequence for the same seed, so separate calls produce the same
    // picture.
    std::mt19937 random(seed);
    const auto level = [&] {
        constexpr uint8_t kEdges[] = {0, 1, 127, 128, 254, 255};
        // About a quarter of the levels are drawn from the edge values and the others from the
        // full range.
        return random() % 4 == 0 ? kEdges[random() % std::size(kEdges)] : static_cast<uint8_t>(random());
    };
    return DrawPicture(kSide, kSide, [&](int, int) { return Rgba{level(), level(), level()}; });
}

SkBitmap BitmapOf(const Picture& picture) {
    SkBitmap bitmap;
    bitmap.allocPixels(SkImageInfo::Make(kSide, kSide, kRGBA_8888_SkColorType, kPremul_SkAlphaType));
    // Skia's rows start at the top and those of a Picture at the bottom, so they are copied in
    // reverse order.
    for (int y = 0; y < kSide; ++y)
        std::memcpy(bitmap.getAddr32(0, kSide - 1 - y), &picture.At(0, y), kSide * sizeof(Rgba));
    return bitmap;
}

Picture MergedBySkia(const SkPaint& paint) {
    const SkBitmap target = BitmapOf(Noise(1));
    // The canvas draws straight into the bitmap's pixels, so the result is read from target
    // afterwards.
    SkCanvas(target).drawImage(BitmapOf(Noise(2)).asImage(), 0, 0, SkSamplingOptions(), &paint);
    return PictureOf(target.pixmap());
}

Picture MergedByUs(RIPROP rop, R_IMG_ENUM type = kRasterBGR, uint8_t opacity = 255) {
    // Only the target takes on the type under test; the source is made the same way each time.
    const RasterPtr target = RasterOf(Noise(1), type);
    const _RS state{.opacity = opacity};
    EXPECT_TRUE(RIPStretchBlitInContext(&state, target.get(), RasterOf(Noise(2)).get(), rop));
    return PictureOf(target.get());
}

Bytes Merged(R_IMG_ENUM type, const Bytes& destination, const Bytes& source, RIPROP rop) {
    // The bytes are one row without padding, so their number gives the width: four bytes are one
    // CMYK pixel, four gray ones or 32 one-bit ones.
    const int width = static_cast<int>(destination.size()) * 8 / vek::RasterTypeBits(type);
    const RasterPtr target = RasterFromBytes(type, width, 1, destination);
    EXPECT_TRUE(RIPStretchBlitInContext(nullptr, target.get(), RasterFromBytes(type, width, 1, source).get(), rop));
    return StoredBytes(target.get());
}

TEST(MergeModes, MatchThoseThatSkiaHas) {
    // The last operation, 21, is expected to act as a plain copy of the source, which is what
    // source-over does with opaque pictures.
    const std::pair<RIPROP, SkBlendMode> cases[] = {
        {kRopAdd, SkBlendMode::kPlus},
        {kRopMultiply, SkBlendMode::kMultiply},
        {kRopDifference, SkBlendMode::kDifference},
        {kRopLighten, SkBlendMode::kLighten},
        {kRopDarken, SkBlendMode::kDarken},
        {kRopHue, SkBlendMode::kHue},
        {kRopSaturation, SkBlendMode::kSaturation},
        {kRopColor, SkBlendMode::kColor},
        {kRopLuminosity, SkBlendMode::kLuminosity},
        {kRopScreen, SkBlendMode::kScreen},
        {kRopOverlay, SkBlendMode::kOverlay},
        {kRopSoftLight, SkBlendMode::kSoftLight},
        {kRopHardLight, SkBlendMode::kHardLight},
        {kRopColorDodge, SkBlendMode::kColorDodge},
        {kRopColorBurn, SkBlendMode::kColorBurn},
        {kRopExclusion, SkBlendMode::kExclusion},
        {21, SkBlendMode::kSrcOver},
    };
    for (const auto& [rop, mode] : cases) {
        SkPaint paint;
        paint.setBlendMode(mode);
        const Picture expected = MergedBySkia(paint);
        for (const R_IMG_ENUM type : {kRasterBGR, kRasterRGBA, kRasterBGRA})
            EXPECT_TRUE(PicturesMatch(MergedByUs(rop, type), expected, {.levels = 2})) << rop << " in " << type;
    }

    SkPaint faded;
    faded.setBlendMode(SkBlendMode::kOverlay);
    faded.setAlpha(100);
    // Fading adds another rounding step, so one more level of difference is allowed than above.
    EXPECT_TRUE(PicturesMatch(MergedByUs(kRopOverlay, kRasterBGR, 100), MergedBySkia(faded), {.levels = 3}));
}

TEST(MergeModes, ShaderProgramsDrawWhatThePixelFormulasDo) {
    // Going through the library's own table means that a mode added there is tested here as well.
    for (const vek::MergeMode& mode : vek::MergeModes()) {
        // The generated text defines merge, which takes the source first and the destination
        // second. The main function added here sets alpha to 1, as both pictures are opaque.
        const std::string program = vek::MergeModeShaderSource(mode.operation) +
                                    "half4 main(half4 s, half4 d) { return half4(merge(s.rgb, d.rgb), 1); }";
        const SkRuntimeEffect::Result compiled = SkRuntimeEffect::MakeForBlender(SkString(program.c_str()));
        ASSERT_TRUE(compiled.effect) << mode.name << ": " << compiled.errorText.c_str();
        SkPaint paint;
        paint.setBlender(compiled.effect->makeBlender(nullptr));
        EXPECT_TRUE(PicturesMatch(MergedByUs(mode.operation), MergedBySkia(paint), {.levels = 1})) << mode.name;
    }
}

TEST(MergeModes, TheOthersFollowTheirFormulas) {
    // The first bytes suit the bitwise modes. The next two pairs have a source above and below the
    // middle, where pin and vivid light switch formulas: pin light gives max(100, 2 * 200 - 255) =
    // 145 and min(100, 2 * 40) = 80. The last pair makes division meet 0 / 0, which must give 0.
    const Bytes destination{0xF0, 100, 100, 0};
    const Bytes source{0x3C, 200, 40, 0};
    // Gray has no hue, so merging the hue keeps the destination, while luminosity takes the
    // source. The last code is expected to copy the source.
    const std::pair<RIPROP, Bytes> cases[] = {
        {kRopAnd, {0x30, 64, 32, 0}},
        {kRopOr, {0xFC, 236, 108, 0}},
        {kRopXor, {0xCC, 172, 76, 0}},
        {kRopAndNotSource, {0xC0, 36, 68, 0}},
        {kRopNotDestination, {0x0F, 155, 155, 255}},
        {kRopNotSource, {0xC3, 55, 215, 255}},
        {kRopSubtract, {180, 0, 60, 0}},
        {kRopDivide, {255, 128, 255, 0}},
        {kRopLinearBurn, {45, 45, 0, 0}},
        {kRopLinearLight, {105, 245, 0, 0}},
        {kRopPinLight, {120, 145, 80, 0}},
        {kRopVividLight, {223, 232, 0, 0}},
        {kRopHardMix, {255, 255, 0, 0}},
        {kRopClear, {0, 0, 0, 0}},
        {kRopHue, destination},
        {kRopLuminosity, source},
        {0x2C0000, source},
    };
    for (const auto& [rop, expected] : cases)
        EXPECT_EQ(Merged(kRasterGray, destination, source, rop), expected) << rop;
}

TEST(MergeModes, SuitEachPixelType) {
    const Bytes under{0, 51, 255, 100};
    const Bytes over{102, 102, 0, 0};
    // Inks are blended as the light they leave: for 51 and 102 that is 204 * 153 / 255 = 122, and
    // 255 less this is 133. Darkening therefore keeps the larger amount of ink.
    EXPECT_EQ(Merged(kRasterCMYK, under, over, kRopMultiply), (Bytes{102, 133, 255, 100}));
    EXPECT_EQ(Merged(kRasterInk, under, over, kRopDarken), (Bytes{102, 102, 255, 100}));
    // Bitwise modes work on the stored values without turning them into light: 51 and 102 share
    // the bits of 34.
    EXPECT_EQ(Merged(kRasterCMYK, under, over, kRopAnd), (Bytes{0, 34, 0, 0}));
    EXPECT_EQ(Merged(kRasterCMYK, {0, 0, 0, 100}, {0, 0, 0, 7}, kRopLuminosity), (Bytes{0, 0, 0, 7}));
    // Where the source has no ink, overprinting keeps what lies beneath. Gray holds light rather
    // than ink, so there it multiplies instead: 51 * 102 / 255 = 20.
    for (const R_IMG_ENUM type : {kRasterCMYK, kRasterInk, kRasterCoverage})
        EXPECT_EQ(Merged(type, under, over, kRopOverprint), (Bytes{102, 102, 255, 100}));
    EXPECT_EQ(Merged(kRasterGray, under, over, kRopOverprint), (Bytes{0, 20, 0, 0}));
    EXPECT_EQ(Merged(kRasterMono, {0xCC, 0xF0}, {0xAA, 0x3C}, kRopXor), (Bytes{0x66, 0xCC}));
    EXPECT_EQ(Merged(kRasterLab, {1, 0x81, 3}, {1, 0x80, 1}, kRopXor), (Bytes{0, 1, 2}));
    // Indices are merged bit by bit, but blended as their colours: yellow times cyan is green.
    EXPECT_EQ(Merged(kRasterPaletted4, {0xB1}, {0xE3}, kRopXor), Bytes{0x52});
    // The second pixel multiplies white, index 15, by index 3, which leaves index 3.
    EXPECT_EQ(Merged(kRasterPaletted4, {0xBF}, {0xE3}, kRopMultiply), Bytes{0xA3});
}

}  // namespace
}  // namespace raster_test
