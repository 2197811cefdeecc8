// Crops and rectangle copies.
#include "image/fixtures.h"
#include "vekplatform/math/matrix.h"

namespace support {
namespace {

// Columns count from the left and rows from the bottom, as in the rasters. The caller must keep
// the part inside the picture.
Picture PartOf(const Picture& picture, int left, int bottom, int width, int height) {
    return DrawPicture(width, height, [&](int x, int y) { return picture.At(left + x, bottom + y); });
}

TEST(ImageCrop, ShowsTheSamePixelsAtItsRewrittenRectangle) {
    // 100 units to a pixel.
    const tagRECT whole{-1000, 2500, 3000, 500};
    // Edges move outwards to whole pixels: -650 becomes -700 and 1001 becomes 1100, while 2000
    // already lies on an edge. What reaches past the image is clipped, and INT32_MAX must not
    // overflow on the way. The third case ends as a single pixel.
    const struct {
        tagRECT asked;
        tagRECT cut;
    } cases[] = {
        {{-650, 2000, 1001, 799}, {-700, 2000, 1100, 700}},
        {{-5000, 1000, 0, -5000}, {-1000, 1000, 0, 500}},
        {{2950, INT32_MAX, INT32_MAX, 2450}, {2900, 2500, 3000, 2400}},
    };
    const Picture letter = LetterPicture(40, 20);
    const ImagePtr images[] = {WithRampMask(ImageOf(GradientPicture(40, 20))), ImageOf(letter, kRasterPaletted),
                               ImageOf(letter, kRasterMono), WithRampMask(SpotImageOf(letter, {RedInk(), BlueInk()})),
                               DuotoneRamp(40, 20, {RedInk()})};
    for (const ImagePtr& image : images) {
        for (const auto& [asked, cut] : cases) {
            tagRECT rect = asked;
            const ImagePtr crop(UDIIMGCrop(image.get(), &whole, &rect, DefaultContext()));
            // The crop rewrites the rectangle that it is given. The expected picture is computed
            // from the cut, so a mismatch ends the test here.
            ASSERT_EQ(rect, cut);
            // In the first case this is the part from column (-700 + 1000) / 100 = 3 and row (700
            // - 500) / 100 = 2, 18 pixels wide and 13 high.
            const Picture expected =
                PartOf(PictureOf(image), (cut.left - whole.left) / 100, (cut.bottom - whole.bottom) / 100,
                       (cut.right - cut.left) / 100, (cut.top - cut.bottom) / 100);
            EXPECT_TRUE(PicturesMatch(PictureOf(crop), expected));
            // Cropping must not flatten spot plates or turn a duotone into plain pixels.
            EXPECT_EQ(UDIIMGGetN(crop.get()), UDIIMGGetN(image.get()));
            EXPECT_EQ(UDIIMGIsDuotone(crop.get()), UDIIMGIsDuotone(image.get()));
        }
    }
}

TEST(ImageCrop, FindsItsPixelEdgesInDoubles) {
    // Ten pixels over 3000 units: 2100 units lie a hair past the seventh edge, so the crop takes the eighth pixel.
    const ImagePtr image = ImageOf(GradientPicture(10, 10));
    const tagRECT whole{0, 3000, 3000, 0};
    const struct {
        tagRECT asked;
        tagRECT cut;
        int32_t width;
    } cases[] = {
        {{0, 3000, 2100, 0}, {0, 3000, 2400, 0}, 8},
        // And a quotient a hair short of 900 is truncated to 899.
        {{900, 3000, 3000, 0}, {899, 3000, 3000, 0}, 7},
        {{1000, 3000, 2000, 0}, {899, 3000, 2100, 0}, 4},
    };
    // In the third case 1000 falls into pixel 3 and 2000 into pixel 6. Pixels 3 to 6 are kept,
    // four in all, and their outer edges are reported as 899 and 2100.
    for (const auto& [asked, cut, width] : cases) {
        tagRECT rect = asked;
        const ImagePtr crop(UDIIMGCrop(image.get(), &whole, &rect, DefaultContext()));
        ASSERT_TRUE(crop);
        EXPECT_EQ(rect, cut);
        EXPECT_EQ(RIPGetWidth(UDIIMGGetBaseImage(crop.get())), width);
    }

    const ImagePtr wide = ImageOf(GradientPicture(1000, 500));
    const tagRECT wideWhole{0, 500000, 1000000, 0};
    // At 1000 units to a pixel, the left edge falls into pixel 250 and the right edge into pixel
    // 500. Both are kept whole, which makes 251 columns from 250000 to 501000.
    tagRECT rect{250500, 400000, 500499, 100000};
    const ImagePtr crop(UDIIMGCrop(wide.get(), &wideWhole, &rect, DefaultContext()));
    ASSERT_TRUE(crop);
    EXPECT_EQ(rect, (tagRECT{250000, 400000, 501000, 100000}));
    EXPECT_EQ(RIPGetWidth(UDIIMGGetBaseImage(crop.get())), 251);
    EXPECT_EQ(RIPGetHeight(UDIIMGGetBaseImage(crop.get())), 300);
}

TEST(ImageCrop, RectanglesThatHoldNothing) {
    const ImagePtr image = ImageOf(GradientPicture(10, 10));
    const tagRECT whole{0, 100, 100, 0};
    const tagRECT beside{200, 100, 300, 0};
    tagRECT rect = beside;
    const tagRECT flat{0, 0, 100, 0};
    // A whole without height gives no scale to work with. The result is null and the caller's
    // rectangle stays as it was.
    EXPECT_EQ(UDIIMGCrop(image.get(), &flat, &rect, DefaultContext()), nullptr);
    EXPECT_EQ(rect, beside);
    // A rectangle that misses the image yields the image itself, with a reference for the caller,
    // and is reset to the whole.
    EXPECT_EQ(ImagePtr(UDIIMGCrop(image.get(), &whole, &rect, DefaultContext())), image);
    EXPECT_EQ(rect, whole);
    // The rectangle now equals the whole, yet the call returns a separate image and not the
    // source.
    EXPECT_NE(ImagePtr(UDIIMGCrop(image.get(), &whole, &rect, DefaultContext())), image);
}

TEST(ImageCrop, ANegativeOriginMovesWithoutShrinking) {
    const Picture picture = GradientPicture(10, 10);
    // The left edge moves from -3 to 0 and the width stays 5; it is not cut to 2. The height is
    // limited to the three rows above row 7. The source is a temporary, so the crop has to outlive
    // it.
    const ImagePtr crop(UDIIMGCropToRect(ImageOf(picture).get(), -3, 7, 5, INT32_MAX, DefaultContext()));
    EXPECT_TRUE(PicturesMatch(PictureOf(crop), PartOf(picture, 0, 7, 5, 3)));
}

TEST(ImageCrop, ForADeviceItCutsTheLevelThatFits) {
    const ImagePtr image = WithRampMask(ImageOf(GradientPicture(64, 64)));
    BuildLevels(image);
    const tagRECT whole{0, 640, 640, 0};
    tagRECT rect{50, 640, 320, 0};
    const tagSIZE device{16, 16};
    const ImagePtr crop(UDIIMGCrop(image.get(), &whole, &rect, DefaultContext(), &device));
    // This level has 16 by 16 pixels of 40 units each. The left edge therefore moves from 50 to
    // 40, where a full-size pixel of 10 units would have left it alone, and columns 1 to 7 remain.
    const UDIIMG_LEVEL& quarter = *image->levels[2];
    EXPECT_EQ(rect.left, 40);
    EXPECT_TRUE(PicturesMatch(PictureOf(crop), PartOf(PictureOf(quarter.image(), quarter.mask.get()), 1, 0, 7, 16)));
    EXPECT_TRUE(crop->flags & kImageFixedResolution);
}

TEST(ImageCrop, PaysBeyondOneAndAHalfTimesTheVisibleArea) {
    const tagRECT visible{0, 100, 100, 0};
    // The threshold is exclusive: an image of exactly 1.5 times the visible area is not worth
    // cropping, and one unit more is.
    for (const int width : {150, 151}) {
        const tagRECT image{0, 100, width, 0};
        EXPECT_EQ(UDIIMGShouldCrop(&image, &visible), width == 151);
    }
}

TEST(ImageRect, IsTintedWhereItLands) {
    TINT_LIST tints = TintListOf({Inversion()});
    const ImagePtr image = ImageOf(RasterFromBytes(kRasterGray, 2, 1, {10, 20}));
    image->tintList = &tints;
    const RasterPtr target = BlankRaster(kRasterBGR, 4, 1);
    // One source pixel, the 20, is stretched over columns 1 and 2 of the target. It is inverted to
    // 235 in all three channels, and the white pixels on either side must stay untouched.
    ASSERT_TRUE(UDIIMGGetRectScale(image.get(), target.get(), 1, 0, 2, 1, UDIIMGGetBaseImage(image.get()), 1, 0, 1, 1,
                                   DefaultContext()));
    EXPECT_THAT(StoredBytes(target.get()), ElementsAre(255, 255, 255, 235, 235, 235, 235, 235, 235, 255, 255, 255));
}

TEST(ClippedImage, IsCutMovedAndBorrowedWhenWhole) {
    const Picture picture = GradientPicture(10, 10);
    const ImagePtr image = WithRampMask(ImageOf(picture));
    tagRECT dest{0, 100, 100, 0};
    MATRIX matrix;
    tagRECT clip{-5, 200, 200, -5};
    // The clip contains the whole destination, so the same pointer comes back without a new
    // reference. It must not go into an ImagePtr, which would release the caller's own reference.
    EXPECT_EQ(UUTL_GetClippedImage(image.get(), &dest, &matrix, &clip, nullptr), image.get());
    EXPECT_EQ(image->refCount, 1);
    clip = {101, 200, 200, 0};
    EXPECT_EQ(UUTL_GetClippedImage(image.get(), &dest, &matrix, &clip, nullptr), nullptr);

    // At 10 units to a pixel, the clip keeps columns 0 to 3 and rows 3 to 7. It starts 7 units
    // left of the image, and that distance goes into the matrix. Here the result is a new image
    // that the caller owns.
    clip = {-7, 80, 40, 30};
    const ImagePtr cut(UUTL_GetClippedImage(image.get(), &dest, &matrix, &clip, nullptr));
    EXPECT_TRUE(PicturesMatch(PictureOf(cut), PartOf(picture, 0, 3, 4, 5)));
    EXPECT_EQ(dest, (tagRECT{0, 80, 40, 30}));
    EXPECT_EQ(clip, dest);
    EXPECT_EQ(matrix, TamMath::ConstructTranslationMatrix(7, 0));
}

}  // namespace
}  // namespace support
