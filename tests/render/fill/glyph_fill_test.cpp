// Text filled with tiles on a port that cannot tile.
#include <ft2build.h>
#include <gmock/gmock.h>
#include FT_FREETYPE_H

#include "support/fills.h"
#include "support/platform/fonts.h"
#include "support/platform/picture.h"
#include "support/platform/rasters.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/raster/bitmap_fill.h"
#include "vekplatform/raster/rect.h"

namespace {

using namespace support;
using namespace testing;

// Fills text and boxes with a tiled vector picture by way of a prepared BITMAP_FILL_STATE, and
// checks both the pixels and the state itself. DrawStripes is the picture that gets tiled, and the
// tests set its tile to 30 by 30 pixels. PrepareBitmapFillState has to run first and report ready
// before RenderGlyphOutlineFill or RIPDrawBitmapFillChunk can use the state. The results are read
// back from raster ports or rasters and compared with the pattern drawn by another route, or with
// a tile placed differently.
constexpr int kWidth = 240;
constexpr int kHeight = 100;
constexpr int32_t kEm = 70 * PixelGrid::kPixel;

// Draws four stripes, each 125 wide with a gap of the same width, in the 1000-unit square that the
// tests use as mappingRect. They run from blue towards red, x / 4 being 0, 62, 125 and 187, so
// that one stripe can be told from the next. Returns 0 as soon as the port refuses one, otherwise
// 1.
int DrawStripes(IUDI* port, HMEM) {
    for (int32_t x = 0; x < 1000; x += 250) {
        const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(x / 4, 0, 255 - x / 4));
        const TOV_OUTLINE none;
        DISPATTRIB bundle(&fill, &none);
        tagRECT stripe{x, 1000, x + 125, 0};
        if (UDISimpleRectB(port, &bundle, &stripe, nullptr, nullptr) != UDIRC_OK)
            return 0;
    }
    return 1;
}

class GlyphFill : public TestWithParam<bool> {
protected:
    GlyphFill() {
        TOV_VECTORFILL& picture = fill.GetVector();
        picture.tiling = {PixelGrid::Length(30), PixelGrid::Length(30)};
        picture.mappingRect = {0, 1000, 1000, 0};
        picture.draw = DrawStripes;
    }

    // With the parameter set, the character codes are replaced by glyph indexes while the
    // positions stay, so both variants must look alike. The indexes mean something only in the
    // face they were taken from, so this face has to be the one that the font opens. FreeType
    // returns 0 for a character that the face lacks.
    TextRun Run(HACCFONT font) const {
        TextRun run = SetText(font, u"HIM", PixelGrid::At(12, 22));
        if (GetParam()) {
            const ReferenceFace face("Liberation Sans");
            for (CGlbChar& character : run.characters)
                character =
                    CGlbChar::FromGlyphIndex(static_cast<uint16_t>(FT_Get_Char_Index(face.get(), character.code)));
        }
        return run;
    }

    // One unit short of 240 by 100 pixels, so that the right and top edges still fall in the last
    // column and row.
    static constexpr tagRECT kBox{0, kHeight* PixelGrid::kPixel - 1, kWidth* PixelGrid::kPixel - 1, 0};
    TOV_FILL fill = MakeFill(TovFillType::Vector);
};

