// Colours multiplied by their alpha, pixel by pixel.
#include "vekplatform/dc/premultiply.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

TEST(PremultiplyAlpha, MultipliesEachWholePixelByItsLastByteAndLeavesTheRest) {
    std::vector<uint8_t> pixels{
        200, 100, 50,  128,  // rounded to the nearest level
        255, 1,   128, 0,    // transparent becomes black
        12,  34,  56,  255,  // opaque stays
        255, 255, 255, 1,    //
        3,   2,   1,   64,   //
        9,   9,   9,         // not a whole pixel
    };
    Vectorized_SIMD::PremultiplyAlpha(pixels);
    EXPECT_THAT(pixels, testing::ElementsAreArray(
                            {100, 50, 25, 128, 0, 0, 0, 0, 12, 34, 56, 255, 1, 1, 1, 1, 1, 1, 0, 64, 9, 9, 9}));
}

}  // namespace
