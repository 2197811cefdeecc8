// Blits, bitmaps and raster images on contexts.
#include <gtest/gtest.h>

#include <random>

#include "dc/pixels/bitmap.h"
#include "support/platform/device.h"
#include "support/platform/rasters.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/render_state.h"

namespace {

using support::PixelDevice;
using Rows = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

/// Black, red, green and blue.
BITMAPINFO PalettedInfo(int32_t width, int32_t height, uint16_t depth) {
    // Palette entries are stored blue first, so {0, 0, 255} is red. The tests rely on the order:
    // index 0 shows as #, 1 as r, 2 as g and 3 as b.
    return {{.biWidth = width, .biHeight = height, .biBitCount = depth, .biClrUsed = 4},
            {{{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}}}};
}

TEST(DcBlit, EveryOperationFollowsItsTruthTable) {
    // These three bytes run through all eight cases, so the result spells the table.
    PixelDevice device(1, 1);
    PixelDevice source(1, 1);
    device.Use(CreateSolidBrush(0xF0F0F0));
    SetPixel(source.handle(), 0, 0, 0xCCCCCC);
    // The table sits in bits 16 to 23 of the operation. Bit 3, for example, is 0 in the brush byte
    // 0xF0 and 1 in both 0xCC and 0xAA, so it picks bit 3 of the table.
    for (uint32_t table = 0; table < 256; ++table) {
        // The previous operation has overwritten the pixel, so the destination byte is set again
        // each time.
        SetPixel(device.handle(), 0, 0, 0xAAAAAA);
        EXPECT_TRUE(BitBlt(device.handle(), 0, 0, 1, 1, source.handle(), 0, 0, table << 16));
        EXPECT_EQ(GetPixel(device.handle(), 0, 0), table * 0x010101);
    }
    EXPECT_FALSE(BitBlt(device.handle(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(DcBlit, DibsAreStretchedMirroredAndReadInTheirRowOrder) {
    // Each row is two pixels padded to four bytes: black and red, then green and blue. With a
    // positive height the first row is the bottom one, and sourceY counts from there too. The last
    // case asks for rows 1 and 2 of a bitmap that has only 0 and 1, so the upper destination row
    // stays untouched, yet the call still returns 2.
    const Bytes bits{0, 1, 0, 0, 2, 3, 0, 0};
    struct Case {
        int32_t dibHeight, x, y, width, height, sourceY, sourceHeight;
        Rows rows;
    };
    const Case cases[] = {{2, 0, 0, 4, 2, 0, 2, {"ggbb", "##rr"}},
                          {-2, 0, 0, 4, 2, 0, 2, {"##rr", "ggbb"}},
                          {2, 4, 2, -4, -2, 0, 2, {"rr##", "bbgg"}},
                          {2, 1, 0, 2, 1, 0, 1, {".#r.", "...."}},
                          {2, 0, 0, 2, 2, 1, 2, {"....", "gb.."}}};
    for (const Case& c : cases) {
        PixelDevice device(4, 2);
        EXPECT_EQ(StretchDIBits(device.handle(), c.x, c.y, c.width, c.height, 0, c.sourceY, 2, c.sourceHeight, bits,
                                vek::BitmapInfoBytes(PalettedInfo(2, c.dibHeight, 8)), SRCCOPY),
                  c.sourceHeight);
        EXPECT_EQ(device.rows(), c.rows);
    }
}

TEST(DcBlit, PackedDibsAreDecodedAndShortOnesRefused) {
    PixelDevice device(3, 1);
    BITMAPINFO info = PalettedInfo(3, 1, 8);
    const auto draw = [&](const Bytes& bits) {
        return StretchDIBits(device.handle(), 0, 0, 3, 1, 0, 0, 3, 1, bits, vek::BitmapInfoBytes(info), SRCCOPY);
    };
    // Three 8-bit pixels fill a padded row of four bytes, so two bytes are too few and no row is
    // drawn.
    EXPECT_EQ(draw({1, 1}), 0);
    info.bmiHeader.biCompression = BI_RLE8;
    // The pairs mean two pixels of index 1, one pixel of index 3 and the end of the bitmap. The
    // lambda holds info by reference, so it sees the new compression.
    EXPECT_EQ(draw({2, 1, 1, 3, 0, 1}), 1);
    EXPECT_EQ(device.rows(), Rows{"rrb"});
}

TEST(DcBlit, MonochromeSourcesAreColouredAndMergedByTheStretchMode) {
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(nullptr));
    const vek::OwnedGdi<HBITMAP> bitmap(CreateBitmap(8, 1, 1, Bytes{0b00011011, 0}));
    // Locals are destroyed in reverse order, so the selection ends before the bitmap and the
    // context are released.
    const vek::ScopedSelection selection(memory.get(), bitmap.get());
    // Halving the width merges the bit pairs 00, 01, 10 and 11. BLACKONWHITE ANDs them to 0001,
    // WHITEONBLACK ORs them to 0111, and COLORONCOLOR keeps the second bit of each, 0101. Only
    // then does 0 become the text colour and 1 the background colour; ANDing red and blue
    // themselves would give black.
    for (const auto& [mode, row] : {std::pair{BLACKONWHITE, "rrrb"}, {WHITEONBLACK, "rbbb"}, {COLORONCOLOR, "rbrb"}}) {
        PixelDevice device(4, 1);
        SetTextColor(device.handle(), RGB(255, 0, 0));
        SetBkColor(device.handle(), RGB(0, 0, 255));
        SetStretchBltMode(device.handle(), mode);
        StretchBlt(device.handle(), 0, 0, 4, 1, memory.get(), 0, 0, 8, 1, SRCCOPY);
        EXPECT_EQ(device.rows(), Rows{row});
    }
}

TEST(DcBlit, OverlappingCopiesReadTheOldPixels) {
    PixelDevice device(4, 1);
    SetPixel(device.handle(), 0, 0, 0);
    // Copying pixel by pixel from the left, in place, would smear the black pixel over the whole
    // row and give ####.
    BitBlt(device.handle(), 1, 0, 3, 1, device.handle(), 0, 0, SRCCOPY);
    EXPECT_EQ(device.rows(), Rows{"##.."});
}

TEST(DcBlit, RunsOfPixelsKeepToTheSourceAndTheClip) {
    constexpr uint32_t kBrushAndSource = 0xC000CA;
    PixelDevice source(3, 1);
    SetPixel(source.handle(), 0, 0, RGB(255, 0, 0));
    SetPixel(source.handle(), 1, 0, RGB(0, 255, 0));
    SetPixel(source.handle(), 2, 0, RGB(0, 0, 255));
    // The blit starts a pixel before the source and ends one after it; the clip leaves the first three columns.
    for (const auto& [operation, row] : {std::pair{SRCCOPY, ".rg..."},
                                         {SRCAND, ".rg..."},
                                         {kBrushAndSource, ".r#..."},
                                         {PATCOPY, "rrr..."},
                                         {BLACKNESS, "###..."}}) {
        PixelDevice device(6, 1);
        device.Use(CreateSolidBrush(RGB(255, 0, 0)));
        // The region is deleted at the end of this statement, so the context has to clip with a
        // copy of its own.
        SelectClipRgn(device.handle(), vek::OwnedGdi<HRGN>(CreateRectRgn(0, 0, 3, 1)).get());
        // Source column -1 does not exist, so operations that read the source leave device column
        // 0 white. PATCOPY and BLACKNESS read no source and fill it. Red brush AND green source
        // gives the black in column 2.
        EXPECT_TRUE(BitBlt(device.handle(), 0, 0, 5, 1, source.handle(), -1, 0, operation));
        EXPECT_EQ(device.rows(), Rows{row}) << std::hex << operation;
    }
}

TEST(DcBitmaps, ColourRunsCopyTheSameBytesWithWideVectorsAsWithout) {
    std::mt19937 random(7);
    const auto noise = [&](size_t count) {
        Bytes bytes(count);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        return bytes;
    };
    // Runs of every length up to a few blocks, from each start within a block; the bytes around the run are noise
    // too, and must stay as they were.
    for (const auto& [from, to] : {std::pair{24, 32}, {32, 24}, {24, 24}, {32, 32}}) {
        for (int32_t count = 0; count <= 40; ++count) {
            for (int32_t start = 0; start < 8; ++start) {
                // Four bytes per pixel is enough for either depth, and the 8 extra pixels leave
                // noise after the run to reveal writes past its end.
                const Bytes source = noise(static_cast<size_t>(start + count + 8) * 4);
                const Bytes target = noise(source.size());
                Bytes wide = target;
                Bytes plain = target;
                const size_t skipped = static_cast<size_t>(start) * static_cast<size_t>(to / 8);
                const uint8_t* read = source.data() + static_cast<size_t>(start) * static_cast<size_t>(from / 8);
                vek::dc::CopyColorRun(read, from, wide.data() + skipped, to, count);
                // The switch outlives this call, so it has to be turned on again before the next
                // round's wide copy.
                vek::dc::AllowWideColorCopies(false);
                vek::dc::CopyColorRun(read, from, plain.data() + skipped, to, count);
                vek::dc::AllowWideColorCopies(true);
                ASSERT_EQ(wide, plain) << from << " to " << to << ", " << count << " from " << start;
                // The plain copy is the colour bytes alone.
                for (int32_t i = 0; i < count; ++i) {
                    // The fourth byte of a 32-bit target is left out here; the comparison above
                    // only requires both copies to treat it alike.
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(plain[skipped + static_cast<size_t>(i * to / 8 + c)],
                                  read[static_cast<size_t>(i * from / 8 + c)]);
                }
            }
        }
    }
}

TEST(DcBitmaps, SectionsExposeTheirMemoryAndReadBackInOtherLayouts) {
    std::span<uint8_t> bits;
    const vek::OwnedGdi<HBITMAP> section(CreateDIBSection(PalettedInfo(2, 2, 4), bits));
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(nullptr));
    const vek::ScopedSelection selection(memory.get(), section.get());
    // The nearest palette entry to this green is index 2. The pixel is in the top row, which is
    // stored last, and the right pixel of a pair is the low half of its byte, hence 0x02 in byte
    // 4.
    SetPixel(memory.get(), 1, 0, RGB(0, 250, 0));
    bits[0] = 0x30;
    EXPECT_EQ(Bytes(bits.begin(), bits.end()), (Bytes{0x30, 0, 0, 0, 0x02, 0, 0, 0}));

    const RGBQUAD color{1, 2, 3};
    EXPECT_EQ(SetDIBColorTable(memory.get(), 3, {&color, 1}), 1u);
    // A 24-bit row of two pixels takes 6 bytes padded to 8, so 15 bytes are too few for two rows.
    // The negative height puts the top row first: black and palette green, then index 3 in its new
    // colour and black.
    BITMAPINFO info{{.biWidth = 2, .biHeight = -2, .biBitCount = 24}};
    Bytes read(16);
    EXPECT_EQ(GetDIBits(section.get(), std::span(read).first(15), info), 0);
    EXPECT_EQ(GetDIBits(section.get(), read, info), 2);
    EXPECT_EQ(read, (Bytes{0, 0, 0, 0, 255, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CreateCompatibleBitmap(memory.get(), INT32_MAX, INT32_MAX), nullptr);
}

TEST(DcRaster, ImagesStandOnTheirFirstRowAndAreCutToTheArea) {
    const auto image = support::RasterOf(support::DrawPicture(2, 2, [](int x, int y) {
        return y == 1 ? support::Rgba{255, 0, 0} : support::Rgba{0, 0, static_cast<uint8_t>(255 * x)};
    }));
    PixelDevice device(6, 5);
    _RS state;
    state.opacity = 100;  // Does not count.
    const auto display = [&] {
        // The image is fitted to columns and rows 1 to 4, ends included, giving each pixel a 2 by
        // 2 block. The other rectangle cuts this to 2 to 4, so the red row and the black column
        // keep one line each.
        return RIPDisplay(&state, device.handle(), image.get(), {2, 9, 9, 2}, {1, 4, 4, 1}, {0, 1, 1, 0});
    };
    EXPECT_TRUE(display());
    EXPECT_EQ(device.rows(), (Rows{"......", "......", "..rrr.", "..#bb.", "..#bb."}));
    // The same image now meets itself on the device, and XOR of equal colours is black.
    RIPSetROP(&state, kRopXor);
    EXPECT_TRUE(display());
    EXPECT_EQ(device.rows(), (Rows{"......", "......", "..###.", "..###.", "..###."}));
}

TEST(DcRaster, AnImageAtItsOwnSizeShowsItsPixelsExactly) {
    uint32_t seed = 7;
    const support::Picture noise = support::DrawPicture(37, 23, [&](int, int) {
        seed = seed * 1103515245 + 12345;
        return support::Rgba{static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed >> 16),
                             static_cast<uint8_t>(seed >> 24)};
    });
    const auto image = support::RasterOf(noise);
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped" : "whole");
        PixelDevice device(50, 40);
        if (clipped) {
            const vek::OwnedGdi<HRGN> region(CreateRectRgn(9, 0, 50, 25));
            SelectClipRgn(device.handle(), region.get());
        }
        // Both ends count: 41 - 5 + 1 = 37 columns and 29 - 7 + 1 = 23 rows, exactly the size of
        // the image, so nothing is scaled.
        const tagRECT area{5, 29, 41, 7};
        EXPECT_TRUE(RIPDisplay(nullptr, device.handle(), image.get(), area, area, {0, 22, 36, 0}));
        const support::Picture shown = device.picture();
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 50; ++x) {
                // Pictures count y from the bottom, unlike the device. Device rows 7 to 29 of 40
                // are therefore y 10 to 32, and the clip's rows 0 to 24 are y 15 and up.
                const bool inside = x >= 5 && x <= 41 && y >= 10 && y <= 32 && (!clipped || (x >= 9 && y >= 15));
                const support::Rgba expected = inside ? noise.At(x - 5, y - 10) : support::Rgba{255, 255, 255};
                ASSERT_EQ(shown.At(x, y), expected) << x << ", " << y;
            }
        }
    }
}

TEST(DcRaster, OneBitImagesShowTheContextsColours) {
    // Each row is one byte whose top bits are the pixels. The first row, 1 and 0, appears at the
    // bottom; a set bit takes the background colour and a clear one the text colour.
    const auto image = support::RasterFromBytes(kRasterMono, 2, 2, {0x80, 0x00});
    PixelDevice device(4, 2);
    SetTextColor(device.handle(), RGB(255, 0, 0));
    SetBkColor(device.handle(), RGB(0, 0, 255));
    EXPECT_TRUE(RIPDisplay(nullptr, device.handle(), image.get(), {0, 0, 3, 1}, {0, 0, 3, 1}, {0, 1, 1, 0}));
    EXPECT_EQ(device.rows(), (Rows{"rrrr", "bbrr"}));
}

TEST(DcRaster, ADitherBrushPaintsItsColourIntoAPaintBitmap) {
    PixelDevice device(1, 2);
    device.Use(RIPCreateDitherBrush(CLR_COLORSPEC::MakeRGB(1, 2, 3), {}));
    // Without this, the outline would cover the only pixel of the rectangle.
    device.Use(GetStockPen(NULL_PEN));
    Rectangle(device.handle(), 0, 0, 1, 1);
    const auto copy = vek::CopyToPaintBitmap(device.handle());
    ASSERT_TRUE(copy);
    // Pixels come as blue, green, red and a zero byte, with the painted top row first.
    EXPECT_EQ(Bytes(copy->Lock().bytes.begin(), copy->Lock().bytes.end()), (Bytes{3, 2, 1, 0, 255, 255, 255, 0}));
}

}  // namespace
