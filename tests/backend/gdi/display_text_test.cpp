// Text on the display port: device text where the glyph outlines would be, bars when it is too small to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "backend/gdi/gdi_screen.h"
#include "port/send.h"
#include "support/platform/fonts.h"
#include "support/platform/picture_match.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekplatform/dc/mapping.h"

namespace {

using namespace support;
using namespace VekGfx;

constexpr int kSide = 96;

/// Three black letters of 30 pixels, from (12, 40) on.
struct Word {
    // The payload points into this object: the bundle, characters, matrix, positions and box go in
    // by address, and the bundle in turn points at `fill`. The Word must stay alive and in place
    // until the message has been sent.
    UDI_SIMPLETEXT Payload() {
        return {&bundle, font.fontId, font.fontStyle, font.size, font.angle, characters.data(),
                3,       &matrix,     positions,      &box,      false};
    }

    TOV_FILL fill{CLR_COLORSPEC::MakeRGB(0, 0, 0)};
    DISPATTRIB bundle{&fill, nullptr};
    TXT_FontInfo font = FontInfo(PixelGrid::Length(30));
    std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Rfg");
    tagPOINT positions[3] = {PixelGrid::At(12, 40), PixelGrid::At(38, 40), PixelGrid::At(52, 40)};
    MATRIX matrix;
    tagRECT box = PixelGrid::Rect(0, 0, kSide, kSide);
};

// A pixel counts as ink when it lies less than 128 from the default colour, so lightly covered
// edge pixels stay out.
int Inked(const Picture& picture) {
    return static_cast<int>(std::ranges::count_if(picture.pixels, [](Rgba p) { return ColorDistance(p, {}) < 128; }));
}

/// The rows that are dark all along the run.
int RowsInkedAcross(const Picture& picture) {
    // Columns 14 to 59 span the three letters, which start at 12, 38 and 52. One light pixel in
    // those 46 columns drops the row, so letters with gaps between them give 0.
    int rows = 0;
    for (int y = 0; y < picture.height; ++y) {
        bool full = true;
        for (int x = 14; x < 60 && full; ++x)
            full = ColorDistance(picture.At(x, y), {}) < 128;
        rows += full;
    }
    return rows;
}

// The same word is drawn on three screens: as device text, as filled outlines, and with the
// greeking threshold raised. Each port has an inner scope of its own, so it is destroyed before
// the pixels of its screen are read.
TEST(DisplayText, DeviceTextCoversTheGlyphOutlinesAndBecomesBarsWhenSmall) {
    UseFixedFonts();
    Word word;
    GdiScreen text(kSide, kSide);
    {
        const PortHandle port(text.CreatePort());
        EXPECT_EQ(Send(*port->GetBottomPort(), word.Payload()), UDIRC_OK);
    }
    GdiScreen curves(kSide, kSide);
    {
        const PortHandle port(curves.CreatePort());
        const vek::OwnedFont handle = vek::OpenFont(nullptr, word.font);
        CTEXTRenderCharsAsPolyCurves(port->GetBottomPort(), handle.get(), &word.font, word.characters.data(), 3,
                                     word.positions, word.matrix, 0, &word.bundle, &word.box);
    }
    const int textInk = Inked(text.Pixels());
    EXPECT_GT(textInk, 200);
    // If the outlines give 1000 dark pixels, the device text must give between 900 and 1100.
    EXPECT_NEAR(static_cast<double>(textInk) / Inked(curves.Pixels()), 1, 0.1);
    EXPECT_TRUE(PicturesMatch(text.Pixels(), curves.Pixels(), {.levels = 128, .radius = 1}));

    GdiScreen greeked(kSide, kSide);
    // The threshold is in place before the port is created on this state. The word stays the same,
    // so the threshold alone turns it into bars.
    greeked.state.greekingThreshold = 40;
    {
        const PortHandle port(greeked.CreatePort());
        EXPECT_EQ(Send(*port->GetBottomPort(), word.Payload()), UDIRC_OK);
    }
    // A bar runs unbroken under the whole run, where the letters leave gaps.
    EXPECT_GE(RowsInkedAcross(greeked.Pixels()), 3);
    EXPECT_EQ(RowsInkedAcross(text.Pixels()), 0);
}

TEST(DisplayText, FountainTextOnAScreenShowsWhereverThePageLies) {
    UseFixedFonts();
    // The word and the window origin move by the same amount, which cancels out on the device: a
    // letter at pixel 12 shifted by 96 lies at -84, and -84 + 96 is 12 again. The two pictures
    // must therefore agree pixel for pixel.
    const auto draw = [](int32_t shift) {
        Word word;
        word.fill.SetType(TovFillType::Fountain);
        word.fill.GetFountain().SetNumColors(2);
        word.fill.GetFountain().SetColor(0, CLR_COLORSPEC::MakeRGB(200, 0, 0), 0);
        word.fill.GetFountain().SetColor(1, CLR_COLORSPEC::MakeRGB(0, 0, 200), 100);
        for (tagPOINT& position : word.positions)
            position = {position.x - shift, position.y - shift};
        word.box = {word.box.left - shift, word.box.top - shift, word.box.right - shift, word.box.bottom - shift};
        GdiScreen screen(kSide, kSide);
        // The page's origin moves so that the screen shows negative document coordinates.
        CgiSetWindowOrg(screen.dc(), -shift, -shift);
        {
            const PortHandle port(screen.CreatePort());
            EXPECT_EQ(Send(*port->GetBottomPort(), word.Payload()), UDIRC_OK);
        }
        return screen.Pixels();
    };
    const Picture onPage = draw(0);
    // Keeps two blank pictures from passing the comparison below.
    EXPECT_GT(std::ranges::count_if(onPage.pixels,
                                    [](Rgba p) {
                                        return ColorDistance(p, {255, 255, 255}) > 128;
                                    }),
              200);
    EXPECT_TRUE(draw(PixelGrid::Length(kSide)).pixels == onPage.pixels);
}

// The tiles show through the glyphs, and the page round them is left as it was.
TEST(DisplayText, TiledTextShowsItsTilesThroughTheGlyphs) {
    UseFixedFonts();
    const auto draw = [](const TOV_FILL& fill) {
        Word word;
        word.bundle.SetSimpleFill(&fill);
        UDI_SIMPLETEXT text = word.Payload();
        GdiScreen screen(kSide, kSide);
        {
            const PortHandle port(screen.CreatePort());
            // One payload serves two messages through its two base classes. The style goes before
            // the characters, and both lie between the begin and the end of the group.
            UDI_TEXTGROUP group(&word.bundle, &word.matrix, &word.box);
            EXPECT_EQ(Send<UDIMSG_BEGINTEXTGROUP>(*port.get(), group), UDIRC_OK);
            EXPECT_EQ(Send(*port.get(), static_cast<const UDI_TEXTSTYLE&>(text)), UDIRC_OK);
            EXPECT_EQ(Send(*port.get(), static_cast<const UDI_DRAWCHARS&>(text)), UDIRC_OK);
            EXPECT_EQ(Send<UDIMSG_ENDTEXTGROUP>(*port.get()), UDIRC_OK);
        }
        return screen.Pixels();
    };
    const Picture black = draw(TOV_FILL(CLR_COLORSPEC::MakeRGB(0, 0, 0)));

    TOV_FILL tiles;
    tiles.SetType(TovFillType::Vector);
    tiles.GetVector().tiling = {PixelGrid::Length(8), PixelGrid::Length(8)};
    tiles.GetVector().mappingRect = {0, 100, 100, 0};
    tiles.GetVector().draw = [](IUDI* tile, HMEM) {
        const TOV_FILL orange(CLR_COLORSPEC::MakeRGB(250, 120, 20));
        const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(20, 40, 200));
        // Orange covers the whole tile and has to come first; blue then hides a quarter of it, 50
        // by 50 out of 100 by 100.
        const bool drawn = DrawShape(tile, VekCrv::BuildRectangle({0, 100, 100, 0}), &orange) == UDIRC_OK &&
                           DrawShape(tile, VekCrv::BuildRectangle({0, 50, 50, 0}), &blue) == UDIRC_OK;
        return drawn ? 1 : 0;
    };
    const Picture tiled = draw(tiles);
    // The black drawing tells which pixels belong to the glyphs. Inked pixels that match neither
    // tile colour, as on the edges, are not counted. With 800 inked pixels the limits below ask
    // for over 400 orange, over 80 blue and fewer than 40 stray ones.
    int orange = 0, blue = 0, stray = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const Rgba p = tiled.At(x, y);
            const bool inked = ColorDistance(black.At(x, y), {}) < 128;
            if (!inked)
                stray += ColorDistance(p, {255, 255, 255}) > 64;
            else if (ColorDistance(p, {250, 120, 20}) < 64)
                ++orange;
            else if (ColorDistance(p, {20, 40, 200}) < 64)
                ++blue;
        }
    }
    EXPECT_GT(orange, Inked(black) / 2);
    EXPECT_GT(blue, Inked(black) / 10);
    EXPECT_LT(stray, Inked(black) / 20);
}

}  // namespace
