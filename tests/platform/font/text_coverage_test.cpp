// Text as pixels, against FreeType drawing the same outlines.
#include "vekplatform/font/text_coverage.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "support/platform/fonts.h"
#include "support/platform/picture_match.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/math/angle.h"

namespace {

using namespace support;
using namespace vek;

// Draws text into a coverage mask and compares it with FreeType's drawing of the same outlines.
// SetText gives the characters and positions of a run, Mask::Add passes them to AddTextCoverage
// with a matrix to the device, and ToPicture makes the bytes comparable. Further tests cover the
// switches for smooth edges, adding to existing coverage, and extreme input. The constants go
// together: at a hundred units to the pixel, a size of 4000 is 40 pixels on a mask 120 high.
constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr int32_t kSize = 4000;
constexpr std::u16string_view kText = u"Hamburg é8";

/// A hundred units to the pixel, on a device whose y runs down.
constexpr MATRIX kToDevice{0.01, 0, 0, 0, -0.01, kHeight};

struct Mask {
    explicit Mask(size_t bytesPerPixel = 1) : depth(bytesPerPixel), bytes(Stride() * kHeight) {}

    // Four bytes more than a row needs, 204 for one byte per pixel and 604 for three, so that code
    // taking the width for the stride gives a wrong picture.
    size_t Stride() const { return kWidth * depth + 4; }

    bool Add(const OwnedFont& font, const TextRun& run, const MATRIX& toDevice = kToDevice) {
        return AddTextCoverage(font.get(), run.characters, run.positions, toDevice,
                               {bytes, kWidth, kHeight, Stride(), depth});
    }

    Picture ToPicture() const {
        return DrawPicture(kWidth, kHeight, [&](int x, int y) {
            // Reads the rows from the bottom up, since the mask's y runs down and the picture's
            // runs up. With a depth of 3 the offsets are 0, 1 and 2; with 1 they are all 0, which
            // gives grey.
            const uint8_t* pixel = &bytes[(kHeight - 1 - y) * Stride() + x * depth];
            return Rgba{pixel[0], pixel[depth / 2], pixel[depth - 1]};
        });
    }

    bool HasSoftEdges() const {
        return std::ranges::any_of(bytes, [](uint8_t coverage) { return coverage != 0 && coverage != 255; });
    }

