// Mirrored tiles simulated by tiles twice as large.
#include "vekgfx/fill/mirrored_tiles.h"

#include <gmock/gmock.h>

#include "render/fill/tiles/tiles.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/platform/picture_match.h"
#include "support/raster_port.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace support;
using namespace testing;

TEST(MirroredPattern, IsToldByTheTilingFlags) {
    // `any` is the answer when either mirror counts, `exclusive` the one with the second argument
    // true, which a tile mirrored both ways does not pass. The flag for offset columns shares the
    // same field and must not be taken for a mirror.
    const struct {
        TovFillType type;
        uint16_t flags;
        int any;
        int exclusive;
    } cases[] = {{TovFillType::MonoBitmapFixed, TOV_TILING::kMirrorX, 1, 1},
                 {TovFillType::Vector, TOV_TILING::kMirrorY, 1, 1},
                 {TovFillType::Texture, TOV_TILING::kMirrorBoth, 1, 0},
                 {TovFillType::ColorBitmap, TOV_TILING::kOffsetColumns, 0, 0},
                 {TovFillType::Uniform, TOV_TILING::kMirrorBoth, 0, 0}};
    for (const auto& c : cases) {
        TOV_FILL fill = MakeFill(c.type);
        // A uniform fill has no tiling, so there is nowhere to put the flags and the answer stays
        // 0.
        if (TOV_TILING* tiling = fill.GetTOVTiling())
            tiling->flags = c.flags;
        EXPECT_EQ(GFXIsMirroredPattern(&fill, false), c.any) << int(c.type);
        EXPECT_EQ(GFXIsMirroredPattern(&fill, true), c.exclusive) << int(c.type);
    }
    EXPECT_EQ(GFXIsMirroredPattern(nullptr, false), 0);
}

TEST(MirroredPattern, TileImageHoldsTheTileAndItsMirrors) {
    const Picture tile = DrawPicture(3, 2, [](int x, int y) { return Rgba{uint8_t(x * 100), uint8_t(y * 200), 7}; });
    const udi::ImagePtr source = ImageOf(tile);
    const vek::RasterPtr mirrored(VekGfx::tiles::BuildMirroredTileImage(UDIIMGGetBaseImage(source.get()), true, true));
    ASSERT_TRUE(mirrored);
    const Picture result = PictureOf(mirrored.get());
    ASSERT_EQ(result.width, 6);
    ASSERT_EQ(result.height, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The six columns show 0 1 2 2 1 0 and the four rows 0 1 1 0: the pixels at the fold
            // appear twice, which makes the doubled tile repeat without a break.
            const int sx = x < 3 ? x : 5 - x;
            const int sy = y < 2 ? y : 3 - y;
            EXPECT_EQ(result.At(x, y), tile.At(sx, sy)) << x << ", " << y;
        }
    }
}

// A block in one corner of the tile, so that a mirror in either direction moves it.
bool Corner(int x, int y) {
    return x < 5 && y < 6;
}

