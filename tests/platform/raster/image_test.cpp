// Making images, their bytes, their lifetimes, palettes and tiles.
#include <cmath>

#include "platform/raster/raster_test.h"
#include "vekplatform/raster/library.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/tiles.h"

namespace raster_test {
namespace {

// Checks how raster images are created, filled, shared, copied and retyped, then how palettes,
// tile walks, coordinate maps and the library's start-up behave. Most expectations are bytes
// worked out by hand. Block returns the whole memory of an image including the padding of its
// rows, whereas StoredBytes leaves the padding out, so the choice between them decides whether
// padding is under test. Picture comparisons are used where colours matter more than their
// storage.
Bytes Block(const RasterPtr& image) {
    const auto bytes = vek::RasterBytes(image.get());
    return {bytes.begin(), bytes.end()};
}

TEST(RasterImage, StartsInItsBackgroundWithZeroPadding) {
    const CLR_COLORSPEC orange = CLR_COLORSPEC::MakeRGB(250, 120, 10);
    const CLR_COLORSPEC gray = CLR_COLORSPEC::MakeGRAY(77);
    const CLR_COLORSPEC white = CLR_COLORSPEC::MakeBW(1);
    const CLR_COLORSPEC clear = CLR_COLORSPEC::MakeRGBA(1, 2, 3, 0);
    const CLR_COLORSPEC inks = CLR_COLORSPEC::MakeCMYK(100, 0, 20, 0);
    // A row is one pixel padded to four bytes. Without a background, the types that hold light
    // start white at 255, while inks, coverage and one-bit images start at 0.
    const struct {
        R_IMG_ENUM type;
        const CLR_COLORSPEC* background;
        Bytes row;
    } cases[] = {
        {kRasterBGR, nullptr, {255, 255, 255, 0}},   {kRasterGray, nullptr, {255, 0, 0, 0}},
        {kRasterBGRA, nullptr, Bytes(4, 255)},       {kRasterCMYK, nullptr, Bytes(4)},
        {kRasterCoverage, nullptr, Bytes(4)},        {kRasterMono, nullptr, Bytes(4)},
        {kRasterBGR, &orange, {10, 120, 250, 0}},    {kRasterRGBA, &orange, {250, 120, 10, 255}},
        {kRasterBGRA, &clear, {3, 2, 1, 0}},         {kRasterInk, &gray, {77, 0, 0, 0}},
        {kRasterCoverage, &gray, {77, 0, 0, 0}},     {kRasterMono, &white, {0x80, 0, 0, 0}},
        {kRasterCMYK, &inks, {255, 0, 51, 0}},       {kRasterLab, &white, {255, 0, 0, 0}},
        {kRasterPaletted4, &white, {0xF0, 0, 0, 0}},
    };
    // Values are converted to the type of the image: 20 percent of ink becomes 51, and white in a
    // 4-bit palette is index 15 in the upper half of the byte. A one-bit pixel sets only the top
    // bit, 0x80, and leaves the seven padding bits clear.
    for (const auto& [type, background, row] : cases) {
        const RasterPtr image(RIPCreateImageEx(type, 1, 2, 10, 20, kRasterTiled, background));
        Bytes twoRows = row;
        twoRows.insert(twoRows.end(), row.begin(), row.end());
        EXPECT_EQ(Block(image), twoRows) << type;
        EXPECT_FALSE(RIPIsSingleTileImage(image.get()));
    }
}

TEST(RasterImage, RefusesUnknownTypesAndImpossibleSizes) {
    EXPECT_FALSE(BlankRaster(R_IMG_ENUM{18}, 1, 1));
    // The last size needs 65536 * 16384 * 4 = 2^32 bytes, which would wrap to 0 in 32 bits and
    // pass for a tiny image.
    for (const tagSIZE size : {tagSIZE{0, 1}, {1, -1}, {INT32_MAX, 1}, {INT32_MAX, INT32_MAX}, {65536, 16384}})
        EXPECT_FALSE(BlankRaster(kRasterCMYK, size.cx, size.cy)) << size.cx << " x " << size.cy;
    EXPECT_FALSE(RIPCreatePalettedImageEx(nullptr, 1, 1, 9, 1, 0, 0, kRasterTiled));
    EXPECT_FALSE(RIPCreatePalettedImageEx(nullptr, 1, 1, 8, 3, 0, 0, kRasterTiled));
}

TEST(RasterImage, HeaderStaysWithinForeignMemory) {
    // Nine one-bit pixels take two bytes a row, so these four bytes hold exactly two rows. Rows of
    // one byte are too short for the width.
    Bytes bits{0x80, 0x80, 0x7F, 0x00};
    EXPECT_FALSE(RIPCreateImageHeader(kRasterMono, 9, 2, 0, 0, bits));
    EXPECT_FALSE(RIPCreateImageHeader(kRasterMono, 9, 2, 0, 0, bits, 1));
    const RasterPtr image(RIPCreateImageHeader(kRasterMono, 9, 2, 0, 0, bits, 2));
    EXPECT_EQ(RIPGetRIMAGEFlags(image.get()), kRasterBorrowsPixels);
    // Rows of four bytes would need eight in all, more than the memory handed over, and three
    // bytes are one too few for the present rows.
    EXPECT_FALSE(RIPSetBytesPerLine(image.get(), 4));
    EXPECT_FALSE(RIPSetDataPtr(image.get(), std::span(bits).first(3)));
    // The duplicate has memory of its own with rows padded to four bytes, so each pair of bytes is
    // followed by two zeros.
    EXPECT_EQ(Block(RasterPtr(RIPDuplicateImage(image.get()))), (Bytes{0x80, 0x80, 0, 0, 0x7F, 0, 0, 0}));
}

TEST(RasterImage, HeaderDuplicateSharesPixelsAndPaletteAndOutlivesTheOriginal) {
    const Picture letter = LetterPicture(5, 7);
    RasterPtr original = RasterOf(letter, kRasterPaletted);
    // The original is made the owner of its alpha, which goes away with it. The header must
    // therefore not carry the alpha along, as is checked below.
    RIPSetAlpha(original.get(), BlankRaster(kRasterCoverage, 5, 7).release());
    RIPSetAlphaOwnership(original.get(), true);
    const RasterPtr header(RIPDuplicateImageHeader(original.get()));
    const RasterPtr copy(RIPDuplicateImage(original.get()));

    // Changes made through the original after both duplicates exist: the header must show them and
    // the full copy must not.
    RIPSetPaletteEntry(RIPGetPalette(original.get()), 0, RGBDATA{1, 2, 3});
    *RIPGetImageDataPtr(original.get(), 1, 1) = 0;
    original.reset();

    EXPECT_FALSE(RIPGetAlpha(header.get()));
    // RGBDATA lists blue first, so {1, 2, 3} reads as red 3, green 2, blue 1.
    EXPECT_EQ(PictureOf(header.get()).At(1, 1), (Rgba{3, 2, 1}));
    EXPECT_TRUE(PicturesMatch(PictureOf(copy.get()), letter));
}

TEST(RasterImage, DuplicateKeepsAPackedFormThatRunsThroughThePadding) {
    const RasterPtr image = BlankRaster(kRasterMono, 3, 2);
    // This writes the padding too, as a packed stream would, since such a stream knows nothing of
    // rows.
    RIPMemsetData(image.get(), 0x5A);
    RIPSetCompression(image.get(), kRasterRunLength, 4096);
    const RasterPtr copy(RIPDuplicateImage(image.get()));
    // Clearing the padding, as the duplicate of an unpacked image shows above, would damage packed
    // data. The stated 4096 bytes exceed the block of two rows of four bytes, and the copy reports
    // 8.
    EXPECT_EQ(Block(copy), Bytes(8, 0x5A));
    EXPECT_EQ(RIPGetComprType(copy.get()), kRasterRunLength);
    EXPECT_EQ(RIPGetComprBufSize(copy.get()), 8u);
}

TEST(RasterImage, RetypesOnlyWithinItsDepth) {
    const RasterPtr image = ByteRow(kRasterGray, {7});
    // These types share the depth of 8 bits, so the stored byte can stay as it is. The refused
    // types must leave both the last accepted type and the byte in place.
    for (const R_IMG_ENUM type : {kRasterInk, kRasterPaletted, kRasterCoverage})
        EXPECT_TRUE(RIPSetImageType(image.get(), type));
    for (const R_IMG_ENUM type : {kRasterBGR, kRasterMono, kRasterNone})
        EXPECT_FALSE(RIPSetImageType(image.get(), type));
    EXPECT_EQ(RIPGetImageType(image.get()), kRasterCoverage);
    EXPECT_EQ(StoredBytes(image.get()), Bytes{7});
}

TEST(RasterImage, MovesDataAtAnyBitAndRefusesAreasThatDoNotFit) {
    const RasterPtr image = BlankRaster(kRasterMono, 24, 1);
    // Fourteen bits go to pixel 3, across two byte borders. The source's last two bits are ones
    // but lie outside the area, so they must not arrive.
    ASSERT_TRUE(RIPSetImageData(image.get(), 3, 0, 14, 1, 2, Bytes{0b10110011, 0b10001111}));
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{0b00010110, 0b01110001, 0b10000000}));

