// Blits and painting: areas, clips, transparency, channels and masks.
#include "platform/raster/raster_test.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/paint.h"

namespace raster_test {
namespace {

using vek::RasterMaskPtr;

const CLR_COLORSPEC kBlack = CLR_COLORSPEC::MakeGRAY(0);

RasterMaskPtr MaskOf(int width, int height, const Bytes& bits) {
    return RasterMaskPtr(RIPCreateMaskFromBWImage(RasterFromBytes(kRasterMono, width, height, bits).get()));
}

Bytes BitsOf(const RasterMaskPtr& mask) {
    return StoredBytes(RasterPtr(RIPCreateBWImageFromMask(mask.get())).get());
}

// Copies an image onto itself, shifted. Both corners start 5 outside and the area is far too
// large, so the cut has to keep source and target in step: pixel (x, y) takes the old value at (x
// - shift.x, y - shift.y), or keeps its own if that lies outside.
TEST(RasterBlit, CutsToBothImagesAndMayOverlapItself) {
    for (const R_IMG_ENUM type : kAllTypes) {
        for (const tagPOINT shift : {tagPOINT{3, 2}, {-3, -2}, {9, 0}}) {
            const RasterPtr image = RasterOf(LetterPicture(27, 14), type);
            const Picture before = PictureOf(image.get());
            ASSERT_TRUE(RIPFastBlit(image.get(), shift.x - 5, shift.y - 5, 100, 100, image.get(), -5, -5));
            const Picture expected = DrawPicture(27, 14, [&](int x, int y) {
                const tagPOINT from{x - shift.x, y - shift.y};
                return TamMath::IsPointInRect(RRectAt(0, 0, 27, 14), from) ? before.At(from.x, from.y)
                                                                           : before.At(x, y);
            });
            EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), expected)) << type;
        }
    }
}