TEST(MirroredPattern, TwoColorTilesAreMirroredAndPacked) {
    TOV_FILL source =
        MakeMonoBitmapFill(TovFillType::MonoBitmapFixed, 20, 20, Corner, {3000, 4000, 10, 0, 50, TOV_TILING::kMirrorX});
    TOV_MONOBMPFILL& bitmap = source.GetMonoBitmap();
    bitmap.foreground = CLR_COLORSPEC::MakeRGB(1, 2, 3);
    TOV_FILL result;
    ASSERT_EQ(GFXSimulateMirroredPattern(&result, &source, 1), 1);
    ASSERT_EQ(result.GetType(), TovFillType::MonoBitmap);
    const TOV_MONOBMPFILL& simulated = result.GetMonoBitmap();
    // Mirroring in x doubles the width alone. The x offset of 10 stays as it was, while the row
    // offset of 50 and the mirror flag are gone.
    EXPECT_EQ(simulated.tiling, (TOV_TILING{6000, 4000, 10, 0, 0, 0}));
    EXPECT_EQ(simulated.foreground, bitmap.foreground);

    const vek::RasterPtr tile(CBMP_CopyMonoTilingBitmapToRImage(simulated.bitmap, kRasterBGR, kRasterTiled));
    ASSERT_TRUE(tile);
    ASSERT_EQ(RIPGetWidth(tile.get()), 64);
    ASSERT_EQ(RIPGetHeight(tile.get()), 32);
    const Picture picture = PictureOf(tile.get());
    // Each packed pixel stands for 40 / 64 of a column and 20 / 32 of a row of the doubled tile.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Both indices are taken at the pixel's centre in whole numbers. Pixel 60 lies at 121
            // * 40 / 128, column 37 of the doubled tile, which mirrors back to column 2.
            const int column = (2 * x + 1) * 40 / 128;
            const int row = (2 * y + 1) * 20 / 64;
            const bool white = Corner(column < 20 ? column : 39 - column, row);
            // A packed pixel whose left and right ends, or lower and upper ones, fall in different
            // source pixels mixes the two and is skipped. Pixel 1 reaches from 40 / 64 to 79 / 64,
            // columns 0 and 1, while pixel 0 stays within column 0.
            const bool edge = (x * 40 / 64) != ((x + 1) * 40 - 1) / 64 || (y * 20 / 32) != ((y + 1) * 20 - 1) / 32;
            if (!edge) {
                EXPECT_EQ(picture.At(x, y), (white ? Rgba{255, 255, 255} : Rgba{0, 0, 0})) << x << ", " << y;
            }
        }
    }
}

TEST(MirroredPattern, PackedTilesAreRoundedUpToWholeWordsAndKeptTo256) {
    // The doubled size is rounded up to a multiple of 32 and a side beyond 256 is cut to that: 20
    // by 40 gives 32 by 64, and 300 by 200 gives 256 by 224.
    const struct {
        int width, height;
        uint16_t mirror;
        int packedWidth, packedHeight;
    } cases[] = {{20, 20, TOV_TILING::kMirrorY, 32, 64},
                 {300, 20, TOV_TILING::kMirrorY, 256, 64},
                 {150, 100, TOV_TILING::kMirrorBoth, 256, 224}};
    for (const auto& c : cases) {
        const TOV_FILL source =
            MakeMonoBitmapFill(TovFillType::MonoBitmap, c.width, c.height, Corner, {3000, 4000, 0, 0, 0, c.mirror});
        TOV_FILL result;
        ASSERT_EQ(GFXSimulateMirroredPattern(&result, &source, 0), 1) << c.width;
        const vek::RasterPtr tile(
            CBMP_CopyMonoTilingBitmapToRImage(result.GetMonoBitmap().bitmap, kRasterBGR, kRasterTiled));
        ASSERT_TRUE(tile) << c.width;
        EXPECT_EQ(RIPGetWidth(tile.get()), c.packedWidth) << c.width;
        EXPECT_EQ(RIPGetHeight(tile.get()), c.packedHeight) << c.width;

        // A one-bit bitmap header, black and white, then the rows in whole 32-bit words.
        const vek::LockedBlock block(result.GetMonoBitmap().bitmap);
        ASSERT_TRUE(block) << c.width;
        // The span only views the block's memory, so the lock has to be held through the checks
        // below.
        const std::span<const uint8_t> bytes = block.bytes();
        const auto u32 = [&](size_t at) {
            return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
        };
        // Widths are multiples of 32, so a row needs no padding: 32 / 8 * 64 is 256 bytes. With
        // the 40-byte header and two four-byte colours in front, that block has 304.
        const uint32_t bits = uint32_t(c.packedWidth / 8 * c.packedHeight);
        ASSERT_EQ(bytes.size(), 48 + bits) << c.width;
        EXPECT_EQ(u32(0), 40u);
        EXPECT_EQ(u32(4), uint32_t(c.packedWidth));
        // A positive height means that the rows run from the bottom up.
        EXPECT_EQ(u32(8), uint32_t(c.packedHeight));
        EXPECT_EQ(u32(12), 0x00010001u) << "one plane, one bit";
        EXPECT_EQ(u32(16), 0u);
        EXPECT_EQ(u32(20), bits);
        // Zero colours used stands for as many as the bit depth allows, here two.
        EXPECT_EQ(u32(32), 0u);
        EXPECT_EQ(u32(40), 0u);
        EXPECT_EQ(u32(44), 0xFFFFFFFFu);
    }
}