    Bytes out(4, 0xEE);
    // Pixels 5 to 10 are 110011 and are moved up to the top of the first byte. The zeros after
    // them show that the whole four-byte row is written, replacing the old 0xEE.
    ASSERT_TRUE(RIPGetImageData(image.get(), 5, 0, 6, 1, out));
    EXPECT_EQ(out, (Bytes{0b11001100, 0, 0, 0}));
    // Refused in turn: pixels 20 to 25 of a row of 24, a buffer shorter than one padded row, a y
    // and a height whose sum overflows, and rows of two bytes for 24 pixels.
    EXPECT_FALSE(RIPGetImageData(image.get(), 20, 0, 6, 1, out));
    EXPECT_FALSE(RIPGetImageData(image.get(), 0, 0, 6, 1, std::span(out).first(3)));
    EXPECT_FALSE(RIPSetImageData(image.get(), 0, INT32_MAX, 8, INT32_MAX, 1, out));
    EXPECT_FALSE(RIPSetImageData(image.get(), 0, 0, 24, 1, 2, out));
    EXPECT_FALSE(RIPGetImageDataPtr(image.get(), 24, 0));

    // From a byte on, whole bytes go as they are, and of the last byte only the bits of the area.
    const RasterPtr filled = RasterFromBytes(kRasterMono, 24, 1, Bytes{0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(RIPSetImageData(filled.get(), 8, 0, 13, 1, 2, Bytes{0b00110101, 0b01010101}));
    EXPECT_EQ(StoredBytes(filled.get()), (Bytes{0xFF, 0b00110101, 0b01010111}));
    ASSERT_TRUE(RIPGetImageData(filled.get(), 8, 0, 13, 1, out));
    EXPECT_EQ(out, (Bytes{0b00110101, 0b01010000, 0, 0}));

    // At three bits a pixel, pixel 2 has two bits in the first byte and one in the second. The
    // source's last two bits are again left out.
    const RasterPtr threeBits(RIPCreatePalettedImageEx(nullptr, 4, 1, 3, 1, 0, 0, kRasterTiled));
    ASSERT_TRUE(RIPSetImageData(threeBits.get(), 1, 0, 2, 1, 1, Bytes{0b101'111'11}));
    EXPECT_EQ(StoredBytes(threeBits.get()), (Bytes{0b000'101'11, 0b1'000'0000}));
}

TEST(RasterImage, ReadsAPixelInItsOwnColorType) {
    const struct {
        R_IMG_ENUM type;
        Bytes pixel;
        CLR_COLORSPEC color;
    } cases[] = {
        {kRasterBGR, {1, 2, 3}, CLR_COLORSPEC::MakeRGB(3, 2, 1)},
        {kRasterRGBA, {1, 2, 3, 4}, CLR_COLORSPEC::MakeRGBA(1, 2, 3, 4)},
        {kRasterCMYK, {1, 2, 3, 4}, CLR_COLORSPEC::MakeCMYK255(1, 2, 3, 4)},
        {kRasterLab, {50, 250, 3}, CLR_COLORSPEC(ClrColorType::Lab, {50, 250, 3})},
        {kRasterInk, {9}, CLR_COLORSPEC::MakeGRAY(9)},
        {kRasterMono, {0x80}, CLR_COLORSPEC::MakeBW(1)},
        {kRasterPaletted4, {0x10}, CLR_COLORSPEC::MakeRGB(128, 0, 0)},
    };
    for (const auto& [type, pixel, expected] : cases) {
        const RasterPtr image = RasterFromBytes(type, 1, 1, pixel);
        CLR_COLORSPEC color;
        EXPECT_TRUE(RIPGetPixelAt(color, image.get(), 0, 0));
        // The failed read comes between the good one and the comparison, so it must also leave the
        // colour alone.
        EXPECT_FALSE(RIPGetPixelAt(color, image.get(), 0, -1));
        EXPECT_TRUE(color == expected) << type;
    }
}

TEST(RasterPalette, CmykEntriesReachACmykImageUnchanged) {
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteCMYK, 2));
    ASSERT_TRUE(RIPSetPaletteEntry(palette.get(), 1, CMYKDATA{255, 0, 0, 10}));
    // Two entries are numbered 0 and 1, so index 2 is refused.
    EXPECT_FALSE(RIPSetPaletteEntry(palette.get(), 2, CMYKDATA{}));
    RGBDATA look{};
    // Read as RGB, the cyan entry must look blue rather than red.
    RIPGetPaletteEntry(palette.get(), 1, look);
    EXPECT_GT(look.blue, look.red + 150);

