// Brushes of bitmap patterns in both players: which way up a two-colour pattern is laid, and the colour that a
// pattern of colours becomes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "import/metafile/emf_builder.h"
#include "import/metafile/recorded_play.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/import/metafile.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/objects.h"

namespace {

using support::EmfBuilder;
using support::SkiaPort;
using support::WmfBuilder;

constexpr int32_t kSide = 200;  ///< Of the picture and of the metafiles' windows, in pixels.

void Put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

/// A packed bitmap of `width` pixels a row and `rows` rows (stored top first when `topFirst`), with its colours.
std::vector<uint8_t> Packed(int32_t width, const std::vector<std::vector<uint8_t>>& rows, uint16_t depth,
                            const std::vector<uint32_t>& colors, bool topFirst = false) {
    std::vector<uint8_t> bytes;
    const auto height = static_cast<int32_t>(rows.size());
    Put(bytes, 40, 4);
    Put(bytes, static_cast<uint32_t>(width), 4);
    Put(bytes, static_cast<uint32_t>(topFirst ? -height : height), 4);
    Put(bytes, 1, 2);
    Put(bytes, depth, 2);
    for (uint32_t v : {0u, 0u, 0u, 0u, static_cast<uint32_t>(colors.size()), 0u})
        Put(bytes, v, 4);
    for (uint32_t c : colors)
        Put(bytes, c, 4);
    for (const auto& row : rows) {
        bytes.insert(bytes.end(), row.begin(), row.end());
        bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    }
    return bytes;
}

/// An 8 x 8 one-bit pattern, black (bit 0) in its two top rows and white below.
std::vector<uint8_t> TopRowsBlack(bool topFirst) {
    std::vector<std::vector<uint8_t>> rows(8, {0xFF});
    for (size_t row = 0; row < 2; ++row)
        rows[topFirst ? row : 7 - row] = {0x00};
    return Packed(8, rows, 1, {0x000000, 0xFFFFFF}, topFirst);
}

/// A rectangle over the whole window filled with a brush of `pattern`, whose header and colours take `infoSize`
/// bytes, without an outline.
std::vector<uint8_t> EmfFilledWith(const std::vector<uint8_t>& pattern, uint32_t infoSize = 40 + 8) {
    constexpr uint32_t kCreateDibPatternBrush = 94, kSelectObject = 37, kRectangle = 43;
    constexpr int32_t kNullPen = static_cast<int32_t>(0x80000008);
    EmfBuilder emf({0, 0, kSide, kSide}, {0, 0, kSide, kSide});
    constexpr uint32_t kRecordHead = 32;
    emf.Begin(kCreateDibPatternBrush).U32(1).U32(DIB_RGB_COLORS).U32(kRecordHead).U32(infoSize);
    emf.U32(kRecordHead + infoSize).U32(static_cast<uint32_t>(pattern.size() - infoSize));
    emf.Bytes(pattern.data(), pattern.size()).End();
    emf.Record(kSelectObject, {1}).Record(kSelectObject, {kNullPen});
    emf.Record(kRectangle, {0, 0, kSide, kSide});
    return emf.Finish();
}

std::vector<uint8_t> WmfFilledWith(const std::vector<uint8_t>& pattern) {
    constexpr uint16_t kSetMapMode = 0x0103, kSetWindowExt = 0x020C, kDibCreatePatternBrush = 0x0142;
    constexpr uint16_t kSelectObject = 0x012D, kCreatePen = 0x02FA, kRectangle = 0x041B;
    WmfBuilder wmf;
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {kSide, kSide});
    wmf.Record(kDibCreatePatternBrush, {5, DIB_RGB_COLORS}, pattern).Record(kSelectObject, {0});
    wmf.Record(kCreatePen, {PS_NULL, 0, 0, 0, 0}).Record(kSelectObject, {1});
    wmf.Record(kRectangle, {kSide, kSide, 0, 0});
    return wmf.Finish();
}

// Both players lay a two-colour pattern the way up it is stored to be seen, whichever order its rows are stored in:
// the tiles start at the top of the picture, so its black rows show at the top of each.
TEST(PatternBrush, TwoColourPatternsShowTheirTopRowsAtTheTop) {
    for (const bool enhanced : {true, false}) {
        for (const bool topFirst : {false, true}) {
            const std::string name = std::string(enhanced ? "EMF" : "WMF") + (topFirst ? ", top first" : "");
            const auto pattern = TopRowsBlack(topFirst);
            SkiaPort port(kSide, kSide);
            const tagRECT destination = SkiaPort::Rect(0, 0, kSide, kSide);
            uint32_t result = 0;
            if (enhanced) {
                HENHMETAFILE metafile = SetEnhMetaFileBits(EmfFilledWith(pattern));
                result = EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, metafile, &destination, 0);
                DeleteEnhMetaFile(metafile);
            } else {
                HMETAFILE metafile = SetMetaFileBitsEx(WmfFilledWith(pattern));
                result = WMF2UDI_PlayWMFFromMetaFileHandle(port, metafile, &destination, 0);
                DeleteMetaFile(metafile);
            }
            EXPECT_EQ(result, 0u) << name;
            // A tile is a sixth of an inch, 42.3 pixels; its two black rows are 10.6 pixels high. Rows of the
            // picture count from the bottom.
            const auto pixels = port.Pixels().Flattened();
            const auto black = [&](int fromTop) { return pixels.At(10, kSide - 1 - fromTop).red < 128; };
            for (const int tile : {0, 1, 2}) {
                const int top = tile * 42;
                EXPECT_TRUE(black(top + 4)) << name << ", tile " << tile;
                EXPECT_FALSE(black(top + 20)) << name << ", tile " << tile;
                EXPECT_FALSE(black(top + 38)) << name << ", tile " << tile;
            }
        }
    }
}