TEST(MirroredPattern, AnUnmirroredTileIsCopiedAsTheKindThatTheSimulationGives) {
    const struct {
        TovFillType source;
        TovFillType result;
    } cases[] = {{TovFillType::MonoBitmap, TovFillType::MonoBitmap},
                 {TovFillType::MonoBitmapFixed, TovFillType::MonoBitmap},
                 {TovFillType::ColorBitmap, TovFillType::ColorBitmap},
                 {TovFillType::Vector, TovFillType::Vector},
                 {TovFillType::Texture, TovFillType::Texture}};
    for (const auto& c : cases) {
        const TOV_FILL source = MakeFill(c.source);
        TOV_FILL result;
        ASSERT_EQ(GFXSimulateMirroredPattern(&result, &source, 0), 1) << int(c.source);
        EXPECT_EQ(result.GetType(), c.result) << int(c.source);
        EXPECT_EQ(*result.GetTOVTiling(), *source.GetTOVTiling()) << int(c.source);
    }
    TOV_FILL fixed = MakeMonoBitmapFill(TovFillType::MonoBitmapFixed, 8, 8, Corner, {3000, 4000, 10, 0, 50, 0});
    // Source and result are one object here, so what is needed of the source has to be read before
    // the result is written.
    ASSERT_EQ(GFXSimulateMirroredPattern(&fixed, &fixed, 0), 1);
    EXPECT_EQ(fixed.GetType(), TovFillType::MonoBitmap);
    // Without a mirror the row offset of 50 survives, unlike in the doubled tile of a mirrored
    // fill.
    EXPECT_EQ(fixed.GetMonoBitmap().tiling, (TOV_TILING{3000, 4000, 10, 0, 50, 0}));
}

TEST(MirroredPattern, PicturesBecomeColorBitmapsThatDrawTheirDoubledTile) {
    for (const TovFillType type : {TovFillType::ColorBitmap, TovFillType::Texture}) {
        TOV_FILL source = MakeFill(type);
        TOV_VECTORFILL& picture = *source.GetPicture();
        udi::ImagePtr image = ImageOf(Picture(4, 4, {9, 9, 9}));
        // `release()` gives up the pointer, so the image now belongs to the temporary file that
        // the fill names.
        picture.tempFile = TMPRegisterPrivateData(image.release());
        picture.tiling = {5000, 5000, 0, 0, 0, TOV_TILING::kMirrorY};
        picture.mappingRect = {100, 900, 700, 300};
        TOV_FILL result;
        ASSERT_EQ(GFXSimulateMirroredPattern(&result, &source, 0), 1);
        ASSERT_EQ(result.GetType(), TovFillType::ColorBitmap);
        const TOV_VECTORFILL& simulated = *result.GetPicture();
        EXPECT_EQ(simulated.tiling.height, 10000);
        // The picture area is 600 high. Doubling adds as much again above the bottom edge at 300,
        // which puts the top at 1500; the width is left alone.
        EXPECT_EQ(simulated.mappingRect, (tagRECT{100, 1500, 700, 300}));
        EXPECT_EQ(simulated.draw, DrawMirroredTile);

        RecordingBackEnd port;
        EXPECT_EQ(simulated.draw(&port, simulated.data), 1);
        const std::vector<RecordedMessage> images = port.log->Only(UDIMSG_IMAGE);
        ASSERT_THAT(images, SizeIs(1));
        // `simulated` refers into `result`, so this has to come after its last use.
        result.FreeMemoryAndClear();
        source.FreeMemoryAndClear();
    }
}

