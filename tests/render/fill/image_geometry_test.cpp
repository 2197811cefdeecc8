// Where images land, and what they show at a point.
#include "vekgfx/fill/image_geometry.h"

#include <gtest/gtest.h>

#include "render/fill/image/mask_rows.h"
#include "render/fill/image/quality.h"
#include "support/images.h"
#include "support/platform/rasters.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/levels.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/image.h"

namespace support {
namespace {

// Takes (x, y) to (-y, x), a quarter turn counterclockwise about the origin, so the far corner
// (10, 5) lands at (-5, 10).
constexpr MATRIX kQuarterTurn{0, -1, 0, 1, 0, 0};

TEST(ImageGeometry, PixelRectanglesReachToTheirFarEdges) {
    // Rectangles are left, top, right, bottom. An inclusive rectangle names its last pixels, so
    // its far edges lie one further: under a scale of 2, pixel 3 spans 3 to 4, which becomes 6 to
    // 8 and so the pixels 6 to 7. Scaling ten pixels by 0.01 still leaves one.
    const struct {
        MATRIX matrix;
        bool inclusive;
        tagRECT in;
        tagRECT out;
    } cases[] = {
        {{}, true, {3, 4, 3, 4}, {3, 4, 3, 4}},
        {TamMath::ConstructScaleMatrix(2, 2), true, {3, 4, 3, 4}, {6, 9, 7, 8}},
        {TamMath::ConstructScaleMatrix(0.01, -1), true, {0, 0, 9, 9}, {0, -1, 0, -10}},
        {kQuarterTurn, false, {0, 5, 10, 0}, {-5, 10, 0, 0}},
    };
    for (const auto& c : cases) {
        tagRECT rect = c.in;
        // The same rectangle is input and output, so the input has to be read before the result is
        // written.
        TOVIMGTransformRect(&rect, &c.matrix, &rect, c.inclusive);
        EXPECT_EQ(rect, c.out);
    }
}

TEST(ImageGeometry, APointFindsItsPixelThroughTheTransform) {
    const udi::ImagePtr image = ImageOf(RasterFromBytes(kRasterGray, 3, 2, {1, 2, 3, 4, 5, 6}),
                                        RasterFromBytes(kRasterCoverage, 3, 2, {9, 0, 9, 9, 9, 9}));
    const tagRECT dest{100, 300, 300, 200};
    const tagRECT part{200, 300, 300, 200};
    const auto colorAt = [&](tagPOINT point, const MATRIX* transform = nullptr) {
        CLR_COLORSPEC color;
        const bool isRead = TOVIMGGetColorFromBitmap(image.get(), &dest, transform, &part, &color, &point);
        // A failed read gives -1, which keeps it apart from the 0 of a pixel that the mask hides.
        return isRead ? color.GetGray() + color.GetRed() : -1;
    };
    EXPECT_EQ(colorAt({300, 300}), 6);
    EXPECT_EQ(colorAt({200, 200}), 0);
    EXPECT_EQ(colorAt({400, 200}), -1);
    // The 3 fits a turn about the lower left corner of `part`: the point lies (0, 100) from it,
    // which turns back to (100, 0), the right end of the first row.
    EXPECT_EQ(colorAt({200, 300}, &kQuarterTurn), 3);
    // A matrix that flattens x has no inverse, so the point cannot be taken back to the image.
    const MATRIX flat = TamMath::ConstructScaleMatrix(0, 1);
    EXPECT_EQ(colorAt({300, 300}, &flat), -1);
}

TEST(ImageGeometry, OnlyAMasksOwnBitsCount) {
    // A row of 17 mono pixels owns just the top bit of its third byte, so 0x7F there is padding
    // and 0x80 is a pixel. Three coverage pixels leave the fourth byte as padding.
    const struct {
        R_IMG_ENUM type;
        int width;
        std::vector<uint8_t> lastRow;
        uint8_t elsewhere;
        bool isEmpty;
        bool isFull;
    } cases[] = {
        {kRasterMono, 17, {0, 0, 0x7F}, 0, true, false},       {kRasterMono, 17, {0, 0, 0x80}, 0, false, false},
        {kRasterMono, 17, {255, 255, 0x80}, 255, false, true}, {kRasterMono, 17, {255, 254, 255}, 255, false, false},
        {kRasterCoverage, 3, {0, 0, 0, 9}, 0, true, false},    {kRasterCoverage, 3, {0, 0, 1}, 0, false, false},
    };
    for (const auto& c : cases) {
        const vek::RasterPtr mask = BlankRaster(c.type, c.width, 3);
        RIPMemsetData(mask.get(), c.elsewhere);
        std::ranges::copy(c.lastRow, RIPGetImageDataPtr(mask.get(), 0, 2));
        EXPECT_EQ(TOVIMGIsMaskEmpty(mask.get()), c.isEmpty);
        EXPECT_EQ(TOVIMGIsMaskFull(mask.get()), c.isFull);
    }
    const uint8_t rows[] = {0x00, 0x3C, 0x7E, 0x38};
    EXPECT_EQ(VekGfx::CountFullMaskRows(1, 1, rows, 6, 4, 2), 2);
}

TEST(ImageGeometry, TheQualityChoosesTheLevel) {
    const udi::ImagePtr image(UDIIMGCreate(kRasterBGR, nullptr, 128, 32, 0, 0));
    UDIIMGGenerateMultiRes(image.get());
    // The levels may still be in the making when the call above returns, so their widths can be
    // relied on only after this wait.
    UDIIMGWaitGenerateMultiResTask(image.get());
    const tagRECT upright{0, 24, 99, 0};
    // Turned, 15 by 60 pixels have to hold a 4 to 1 image. The 64-wide level still covers the long
    // side of 60, where matching widths would end at 16.
    const tagRECT turned{0, 59, 14, 0};
    const struct {
        int32_t quality;
        tagRECT device;
        int width;
    } cases[] = {
        {kImageQualityFull, turned, 128},        {kImageQualityDevice, turned, 64},
        {kImageQualitySmallest, upright, 16},    {kImageQualityQuarter, upright, 32},
        {kImageQualityQuarterGray, upright, 32}, {3, upright, 0},
    };
    for (const auto& c : cases) {
        const VekGfx::ScaledImage scaled = VekGfx::ImageAtQuality(*image, c.device, c.quality);
        EXPECT_EQ(RIPGetWidth(scaled.raster), c.width);
        EXPECT_EQ(scaled.grayCopy != nullptr, c.quality == kImageQualityQuarterGray);
        EXPECT_EQ(RIPGetImageType(scaled.raster) == kRasterGray, c.quality == kImageQualityQuarterGray);
    }
}

}  // namespace
}  // namespace support