    const RasterPtr image = ByteRow(kRasterPaletted, {1, 0});
    RIPSetPalette(image.get(), palette.get());
    const RasterPtr inks = BlankRaster(kRasterCMYK, 2, 1);
    RIPConvertImageToImage(nullptr, inks.get(), image.get());
    // The inks arrive exactly as set, which a detour through RGB would not promise. Entry 0 was
    // not set and is expected to be full black.
    EXPECT_EQ(StoredBytes(inks.get()), (Bytes{255, 0, 0, 10, 0, 0, 0, 255}));
}

TEST(RasterPalette, NearestEntryAgreesWithAFullSearchAndFollowsChanges) {
    const Bytes entries = RandomBytes(3 * 200, 1);
    const Bytes colors = RandomBytes(3 * 500, 2);
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 200));
    // The lookup is made before the entries are filled in, so it has to follow later changes to
    // answer rightly.
    ASSERT_TRUE(RIPCreatePalLookup(palette.get()));
    for (int i = 0; i < 200; ++i)
        RIPSetPaletteEntry(palette.get(), i, RGBDATA{entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]});

    // Four bits can address only the first 16 of the 200 entries, and the nearest colour has to be
    // sought among those.
    for (const int bits : {8, 4}) {
        const RasterPtr image(RIPCreatePalettedImageEx(palette.get(), 500, 1, bits, 1, 0, 0, kRasterTiled));
        RIPConvertImageToImage(nullptr, image.get(), RasterFromBytes(kRasterBGR, 500, 1, colors).get());
        const Picture nearest = DrawPicture(500, 1, [&](int x, int) {
            const auto distance = [&](int i) {
                return std::hypot(entries[3 * i] - colors[3 * x], entries[3 * i + 1] - colors[3 * x + 1],
                                  entries[3 * i + 2] - colors[3 * x + 2]);
            };
            int best = 0;
            // The small margin lets the lowest index win when two entries are equally near.
            for (int i = 1; i < std::min(200, 1 << bits); ++i)
                best = distance(i) < distance(best) - 1e-9 ? i : best;
            return Rgba{entries[3 * best + 2], entries[3 * best + 1], entries[3 * best]};
        });
        EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), nearest));
    }
}

