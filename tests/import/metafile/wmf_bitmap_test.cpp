// Bitmaps of classic metafiles, drawn by the Skia port and looked at pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "import/metafile/recorded_play.h"
#include "support/skia_port.h"
#include "vekgfx/import/metafile.h"

namespace {

using support::Rgba;
using support::SkiaPort;

constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kDibBitBlt = 0x0940;
constexpr uint16_t kDibStretchBlt = 0x0B41;
constexpr uint32_t kSourceCopy = 0xCC0020;
constexpr uint32_t kWhiteness = 0xFF0062;
constexpr Rgba kNothing{0, 0, 0, 0};
using support::kBlue;
using support::kGreen;
using support::kRed;
using support::kWhite;

constexpr int32_t kSide = support::kQuadrantSide;

void Put16(std::vector<uint8_t>& bytes, int32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    Put16(bytes, static_cast<int32_t>(value & 0xFFFF));
    Put16(bytes, static_cast<int32_t>(value >> 16));
}

/// A packed bitmap of 24 bits in four squares: red and green on top, blue and white below, rows stored bottom first.
std::vector<uint8_t> Quadrants() {
    std::vector<uint8_t> bytes;
    for (uint32_t v : {40u, uint32_t{kSide}, uint32_t{kSide}})
        Put32(bytes, v);
    Put16(bytes, 1);
    Put16(bytes, 24);
    for (int i = 0; i < 6; ++i)
        Put32(bytes, 0);
    const auto rows = support::QuadrantRows();
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    return bytes;
}

/// A metafile of 40 x 20 logical units, the port's pixels, with one record of `params` and `tail`.
std::vector<uint8_t> MetafileOf(uint16_t function, const std::vector<int32_t>& params,
                                const std::vector<uint8_t>& tail) {
    support::WmfBuilder wmf;
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {20, 40});
    return wmf.Record(function, params, tail).Finish();
}

support::Picture Draw(const std::vector<uint8_t>& bytes) {
    SkiaPort port(40, 20);
    const tagRECT destination = SkiaPort::Rect(0, 0, 40, 20);
    HMETAFILE metafile = SetMetaFileBitsEx(bytes);
    EXPECT_EQ(WMF2UDI_PlayWMFFromMetaFileHandle(port, metafile, &destination, 0), 0u);
    DeleteMetaFile(metafile);
    return port.Pixels();
}

TEST(WmfBitmap, DrawsUprightWholeAndCropped) {
    struct Case {
        const char* name;
        int32_t xSrc, ySrc, cxSrc, cySrc;
        Rgba topLeft, topRight, bottomLeft, bottomRight;
    };
    // The source's rows count from the top.
    const Case cases[] = {
        {"whole", 0, 0, kSide, kSide, kRed, kGreen, kBlue, kWhite},
        {"top left square", 0, 0, kSide / 2, kSide / 2, kRed, kRed, kRed, kRed},
        {"bottom right square", kSide / 2, kSide / 2, kSide / 2, kSide / 2, kWhite, kWhite, kWhite, kWhite},
        {"right half", kSide / 2, 0, kSide / 2, kSide, kGreen, kGreen, kWhite, kWhite},
    };
    for (const Case& test : cases) {
        const auto pixels = Draw(MetafileOf(kDibStretchBlt,
                                            {static_cast<int32_t>(kSourceCopy & 0xFFFF), kSourceCopy >> 16, test.cySrc,
                                             test.cxSrc, test.ySrc, test.xSrc, 20, 40, 0, 0},
                                            Quadrants()));
        EXPECT_EQ(pixels.At(8, 15), test.topLeft) << test.name;
        EXPECT_EQ(pixels.At(32, 15), test.topRight) << test.name;
        EXPECT_EQ(pixels.At(8, 4), test.bottomLeft) << test.name;
        EXPECT_EQ(pixels.At(32, 4), test.bottomRight) << test.name;
    }
}

TEST(WmfBitmap, BitmapsTheRecordDoesNotHoldAreSkipped) {
    auto cut = Quadrants();
    cut.resize(cut.size() - 6);
    const auto pixels = Draw(
        MetafileOf(kDibStretchBlt,
                   {static_cast<int32_t>(kSourceCopy & 0xFFFF), kSourceCopy >> 16, 8, 8, 0, 0, 20, 40, 0, 0}, cut));
    EXPECT_EQ(pixels.At(8, 15), kNothing);
    EXPECT_EQ(pixels.At(32, 4), kNothing);
}

