// Bitmaps of enhanced metafiles, drawn by the Skia port and looked at pixel by pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "import/metafile/emf_builder.h"
#include "import/metafile/recorded_play.h"
#include "support/platform/jpeg.h"
#include "support/skia_port.h"
#include "vekgfx/import/metafile.h"

namespace {

using support::EmfBuilder;
using support::Rgba;
using support::SkiaPort;

constexpr uint32_t kStretchDiBits = 81;
constexpr uint32_t kSourceCopy = 0xCC0020;
using support::kBlue;
using support::kGreen;
using support::kRed;
using support::kWhite;

constexpr int32_t kSide = support::kQuadrantSide;

/// A bitmap of `width` by `height` pixels, its header saying `depth` and `compression`, stretched from the source
/// rectangle over 40 x 20 logical units, which are the port's pixels.
/// `before` adds records ahead of the bitmap's; `colors` is its colour table, of which the header says that
/// `colorsUsed` are used (by default all of them).
std::vector<uint8_t> MetafileOf(const std::vector<uint8_t>& bits, int32_t xSrc, int32_t ySrc, int32_t cxSrc,
                                int32_t cySrc, int32_t width = kSide, int32_t height = kSide, uint16_t depth = 24,
                                uint32_t compression = 0, const std::vector<uint32_t>& colors = {},
                                const std::function<void(EmfBuilder&)>& before = {},
                                std::optional<uint32_t> colorsUsed = std::nullopt) {
    EmfBuilder emf({0, 0, 40, 20}, {0, 0, 40, 20});
    if (before)
        before(emf);
    const auto info = static_cast<uint32_t>(40 + 4 * colors.size());
    emf.Begin(kStretchDiBits).I32(0).I32(0).I32(39).I32(19);
    emf.I32(0).I32(0).I32(xSrc).I32(ySrc).I32(cxSrc).I32(cySrc);
    emf.U32(80).U32(info).U32(80 + info).U32(static_cast<uint32_t>(bits.size())).U32(0).U32(kSourceCopy);
    emf.I32(40).I32(20);
    emf.U32(40).I32(width).I32(height).U16(1).U16(depth).U32(compression);
    emf.U32(compression == 0 ? 0 : static_cast<uint32_t>(bits.size())).I32(0).I32(0);
    emf.U32(colorsUsed.value_or(static_cast<uint32_t>(colors.size()))).U32(0);
    for (const uint32_t c : colors)
        emf.U32(c);
    emf.Bytes(bits.data(), bits.size());
    emf.End();
    return emf.Finish();
}

std::vector<uint8_t> MetafileOf(int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc) {
    return MetafileOf(support::QuadrantRows(), xSrc, ySrc, cxSrc, cySrc);
}

/// The four squares as a PNG file, rows top first.
std::vector<uint8_t> QuadrantPng() {
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const bool right = x >= kSide / 2;
            const Rgba c = y < kSide / 2 ? (right ? kGreen : kRed) : (right ? kWhite : kBlue);
            rgb.insert(rgb.end(), {c.red, c.green, c.blue});
        }
    }
    png_image png{.version = PNG_IMAGE_VERSION, .width = kSide, .height = kSide, .format = PNG_FORMAT_RGB};
    std::vector<uint8_t> bytes(4096);
    size_t size = bytes.size();
    EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

struct Played {
    uint32_t result;
    support::Picture pixels;
};

Played Draw(const std::vector<uint8_t>& bytes) {
    SkiaPort port(40, 20);
    const tagRECT destination = SkiaPort::Rect(0, 0, 40, 20);
    HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    const uint32_t result = EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, metafile, &destination, 0);
    DeleteEnhMetaFile(metafile);
    return {result, port.Pixels()};
}

bool Near(Rgba a, Rgba b) {
    return std::abs(a.red - b.red) < 40 && std::abs(a.green - b.green) < 40 && std::abs(a.blue - b.blue) < 40;
}

TEST(EmfBitmap, DrawsUprightWholeAndCropped) {
    struct Case {
        const char* name;
        int32_t xSrc, ySrc, cxSrc, cySrc;
        Rgba topLeft, topRight, bottomLeft, bottomRight;
    };
    // The source's rows count from the bottom.
    const Case cases[] = {
        {"whole", 0, 0, kSide, kSide, kRed, kGreen, kBlue, kWhite},
        {"top left square", 0, kSide / 2, kSide / 2, kSide / 2, kRed, kRed, kRed, kRed},
        {"bottom right square", kSide / 2, 0, kSide / 2, kSide / 2, kWhite, kWhite, kWhite, kWhite},
        {"right half", kSide / 2, 0, kSide / 2, kSide, kGreen, kGreen, kWhite, kWhite},
    };
    for (const Case& test : cases) {
        const auto [result, pixels] = Draw(MetafileOf(test.xSrc, test.ySrc, test.cxSrc, test.cySrc));
        EXPECT_EQ(result, 0u) << test.name;
        EXPECT_EQ(pixels.At(8, 15), test.topLeft) << test.name;
        EXPECT_EQ(pixels.At(32, 15), test.topRight) << test.name;
        EXPECT_EQ(pixels.At(8, 4), test.bottomLeft) << test.name;
        EXPECT_EQ(pixels.At(32, 4), test.bottomRight) << test.name;
    }
}