// Inside the glyphs the pattern shows as it would over the whole box; outside them nothing does.
TEST_P(GlyphFill, ShowsThePatternInsideTheGlyphsOnly) {
    const TXT_FontInfo info = FontInfo(kEm);
    const vek::OwnedFont font = vek::OpenFont(nullptr, info);
    const TextRun run = Run(font.get());
    const UDI_DRAWCHARS chars(static_cast<int32_t>(run.characters.size()), run.characters.data(), run.positions.data());
    const DISPATTRIB bundle(&fill, nullptr);

    RasterPort text(kWidth, kHeight);
    // Prepared for the whole box, not for the text, so that the tiles lie as they do in the full
    // pattern drawn below.
    BITMAP_FILL_STATE state;
    PrepareBitmapFillState(&bundle, text, text, nullptr, &kBox, &state);
    ASSERT_TRUE(state.IsReady());
    EXPECT_EQ(RenderGlyphOutlineFill(&bundle, text, &info, nullptr, kEm, &state, nullptr, &chars), UDIRC_OK);

    // The reference for the colours: the same bundle and box, filled without any text.
    RasterPort whole(kWidth, kHeight);
    const VekCrv::RectanglePath box = VekCrv::BuildRectangle(kBox);
    MATRIX identity;
    ASSERT_EQ(RenderPatternFillViaRasterPort(whole, whole, box.size(), box.points.data(), box.types.data(), &bundle,
                                             &kBox, &identity, 0),
              UDIRC_OK);

    // The reference for the shape: the same characters in plain black, which serves as a mask.
    RasterPort shapes(kWidth, kHeight);
    const TOV_FILL black(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    DISPATTRIB ink(&black, nullptr);
    tagRECT inkBox = kBox;
    ASSERT_TRUE(CTEXTRenderCharsAsPolyCurves(shapes, font.get(), &info, run.characters.data(), run.characters.size(),
                                             run.positions.data(), MATRIX(), 0, &ink, &inkBox, nullptr));

    const Picture drawn = text.Result(), pattern = whole.Result(), glyphs = shapes.Result();
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Only pure black and pure white mask pixels are judged. Those in between are smoothed
            // edges, where pattern and background mix.
            const Rgba mask = glyphs.At(x, y);
            if (mask == Rgba{0, 0, 0}) {
                ++inside;
                // The two routes need not agree to the last level, so some distance is allowed
                // inside; outside, the pixel must be exactly white.
                EXPECT_LE(ColorDistance(drawn.At(x, y), pattern.At(x, y)), 40) << x << ", " << y;
            } else if (mask == Rgba{255, 255, 255}) {
                ++outside;
                EXPECT_EQ(drawn.At(x, y), (Rgba{255, 255, 255})) << x << ", " << y;
            }
        }
    }
    // Without these minimums, glyphs that failed to draw would leave the loop with nothing to
    // judge inside and the test would pass. The picture has 24000 pixels in all.
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 10000);
}

INSTANTIATE_TEST_SUITE_P(Codes, GlyphFill, Values(false, true),
                         [](const TestParamInfo<bool>& info) { return info.param ? "GlyphIndexes" : "Characters"; });

// Text that lies outside what the prepared fill shows sends nothing.
TEST(GlyphFillOutside, SendsNothing) {
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    fill.GetVector().tiling = {PixelGrid::Length(30), PixelGrid::Length(30)};
    fill.GetVector().mappingRect = {0, 1000, 1000, 0};
    fill.GetVector().draw = DrawStripes;
    const DISPATTRIB bundle(&fill, nullptr);
    RasterPort port(kWidth, kHeight);
    BITMAP_FILL_STATE state;
    // The state covers 50 by 50 pixels, while the text below starts at x 120. The port is wide
    // enough to show that text, so it stays blank only because of the state.
    const tagRECT box = PixelGrid::Rect(0, 0, 50, 50);
    PrepareBitmapFillState(&bundle, port, port, nullptr, &box, &state);
    ASSERT_TRUE(state.IsReady());
    const TXT_FontInfo info = FontInfo(kEm);
    const vek::OwnedFont font = vek::OpenFont(nullptr, info);
    const TextRun run = SetText(font.get(), u"far", PixelGrid::At(120, 40));
    const UDI_DRAWCHARS chars(3, run.characters.data(), run.positions.data());
    EXPECT_EQ(RenderGlyphOutlineFill(&bundle, port, &info, nullptr, kEm, &state, nullptr, &chars), UDIRC_OK);
    const Picture drawn = port.Result();
    EXPECT_TRUE(std::ranges::all_of(drawn.pixels, [](Rgba pixel) { return pixel == Rgba{255, 255, 255}; }));
}

}  // namespace

