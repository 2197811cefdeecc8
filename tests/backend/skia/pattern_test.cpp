// The fills and transparencies that repeat a tile, on the Skia port.
#include "skia_test.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/platform/rasters.h"
#include "support/recording_port.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/dib.h"

namespace skia_test {
namespace {

constexpr int kSide = 40;
constexpr int kTileWidth = 8;
constexpr int kTileHeight = 4;
// The box starts at a corner that is no multiple of the tile's sides, so tiles laid out from the
// port's origin would not match.
constexpr int kLeft = 3;
constexpr int kBottom = 5;

/// Red, with a blue mark in its left-bottom corner.
Rgba TileColor(int x, int y) {
    // A mark in one corner, wider than it is high, makes a mirrored, turned or shifted tile look
    // different.
    return x < 3 && y < 1 ? kBlue : kRed;
}

// Draws the pixels of `TileColor` as shapes and has to stay in step with it, because `Predicted`
// knows only that function. The mark goes second, over the red.
int DrawTile(IUDI* port, HMEM) {
    Fill(port, SkiaPort::Box(0, 0, kTileWidth, kTileHeight), kRed);
    Fill(port, SkiaPort::Box(0, 0, 3, 1), kBlue);
    return 1;
}

/// The same with the mark in black bits. The top row comes first.
vek::OwnedBlock TileBits() {
    vek::ByteWriter writer;
    vek::WriteDibHeader(writer, {.biWidth = kTileWidth, .biHeight = kTileHeight, .biBitCount = 1});
    const uint8_t paletteAndRows[] = {0, 0, 0, 0, 255, 255, 255, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0x1F, 0};
    writer.Bytes(paletteAndRows);
    return vek::OwnedBlock::CopyOf(writer.bytes());
}

// Holds the same tile as bits and as an image in a file, so that fills of different kinds can be
// held against one prediction. The fills refer to these members and must not be used after the
// fixture is gone.
class SkiaPattern : public testing::Test {
protected:
    TOV_FILL Pattern(TovFillType type, int16_t offset = 0, uint16_t flags = 0) const {
        TOV_FILL fill = MakeFill(type);
        *fill.GetTOVTiling() = {SkiaPort::Length(kTileWidth), SkiaPort::Length(kTileHeight), 0, 0, offset, flags};
        // Kinds with a picture get the file, and a vector tile the callback as well. The others
        // get the bits, where the mark is the foreground and therefore blue.
        if (TOV_VECTORFILL* picture = fill.GetPicture()) {
            picture->mappingRect = SkiaPort::Rect(0, 0, kTileWidth, kTileHeight);
            picture->draw = type == TovFillType::Vector ? DrawTile : nullptr;
            picture->tempFile = m_file.id();
        } else {
            fill.GetMonoBitmap().bitmap = m_bits.get();
            fill.GetMonoBitmap().foreground = ColorOf(kBlue);
            fill.GetMonoBitmap().background = ColorOf(kRed);
        }
        return fill;
    }

    static Picture Draw(const DISPATTRIB& bundle, bool antiAliasing = false) {
        const SkiaPort port(kSide, kSide, [&](UDI_SKIA_PARAM& params) { params.antiAliasing = antiAliasing; });
        DrawShape(&port.BackEnd(), SkiaPort::Box(kLeft, kBottom, kSide, kSide), bundle);
        return port.Pixels();
    }

    static Picture Predicted(const TOV_TILING& tiling) {
        // Maps a position to a pixel of the tile. It counts within a pair of tiles, of which the
        // second may be mirrored, and adds a whole pair so that positions made negative by a shift
        // come out right: for a side of 8, -2 becomes 14, which is pixel 6, or 1 when mirrored.
        const auto within = [](int position, int side, bool mirrored) {
            const int inPair = (position % (2 * side) + 2 * side) % (2 * side);
            return mirrored && inPair >= side ? 2 * side - 1 - inPair : inPair % side;
        };
        return DrawPicture(kSide, kSide, [&](int column, int row) {
            int x = column - kLeft;
            int y = row - kBottom;
            // Pixels outside the box have to go before the shift below, as dividing a negative
            // number rounds toward zero and would give the wrong tile.
            if (x < 0 || y < 0)
                return kNothing;
            // The division comes first, to get the whole number of the tile. With an offset of 25
            // the second row of tiles moves by 1 * 8 * 25 / 100 = 2 pixels, and the second column
            // by 1 * 4 * 25 / 100 = 1.
            if (tiling.OffsetsColumns())
                y -= x / kTileWidth * kTileHeight * tiling.rowOffset / 100;
            else
                x -= y / kTileHeight * kTileWidth * tiling.rowOffset / 100;
            return TileColor(within(x, kTileWidth, tiling.MirrorsX()), within(y, kTileHeight, tiling.MirrorsY()));
        });
    }