// A display list in a new temporary file of what `draw` draws, in the classic 32-bit form.
TMPFILEID RecordedTile(TOV_VECTORFILL::DrawFunction draw) {
    TMPFILEID id = 0;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TMPCreateTmpFile(id);
    udi::PortPtr recorder(UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(ColorSystem::ColorContext())));
    // Not ASSERT_TRUE, which returns without a value and so cannot be used in a function that
    // returns one.
    EXPECT_TRUE(recorder && draw(recorder.get(), nullptr));
    // Destroying the port by hand lets its result be checked, and release() keeps the smart
    // pointer from destroying it again.
    EXPECT_EQ(UDIDestroyPort(recorder.release()), UDIRC_OK);
    return id;
}

Picture FilledBox(const TOV_FILL& fill) {
    // The box covers 200 by 180 pixels, five by four and a half of the 40-pixel tiles below, so
    // both plain and mirrored tiles show.
    constexpr tagRECT kBox{20 * PixelGrid::kPixel, 190 * PixelGrid::kPixel, 220 * PixelGrid::kPixel,
                           10 * PixelGrid::kPixel};
    RasterPort port(240, 200);
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
    MATRIX matrix;
    const DISPATTRIB bundle(&fill, nullptr);
    EXPECT_EQ(RenderPatternFillViaRasterPort(port, port, path.size(), path.points.data(), path.types.data(), &bundle,
                                             &kBox, &matrix, 0),
              UDIRC_OK);
    return port.Result();
}

TEST(MirroredPattern, RecordedVectorTilesRenderLikeTheMirroredOriginal) {
    constexpr int32_t kTile = 40 * PixelGrid::kPixel;
    const struct {
        uint16_t flags;
        int classicRecording;
    } cases[] = {{TOV_TILING::kMirrorX, 1},
                 {TOV_TILING::kMirrorY, 1},
                 {TOV_TILING::kMirrorBoth, 1},
                 {TOV_TILING::kMirrorBoth, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", classic " << c.classicRecording);
        TOV_FILL original = MakeFill(TovFillType::Vector);
        TOV_VECTORFILL& pattern = original.GetVector();
        pattern.tiling = {kTile, kTile, 0, 0, 0, c.flags};
        pattern.mappingRect = {0, 1000, 1000, 0};
        pattern.draw = DrawQuartersTile;
        // The same drawing is there twice, as a function and as a recording, so that whichever is
        // used shows the same tile.
        pattern.tempFile = RecordedTile(DrawQuartersTile);

        TOV_FILL simulated;
        ASSERT_EQ(GFXSimulateMirroredPattern(&simulated, &original, c.classicRecording), 1);
        ASSERT_EQ(simulated.GetType(), TovFillType::Vector);
        const TOV_VECTORFILL& doubled = simulated.GetVector();
        const bool mirrorX = (c.flags & TOV_TILING::kMirrorX) != 0;
        const bool mirrorY = (c.flags & TOV_TILING::kMirrorY) != 0;
        EXPECT_EQ(doubled.tiling, (TOV_TILING{mirrorX ? 2 * kTile : kTile, mirrorY ? 2 * kTile : kTile, 0, 0, 0, 0}));
        // A picture area of 1000 grows with the tile to 2000, which keeps the scale of the
        // drawing.
        EXPECT_EQ(doubled.mappingRect, (tagRECT{0, mirrorY ? 2000 : 1000, mirrorX ? 2000 : 1000, 0}));
        EXPECT_EQ(doubled.draw, DrawMirroredTile);
        // Each fill has a file of its own, so both can be freed at the end.
        EXPECT_NE(doubled.tempFile, pattern.tempFile);

        // The port mirrors the original's tiles itself; the simulation only repeats its larger tile. The seams
        // between the original's tiles, which lie inside the larger one, blend by a few levels, and more where they
        // cross.
        EXPECT_TRUE(
            PicturesMatch(FilledBox(simulated), FilledBox(original), {.levels = 16, .radius = 1, .outliers = 0.001}));
        simulated.FreeMemoryAndClear();
        original.FreeMemoryAndClear();
    }
}

