// The brushes, fills and text that the device-context ports share.
#include "vekgfx/core/device_drawing.h"

#include <gtest/gtest.h>

#include "support/platform/device.h"
#include "support/platform/fonts.h"
#include "vekgfx/core/fill.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/dc/drawing.h"

namespace {

TEST(DeviceDrawing, BrushFillShowsThePatternAndPutsPenAndBrushBack) {
    support::PixelDevice device(8, 3);
    const size_t objects = vek::LiveGdiObjectCount();
    const vek::OwnedGdi<HBRUSH> brush(TOVLoadPostscriptBrush(nullptr));
    EXPECT_EQ(vek::LiveGdiObjectCount(), objects + 1);
    // A brush passed in comes back as the same handle, so the result must not be given to a second
    // owner.
    EXPECT_EQ(TOVLoadPostscriptBrush(brush.get()), brush.get());
    EXPECT_EQ(TOVLoadPatternBrush(9), nullptr);

    VekCrv::Polycurve square;
    // A path without subpaths is refused, even with a valid brush.
    EXPECT_FALSE(TOVBrushFill(device.cgi(), brush.get(), square));
    square.CreateRectangleSubpath({0, 3, 8, 0});
    EXPECT_TRUE(TOVBrushFill(device.cgi(), brush.get(), square));
    EXPECT_EQ(device.rows(), (std::vector<std::string>{"........", ".##...#.", ".#.#.#.."}));
    // Selecting returns what was selected before, so these two calls read the state that the fill
    // left behind. The black pen and the white brush are what a new device context holds.
    EXPECT_EQ(CgiSelectPen(device.cgi(), GetStockPen(WHITE_PEN)), GetStockPen(BLACK_PEN));
    EXPECT_EQ(CgiSelectBrush(device.cgi(), brush.get()), GetStockBrush(WHITE_BRUSH));
}

TEST(DeviceDrawing, BrushFillThatFailsDrawsNothingAndPutsPenAndBrushBack) {
    support::PixelDevice device(8, 3);
    // Not the default brush, so a fill that put back the default instead of the previous brush
    // would be noticed.
    CgiSelectBrush(device.cgi(), GetStockBrush(BLACK_BRUSH));
    const vek::OwnedGdi<HBRUSH> brush(TOVLoadPostscriptBrush(nullptr));
    VekCrv::Polycurve square;
    EXPECT_FALSE(TOVBrushFill(device.cgi(), brush.get(), square));
    // Drawn anyway, the path would take the black brush that the device holds, not the one asked for.
    square.CreateRectangleSubpath({0, 3, 8, 0});
    EXPECT_FALSE(TOVBrushFill(device.cgi(), nullptr, square));
    EXPECT_EQ(device.rows(), (std::vector<std::string>{"........", "........", "........"}));
    EXPECT_EQ(CgiSelectPen(device.cgi(), GetStockPen(WHITE_PEN)), GetStockPen(BLACK_PEN));
    EXPECT_EQ(CgiSelectBrush(device.cgi(), GetStockBrush(WHITE_BRUSH)), GetStockBrush(BLACK_BRUSH));
}

TEST(DeviceDrawing, SimpleTextTakesItsColourFromTheFill) {
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is the red of the fill. A PostScript
    // fill gives a light grey in place of its colour. A fountain is refused and the pixel stays
    // white.
    const std::pair<TovFillType, COLORREF> cases[] = {
        {TovFillType::Uniform, 0x0000FF}, {TovFillType::PostScript, 0xDCDCDC}, {TovFillType::Fountain, 0xFFFFFF}};
    for (const auto& [type, color] : cases) {
        support::PixelDevice device(30, 30);
        const vek::OwnedFont font = vek::OpenFont(device.cgi(), support::FontInfo(100));
        const support::TextRun run = support::SetText(font.get(), u"I");
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(255, 0, 0));
        fill.SetType(type);
        // No device is passed here. The text still lands on the one for which the font was opened.
        EXPECT_EQ(TOVSimpleText(nullptr, font.get(), run.characters.data(), 1, run.positions.data(), &fill, {}),
                  type != TovFillType::Fountain);
        // A point inside the stem of the letter.
        EXPECT_EQ(GetPixel(device.handle(), 14, 20), color);
    }
}

}  // namespace