// A pattern of colours fills with the colour of the first pixel stored, which is in its bottom row.
TEST(PatternBrush, AnEnhancedPatternOfColoursFillsWithItsFirstStoredPixel) {
    std::vector<std::vector<uint8_t>> rows(8);
    for (size_t row = 0; row < 8; ++row) {
        for (int x = 0; x < 8; ++x)
            rows[row].insert(rows[row].end(),
                             {static_cast<uint8_t>(row == 0 ? 0 : 255), 0, static_cast<uint8_t>(row == 0 ? 255 : 0)});
    }
    const support::Played played = support::PlayEmf(EmfFilledWith(Packed(8, rows, 24, {}), 40));
    EXPECT_EQ(played.result, 0u);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].fill->GetType(), TovFillType::Uniform);
    EXPECT_EQ(curves[0].fill->GetUniform().color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
}

// A pattern of palette indices laid as the ordered dither becomes the average of the colours it names. A metafile
// without a palette of its own names the screen's; any other pattern of indices fills white.
TEST(PatternBrush, AnOrderedDitherOfPaletteIndicesFillsWithItsAverage) {
    constexpr uint8_t kDither[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
    };
    std::array<PALETTEENTRY, 16> screen{};
    ASSERT_EQ(GetPaletteEntries(GetStockPalette(DEFAULT_PALETTE), 0, screen), screen.size());
    // Pixels below 32 name the screen's colour 9, the others its colour 14.
    const auto paletteOf = [](uint32_t pixel) { return pixel < 32 ? 9u : 14u; };
    uint32_t sums[3] = {};
    for (uint32_t pixel = 0; pixel < 64; ++pixel) {
        const PALETTEENTRY& entry = screen[paletteOf(pixel)];
        sums[0] += entry.peRed;
        sums[1] += entry.peGreen;
        sums[2] += entry.peBlue;
    }
    const CLR_COLORSPEC average =
        CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>((sums[0] + 32) / 64), static_cast<uint8_t>((sums[1] + 32) / 64),
                               static_cast<uint8_t>((sums[2] + 32) / 64));
    ASSERT_NE(average, CLR_COLORSPEC::MakeRGB(0, 0, 0));

    for (const bool dithered : {true, false}) {
        std::vector<uint8_t> pattern;
        for (const uint32_t value : {40u, 8u, 8u})
            Put(pattern, value, 4);
        Put(pattern, 1, 2);
        Put(pattern, 8, 2);
        for (int i = 0; i < 6; ++i)
            Put(pattern, 0, 4);
        for (uint32_t index = 0; index < 256; ++index)
            Put(pattern, paletteOf(index), 2);
        for (const auto& row : kDither)
            for (const uint8_t pixel : row)
                pattern.push_back(dithered ? pixel : static_cast<uint8_t>(63 - pixel));

        constexpr uint32_t kCreateDibPatternBrush = 94, kSelectObject = 37, kRectangle = 43, kInfoSize = 40 + 512;
        constexpr int32_t kNullPen = static_cast<int32_t>(0x80000008);
        EmfBuilder emf({0, 0, kSide, kSide}, {0, 0, kSide, kSide});
        constexpr uint32_t kRecordHead = 32;
        emf.Begin(kCreateDibPatternBrush).U32(1).U32(DIB_PAL_COLORS).U32(kRecordHead).U32(kInfoSize);
        emf.U32(kRecordHead + kInfoSize).U32(static_cast<uint32_t>(pattern.size() - kInfoSize));
        emf.Bytes(pattern.data(), pattern.size()).End();
        emf.Record(kSelectObject, {1}).Record(kSelectObject, {kNullPen});
        emf.Record(kRectangle, {0, 0, kSide, kSide});
        const support::Played played = support::PlayEmf(emf.Finish());
        EXPECT_EQ(played.result, 0u);
        const auto curves = played.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_EQ(curves[0].fill->GetType(), TovFillType::Uniform);
        EXPECT_EQ(curves[0].fill->GetUniform().color, dithered ? average : CLR_COLORSPEC::MakeRGB(255, 255, 255));
    }
}

}  // namespace