TEST(MirroredPattern, VectorTilesThatCannotBeRecordedAreRefused) {
    TOV_FILL original = MakeFill(TovFillType::Vector);
    original.GetVector().tiling = {1000, 1000, 0, 0, 0, TOV_TILING::kMirrorX};
    // The 18 bytes are the text without its closing zero.
    original.GetVector().tempFile = TMPCreateFileFromMem("not a display list", 18);
    TOV_FILL result;
    EXPECT_EQ(GFXSimulateMirroredPattern(&result, &original, 1), 0);
    // A refused simulation leaves the result without a type, so there is nothing of it to free.
    EXPECT_EQ(result.GetType(), TovFillType::None);
    original.FreeMemoryAndClear();
}

TEST(MirroredPattern, PlainTilesAreCopiedAndOtherFillsRefused) {
    TOV_FILL source = MakeFill(TovFillType::Texture);
    source.GetPicture()->tiling = {1000, 2000, 0, 0, 30, 0};
    TOV_FILL result;
    ASSERT_EQ(GFXSimulateMirroredPattern(&result, &source, 0), 1);
    EXPECT_EQ(result.GetType(), TovFillType::Texture);
    EXPECT_EQ(result.GetPicture()->tiling.rowOffset, 30);
    const TOV_FILL uniform(CLR_COLORSPEC::MakeRGB(1, 2, 3));
    EXPECT_EQ(GFXSimulateMirroredPattern(&result, &uniform, 0), 0);
}

}  // namespace

namespace {

using namespace support;

// Draws a plain rectangle through a lens. The bundle is given the addresses of the fill and the
// lens, so they have to live until the call is done. Success is turned from UDIRC_OK into the 1
// that a draw function returns.
int DrawLensedShape(IUDI* port, HMEM) {
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(1, 2, 3));
    DISPATTRIB bundle(&fill, nullptr, &lens);
    tagRECT rect{0, 100, 100, 0};
    return UDISimpleRectB(port, &bundle, &rect, nullptr, nullptr) == UDIRC_OK;
}

// A draw function is a plain pointer that cannot capture a choice, so the mask is chosen at
// compile time and gives two functions.
template <bool Masked>
int DrawImage(IUDI* port, HMEM) {
    udi::ImagePtr image = Masked ? ImageOf(vek::RasterPtr(RIPCreateImageEx(kRasterBGR, 4, 4, 0, 0, kRasterTiled)),
                                           vek::RasterPtr(RIPCreateImageEx(kRasterCoverage, 4, 4, 0, 0, kRasterTiled)))
                                 : ImageOf(Picture(4, 4));
    tagRECT rect{0, 100, 100, 0};
    MATRIX identity;
    return UDIDrawImage(port, nullptr, image.get(), kImageKindOrdinary, &rect, &identity, &rect, &rect, 0, nullptr) ==
           UDIRC_OK;
}

TEST(VectorPatternQueries, TellTransparencyImagesAndTiles) {
    // The fills differ in nothing but their draw function, so the answers must come from what it
    // draws: for images the mask decides on transparency, and an image of either kind rules out
    // compatibility.
    const struct {
        TOV_VECTORFILL::DrawFunction draw;
        uint8_t transparent;
        bool compatible;
    } cases[] = {{DrawLensedShape, 1, true}, {DrawImage<false>, 0, false}, {DrawImage<true>, 1, false}};
    for (const auto& c : cases) {
        TOV_FILL fill = MakeFill(TovFillType::Vector);
        fill.GetVector().draw = c.draw;
        EXPECT_EQ(GFXIsVectorPatternTransparent(&fill, nullptr), c.transparent);
        EXPECT_EQ(GFXIsVectorPatternAICompatible(&fill, nullptr), c.compatible);
    }
    TOV_FILL bitmap = MakeFill(TovFillType::ColorBitmap);
    // The same lens that makes a vector fill transparent changes nothing here, as the type of the
    // fill is not Vector.
    bitmap.GetColorBitmap().draw = DrawLensedShape;
    EXPECT_EQ(GFXIsVectorPatternTransparent(&bitmap, nullptr), 0);
    EXPECT_FALSE(GFXIsVectorPatternAICompatible(&bitmap, nullptr));
}

}  // namespace