    const vek::OwnedBlock m_bits = TileBits();
    const udi::ImagePtr m_image = ImageOf(DrawPicture(kTileWidth, kTileHeight, TileColor));
    // The file is made from the image, so the image must be declared before it.
    const vek::ScopedTempFile m_file{TMPRegisterPrivateData(m_image.get())};
};

TEST_F(SkiaPattern, TilesRepeatMirrorAndShiftFromTheCornerOfTheBox) {
    const std::pair<int16_t, uint16_t> layouts[] = {
        {0, 0}, {0, TOV_TILING::kMirrorX}, {0, TOV_TILING::kMirrorY}, {25, 0}, {25, TOV_TILING::kOffsetColumns}};
    for (const TovFillType type : {TovFillType::MonoBitmap, TovFillType::MonoBitmapFixed, TovFillType::ColorBitmap,
                                   TovFillType::Vector, TovFillType::Texture}) {
        for (const auto& [offset, flags] : layouts) {
            const TOV_FILL fill = Pattern(type, offset, flags);
            EXPECT_TRUE(PicturesMatch(Draw({&fill, nullptr}), Predicted(*fill.GetTOVTiling())))
                << "type " << int(type) << ", offset " << offset << ", flags " << flags;
        }
    }
    // After all the drawing only the fixture's own reference may be left, so a fill that held on
    // to the image would show here.
    EXPECT_EQ(UDIIMGGetRefCount(m_image.get()), 1);
}

TEST_F(SkiaPattern, UnderATintFilterTheHostDrawsABitmapTileThroughASecondPort) {
    const SkiaPort port(kSide, kSide, [](UDI_SKIA_PARAM& params) {
        params.callbacks.drawVector = [](void* target, void*, void*) {
            Fill(static_cast<IUDI*>(target), SkiaPort::Box(0, 0, kTileWidth, kTileHeight), kGreen);
            return 1;
        };
    });
    const TOV_FILL fill = Pattern(TovFillType::ColorBitmap);
    DrawShape(&port.BackEnd(), SkiaPort::Box(0, 0, kSide, kSide), &fill);
    // Without a filter the tile comes from the image; the callback would have made this pixel
    // green.
    EXPECT_EQ(port.Pixels().At(20, 22), kRed);

    auto* tint = new RecordingFilter(UDIPORT_TINT);
    UDIInsertFilter(port, tint);
    DrawShape(&port.BackEnd(), SkiaPort::Box(0, 0, kSide, kSide), &fill);
    EXPECT_EQ(port.Pixels().At(20, 22), kGreen);
    EXPECT_EQ(tint->log->Ids(), std::vector{UDIMSG_ADDFILTERINGTOTILEPORT});
}

TEST_F(SkiaPattern, OnlyAVectorTileIsDrawnOnWholePixels) {
    // The host draws two and a half columns; a picture's tile with holes keeps the half column as it was drawn.
    const udi::ImagePtr masked = ImageOf(RasterOf(DrawPicture(kTileWidth, kTileHeight, TileColor), kRasterBGR),
                                         RampRaster(kRasterGray, kTileWidth, kTileHeight));
    const vek::ScopedTempFile file{TMPRegisterPrivateData(masked.get())};
    for (const TovFillType type : {TovFillType::ColorBitmap, TovFillType::Texture}) {
        const SkiaPort port(kSide, kSide, [](UDI_SKIA_PARAM& params) {
            params.antiAliasing = true;
            params.callbacks.drawVector = [](void* target, void*, void*) {
                Fill(static_cast<IUDI*>(target), SkiaPort::Box(0, 0, 2.5, kTileHeight), kGreen);
                return 1;
            };
        });
        UDIInsertFilter(port, new RecordingFilter(UDIPORT_TINT));
        TOV_FILL fill = Pattern(type);
        fill.GetPicture()->tempFile = file.id();
        DrawShape(&port.BackEnd(), SkiaPort::Box(0, 0, kSide, kSide), &fill);
        // Column 2 is the half covered one of the first tile. It keeps the full green at half the
        // alpha, while a tile rounded to whole pixels would have it fully covered or empty.
        const Rgba half = port.Pixels().At(2, 1);
        EXPECT_EQ(half.green, 255) << int(type);
        EXPECT_NEAR(half.alpha, 128, 2) << int(type);
    }
}

TEST_F(SkiaPattern, EveryKindOfTileTakesATintOnce) {
    for (const TovFillType type :
         {TovFillType::MonoBitmap, TovFillType::ColorBitmap, TovFillType::Vector, TovFillType::Texture}) {
        const SkiaPort port(kSide, kSide, [](UDI_SKIA_PARAM& params) {
            params.extendedRendering = true;
            params.antiAliasing = false;
        });
        // Inverting twice gives the first colours back, so a tint applied twice fails just like
        // one that is not applied.
        TINT invert{.kind = TintKind::Invert, .amount = TINT::kFullAmount};
        ASSERT_EQ(UDIPushTint(port, &invert), UDIRC_OK);
        const TOV_FILL fill = Pattern(type);
        DrawShape(port, SkiaPort::Box(kLeft, kBottom, kSide, kSide), &fill);

        Picture inverted = Predicted(*fill.GetTOVTiling());
        std::ranges::replace(inverted.pixels, kRed, Rgba{0, 255, 255});
        std::ranges::replace(inverted.pixels, kBlue, Rgba{255, 255, 0});
        EXPECT_TRUE(PicturesMatch(port.Pixels(), inverted, {.levels = 1})) << int(type);
    }
}

TEST_F(SkiaPattern, SoftenedSeamsKeepTheTilesInPlace) {
    // Enough to soften the seams, and too little to move a pixel.
    MATRIX turn = TamMath::ConstructRotationMatrix(1e-5);
    for (const uint16_t flags : {uint16_t{0}, TOV_TILING::kOffsetColumns}) {
        const TOV_FILL fill = Pattern(TovFillType::Vector, 50, flags);
        DISPATTRIB bundle(&fill, nullptr);
        // The two pictures share one bundle and differ only in the fill matrix, so any difference
        // comes from the softening.
        const Picture hard = Draw(bundle, true);
        bundle.fillMatrix = &turn;
        const Picture soft = Draw(bundle, true);
        // A quarter of each pixel beside a seam comes from the other side.
        EXPECT_TRUE(PicturesMatch(soft, hard, {.levels = 64}));
        // The comparison gives a text when the pictures differ, so this asks for a difference of
        // more than 30 levels somewhere. Without it, seams that stayed hard would pass.
        EXPECT_NE(ComparePictures(soft, hard, {.levels = 30}, "seams"), "");
    }
}

TEST_F(SkiaPattern, BrightnessOfATileIsTheCoverageOfATransparency) {
    const TOV_FILL green = Solid(kGreen);
    for (const TovFillType type : {TovFillType::MonoBitmap, TovFillType::ColorBitmap, TovFillType::Vector}) {
        TOV_FILL tile = Pattern(type);
        // Greys as bright as the blue and the red of the other tiles.
        tile.GetMonoBitmap().foreground = CLR_COLORSPEC::MakeGRAY(29);
        tile.GetMonoBitmap().background = CLR_COLORSPEC::MakeGRAY(76);
        const TOV_LENS lens = Transparency(tile, 0, 100);
        const Picture picture = Draw({&green, nullptr, &lens});
        // Brightness becomes alpha: blue gives 0.114 * 255 = 29 and red 0.299 * 255 = 76. The
        // first pixel lies in the mark, the second beside it.
        EXPECT_TRUE(IsNear(picture.At(kLeft, kBottom), {0, 255, 0, 29})) << int(type);
        EXPECT_TRUE(IsNear(picture.At(kLeft + 4, kBottom), {0, 255, 0, 76})) << int(type);
    }
}

TEST_F(SkiaPattern, TileWithoutAnImageOrFilledWithItselfDrawsNothing) {
    TOV_FILL fill = Pattern(TovFillType::ColorBitmap);
    fill.GetColorBitmap().tempFile = 0;
    EXPECT_EQ(CoveredArea(Draw({&fill, nullptr})), 0);

    fill = Pattern(TovFillType::Vector);
    // The tile draws a box filled with the very fill it belongs to, so it would need itself first.
    // The drawing has to come to an end and leave nothing.
    fill.GetVector().data = reinterpret_cast<HMEM>(&fill);
    fill.GetVector().draw = [](IUDI* port, HMEM self) -> int {
        return DrawShape(port->GetBottomPort(), SkiaPort::Box(0, 0, 4, 4), reinterpret_cast<const TOV_FILL*>(self));
    };
    EXPECT_EQ(CoveredArea(Draw({&fill, nullptr})), 0);
}

}  // namespace
}  // namespace skia_test
