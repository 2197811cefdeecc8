// Colours multiplied by their alpha, pixel by pixel.
#include "vekplatform/dc/premultiply.h"

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

namespace {

TEST(PremultiplyAlpha, MultipliesEachWholePixelByItsLastByteAndLeavesTheRest) {
    // The fifth pixel tests rounding at alpha 64: 3 gives 0.75 and becomes 1, 2 gives 0.502 and
    // becomes 1, 1 gives 0.25 and becomes 0.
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

TEST(PremultiplyAlpha, EveryLevelAtEveryAlphaIsTheNearestLevel) {
    std::vector<uint8_t> pixels;
    // All 65536 pairs, one pixel each, with the level changing fastest; the check below gets the
    // level back from the pixel's index modulo 256.
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int level = 0; level < 256; ++level)
            pixels.insert(pixels.end(), {uint8_t(level), uint8_t(255 - level), uint8_t(level), uint8_t(alpha)});
    Vectorized_SIMD::PremultiplyAlpha(pixels);
    int wrong = 0;
    for (size_t at = 0; at < pixels.size(); at += 4) {
        const int alpha = pixels[at + 3];
        const int level = int(at / 4) % 256;
        // Nearest is never ambiguous: an exact half cannot occur, because 255 is odd.
        const auto nearest = [&](int value) { return std::lround(value * alpha / 255.0); };
        // Counted rather than expected one by one, so a failure gives one message instead of
        // thousands.
        wrong += pixels[at] != nearest(level) || pixels[at + 1] != nearest(255 - level) || pixels[at + 3] != alpha;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