TEST(RasterBlit, FailsForAreasThatMissAndSurvivesHugeOnes) {
    const RasterPtr source = ByteRow(kRasterGray, {1, 2});
    const RasterPtr target = ByteRow(kRasterGray, {9, 9});
    EXPECT_FALSE(RIPFastBlit(target.get(), 2, 0, 2, 1, source.get(), 0, 0));
    EXPECT_FALSE(RIPFastBlit(target.get(), 0, 0, 2, 1, source.get(), INT32_MAX, INT32_MIN));
    EXPECT_FALSE(RIPFastBlit(target.get(), 0, 0, -2, 1, source.get(), 0, 0));
    EXPECT_FALSE(RIPStretchBlitInContext(nullptr, target.get(), nullptr, kRopCopy));
    EXPECT_FALSE(RIPStretchBlitInContext(nullptr, target.get(), source.get(), RopChannels(2, 0)));
    EXPECT_FALSE(RIPStretchBlitInContext(nullptr, target.get(), source.get(), RopChannels(0, 2)));
    EXPECT_FALSE(RIPClearImage(nullptr, target.get(), CLR_COLORSPEC()));
    EXPECT_EQ(StoredBytes(target.get()), (Bytes{9, 9}));

    // Covers the whole int32_t range, so its width of 2^32 - 1 does not fit an int32_t itself.
    const tagRECT plane{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
    for (const RIPStretchMode mode : {kStretchNearest, kStretchSmooth}) {
        const _RS state{.stretchMode = mode};
        // Pixel 1 of the source, with the value 2, fills the plane and so both target pixels.
        EXPECT_TRUE(RIPStretchBlitInContext(&state, target.get(), plane, source.get(), RRectAt(1, 0, 1, 1)));
        EXPECT_TRUE(RIPStretchBlitInContext(&state, target.get(), RRectAt(0, 0, 2, 1), source.get(), plane));
        EXPECT_EQ(StoredBytes(target.get()), (Bytes{2, 2}));
    }
}

TEST(RasterBlit, PlacementMovesTheSourceAndTheAreaLimitsIt) {
    const RasterPtr source = ByteRow(kRasterGray, {1, 2, 3, 4});
    const RasterPtr target = ByteRow(kRasterGray, Bytes(6));
    const tagRECT placement = RRectAt(-1, 0, 6, 1);
    // Source pixels 2, 3, 4 are doubled to six and placed from x = -1, which gives 2 2 3 3 4 4.
    // The first falls outside the image, and the area ends after x = 3, which cuts the last.
    ASSERT_TRUE(RIPDisplayToImage(nullptr, target.get(), 0, 0, 4, 1, placement, source.get(), RRectAt(1, 0, 3, 1), 0));
    EXPECT_EQ(StoredBytes(target.get()), (Bytes{2, 3, 3, 4, 0, 0}));
}

TEST(RasterBlit, MixesByTheSourcesAlphaAtEveryWidthAndDepth) {
    constexpr int kWidth = 71;
    Bytes coverage = RandomBytes(kWidth, 3);
    std::fill_n(coverage.begin() + 16, 16, 0);
    std::fill_n(coverage.begin() + 32, 16, 255);
    const RasterPtr alpha = ByteRow(kRasterCoverage, coverage);
    for (const R_IMG_ENUM type : {kRasterInk, kRasterBGR, kRasterCMYK}) {
        const size_t channels = vek::RasterTypeBits(type) / 8;
        const Bytes under = RandomBytes(kWidth * channels, 4);
        const Bytes over = RandomBytes(kWidth * channels, 5);
        const RasterPtr source = RasterFromBytes(type, kWidth, 1, over);
        const RasterPtr target = RasterFromBytes(type, kWidth, 1, under);
        RIPSetAlpha(source.get(), alpha.get());
        ASSERT_TRUE(RIPStretchBlitInContext(nullptr, target.get(), source.get(), kRopUseSourceAlpha));

        // Each byte is a plain mix, rounded to nearest: 200 over 100 at coverage 51 gives 100 +
        // 100 * 51 / 255 = 120.
        Bytes expected(under.size());
        for (size_t i = 0; i < under.size(); ++i)
            expected[i] = vek::Round<uint8_t>(under[i] + (over[i] - under[i]) * coverage[i / channels] / 255.0);
        EXPECT_EQ(StoredBytes(target.get()), expected) << type;

        RIPStretchBlitInContext(nullptr, target.get(), source.get(), kRopUseSourceMask);
        EXPECT_EQ(StoredBytes(target.get()), over) << "the alpha applies only when asked for";
    }
}

TEST(RasterBlit, ScopedTransparencyStretchesWithItsSource) {
    const RasterPtr source = ByteRow(kRasterGray, {100, 200});
    // Attaches the transparency for a single blit, stretched to twice the width. Leaving the
    // lambda detaches it, which the check on RIPGetAlpha below confirms.
    const auto drawn = [&](const RasterPtr& transparency) {
        const vek::ScopedRasterTransparency attached(source.get(), transparency.get());
        const RasterPtr target = ByteRow(kRasterGray, Bytes(4));
        RIPStretchBlitInContext(nullptr, target.get(), source.get(), kRopUseSourceMask | kRopUseSourceAlpha);
        return StoredBytes(target.get());
    };
    EXPECT_EQ(drawn(RasterFromBytes(kRasterMono, 2, 1, {0x40})), (Bytes{0, 0, 200, 200}));
    // The coverage is a single pixel: 100 * 51 / 255 = 20, and the source pixel beyond it counts
    // as transparent.
    EXPECT_EQ(drawn(ByteRow(kRasterCoverage, {51})), (Bytes{20, 20, 0, 0}));
    EXPECT_FALSE(RIPGetAlpha(source.get()));
    EXPECT_EQ(drawn(nullptr), (Bytes{100, 100, 200, 200}));
}

// Only row 2 is painted: the clip ends there, its edges included, and the alpha starts there. In
// that row the mask starts at x = 3 and its cleared bit takes out x = 5, the zero alpha byte takes
// out 7, and the clip ends at 9, leaving 3, 4, 6, 8 and 9.
TEST(RasterPaint, HonoursClipMaskAndAlphaInEveryType) {
    const tagRECT clip{0, 2, 9, 0};
    const tagRECT maskRect = RRectAt(3, 1, 8, 3);
    const tagRECT alphaRect = RRectAt(-2, 2, 40, 40);
    const RasterMaskPtr mask = MaskOf(8, 3, {0xFF, 0b11011111, 0xFF});
    Bytes alphaBytes(14 * 2, 255);
    alphaBytes[2 + 7] = 0;
    const RasterPtr alpha = RasterFromBytes(kRasterCoverage, 14, 2, alphaBytes);

    for (const R_IMG_ENUM type : kAllTypes) {
        Picture expected(13, 5);
        for (const int x : {3, 4, 6, 8, 9})
            expected.At(x, 2) = {0, 0, 0};
        const RasterPtr image = RasterOf(expected, type);
        // Read back through the type, so that its own loss of colour is part of the expectation.
        const Picture inItsType = PictureOf(image.get());
        // Wipes the image before the limits are attached; black afterwards can only come from the
        // limited clear.
        RIPClearImage(nullptr, image.get(), CLR_COLORSPEC::MakeGRAY(255));
        RIPSetClipRect(image.get(), &clip);
        RIPSetMask(image.get(), mask.get(), &maskRect);
        RIPSetAlpha(image.get(), alpha.get(), &alphaRect);
        ASSERT_TRUE(RIPClearImage(nullptr, image.get(), CLR_COLORSPEC::MakeRGB(0, 0, 0)));
        EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), inItsType, {.levels = 1})) << type;
    }
}