// A blit without a bitmap fills its rectangle; its coordinates are signed, as every logical coordinate is, so one
// left of the window's origin lands there and not 65536 units away.
TEST(WmfBitmap, ABlitWithoutABitmapFillsItsRectangle) {
    constexpr uint16_t kSetWindowOrg = 0x020B;
    struct Case {
        const char* name;
        int32_t windowLeft, x, y;
    };
    const Case cases[] = {
        {"at the origin", 0, 0, 0},
        {"left of the origin", -20, -20, 0},
        {"above the origin", -10, -10, -5},
    };
    for (const Case& test : cases) {
        support::WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {20, 40});
        wmf.Record(kSetWindowOrg, {test.y, test.windowLeft});
        wmf.Record(kDibBitBlt,
                   {static_cast<int32_t>(kWhiteness & 0xFFFF), kWhiteness >> 16, 0, 0, 0, 20, 20, test.y, test.x});
        // The left half in white, the rest untouched.
        const auto pixels = Draw(wmf.Finish());
        EXPECT_EQ(pixels.At(8, 10), kWhite) << test.name;
        EXPECT_EQ(pixels.At(32, 10), kNothing) << test.name;
    }
}

// The two records that carry no raster operation of their own, or one that is not used, copy the source: here the
// bottom row of the bitmap, blue and white, into the top right quarter of the page.
TEST(WmfBitmap, DeviceAndStretchBitsCopyTheirSource) {
    constexpr uint16_t kSetDibToDev = 0x0D33, kStretchDib = 0x0F43;
    constexpr uint32_t kSourcePaintOr = 0xEE0086;
    struct Case {
        const char* name;
        uint16_t function;
        std::vector<int32_t> params;
    };
    const Case cases[] = {
        // Colour usage, scan count and start scan are not read.
        {"device bits", kSetDibToDev, {0, 99, 7, kSide / 2, 0, kSide / 2, kSide, 0, kSide / 2}},
        {"stretched bits",
         kStretchDib,
         {static_cast<int32_t>(kSourcePaintOr & 0xFFFF), kSourcePaintOr >> 16, 0, kSide / 2, kSide, kSide / 2, 0,
          kSide / 2, kSide / 2, 0, kSide / 2}},
    };
    for (const Case& test : cases) {
        support::WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {kSide, kSide});
        wmf.Record(test.function, test.params, Quadrants());
        const auto pixels = Draw(wmf.Finish());
        EXPECT_EQ(pixels.At(8, 15), kNothing) << test.name;
        EXPECT_EQ(pixels.At(8, 4), kNothing) << test.name;
        EXPECT_EQ(pixels.At(32, 4), kNothing) << test.name;
        if (test.function == kSetDibToDev) {
            // The same size as its source: the whole row, twice as wide as the quarter.
            EXPECT_EQ(pixels.At(32, 15), kBlue) << test.name;
        } else {
            EXPECT_EQ(pixels.At(23, 15), kBlue) << test.name;
            EXPECT_EQ(pixels.At(37, 15), kWhite) << test.name;
        }
    }
}

/// A packed 8 x 8 bitmap of `depth` bits with the colour entries and the rows, bottom first.
std::vector<uint8_t> Packed(uint16_t depth, const std::vector<uint32_t>& colors, const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : {40u, uint32_t{kSide}, uint32_t{kSide}})
        Put32(bytes, v);
    Put16(bytes, 1);
    Put16(bytes, depth);
    for (uint32_t v : {0u, 0u, 0u, 0u, static_cast<uint32_t>(colors.size()), 0u})
        Put32(bytes, v);
    for (uint32_t c : colors)
        Put32(bytes, c);
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    return bytes;
}

// Every depth in its colours, whole and cropped to its top right square; one bit in the text colour where the bits
// are 0 and the background colour where they are 1.
TEST(WmfBitmap, DrawsEachDepthInItsColours) {
    constexpr uint16_t kSetTextColor = 0x0209, kSetBkColor = 0x0201;
    const Rgba yellow{255, 255, 0}, navy{0, 0, 128};
    for (const uint16_t depth : {1, 4, 8, 16, 32}) {
        const auto [colors, rows] = support::QuadrantsAt(depth);
        const Rgba topLeft = depth == 1 ? yellow : kRed;
        const Rgba other[3] = {depth == 1 ? navy : kGreen, depth == 1 ? navy : kBlue, depth == 1 ? navy : kWhite};
        for (const bool cropped : {false, true}) {
            support::WmfBuilder wmf;
            wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {20, 40});
            wmf.Record(kSetTextColor, {0xFFFF, 0x0000}).Record(kSetBkColor, {0x0000, 0x0080});
            const int32_t x = cropped ? kSide / 2 : 0, side = cropped ? kSide / 2 : kSide;
            wmf.Record(kDibStretchBlt,
                       {static_cast<int32_t>(kSourceCopy & 0xFFFF), kSourceCopy >> 16, side, side, 0, x, 20, 40, 0, 0},
                       Packed(depth, colors, rows));
            const auto pixels = Draw(wmf.Finish());
            const std::string name = std::to_string(depth) + (cropped ? " bits, cropped" : " bits");
            const Rgba want[4] = {cropped ? other[0] : topLeft, other[0], cropped ? other[0] : other[1],
                                  cropped ? other[0] : other[2]};
            const Rgba got[4] = {pixels.At(8, 15), pixels.At(32, 15), pixels.At(8, 4), pixels.At(32, 4)};
            for (size_t i = 0; i < 4; ++i)
                EXPECT_LE(support::ColorDistance(got[i], want[i]), 8) << name << ", corner " << i << ": " << got[i];
        }
    }
}