    // Must stay ahead of bytes: members are initialised in order of declaration, and the size of
    // bytes calls Stride(), which reads depth.
    size_t depth;
    std::vector<uint8_t> bytes;
};

TEST(TextCoverage, GlyphsAreTurnedThenPlacedThenMapped) {
    const struct {
        int32_t angle;
        // The fourth row enlarges 40 pixels to 240, twice the mask's height, so glyphs are cut off
        // at its edges.
        MATRIX matrix;
        size_t bytesPerPixel;
        bool cubics = false;
    } cases[] = {{0, {}, 1},
                 {30'000'000, {0.8, -0.5, 2000, 0.5, 0.8, -3000}, 1},
                 {-90'000'000, {-1, 0.3, 19000, 0, 1.5, 3000}, 3},
                 {0, {6, 0, -9000, 0, 6, -27000}, 1},
                 {0, {}, 1, true}};
    LimitFontFamilies({});
    for (const auto& c : cases) {
        const ReferenceFace reference(c.cubics ? "Nimbus Roman:fontformat=CFF" : "Liberation Serif");
        FontFaceRecord face;
        ASSERT_TRUE(CFMGetFaceFromFamily(c.cubics ? u"Nimbus Roman" : kSerifFont, 0, face));
        const OwnedFont font = OpenFont(nullptr, {face.font, kFontNormal, kSize, c.angle}, &c.matrix);
        // Starts at 5.37 and 40.21 pixels, so the glyphs do not begin on whole pixels and rounding
        // of positions would show.
        const TextRun run = SetText(font.get(), kText, {537, 4021});
        std::vector<MATRIX> placements;
        for (const tagPOINT at : run.positions) {
            // The product applies from right to left: turn the glyph, move it to its position,
            // apply the font's matrix, then scale to pixels. The order matters, as turning after
            // the move would swing the glyph around the origin.
            placements.push_back(TamMath::ConstructScaleMatrix(0.01, 0.01) * c.matrix *
                                 TamMath::ConstructTranslationMatrix(at.x, at.y) *
                                 TamMath::ConstructRotationMatrix(TamMath::DRAWANGLE::ToRadians(c.angle)));
        }

        Mask mask(c.bytesPerPixel);
        ASSERT_TRUE(mask.Add(font, run));
        EXPECT_TRUE(mask.HasSoftEdges());
        // The two round the points between quadratics to a 64th of a pixel at different moments.
        EXPECT_TRUE(
            PicturesMatch(mask.ToPicture(), reference.Draw(kText, kSize, placements, kWidth, kHeight), {.levels = 12}));

        const tagRECT box = GetTextDeviceBox(font.get(), run.characters, run.positions, kToDevice);
        int outside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The box excludes its right and bottom edges. It is in device space like the rows
                // of bytes, so y is not flipped here as it is in ToPicture.
                const bool inBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                outside += !inBox && mask.bytes[y * mask.Stride() + x * mask.depth] != 0;
            }
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST(TextCoverage, EitherSwitchHardensTheEdgesOnItsOwnThread) {
    const OwnedFont font = OpenFont(nullptr, FontInfo(kSize));
    // Begins 5 pixels left of the mask, so the first letter can cross the edge.
    const TextRun run = SetText(font.get(), kText, {-500, 4000});
    const auto draw = [&] {
        Mask mask;
        EXPECT_TRUE(mask.Add(font, run));
        return mask;
    };
    const Mask smooth = draw();

    EXPECT_TRUE(CFMEnableAntiAliasing(false));
    const Mask hard = draw();
    // Draws while smoothing is off on this thread and must still get smooth edges. The join keeps
    // the switch off until that drawing is done.
    std::jthread([&] { EXPECT_EQ(draw().bytes, smooth.bytes); }).join();
    // Each switch returns its previous state, which is false here after the call above.
    EXPECT_FALSE(CFMEnableAntiAliasing(true));
    EXPECT_FALSE(hard.HasSoftEdges());
    EXPECT_TRUE(PicturesMatch(hard.ToPicture(), smooth.ToPicture(), {.levels = 200}));

    EXPECT_EQ(CFMSetRasterAAMode(kRasterModeAliased), 0u);
    EXPECT_EQ(draw().bytes, hard.bytes);
    EXPECT_EQ(CFMSetRasterAAMode(0), kRasterModeAliased);
}

TEST(TextCoverage, AddsToWhatIsThere) {
    const OwnedFont font = OpenFont(nullptr, FontInfo(kSize));
    const TextRun run = SetText(font.get(), u"O", {1000, 1000});
    Mask once;
    Mask onGrey;
    std::ranges::fill(onGrey.bytes, 100);
    ASSERT_TRUE(once.Add(font, run) && onGrey.Add(font, run));
    for (uint8_t& coverage : once.bytes)
        coverage = static_cast<uint8_t>(std::min(coverage + 100, 255));
    EXPECT_EQ(onGrey.bytes, once.bytes);
}

TEST(TextCoverage, ExtremeInputDrawsNothingOrFails) {
    const OwnedFont font = OpenFont(nullptr, FontInfo(kSize));
    const TextRun run = SetText(font.get(), u"OO");
    Mask mask;
    // Text far outside the mask, a matrix that flattens everything and one with NAN count as
    // success with nothing drawn; the size below and a null font are failures.
    EXPECT_TRUE(mask.Add(font, {run.characters, {{INT32_MAX, INT32_MIN}}}));
    EXPECT_TRUE(mask.Add(font, run, {0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(mask.Add(font, run, {NAN, 0, 0, 0, NAN, 0}));
    EXPECT_FALSE(mask.Add(OpenFont(nullptr, FontInfo(INT32_MAX)), SetText(font.get(), u"O", {-1 << 30, -1 << 29})));
    EXPECT_FALSE(mask.Add(nullptr, run));
    EXPECT_EQ(mask.bytes, Mask().bytes);

    // One byte less than Stride() * kHeight must make the call fail rather than write past the
    // end.
    mask.bytes.pop_back();
    EXPECT_FALSE(mask.Add(font, run));
    EXPECT_EQ(GetTextDeviceBox(font.get(), {&GLBCHAR_SPACE, 1}, run.positions, kToDevice), tagRECT{});
}

}  // namespace