TEST(RasterPaint, EmptyClipIsNotTheSameAsNone) {
    const RasterPtr image = ByteRow(kRasterGray, {9});
    // The previous clip comes back, and where none was set it is the whole image.
    EXPECT_EQ(RIPSetClipRect(image.get(), &vek::kEmptyRRect), RRectAt(0, 0, 1, 1));
    EXPECT_TRUE(RIPClearImage(nullptr, image.get(), kBlack));
    EXPECT_TRUE(RIPStretchBlitInContext(nullptr, image.get(), nullptr, kRopNotSource));
    EXPECT_EQ(StoredBytes(image.get()), Bytes{9});
    RIPSetClipRect(image.get(), nullptr);
    EXPECT_TRUE(RIPStretchBlitInContext(nullptr, image.get(), nullptr, kRopNotSource));
    EXPECT_EQ(StoredBytes(image.get()), Bytes{246});
}

TEST(RasterPaint, CoverageLiesOnTheImageAndAMaskOnItsRectangle) {
    // An opacity of 102 / 255 = 0.4 lets black at full coverage turn 150 into 90, and at coverage
    // 85, a third, into 130.
    const _RS state{.opacity = 102};
    const RasterPtr coverage = ByteRow(kRasterCoverage, {255, 0, 255, 85});
    RasterPtr image = ByteRow(kRasterGray, Bytes(5, 150));
    // The coverage is laid on the image from x = 0, so the rectangle at x = 1 begins with its
    // second value, 0, and x = 4 has no coverage left.
    RIPDrawSoftMask(&state, image.get(), RRectAt(1, 0, 4, 1), coverage.get(), kBlack);
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{150, 150, 90, 130, 150}));

    image = ByteRow(kRasterGray, Bytes(5, 150));
    // Here the coverage starts at the rectangle's left edge, so the same values land one pixel
    // further right.
    RIPScanlineROP(&state, image.get(), RRectAt(1, 0, 4, 1), coverage.get(), kBlack, 0x30000);
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{150, 90, 150, 90, 130}));
    // The mask starts at x = -1 with the bits 1 0 1: the first falls off the image, the second
    // spares x = 0 and the third paints x = 1.
    RIPScanlineROP(nullptr, image.get(), RRectAt(-1, 0, 4, 1), MaskOf(3, 1, {0xA0}).get(), kBlack, 0x30000);
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{150, 0, 150, 90, 130}));
}

TEST(RasterPaint, LabMixesAcrossZero) {
    // The last two channels are signed: from -10 a fifth of the way to 90 is 10. Read as unsigned,
    // the byte 246 would move down instead.
    const RasterPtr image = RasterFromBytes(kRasterLab, 1, 1, {100, static_cast<uint8_t>(-10), 20});
    const _RS state{.opacity = 51};
    const CLR_COLORSPEC color(ClrColorType::Lab, {200, 90, static_cast<uint8_t>(-105)});
    RIPSolidRectangle(&state, image.get(), RRectAt(0, 0, 1, 1), color);
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{120, 10, static_cast<uint8_t>(-5)}));
}

