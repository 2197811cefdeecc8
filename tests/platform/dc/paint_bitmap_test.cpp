// The layout and the limits of window-painting bitmaps.
#include "vekplatform/dc/paint_bitmap.h"

#include <gmock/gmock.h>

namespace {

using vek::PaintBitmap;
using enum vek::PaintBitmapFormat;

TEST(PaintBitmap, RowsArePaddedAndClear) {
    // Rows are padded to a multiple of four bytes: 5 grey pixels take 5 and get 8, 5 colour pixels
    // take 15 and get 16.
    for (const auto& [format, stride] : {std::pair(Gray8, 8u), std::pair(Bgr24, 16u)}) {
        const auto bitmap = PaintBitmap::Create({5, 3}, format);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->Lock().stride, stride);
        EXPECT_THAT(bitmap->Lock().bytes, testing::ElementsAreArray(std::vector<uint8_t>(3 * stride)));
    }
}

TEST(PaintBitmap, ImpossibleSizesAndFormatsGiveNone) {
    // Covers an empty side, a negative one, and sizes whose bytes per row or in total exceed 32
    // bits.
    for (const tagSIZE size : {tagSIZE{0, 1}, {1, -1}, {INT32_MAX, 1}, {INT32_MAX, INT32_MAX}})
        EXPECT_FALSE(PaintBitmap::Create(size, Bgr24));
    EXPECT_FALSE(PaintBitmap::Create({1, 1}, static_cast<vek::PaintBitmapFormat>(3)));
}

}  // namespace