// Every depth in its colours, whole and cropped to its top right square; one bit in the text colour where the bits
// are 0 and the background colour where they are 1.
TEST(EmfBitmap, DrawsEachDepthInItsColours) {
    constexpr uint32_t kSetTextColor = 24, kSetBkColor = 25;
    const Rgba yellow{255, 255, 0}, navy{0, 0, 128};
    const auto colours = [](EmfBuilder& emf) { emf.Record(kSetTextColor, {0x00FFFF}).Record(kSetBkColor, {0x800000}); };
    for (const uint16_t depth : {1, 4, 8, 16, 32}) {
        const auto [colors, rows] = support::QuadrantsAt(depth);
        const Rgba topLeft = depth == 1 ? yellow : kRed;
        const Rgba other[3] = {depth == 1 ? navy : kGreen, depth == 1 ? navy : kBlue, depth == 1 ? navy : kWhite};
        for (const bool cropped : {false, true}) {
            const int32_t side = cropped ? kSide / 2 : kSide;
            const int32_t at = cropped ? kSide / 2 : 0;
            const auto [result, pixels] =
                Draw(MetafileOf(rows, at, at, side, side, kSide, kSide, depth, 0, colors, colours));
            const std::string name = std::to_string(depth) + (cropped ? " bits, cropped" : " bits");
            EXPECT_EQ(result, 0u) << name;
            const Rgba want[4] = {cropped ? other[0] : topLeft, other[0], cropped ? other[0] : other[1],
                                  cropped ? other[0] : other[2]};
            const Rgba got[4] = {pixels.At(8, 15), pixels.At(32, 15), pixels.At(8, 4), pixels.At(32, 4)};
            for (size_t i = 0; i < 4; ++i)
                EXPECT_LE(support::ColorDistance(got[i], want[i]), 8) << name << ", corner " << i << ": " << got[i];
        }
    }
}

// Compressed bitmaps carry a whole PNG or JPEG file as their bits; the picture's own rows count from the top, the
// source rectangle's from the bottom.
TEST(EmfBitmap, DecodesPngAndJpegBitsUpright) {
    const std::vector<uint8_t> png = QuadrantPng();
    const Played whole = Draw(MetafileOf(png, 0, 0, kSide, kSide, kSide, kSide, 0, 5));
    EXPECT_EQ(whole.result, 0u);
    EXPECT_EQ(whole.pixels.At(8, 15), kRed);
    EXPECT_EQ(whole.pixels.At(32, 15), kGreen);
    EXPECT_EQ(whole.pixels.At(8, 4), kBlue);
    EXPECT_EQ(whole.pixels.At(32, 4), kWhite);

    const Played cropped = Draw(MetafileOf(png, kSide / 2, 0, kSide / 2, kSide / 2, kSide, kSide, 0, 5));
    EXPECT_EQ(cropped.result, 0u);
    EXPECT_EQ(cropped.pixels.At(8, 15), kWhite);
    EXPECT_EQ(cropped.pixels.At(32, 4), kWhite);

    // Eight pixels wide and 32 high, red above blue.
    const std::vector<uint8_t> jpeg = support::MakeJpeg(JCS_RGB, {255, 0, 0}, {0, 0, 255});
    const Played photo = Draw(MetafileOf(jpeg, 0, 0, 8, 32, 8, 32, 0, 4));
    EXPECT_EQ(photo.result, 0u);
    EXPECT_TRUE(Near(photo.pixels.At(20, 15), kRed));
    EXPECT_TRUE(Near(photo.pixels.At(20, 4), kBlue));

    // A picture that does not decode stops the play there.
    std::vector<uint8_t> damaged = png;
    damaged.resize(damaged.size() / 2);
    EXPECT_EQ(Draw(MetafileOf(damaged, 0, 0, kSide, kSide, kSide, kSide, 0, 5)).result, 1u);
}

// An 8-bit bitmap whose header says it uses no colours, that is all 256, over a table of two: the entries there are
// taken, the rest are black, and the play goes on.
TEST(EmfBitmap, AShortColourTableGivesBlackForTheEntriesItLacks) {
    const auto [colors, rows] = support::QuadrantsAt(8);
    const std::vector<uint32_t> stored(colors.begin(), colors.begin() + 2);
    const auto bytes = MetafileOf(rows, 0, 0, kSide, kSide, kSide, kSide, 8, 0, stored, {}, 0);
    const support::Played recorded = support::PlayEmf(bytes);
    EXPECT_EQ(recorded.result, 0u);
    EXPECT_EQ(recorded.log->Only(UDIMSG_IMAGE).size(), 1u);

    const auto [result, pixels] = Draw(bytes);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(pixels.At(8, 15), kRed);
    EXPECT_EQ(pixels.At(32, 15), kGreen);
    EXPECT_EQ(pixels.At(8, 4), (Rgba{0, 0, 0}));
    EXPECT_EQ(pixels.At(32, 4), (Rgba{0, 0, 0}));
}

}  // namespace