// In the third pixel, source alpha 0.6 over 0.4 gives 0.6 + 0.4 * 0.4 = 0.76, stored as 194, and
// the copied colour is (200 * 0.6 + 50 * 0.16) / 0.76 = 168. Dividing by the new alpha keeps the
// colours unpremultiplied. Where the target was transparent, the source's colour arrives whole;
// where the source is, nothing changes.
TEST(RasterTransparency, ComposesSourceOverDestinationWithoutPremultiplying) {
    const Bytes before{0, 255, 102, 102};
    const RasterPtr source = ByteRow(kRasterGray, Bytes(4, 200));
    const RasterPtr alpha = ByteRow(kRasterCoverage, {51, 51, 153, 0});
    const struct {
        RIPROP rop;
        bool update;
        Bytes colors;
        Bytes after;
    } cases[] = {
        {kRopCopy, true, {200, 80, 168, 50}, {51, 255, 194, 102}},
        {kRopCopy, false, {200, 80, 168, 50}, before},
        {kRopDarken, true, {200, 50, 121, 50}, {51, 255, 194, 102}},
        {kRopClear, true, Bytes(4, 50), {0, 204, 41, 102}},
    };
    // kRopClear leaves the colours and only takes coverage away: 102 * (1 - 0.6) = 41. Without
    // update the colours are mixed the same, but the transparency stays as it was.
    for (const auto& [rop, update, colors, after] : cases) {
        const RasterPtr image = ByteRow(kRasterGray, Bytes(4, 50));
        const RasterPtr transparency = ByteRow(kRasterCoverage, before);
        ASSERT_TRUE(RIPBlitTransEx(nullptr, image.get(), 0, 0, 4, 1, transparency.get(), nullptr, source.get(), 0, 0,
                                   alpha.get(), nullptr, rop, update));
        EXPECT_EQ(StoredBytes(image.get()), colors) << rop;
        EXPECT_EQ(StoredBytes(transparency.get()), after) << rop;
    }

    const RasterPtr image = ByteRow(kRasterGray, Bytes(4, 50));
    const RasterPtr transparency = ByteRow(kRasterCoverage, before);
    RIPDrawSoftMaskTrans(nullptr, image.get(), transparency.get(), RRectAt(0, 0, 4, 1), alpha.get(),
                         CLR_COLORSPEC::MakeGRAY(200));
    EXPECT_EQ(StoredBytes(image.get()), cases[0].colors);
    EXPECT_EQ(StoredBytes(transparency.get()), cases[0].after);
}

TEST(RasterTransparency, UnmergingTakesTheBackgroundOutAgain) {
    // Grey 40 over 240 at coverage 0.2, 1 and 0, and a pixel too dark to have come about so.
    const Bytes merged{200, 40, 240, 10};
    // Solves merged = c * a + 240 * (1 - a) for c: (200 - 192) / 0.2 = 40. Coverage 0 tells
    // nothing about c, so that pixel stays; the last would come out negative and stops at 0.
    const Bytes expected{40, 40, 240, 0};
    const RasterPtr coverage = ByteRow(kRasterCoverage, {51, 255, 0, 51});

    RasterPtr image = ByteRow(kRasterGray, merged);
    RIPScanlineROP(nullptr, image.get(), RRectAt(0, 0, 4, 1), coverage.get(), CLR_COLORSPEC::MakeGRAY(240), 0x20026);
    EXPECT_EQ(StoredBytes(image.get()), expected);

    image = ByteRow(kRasterGray, merged);
    RIPSetAlpha(image.get(), coverage.get());
    RIPBlitTrans(nullptr, image.get(), 0, 0, 4, 1, nullptr, ByteRow(kRasterGray, Bytes(4, 240)).get(), 0, 0, 0x20029);
    EXPECT_EQ(StoredBytes(image.get()), expected);
}