TEST(RasterPalette, IsExactWhenColorsAreFewAndCloseWhenTheyAreMany) {
    const RasterPtr inks = RasterFromBytes(kRasterCMYK, 3, 1, {1, 2, 3, 4, 9, 9, 9, 9, 1, 2, 3, 4});
    // The three pixels hold two different colours, so a limit of one cannot be met exactly. With
    // two, entries follow the order of appearance.
    EXPECT_FALSE(RIPCreateExactPalette(inks.get(), 1));
    const vek::PalettePtr exact(RIPCreateExactPalette(inks.get(), 2));
    CLR_COLORSPEC second;
    ASSERT_TRUE(RIPGetPaletteEntry(exact.get(), 1, second));
    EXPECT_TRUE(second == CLR_COLORSPEC::MakeCMYK255(9, 9, 9, 9));

    const Picture gradient = GradientPicture(61, 47);
    EXPECT_TRUE(PicturesMatch(PictureOf(RasterOf(gradient, kRasterPaletted).get()), gradient, {.levels = 8}));
    const vek::PalettePtr few(RIPGetOptimizedPaletteRImage(RasterOf(gradient).get(), 5));
    EXPECT_EQ(RIPGetPaletteEntryCount(few.get()), 5);
}

TEST(RasterTiles, BothWalksVisitEveryPixelOfTheRegionOnce) {
    const RasterPtr image = BlankRaster(kRasterCoverage, 300, 140);
    const vek::TileParserPtr parser(RIPCreateTileParser(image.get()));
    // The region reaches far above the image, so only rows 120 to 139 can be visited.
    const tagRECT region{100, 500, 260, 120};
    // Adds one to each pixel of a box. Being generic, it takes the parser as well as a single tile
    // group, and it checks that no address is given just past the right edge.
    const auto mark = [](const tagRECT& box, const auto& tile) {
        EXPECT_FALSE(RIPGetTileDataPtr(tile, box.right + 1, box.top));
        for (int y = box.bottom; y <= box.top; ++y) {
            for (int x = box.left; x <= box.right; ++x)
                ++*RIPGetTileDataPtr(tile, x, y);
        }
    };
    // Starting a region already selects its first group, so the box is read before moving on.
    for (bool more = RIPInitTileRegion(parser.get(), region); more; more = RIPGetNextTileGroup(parser.get()))
        mark(RIPGetTileGroupBBox(parser.get()), parser.get());
    ASSERT_EQ(RIPGetNumTilesInRegion(parser.get()), 6);
    // Here groups are fetched by index, independently of where the first walk ended.
    for (int index = 0; index < 6; ++index) {
        const RIPTileGroup group = RIPGetTileGroupOmp(parser.get(), index);
        mark(RIPGetTileGroupBBoxOmp(group), group);
    }

    // One visit in each walk makes 2. A pixel left out or visited twice would show another value.
    EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), DrawPicture(300, 140, [&](int x, int y) {
                                  return TamMath::IsPointInRect(region, {x, y}) ? Rgba{2, 2, 2} : Rgba{};
                              })));
    // Pixel 300 is the first column outside the image, so nothing is left of this region, and the
    // count must not keep its former 6.
    EXPECT_FALSE(RIPInitTileRegion(parser.get(), RRectAt(300, 0, 5, 5)));
    EXPECT_EQ(RIPGetNumTilesInRegion(parser.get()), 0);
}