// A one-bit bitmap is drawn in the text colour on the background colour whatever the two colours of its table: the
// darker of them takes the text colour, the lighter the background colour.
TEST(WmfBitmap, OneBitBitmapsOfAnyTwoColoursTakeTheTextAndBackgroundColours) {
    constexpr uint16_t kSetTextColor = 0x0209, kSetBkColor = 0x0201;
    const Rgba yellow{255, 255, 0}, navy{0, 0, 128};
    const auto rows = support::QuadrantsAt(1).rows;
    const struct {
        std::vector<uint32_t> colors;  ///< Of pixels 0 and 1, as stored.
        Rgba zero, one;
    } cases[] = {
        {{0x000000, 0xFFFFFF}, yellow, navy},
        {{0xFF0000, 0x0000FF}, navy, yellow},  // red, blue
        {{0x00FF00, 0x200000}, navy, yellow},  // green, a dark red
    };
    for (const auto& c : cases) {
        support::WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {20, 40});
        wmf.Record(kSetTextColor, {0xFFFF, 0x0000}).Record(kSetBkColor, {0x0000, 0x0080});
        wmf.Record(kDibStretchBlt,
                   {static_cast<int32_t>(kSourceCopy & 0xFFFF), kSourceCopy >> 16, kSide, kSide, 0, 0, 20, 40, 0, 0},
                   Packed(1, c.colors, rows));
        const auto pixels = Draw(wmf.Finish());
        // Pixels 0 fill the top left square, pixels 1 the rest.
        EXPECT_LE(support::ColorDistance(pixels.At(8, 15), c.zero), 8) << c.colors[0] << ": " << pixels.At(8, 15);
        EXPECT_LE(support::ColorDistance(pixels.At(32, 4), c.one), 8) << c.colors[0] << ": " << pixels.At(32, 4);
    }
}

// The image inverted onto the page, a one-bit mask anded in, the image inverted again: the second image shows where
// the mask is black and leaves the first where it is white.
TEST(WmfBitmap, TheSecondInvertBlitDrawsThroughTheMask) {
    constexpr uint32_t kSourceInvert = 0x00660046, kSourceAnd = 0x008800C6;
    const auto blit = [](uint32_t rop) {
        return std::vector<int32_t>{
            static_cast<int32_t>(rop & 0xFFFF), static_cast<int32_t>(rop >> 16), kSide, kSide, 0, 0, 20, 40, 0, 0};
    };
    std::vector<uint8_t> green;
    for (int32_t i = 0; i < kSide * kSide; ++i)
        green.insert(green.end(), {0, 255, 0});
    // The top left square black, the rest white; rows are stored bottom first.
    std::vector<uint8_t> rows(4 * kSide, 0xFF);
    for (size_t row = kSide / 2; row < kSide; ++row)
        rows[4 * row] = 0x0F;
    const std::vector<uint8_t> halves = Packed(1, {0x000000, 0xFFFFFF}, rows);

    support::WmfBuilder wmf;
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {20, 40});
    wmf.Record(kDibStretchBlt, blit(kSourceInvert), Packed(24, {}, green));
    wmf.Record(kDibStretchBlt, blit(kSourceAnd), halves);
    wmf.Record(kDibStretchBlt, blit(kSourceInvert), Quadrants());
    const auto pixels = Draw(wmf.Finish());
    EXPECT_EQ(pixels.At(8, 15), kRed);
    EXPECT_EQ(pixels.At(8, 4), kGreen);
    EXPECT_EQ(pixels.At(32, 15), kGreen);
    EXPECT_EQ(pixels.At(32, 4), kGreen);
}

}  // namespace