TEST(RasterBlit, ReadsAndWritesSingleChannels) {
    const RasterPtr gray = ByteRow(kRasterCoverage, {70});
    const RasterPtr pixel = RasterFromBytes(kRasterBGRA, 1, 1, {1, 2, 3, 4});
    RIPStretchBlitInContext(nullptr, pixel.get(), gray.get(), 0x12000006);
    RIPCombineImage(nullptr, pixel.get(), gray.get(), 0);
    // Between them the two calls leave 70 and its complement 255 - 70 = 185; the other two
    // channels are untouched.
    EXPECT_EQ(StoredBytes(pixel.get()), (Bytes{70, 185, 3, 4}));
    RIPStretchBlitInContext(nullptr, gray.get(), pixel.get(), 0x41000000);
    EXPECT_EQ(StoredBytes(gray.get()), Bytes{4});

    const RasterPtr inks = BlankRaster(kRasterCMYK, 1, 1);
    RIPStretchBlitInContext(nullptr, inks.get(), gray.get(), 0x14000006);
    EXPECT_EQ(StoredBytes(inks.get()), (Bytes{0, 0, 0, 251}));
}

TEST(RasterMask, EncodesInvertsAndMergesAtAnOffset) {
    const RasterMaskPtr mask(RIPCreateMask(6, 1));
    // Reads from source column 1, so the bits 1 0 1 0 1 follow; column 6 lies outside the source
    // and gives 0.
    ASSERT_TRUE(RIPEncodeMask(mask.get(), RasterFromBytes(kRasterMono, 6, 1, {0b11010100}).get(), 1, 0));
    EXPECT_EQ(BitsOf(mask), Bytes{0b10101000});
    const RasterMaskPtr inverse(RIPDuplicateMask(mask.get()));
    RIPInvertMask(inverse.get());
    EXPECT_EQ(StoredBytes(RasterPtr(RIPCreateSoftMaskFromMask(inverse.get(), 9)).get()), (Bytes{0, 9, 0, 9, 0, 9}));

    // The inverse lies one pixel to the right, so its set bits fall on the mask's at 12 and 14. At
    // 10 it has nothing, which counts as 0 and would clear the mask there.
    ASSERT_TRUE(RIPMergeMask(mask.get(), RRectAt(10, 5, 6, 1), inverse.get(), RRectAt(11, 5, 6, 1), kRopAnd));
    EXPECT_EQ(BitsOf(mask), Bytes{0b00101000});
    EXPECT_FALSE(RIPCreateMaskFromBWImage(BlankRaster(kRasterGray, 1, 1).get()));
}

TEST(RasterMask, SoftMasksMultiplyAndThreshold) {
    const RasterPtr soft = ByteRow(kRasterCoverage, {200, 200, 200, 200});
    // Starts at x = 1 in both: 200 * 255 / 255 = 200, 200 * 100 / 255 = 78, and beyond the end of
    // the source 0. Pixel 0 is outside the area and keeps 200.
    ASSERT_TRUE(RIPMultSoftMaskEx(soft.get(), 1, 0, ByteRow(kRasterCoverage, {0, 255, 100}).get(), 1, 0, 9, 9));
    EXPECT_EQ(StoredBytes(soft.get()), (Bytes{200, 200, 78, 0}));

    const RasterPtr bits = RasterFromBytes(kRasterMono, 8, 1, {0b10000111});
    // A value equal to the threshold sets the bit: 200, 78 and 0 give 1 1 0 at x = 3 to 5, and the
    // other bits stay.
    ASSERT_TRUE(RIPSetBWImgFromGrayImg(bits.get(), 3, 0, soft.get(), 1, 0, 3, 1, 78));
    EXPECT_EQ(StoredBytes(bits.get()), Bytes{0b10011011});

    // Of this rectangle only x = 0 lies on the image; its 77 is just below the threshold and
    // becomes 0.
    RIPSetSoftMaskRect(soft.get(), RRectAt(-5, -5, 6, 9), 77);
    RIPSoftMaskThreshold(soft.get(), 78);
    EXPECT_EQ(StoredBytes(soft.get()), (Bytes{0, 255, 255, 0}));
    EXPECT_FALSE(RIPSetValueToSoftMask(bits.get(), 1));
}

}  // namespace
}  // namespace raster_test