namespace {

using namespace support;

TEST(BitmapFillState, StaysEmptyForOtherFillsAndUnseenShapes) {
    RasterPort port(kWidth, kHeight);
    // One state serves all three calls, so each call has to replace what the one before it left.
    BITMAP_FILL_STATE state;
    const tagRECT seen = PixelGrid::Rect(0, 0, 50, 50);
    const TOV_FILL hatch = MakeFill(TovFillType::Hatch);
    const DISPATTRIB hatched(&hatch, nullptr);
    PrepareBitmapFillState(&hatched, port, port, nullptr, &seen, &state);
    EXPECT_FALSE(state.IsReady());
    // For a fill of another type even the image kind stays 0, unlike the unseen shape below, whose
    // kind is set although the state is not ready.
    EXPECT_EQ(state.imageKind, 0u);

    TOV_FILL fill = MakeFill(TovFillType::Vector);
    fill.GetVector().tiling = {PixelGrid::Length(30), PixelGrid::Length(30)};
    fill.GetVector().mappingRect = {0, 1000, 1000, 0};
    fill.GetVector().draw = DrawStripes;
    const DISPATTRIB bundle(&fill, nullptr);
    // Starts at x 300 on a port 240 pixels wide.
    const tagRECT unseen = PixelGrid::Rect(300, 10, 350, 50);
    PrepareBitmapFillState(&bundle, port, port, nullptr, &unseen, &state);
    EXPECT_FALSE(state.IsReady());
    EXPECT_EQ(state.imageKind, uint32_t{kImageKindOrdinary});
    PrepareBitmapFillState(&bundle, port, port, nullptr, &seen, &state);
    EXPECT_TRUE(state.IsReady());
    // Edges included.
    EXPECT_EQ(state.deviceRect, (tagRECT{0, 50, 50, 0}));
}

// The chunks lay the grid that the port's own tiling lays: a negative origin offset moves it the other way, so that
// a quarter back lands where three quarters forward do.
TEST(BitmapFillState, KeepsTheSignOfTheOriginOffset) {
    RasterPort port(kWidth, kHeight);
    const tagRECT box = PixelGrid::Rect(0, 0, 120, 60);
    // Draws the prepared fill into a raster exactly as large as the state's device rectangle. The
    // rectangle's left and bottom go along as the origin, so that equal grids give equal pixels.
    const auto chunk = [&](int16_t xOffset, int16_t yOffset) {
        TOV_FILL fill = MakeFill(TovFillType::Vector);
        fill.GetVector().tiling = {PixelGrid::Length(30), PixelGrid::Length(30), xOffset, yOffset};
        fill.GetVector().mappingRect = {0, 1000, 1000, 0};
        fill.GetVector().draw = DrawStripes;
        const DISPATTRIB bundle(&fill, nullptr);
        BITMAP_FILL_STATE state;
        PrepareBitmapFillState(&bundle, port, port, nullptr, &box, &state);
        EXPECT_TRUE(state.IsReady());
        const tagRECT rect = state.deviceRect;
        const vek::RasterPtr colors = BlankRaster(kRasterBGR, vek::RRectWidth(rect), vek::RRectHeight(rect));
        EXPECT_TRUE(
            RIPDrawBitmapFillChunk(nullptr, colors.get(), nullptr, rect, state.fill.get(), {rect.left, rect.bottom}));
        return PictureOf(colors.get());
    };
    // The offsets are percentages of a tile: -25 is 7.5 pixels back and 75 is 22.5 forward,
    // exactly one tile of 30 apart.
    EXPECT_EQ(chunk(-25, 0).pixels, chunk(75, 0).pixels);
    // Here the grids are 15 pixels apart, half a tile. As the stripes repeat every 7.5 pixels,
    // their edges coincide and only the colours reveal a lost sign.
    EXPECT_NE(chunk(-25, 0).pixels, chunk(25, 0).pixels);
}

}  // namespace
