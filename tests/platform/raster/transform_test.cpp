// Flips, scaling and affine distortion.
#include "vekplatform/raster/transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "platform/raster/raster_test.h"
#include "raster/blit/distort.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/raster/palette.h"

namespace raster_test {
namespace {

// Transforms small pictures and noise and compares the outcome with a picture computed pixel by
// pixel from the inverse mapping, with bytes worked out by hand, or with a second route through
// the library that must agree byte for byte. Smooth supplies the state for averaging and
// interpolating; a null state takes the nearest pixel. Like makes targets of the source's type,
// and TurnedAndEnlarged is the matrix shared by the tests that check geometry. Rectangles include
// their last row and column, and y grows upwards.
const _RS& Smooth() {
    static const _RS state{.stretchMode = kStretchSmooth};
    return state;
}

RasterPtr Like(const RasterPtr& model, int width, int height) {
    return RasterPtr(RIPCreateCompatibleImageEx(model.get(), width, height, kRasterTiled));
}

// Enlarges by 3 and 2, so areas grow sixfold. The shift carries a picture 17 pixels wide across x
// = 256, where one strip of the distortion ends and the next begins.
MATRIX TurnedAndEnlarged() {
    MATRIX matrix = TamMath::ConstructScaledRotationMatrix(3, 2, 0.5);
    UTLTranslateMatrix(matrix, 230.3, 4.1);
    return matrix;
}

TEST(RasterFlip, TurnsOnlyItsRectangleInEveryType) {
    // Rectangles that start within a byte of one-bit rows, on a byte, and end within one.
    const tagRECT rects[] = {RRectAt(3, 1, 18, 5), RRectAt(0, 0, 23, 7), RRectAt(8, 2, 13, 4), RRectAt(0, 1, 9, 6)};
    for (const tagRECT& rect : rects) {
        for (const R_IMG_ENUM type : kAllTypes) {
            const RasterPtr flipped = RasterOf(LetterPicture(23, 7), type);
            const RasterPtr mirrored(RIPDuplicateImage(flipped.get()));
            const Picture before = PictureOf(flipped.get());
            const auto expected = [&](bool sideways) {
                // The rectangle's edges are inclusive, so the sum of two opposite edges less a
                // coordinate gives its mirror image: with columns 3 to 20, column 3 takes its
                // pixel from 23 - 3 = 20.
                return DrawPicture(23, 7, [&](int x, int y) {
                    if (!TamMath::IsPointInRect(rect, {x, y}))
                        return before.At(x, y);
                    return sideways ? before.At(rect.left + rect.right - x, y)
                                    : before.At(x, rect.bottom + rect.top - y);
                });
            };
            ASSERT_TRUE(RIPFlipImage(flipped.get(), &rect) && RIPMirrorImage(mirrored.get(), &rect));
            EXPECT_TRUE(PicturesMatch(PictureOf(flipped.get()), expected(false))) << type;
            EXPECT_TRUE(PicturesMatch(PictureOf(mirrored.get()), expected(true))) << type;
        }
    }
    // The first rectangle reaches column 20, one past the end of an image 20 pixels wide, and is
    // refused rather than cut.
    EXPECT_FALSE(RIPFlipImage(BlankRaster(kRasterBGR, 20, 7).get(), &rects[0]));
}

TEST(RasterScale, EnlargingAndReducingAgainGivesThePictureBack) {
    for (const R_IMG_ENUM type : kAllTypes) {
        const RasterPtr small = RasterOf(LetterPicture(5, 7), type);
        // Whole factors, 3 across and 2 up, make a block of equal pixels from each source pixel.
        // Averaging such a block gives the pixel back without rounding, even in types that cannot
        // hold colours in between.
        const RasterPtr large = Like(small, 15, 14);
        const RasterPtr again = Like(small, 5, 7);
        ASSERT_TRUE(RIPStretchBlitInContext(nullptr, large.get(), small.get()));
        ASSERT_EQ(RIPResample(nullptr, large.get(), nullptr, again.get(), nullptr, kStretchSmooth), kRipSucceeded);
        EXPECT_TRUE(PicturesMatch(PictureOf(large.get()), PictureOf(RasterOf(LetterPicture(15, 14), type).get())))
            << type;
        EXPECT_TRUE(PicturesMatch(PictureOf(again.get()), PictureOf(small.get()))) << type;
    }
}

TEST(RasterScale, SmoothAveragesAreasAndInterpolates) {
    const auto scaled = [](const RasterPtr& source, int width) {
        const RasterPtr target = BlankRaster(kRasterGray, width, 1);
        RIPStretchBlitInContext(&Smooth(), target.get(), source.get());
        return StoredBytes(target.get());
    };
    // Reducing 3 pixels to 2 gives each target 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and (90
    // / 2 + 240) / 1.5 = 190. Enlarging 2 to 4 samples at quarter and three-quarter points, and
    // holds the end values beyond the outer middles. In the one-bit image 2 of 10 pixels are set,
    // and 255 / 5 = 51.
    EXPECT_EQ(scaled(ByteRow(kRasterGray, {0, 90, 240}), 2), (Bytes{30, 190}));
    EXPECT_EQ(scaled(ByteRow(kRasterGray, {0, 200}), 4), (Bytes{0, 50, 150, 200}));
    EXPECT_EQ(scaled(RasterFromBytes(kRasterMono, 5, 2, {0x80, 0x40}), 1), Bytes{51});
}

TEST(RasterScale, SmoothingAPalettedImageKeepsBlackInkAlone) {
    using Color = CLR_COLORSPEC;
    const std::pair<Color, Color> cases[] = {{Color::MakeCMYK255(0, 0, 0, 255), Color::MakeCMYK255(0, 0, 0, 55)},
                                             {Color::MakeGRAY(0), Color::MakeGRAY(200)}};
    for (const auto& [dark, light] : cases) {
        const vek::PalettePtr palette(RIPCreatePalette(kPaletteColorSpecs, 2));
        RIPSetPaletteEntry(palette.get(), 0, dark);
        RIPSetPaletteEntry(palette.get(), 1, light);
        const RasterPtr source = ByteRow(kRasterPaletted, {0, 0, 0, 1});
        RIPSetPalette(source.get(), palette.get());
        const RasterPtr inks = BlankRaster(kRasterCMYK, 2, 1);
        ASSERT_TRUE(RIPStretchBlitInContext(&Smooth(), inks.get(), source.get(), kRopCopy));
        // The second target pixel averages a dark and a light entry: black ink (255 + 55) / 2 =
        // 155, or gray (0 + 200) / 2 = 100, which is the same ink. The other three inks have to
        // stay at zero in both cases.
        EXPECT_EQ(StoredBytes(inks.get()), (Bytes{0, 0, 0, 255, 0, 0, 0, 155}));
    }
}

TEST(RasterScale, HiddenColorsDoNotBleed) {
    const RasterPtr source = ByteRow(kRasterGray, {200, 0, 10, 30});
    const RasterPtr mask = ByteRow(kRasterCoverage, {254, 0, 0, 0});
    const RasterPtr half = Like(source, 2, 1);
    const RasterPtr halfMask = Like(mask, 2, 1);
    ASSERT_EQ(RIPResample(nullptr, source.get(), mask.get(), half.get(), halfMask.get(), kStretchSmooth),
              kRipSucceeded);
    // Colours are weighted by their coverage: 200 beside a hidden 0 stays 200 instead of falling
    // to 100, while the mask averages to 127. Where both pixels are hidden no weight is left, and
    // the plain mean of 10 and 30 is stored.
    EXPECT_EQ(StoredBytes(half.get()), (Bytes{200, 20}));
    EXPECT_EQ(StoredBytes(halfMask.get()), (Bytes{127, 0}));

    RIPSetAlpha(source.get(), mask.get());
    const RasterPtr shifted = Like(source, 2, 1);
    RIPAffineDistortEx(&Smooth(), source.get(), shifted.get(), nullptr, nullptr, {.dx = -0.5});
    // Shifted by half a pixel, target pixel 0 samples midway between source pixels 0 and 1, where
    // the hidden one has no weight. Pixel 1 falls between two hidden ones, 0 and 10, and gets
    // their mean.
    EXPECT_EQ(StoredBytes(shifted.get()), (Bytes{200, 5}));
}

TEST(RasterDistort, QuarterTurnIsExactInEveryType) {
    // Sends (x, y) to (7 - y, x), where 7 is the source's height and brings the result back onto
    // the target. Pixel middles fall on pixel middles, so smoothing must change nothing either.
    const MATRIX quarterTurn{0, -1, 7, 1, 0, 0};
    for (const R_IMG_ENUM type : kAllTypes) {
        const RasterPtr source = RasterOf(LetterPicture(13, 7), type);
        const Picture before = PictureOf(source.get());
        const Picture expected = DrawPicture(7, 13, [&](int x, int y) { return before.At(y, 6 - x); });
        for (const _RS* state : {static_cast<const _RS*>(nullptr), &Smooth()}) {
            const RasterPtr target = Like(source, 7, 13);
            ASSERT_TRUE(RIPAffineDistort(state, source.get(), target.get(), quarterTurn));
            EXPECT_TRUE(PicturesMatch(PictureOf(target.get()), expected)) << type;
        }
    }
}

TEST(RasterDistort, SamplesAtTheMiddlesAndLeavesTheRestAlone) {
    // Linear in x and y, so interpolating between pixels gives the ramp's own value at that point.
    // Its peaks on a picture of 20 by 15, 190 and 210, fit a byte.
    const auto ramp = [](double x, double y) {
        return Rgba{vek::Round<uint8_t>(10 * x), vek::Round<uint8_t>(15 * y), 99};
    };
    const RasterPtr source = RasterOf(DrawPicture(20, 15, ramp));
    const tagRECT part = RRectAt(2, 1, 17, 12);
    const tagRECT limit = RRectAt(0, 0, 300, 40);
    MATRIX inverse = TurnedAndEnlarged();
    inverse.Invert();

    for (const bool smooth : {false, true}) {
        const RasterPtr target = BlankRaster(kRasterRGBA, 300, 60);
        ASSERT_TRUE(RIPAffineDistortEx(smooth ? &Smooth() : nullptr, source.get(), target.get(), &limit, &part,
                                       TurnedAndEnlarged()));
        const Picture expected = DrawPicture(300, 60, [&](int x, int y) {
            // Takes the middle of the target pixel back to the source. The result counts from the
            // corner of the part, not of the image, hence the 2 and 1 added when the ramp is read.
            const TamMath::Vector2d at = inverse.TransformPoint(TamMath::Vector2d{x + 0.5, y + 0.5});
            if (y > limit.top || at.x < 0 || at.y < 0 || at.x >= 17 || at.y >= 12)
                return Rgba{255, 255, 255};
            // A pixel's value stands at its middle, so interpolation works half a pixel back. The
            // clamp keeps neighbours outside the part from mixing in at its edges.
            return smooth ? ramp(2 + std::clamp(at.x - 0.5, 0.0, 16.0), 1 + std::clamp(at.y - 0.5, 0.0, 11.0))
                          : ramp(2 + std::floor(at.x), 1 + std::floor(at.y));
        });
        EXPECT_TRUE(PicturesMatch(PictureOf(target.get()), expected, {.levels = smooth ? 1 : 0}));
    }
}

TEST(RasterDistort, AlphaFadesTheEdgesToTheTrueArea) {
    const RasterPtr source = BlankRaster(kRasterGray, 10, 8);
    const RasterPtr alpha = RasterFromBytes(kRasterCoverage, 10, 8, Bytes(80, 204));
    RIPSetAlpha(source.get(), alpha.get());
    const RasterPtr target = BlankRaster(kRasterCoverage, 300, 60);
    ASSERT_TRUE(RIPAffineDistort(&Smooth(), source.get(), target.get(), TurnedAndEnlarged()));

    const Bytes drawn = StoredBytes(target.get());
    // The 80 source pixels grow sixfold to 480. Dividing by 204, the alpha over the whole source,
    // counts a faded pixel as the fraction that it covers.
    EXPECT_NEAR(std::accumulate(drawn.begin(), drawn.end(), 0) / 204.0, 10 * 8 * 6, 1);
    const auto faded = std::ranges::count_if(drawn, [](uint8_t value) { return value > 0 && value < 204; });
    // Sides of 10 * 3 = 30 and 8 * 2 = 16 pixels make an outline of 92, and about that many pixels
    // should be partly covered.
    EXPECT_NEAR(faded, 2 * (30 + 16), 8) << "the fade is one destination pixel wide";
}

TEST(RasterDistort, RefusesSingularMatricesAndSurvivesExtremeOnes) {
    const RasterPtr source = RasterOf(LetterPicture(5, 7));
    const RasterPtr target = BlankRaster(kRasterBGR, 9, 9);
    // The first matrix has the determinant 1 * 4 - 2 * 2 = 0 and cannot be inverted; the others
    // are not finite.
    for (const MATRIX& matrix : {MATRIX{1, 2, 0, 2, 4, 0}, MATRIX{.m11 = NAN}, MATRIX{.dx = INFINITY}})
        EXPECT_FALSE(RIPAffineDistort(&Smooth(), source.get(), target.get(), matrix));
    const tagRECT outside = RRectAt(5, 0, 3, 3);
    EXPECT_FALSE(RIPAffineDistortEx(nullptr, source.get(), target.get(), nullptr, &outside, {}));
    // A finite shift is valid however far it goes. The picture lands off the target, which counts
    // as success and leaves the target as it was.
    EXPECT_TRUE(RIPAffineDistort(nullptr, source.get(), target.get(), {.dx = -1e18}));
    EXPECT_TRUE(PicturesMatch(PictureOf(target.get()), Picture(9, 9)));

    RIPSetAlpha(source.get(), target.get());
    // The determinants here are 2 * scale and -scale * scale, down to 1e-60: tiny, yet not zero,
    // so comparing them with a small threshold would wrongly refuse them. The second call also
    // draws the image onto itself. Success is what counts here, not the pixels.
    for (const double scale : {1e-30, 1e-9, 1e9, 1e30}) {
        EXPECT_TRUE(RIPAffineDistort(&Smooth(), source.get(), target.get(), {scale, scale, 4.5, -1, 1, 4.5}));
        EXPECT_TRUE(RIPAffineDistort(&Smooth(), source.get(), source.get(), {scale, 0, 0.5, 0, -scale, 0.5}));
    }
}

const MATRIX kDistortions[] = {
    {0.8660254, 0.5, 3.25, -0.5, 0.8660254, 20.5},  // turned
    {-0.9, 0.3, 60.1, 0.4, 0.95, 2.7},              // mirrored and turned
    {1.7, -0.6, 10.3, 0.5, 0.7, 5.9},               // stretched and skewed
};

TEST(RasterDistort, OnePixelThatStandsForAUniformImageDrawsAsTheImage) {
    const CLR_COLORSPEC set = CLR_COLORSPEC::MakeBW(1);
    const CLR_COLORSPEC gray = CLR_COLORSPEC::MakeGRAY(77);
    const CLR_COLORSPEC opaque = CLR_COLORSPEC::MakeGRAY(255);
    for (const auto& [type, color] : {std::pair{kRasterMono, &set}, {kRasterGray, &gray}, {kRasterCoverage, &opaque}}) {
        const RasterPtr image(RIPCreateImageEx(type, 37, 23, 0, 0, kRasterSingleTile, color));
        const RasterPtr pixel(RIPCreateImageEx(type, 1, 1, 0, 0, kRasterSingleTile, color));
        for (const MATRIX& matrix : kDistortions) {
            const RasterPtr whole = BlankRaster(type, 70, 50);
            const RasterPtr uniform = BlankRaster(type, 70, 50);
            ASSERT_TRUE(RIPAffineDistortEx(nullptr, image.get(), whole.get(), nullptr, nullptr, matrix));
            // The size names the image that the pixel stands for, and the matrix applies to that
            // size, so the outline must fall on the same target pixels as that of the real image.
            ASSERT_TRUE(RIPAffineDistortUniform(nullptr, pixel.get(), {37, 23}, uniform.get(), matrix));
            EXPECT_EQ(StoredBytes(uniform.get()), StoredBytes(whole.get()));
            EXPECT_NE(StoredBytes(uniform.get()), StoredBytes(BlankRaster(type, 70, 50).get()));
        }
    }
    // The source must be a single pixel; one of 2 by 1 is refused.
    EXPECT_FALSE(RIPAffineDistortUniform(nullptr, BlankRaster(kRasterMono, 2, 1).get(), {37, 23},
                                         BlankRaster(kRasterMono, 70, 50).get(), kDistortions[0]));
}

TEST(RasterDistort, RowsHandedOnAreThoseTheDistortionDraws) {
    const RasterPtr source = RasterOf(LetterPicture(90, 80), kRasterBGR);
    const tagRECT part = RRectAt(5, 7, 80, 70);
    // Each matrix keeps the whole of a 24 x 20 destination on the part.
    const MATRIX matrices[] = {{0.8660254, -0.5, -5.14, 0.5, 0.8660254, -40.31}, {-1.1, 0.2, 49, 0.3, 1.05, -38.75}};
    for (const MATRIX& matrix : matrices) {
        const RasterPtr drawn = BlankRaster(kRasterBGR, 24, 20);
        ASSERT_TRUE(RIPAffineDistortEx(nullptr, source.get(), drawn.get(), nullptr, &part, matrix));
        Bytes handed(StoredBytes(drawn.get()).size());
        // The bytes of a stored row, its padding included, which may be more than the 72 that its
        // pixels take.
        const size_t stride = handed.size() / 20;
        int rows = 0;
        ASSERT_TRUE(RIPAffineDistortRows(nullptr, source.get(), part, {24, 20}, matrix,
                                         [&](int32_t row, const uint8_t* pixels) {
                                             std::copy(pixels, pixels + 24 * 3, handed.begin() + row * stride);
                                             ++rows;
                                         }));
        EXPECT_EQ(rows, 20);
        // Past the pixels, the rows' padding is whatever the image holds.
        const Bytes stored = StoredBytes(drawn.get());
        for (size_t row = 0; row < 20; ++row) {
            for (size_t i = 24 * 3; i < stride; ++i)
                handed[row * stride + i] = stored[row * stride + i];
        }
        EXPECT_EQ(handed, stored);
    }
    // A destination that reaches past the part leaves pixels out, and is refused.
    const auto never = [](int32_t, const uint8_t*) { ADD_FAILURE(); };
    EXPECT_FALSE(RIPAffineDistortRows(nullptr, source.get(), part, {200, 20}, matrices[0], never));
}

TEST(RasterDistort, SpansHandedOnAreThoseTheDistortionDraws) {
    const RasterPtr source = RasterOf(LetterPicture(90, 80), kRasterBGR);
    const tagRECT part = RRectAt(5, 7, 80, 70);
    // The first matrix leaves much of a 300 x 260 destination out, the second all of it but a corner; the strips of
    // the distortion are 256 pixels wide.
    const MATRIX matrices[] = {{2.2, -1.3, 60.2, 1.3, 2.2, 7.9}, {-1.1, 0.2, 49, 0.3, 1.05, -38.75}};
    for (const MATRIX& matrix : matrices) {
        const RasterPtr drawn = BlankRaster(kRasterBGR, 300, 260);
        ASSERT_TRUE(RIPAffineDistortEx(nullptr, source.get(), drawn.get(), nullptr, &part, matrix));
        const Bytes stored = StoredBytes(drawn.get());
        const Bytes blank = StoredBytes(BlankRaster(kRasterBGR, 300, 260).get());
        const size_t stride = stored.size() / 260;
        Bytes handed = blank;
        int rows = 0;
        ASSERT_TRUE(RIPAffineDistortSpans(nullptr, source.get(), part, {300, 260}, matrix,
                                          [&](int32_t row, int32_t first, int32_t last, const uint8_t* pixels) {
                                              // The rows must come in order from 0, one call for
                                              // each, including rows on which the picture leaves
                                              // no pixel; the count after the call confirms that
                                              // none was left out.
                                              EXPECT_EQ(row, rows++);
                                              // The pointer stands for column 0 of the target, not
                                              // for the first pixel of the span, so x indexes both
                                              // buffers. A span whose last column is below its
                                              // first copies nothing.
                                              for (int32_t x = std::max(first, 0); x <= last; ++x)
                                                  std::copy_n(pixels + x * 3, 3, handed.begin() + row * stride + x * 3);
                                          }));
        EXPECT_EQ(rows, 260);
        // The buffer began as a blank image, so pixels outside the spans agree only if the
        // distortion left them alone too.
        EXPECT_EQ(handed, stored);
        EXPECT_NE(stored, blank);
    }
    // Spans are handed on for nearest pixels; a smoothing state is refused before the callback
    // runs.
    EXPECT_FALSE(RIPAffineDistortSpans(&Smooth(), source.get(), part, {30, 20}, matrices[0],
                                       [](int32_t, int32_t, int32_t, const uint8_t*) { ADD_FAILURE(); }));
}

// Undoes AllowWideSampling(false) however the test ends.
struct NarrowSampling {
    NarrowSampling() { vek::raster::AllowWideSampling(false); }
    // The switch is global to the library. A copy's destructor would turn wide sampling back on
    // while the first object still needed it off.
    NarrowSampling(const NarrowSampling&) = delete;
    NarrowSampling& operator=(const NarrowSampling&) = delete;
    ~NarrowSampling() { vek::raster::AllowWideSampling(true); }
};

TEST(RasterDistort, NearestPixelsReadWithWideVectorsAreThoseOfThePlainLoop) {
#if defined(__x86_64__)
    // Without these vectors both runs would take the plain loop, and the comparison would prove
    // nothing.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no 256-bit vectors here";
#else
    GTEST_SKIP() << "no 256-bit vectors here";
#endif
    // Rows of exactly three bytes a pixel, so that the last pixel of the image ends its memory.
    constexpr int kWidth = 64;
    constexpr int kHeight = 52;
    // Each about the middles of source and destination.
    const auto about = [](double sx, double sy, double radians) {
        // Sends the source's middle, (32, 26), close to that of the 160 by 150 target, so the
        // picture stays in view at each angle and scale.
        return TurnedAbout(sx, sy, radians, {kWidth / 2.0, kHeight / 2.0}, {80.3, 75.1});
    };
    const double quarter = std::numbers::pi / 2;
    // Near a quarter turn, a step along a target row moves almost straight up or down the source,
    // so neighbouring pixels come from different rows. Negative factors mirror, and those below 1
    // reduce.
    const MATRIX matrices[] = {
        about(1, 1, std::numbers::pi / 7),
        about(1, 1, quarter - 0.01),
        about(1, 1, quarter),
        about(-1, 1, 0.4),
        about(1.7, 0.8, -0.6),
        about(0.45, 0.6, -0.3),
        about(2.6, -3.1, 2.5),
    };
    // The whole image, a part clear of its edges, and one that ends at the last row and column,
    // where a read of more than three bytes would pass the end of the memory.
    const tagRECT parts[] = {RRectAt(0, 0, kWidth, kHeight), RRectAt(7, 3, 40, 44), RRectAt(1, 30, 63, 22)};
    for (const R_IMG_ENUM type : {kRasterBGR, kRasterLab}) {
        const RasterPtr source =
            RasterFromBytes(type, kWidth, kHeight, RandomBytes(size_t{kWidth} * kHeight * 3, type));
        // Guards the condition on which the test rests: padding after a row would hide a read past
        // the last pixel.
        ASSERT_EQ(RIPGetBytesPerLine(source.get()), kWidth * 3);
        for (const MATRIX& matrix : matrices) {
            for (const tagRECT& part : parts) {
                // Larger than the source, so that rows run off its edges too.
                const RasterPtr wide = BlankRaster(type, 160, 150);
                const RasterPtr plain = BlankRaster(type, 160, 150);
                ASSERT_TRUE(RIPAffineDistortEx(nullptr, source.get(), wide.get(), nullptr, &part, matrix));
                {
                    // The inner block ends the plain run's setting before the next matrix or part
                    // is drawn with wide vectors again.
                    const NarrowSampling narrow;
                    ASSERT_TRUE(RIPAffineDistortEx(nullptr, source.get(), plain.get(), nullptr, &part, matrix));
                }
                EXPECT_EQ(StoredBytes(wide.get()), StoredBytes(plain.get())) << "type " << type;
                // Rules out that both runs agree because neither drew.
                EXPECT_NE(StoredBytes(wide.get()), StoredBytes(BlankRaster(type, 160, 150).get()));
            }
        }
    }
}

}  // namespace
}  // namespace raster_test
