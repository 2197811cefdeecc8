// Operations on plain rasters: run lengths, bitmap views, copies and tints.
#include <cstdlib>
#include <random>

#include "image/fixtures.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/raster/blit.h"

namespace support {
namespace {

// Bare rasters, without an image handle around them, are packed, viewed as bitmaps, copied and
// tinted, and the outcome is compared with bytes or pictures worked out by hand. Functions that
// create a raster return a plain pointer, which goes into a RasterPtr at once so that it is
// released. Rows count from the bottom, so in a rectangle the bottom is the smaller number. The
// packed layout spelled out in the first test is also what the later run-length tests rely on.
TEST(RunLength, RowsAreLaidOutAsFilesHoldThem) {
    // The width is larger than a 16-bit run can hold, so long runs have to be split.
    const RasterPtr raster = BlankRaster(kRasterMono, 70000, 3);
    // 8750 bytes are 70000 bits, the whole middle row.
    std::fill_n(RIPGetImageDataPtr(raster.get(), 0, 1), 8750, 0xFF);
    RIPGetImageDataPtr(raster.get(), 0, 2)[0] = 0b00111000;
    const RasterPtr packed(UDIIMGUTLCompressBWRIMAGE(raster.get()));
    ASSERT_EQ(RIPGetComprType(packed.get()), kRasterRunLength);
    ASSERT_EQ(RIPGetComprBufSize(packed.get()), 4096u);

    vek::ByteWriter expected;
    // A row starts with its size in bytes, the size field included: 4 + 3 * 2 = 10. Its runs
    // alternate and begin with zero bits. A run stops at 65528, and a run of no pixels of the
    // other kind leads on to the remaining 4472.
    expected.U32(10).U16(65528).U16(0).U16(4472);
    // A row that begins with set bits opens with an empty run of zeros.
    expected.U32(12).U16(0).U16(65528).U16(0).U16(4472);
    // Two zeros, three ones, then 65528 + 4467 zeros make up 70000.
    expected.U32(14).U16(2).U16(3).U16(65528).U16(0).U16(4467);
    const uint8_t* bytes = RIPGetImageDataPtr(packed.get());
    EXPECT_EQ(Bytes(bytes, bytes + 4096), expected.Align(4096).Take());
}

TEST(RunLength, ComesBackExactlyAndIsUsedOnlyWhenSmaller) {
    std::mt19937 random(3);
    // Packed data fills blocks of 4096 bytes, so the third case, 3760 plain bytes, cannot gain. In
    // the fourth a row of 3 pixels takes 4 bytes, but at least 6 when packed: a size and one run.
    const struct {
        int width;
        int height;
        unsigned meanRun;
        bool packs;
    } cases[] = {{1001, 100, 90, true}, {1001, 100, 3, false}, {3000, 10, 900, false}, {3, 2000, 900, false}};
    for (const auto& c : cases) {
        uint8_t level = 0;
        const Picture picture = DrawPicture(c.width, c.height, [&](int, int) {
            // The level is kept between calls, so runs go on from one pixel to the next and flip
            // once in meanRun pixels on average.
            level = random() % c.meanRun == 0 ? ~level : level;
            return Rgba{level, level, level};
        });
        const RasterPtr raster = RasterOf(picture, kRasterMono);
        const RasterPtr packed(UDIIMGUTLCompressBWRIMAGE(raster.get()));
        EXPECT_EQ(RIPGetComprType(packed.get()) == kRasterRunLength, c.packs);
        // This holds for the cases that do not pack as well: the way back accepts a plain raster
        // and yields the same pixels.
        EXPECT_EQ(StoredBytes(RasterPtr(UDIIMGUTLUncompressBWRIMAGE(packed.get())).get()), StoredBytes(raster.get()));
    }
    EXPECT_EQ(UDIIMGUTLCompressBWRIMAGE(BlankRaster(kRasterGray, 8, 8).get()), nullptr);
}

TEST(RunLength, DamagedRecordsFailAndLongRunsAreCut) {
    // The data holds 8 bytes. A size of 0 or 3 is less than the size field itself, and 9 or more
    // reaches past the end; 8 is the one that fits.
    for (const uint32_t size : {0u, 3u, 8u, 9u, 0xFFFFFFFFu}) {
        const RasterPtr packed = RasterFromBytes(kRasterMono, 60, 1, Bytes(8));
        std::ranges::copy(vek::ByteWriter().U32(size).U16(52).U16(65535).Take(), RIPGetImageDataPtr(packed.get()));
        RIPSetCompression(packed.get(), kRasterRunLength, 8);
        const RasterPtr plain(UDIIMGUTLUncompressBWRIMAGE(packed.get()));
        ASSERT_EQ(plain != nullptr, size == 8) << size;
        if (plain) {
            // 52 zeros come first, and the run of 65535 is cut to the 8 pixels that are left.
            // These are bits 52 to 59, the low half of byte 6 and the high half of byte 7.
            EXPECT_THAT(StoredBytes(plain.get()), ElementsAre(0, 0, 0, 0, 0, 0, 0x0F, 0xF0));
        }
    }
}

TEST(BitmapInfo, TablesWithoutAnImage) {
    using InfoPtr = std::unique_ptr<BITMAPINFO, decltype(&std::free)>;
    const InfoPtr gray(RIMAGECreateBitmapInfo(kRasterGray, 10, 3, nullptr), std::free);
    // Rows are padded to four bytes: 10 pixels take 12, and three rows 36.
    EXPECT_EQ(gray->bmiHeader.biSizeImage, 36u);
    EXPECT_EQ(gray->bmiColors[200], (RGBQUAD{200, 200, 200}));
    // The pixels follow the 40-byte header and 256 entries of four bytes.
    EXPECT_EQ(DIBFindBits(&gray->bmiHeader), reinterpret_cast<uint8_t*>(gray.get()) + 40 + 1024);

    const InfoPtr standard(RIMAGECreateBitmapInfo(kRasterPaletted4, 10, 3, nullptr), std::free);
    EXPECT_EQ(standard->bmiHeader.biBitCount, 4);
    // Entries store blue, green, red, so the first one here is teal and the last one red.
    EXPECT_THAT(std::vector(&standard->bmiColors[6], &standard->bmiColors[10]),
                ElementsAre(RGBQUAD{128, 128, 0}, RGBQUAD{128, 128, 128}, RGBQUAD{}, RGBQUAD{0, 0, 255}));
    // The general paletted type has no colours of its own to fall back on, and CMYK has no bitmap
    // form here.
    EXPECT_EQ(RIMAGECreateBitmapInfo(kRasterPaletted, 1, 1, nullptr), nullptr);
    EXPECT_EQ(RIMAGECreateBitmapInfo(kRasterCMYK, 1, 1, nullptr), nullptr);
}

TEST(BitmapView, ItsRectangleSelectsThePartFromAReadableBitmap) {
    const Picture letter = LetterPicture(21, 14);
    const RasterPtr indexed = RasterOf(letter, kRasterPaletted);
    Bytes unpadded = StoredBytes(RasterOf(letter).get());
    std::vector<RasterPtr> rasters;
    for (const R_IMG_ENUM type : {kRasterBGR, kRasterGray, kRasterMono, kRasterPaletted, kRasterCMYK, kRasterRGBA})
        rasters.push_back(RasterOf(letter, type));
    // This raster is laid over the bytes of unpadded, with rows of 21 * 3 = 63 bytes. The bytes
    // are declared before the vector and so outlive it.
    rasters.emplace_back(RIPCreateImageHeader(kRasterBGR, 21, 14, 0, 0, unpadded, 63));
    rasters.emplace_back(RIPCreatePalettedImageEx(RIPGetPalette(indexed.get()), 21, 14, 2, 1, 0, 0, kRasterTiled));
    RIPConvertImageToImage(nullptr, rasters.back().get(), indexed.get());

    // Both ends count: columns 3 to 13 are 11 and rows 2 to 11 are 10, the size that cut draws
    // below.
    const tagRECT part{3, 11, 13, 2};
    for (const RasterPtr& raster : rasters) {
        const udi::BitmapViewPtr view(UDIIMGCreateRIMAGEDIB(raster.get(), &part));
        const Picture bitmap = PictureOf(
            RasterPtr(RIPCreateImageFromDIB_New(vek::BitmapInfoBytes(view->info), UDIIMGGetBitsRIMAGEDIB(view.get())))
                .get());
        const auto cut = [](const Picture& picture, const tagRECT& rect) {
            return DrawPicture(11, 10, [&](int x, int y) { return picture.At(rect.left + x, rect.bottom + y); });
        };
        // The bitmap may hold more than the part, or have it elsewhere, so it is cut by the view's
        // own rectangle and the raster by the asked one.
        EXPECT_TRUE(PicturesMatch(cut(bitmap, view->rect), cut(PictureOf(raster.get()), part)));
    }
}

TEST(RasterCopy, AreasAreCutToBothImages) {
    const RasterPtr raster = BlankRaster(kRasterGray, 100, 100);
    // The first two rectangles hold a position and a size, the cut ones inclusive edges. In the
    // first case 3 columns lie left of the target, leaving 0 to 6, and the source moves on by the
    // same 3. The last case scales by two: 5 lost target columns are 2.5 source columns, and the
    // source starts at 2.
    const struct {
        tagRECT to;  // x, y, width, height
        tagRECT from;
        tagRECT cutTo;
        tagRECT cutFrom;
    } cases[] = {
        {{-3, 0, 10, 10}, {0, 0, 10, 10}, {0, 9, 6, 0}, {3, 9, 9, 0}},
        {{0, 95, 10, 10}, {96, -2, 10, 10}, {0, 99, 3, 97}, {96, 2, 99, 0}},
        {{-5, 0, 20, 20}, {0, 95, 10, 10}, {0, 9, 14, 0}, {2, 99, 9, 95}},
    };
    tagRECT to{};
    tagRECT from{};
    const auto clip = [&](const tagRECT& a, const tagRECT& b) {
        return RIMAGEClipRects(raster.get(), a.left, a.top, a.right, a.bottom, &to, raster.get(), b.left, b.top,
                               b.right, b.bottom, &from);
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(clip(c.to, c.from));
        EXPECT_EQ(to, c.cutTo);
        EXPECT_EQ(from, c.cutFrom);
    }
    // Position plus size exceeds the int range here, and the areas must be refused, not wrapped
    // round into the image.
    EXPECT_FALSE(clip({INT32_MAX, 0, INT32_MAX, 1}, {INT32_MIN, 0, INT32_MAX, 1}));
    EXPECT_FALSE(clip({0, 0, 0, 1}, {0, 0, 1, 1}));
}

TEST(RasterCopy, DithersIntoFewerBitsAndFindsPaletteEntries) {
    const RasterPtr mono = BlankRaster(kRasterMono, 16, 16);
    ASSERT_TRUE(RIMAGECopyRect(mono.get(), 0, 0, 16, 16, RasterOf(Picture(16, 16, {64, 64, 64})).get(), 0, 0, nullptr));
    // A grey of 64 is a quarter of white, so about 64 of the 256 pixels turn white; the 8 leaves
    // room for the dither pattern.
    EXPECT_NEAR(std::ranges::count(PictureOf(mono.get()).pixels, Rgba{255, 255, 255}), 64, 8);

    const Picture letter = LetterPicture(16, 16);
    // The target takes over the palette made for the same letter, so each colour has an exact
    // entry to be found.
    const RasterPtr indexed(RIMAGECreateCompatible(RasterOf(letter, kRasterPaletted).get(), 16, 16));
    ASSERT_TRUE(RIMAGECopyRectWithLookup(indexed.get(), 0, 0, 16, 16, RasterOf(letter).get(), 0, 0, nullptr));
    EXPECT_TRUE(PicturesMatch(PictureOf(indexed.get()), letter));
}

TEST(RasterCopy, RowsAreReadAtTheirOwnDepthAndLength) {
    const RasterPtr rgb = BlankRaster(kRasterBGR, 2, 2);
    ASSERT_TRUE(RIMAGESetRow(rgb.get(), 24, 6, 0, 2, Bytes{1, 2, 3, 4, 5, 6}, nullptr));
    // One byte a pixel is read as grey and spread over the three channels: 7 becomes 7, 7, 7.
    ASSERT_TRUE(RIMAGESetRow(rgb.get(), 8, 2, 1, 2, Bytes{7, 8}, nullptr));
    // Two bytes are offered for a row said to have six, so the call must refuse. The comparison
    // below shows that the refused rows were left untouched.
    EXPECT_FALSE(RIMAGESetRow(rgb.get(), 24, 6, 0, 2, Bytes{9, 9}, nullptr));
    EXPECT_FALSE(RIMAGESetRow(rgb.get(), 8, 2, 1, 2, Bytes{9}, nullptr));
    EXPECT_THAT(StoredBytes(rgb.get()), ElementsAre(1, 2, 3, 4, 5, 6, 7, 7, 7, 8, 8, 8));

    const RasterPtr indexed(RIMAGECreateCompatible(RasterOf(LetterPicture(9, 9), kRasterPaletted).get(), 2, 1));
    // Two four-bit indices share the byte, the high half first: 0x21 is 2, then 1.
    ASSERT_TRUE(RIMAGESetRow(indexed.get(), 4, 1, 0, 2, Bytes{0x21}, nullptr));
    EXPECT_THAT(StoredBytes(indexed.get()), ElementsAre(2, 1));
}

TEST(RasterTint, TablesAndWholePixelsAgreeWithSingleColours) {
    const CLR_COLORSPEC orange = CLR_COLORSPEC::MakeRGB(250, 120, 10);
    const Picture picture = GradientPicture(12, 12);
    for (const TintKind kind : {TintKind::Multiply, TintKind::Grayscale}) {
        const TINT_LIST tints = TintListOf({{.kind = kind, .color = orange, .amount = 700}});
        const RasterPtr raster = RasterOf(picture);
        // The area reaches past the image on the left of its rows and beyond its right side, and
        // must be cut to it. Its far edges are exclusive, as the test x >= 4 && y < 7 below
        // restates.
        ASSERT_TRUE(RIMAGEApplyTintList(raster.get(), &tints, 4, -9, 99, 7, DefaultContext()));
        const Picture expected = DrawPicture(12, 12, [&](int x, int y) {
            Rgba pixel = picture.At(x, y);
            if (x >= 4 && y < 7)
                TNTApplyTintListToRGB(&tints, pixel.red, pixel.green, pixel.blue, DefaultContext());
            return pixel;
        });
        EXPECT_TRUE(PicturesMatch(PictureOf(raster.get()), expected));
        EXPECT_TRUE(RIMAGEApplyTintList(BlankRaster(kRasterMono, 1, 1).get(), &tints, 0, 0, 1, 1, DefaultContext()));
        EXPECT_FALSE(RIMAGEApplyTintList(BlankRaster(kRasterCMYK, 1, 1).get(), &tints, 0, 0, 1, 1, DefaultContext()));
    }
}

TEST(DeviceBitmap, IsRgbOrKeepsItsIndices) {
    const auto context = PlainCmykContext();
    const RasterPtr cyan = RasterFromBytes(kRasterCMYK, 1, 1, {255, 0, 0, 0});
    // Bytes are in blue, green, red order, so cyan is 255, 255, 0.
    EXPECT_THAT(StoredBytes(RasterPtr(RIMAGEToDeviceDIB(cyan.get(), &context)).get()), ElementsAre(255, 255, 0));

    // The test owns this palette. It is declared before the raster that uses it and is released
    // after it.
    const vek::PalettePtr inks(RIPCreatePalette(kPaletteCMYK, 1));
    RIPSetPaletteEntry(inks.get(), 0, CMYKDATA{255, 0, 0, 0});
    const RasterPtr indexed(RIPCreatePalettedImageEx(inks.get(), 1, 1, 8, 1, 0, 0, kRasterTiled));
    const RasterPtr device(RIMAGEToDeviceDIB(indexed.get(), &context));
    EXPECT_EQ(RIPGetImageType(device.get()), kRasterPaletted);
    // The pixel still holds index 0; the CMYK entry behind it has been turned into RGB.
    EXPECT_EQ(PictureOf(device.get()).At(0, 0), (Rgba{0, 255, 255}));
    EXPECT_EQ(RIMAGEToDeviceDIB(BlankRaster(kRasterRGBA, 1, 1).get(), &context), nullptr);
}

}  // namespace
}  // namespace support