TEST(RenderState, MapsRectanglesOntoEachOtherEitherWayUp) {
    _RS state;
    // One device pixel covers 1000 / 10 = 100 logical units across and 1000 / 20 = 50 up.
    RIPSetContextMap(&state, RRectAt(0, 0, 10, 20), RRectAt(1000, -500, 1000, 1000));
    EXPECT_EQ(RIPLogRectToLargestDevRect(&state, RRectAt(1000, -500, 1000, 1000)), RRectAt(0, 0, 10, 20));
    // The result takes in each device pixel that is touched: x = 1199 lies in pixel 1 and 1200 in
    // pixel 2, y = -451 in pixel 0 and -450 in pixel 1.
    EXPECT_EQ(RIPLogRectToLargestDevRect(&state, {1199, -451, 1200, -450}), RRectAt(1, 0, 2, 2));
    EXPECT_EQ(RIPDevRectToLargestLogRect(&state, RRectAt(2, 1, 1, 1)), RRectAt(1200, -450, 100, 50));
    EXPECT_EQ(RIPGetLogToDevMatrix(&state).TransformPoint(tagPOINT{1500, 0}), (tagPOINT{5, 10}));

    // The logical top is now below its bottom, which turns the picture over: y = 199 meets device
    // row 0 and y = 0 meets row 19.
    RIPSetContextMap(&state, RRectAt(0, 0, 10, 20), {0, 0, 99, 199});
    tagPOINT points[] = {{0, 199}, {99, 0}};
    RIPLogToDevPoints(&state, points);
    EXPECT_EQ(points[0], (tagPOINT{0, 0}));
    EXPECT_EQ(points[1], (tagPOINT{9, 19}));
    RIPDevToLogPoints(&state, points);
    // Going back yields the middle of the device pixel, so 99 returns as 95. A round trip is not
    // exact.
    EXPECT_EQ(points[1], (tagPOINT{95, 5}));
    // Lengths stay positive although the axis is turned.
    EXPECT_EQ(RIPDevVIntToLogInt(&state, 2), 20);
    EXPECT_FALSE(RIPSetMapMode(&state, 1, 0, 1, 1));
}

TEST(RasterLibrary, StartUpsNest) {
    EXPECT_TRUE(RIPInitialize() && RIPInitialize());
    // Each start-up needs a shutdown of its own, and one more has nothing left to close. This
    // holds only while no other start-up in the process is open.
    EXPECT_TRUE(RIPShutdown() && RIPShutdown());
    EXPECT_FALSE(RIPShutdown());
}

}  // namespace
}  // namespace raster_test
