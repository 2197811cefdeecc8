// Text on contexts: logical fonts, and the font manager's output on pixels and on a recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>

#include "dc/context.h"
#include "support/platform/device.h"
#include "support/platform/fonts.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/font/text_output.h"

namespace {

using support::PixelDevice;

constexpr int kWidth = 120;
constexpr int kHeight = 60;

/// Ten document units to the pixel, with y up from the bottom.
void MapDocument(__CGIDC* dc) {
    // The unit (0, 600) becomes the top left pixel. A point at (100, 150) falls on column 10 and
    // row (150 - 600) / -10 = 45, which is 15 pixels above the bottom.
    CgiSetWindowOrg(dc, 0, kHeight * 10);
    CgiSetWindowExt(dc, 10, -10);
}

HFONT SansFont(int32_t height) {
    // Comes before the font is created, so that the name is looked up among the fixed test fonts.
    support::UseFixedFonts();
    // Fields not named stay zero, which leaves them at their defaults and ends the face name
    // copied next.
    LOGFONTW font{.lfHeight = height};
    std::ranges::copy(support::kSansFont, font.lfFaceName.begin());
    return CreateFontIndirectW(font);
}

// The expected picture, made without the code under test. Here x and y are pixels, with y counted
// from the bottom, so (10, 15) stands for the document point (100, 150). The 40 pixels between the
// letters match the advances of 400 units in the tests.
support::Picture ReferenceText(double x, double y) {
    const std::vector<MATRIX> placements{TamMath::ConstructTranslationMatrix(x, y),
                                         TamMath::ConstructTranslationMatrix(x + 40, y)};
    support::Picture picture = support::ReferenceFace("Liberation Sans").Draw(u"Fé", 40, placements, kWidth, kHeight);
    // The face is drawn light on dark; inverting gives black text on white, as the device shows
    // it.
    for (support::Rgba& pixel : picture.pixels)
        pixel.red = pixel.green = pixel.blue = 255 - pixel.red;
    return picture;
}

TEST(DcText, ANegativeHeightIsTheEmAndAPositiveOneTheCell) {
    PixelDevice device(1, 1);
    TEXTMETRICW metrics;
    device.Use(SansFont(-1000));
    ASSERT_TRUE(GetTextMetricsW(device.handle(), metrics));
    // The em is the cell height less the internal leading, so a height of -1000 fixes this
    // difference and leaves the cell larger. The positive height below fixes the cell itself.
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 1000);
    EXPECT_EQ(metrics.tmAscent, 905);
    device.Use(SansFont(1000));
    ASSERT_TRUE(GetTextMetricsW(device.handle(), metrics));
    EXPECT_EQ(metrics.tmHeight, 1000);
}

TEST(DcText, BytesAreDrawnUprightByTheirAlignment) {
    struct Case {
        uint32_t alignment;
        int32_t x, y;
    };
    // All three place the text alike. The advances add up to 800, so right at 900 and centre at
    // 500 both start at 100. The top at 510 is 36 pixels above the baseline at 150, and the bottom
    // at 70 is 8 below it.
    for (const Case c :
         {Case{TA_BASELINE, 100, 150}, {TA_TOP | TA_RIGHT, 900, 510}, {TA_BOTTOM | TA_CENTER, 500, 70}}) {
        PixelDevice device(kWidth, kHeight);
        MapDocument(device.cgi());
        device.Use(SansFont(-400));
        CgiSetTextAlign(device.cgi(), c.alignment);
        // The byte E9 is é in the Western code page. The given advances replace the font's own
        // widths.
        EXPECT_TRUE(CgiExtTextOutA(device.cgi(), c.x, c.y, "F\xE9", std::array{400, 400}));
        EXPECT_EQ(support::ComparePictures(device.picture(), ReferenceText(10, 15), {.levels = 170}, "dc_text"), "");
    }
}

TEST(DcText, TextFromThePositionMovesItOnAlongTheLine) {
    // From the left, F starts at 100 and moves the position to 500, where é follows. From the
    // right, é ends at 900 and moves it back to 500, where F then ends. Both orders give the same
    // picture.
    for (const auto& [alignment, start, first, second] :
         {std::tuple{TA_BASELINE, 100, "F", "\xE9"}, {TA_BASELINE | TA_RIGHT, 900, "\xE9", "F"}}) {
        PixelDevice device(kWidth, kHeight);
        MapDocument(device.cgi());
        device.Use(SansFont(-400));
        CgiSetTextAlign(device.cgi(), alignment | TA_UPDATECP);
        CgiMoveTo(device.cgi(), start, 150);
        EXPECT_TRUE(CgiExtTextOutA(device.cgi(), 0, 0, first, std::array{400}));
        // With TA_UPDATECP the coordinates passed are ignored; 7000 lies far outside the device,
        // so using it would lose the letter.
        EXPECT_TRUE(CgiExtTextOutA(device.cgi(), 7000, 7000, second, std::array{400}));
        EXPECT_EQ(support::ComparePictures(device.picture(), ReferenceText(10, 15), {.levels = 170}, "dc_text"), "");
    }
}

TEST(DcText, TheFontManagerBlendsColoursAndBitmapsAndMakesMasks) {
    const auto characters = CGlbChar::WStrToGlbStr(u"Fé");
    const std::array<tagPOINT, 2> positions{{{100, 150}, {500, 150}}};
    PixelDevice device(kWidth, kHeight);
    MapDocument(device.cgi());
    const vek::OwnedFont font = vek::OpenFont(device.cgi(), support::FontInfo(400));
    EXPECT_TRUE(CFMOutputTextTrans(font.get(), characters, positions, 0));
    const support::Picture drawn = device.picture();
    EXPECT_EQ(support::ComparePictures(drawn, ReferenceText(10, 15), {.levels = 24}, "dc_blended_text"), "");

    const auto mask = vek::PaintBitmap::Create({kWidth, kHeight}, vek::PaintBitmapFormat::Gray8);
    EXPECT_TRUE(CFMGetTextMask(font.get(), characters, positions, mask->Lock()));
    // The drawn text is black on white, so 255 less its level is the coverage that the mask holds.
    // The mask and the picture count rows from opposite ends. The assertion leaves at the first
    // bad pixel.
    for (int i = 0; i < kWidth * kHeight; ++i)
        ASSERT_NEAR(mask->Lock().bytes[i], 255 - drawn.At(i % kWidth, kHeight - 1 - i / kWidth).red, 2);

    const auto fill = vek::PaintBitmap::Create({1, 2}, vek::PaintBitmapFormat::Bgr24);
    // Bytes are in the order blue, green, red, and a row of one pixel is padded to 4. Byte 2 is
    // thus the red of the first row and byte 4 the blue of the second.
    fill->Lock().bytes[2] = fill->Lock().bytes[4] = 255;
    EXPECT_TRUE(CFMOutputTextTransEx(font.get(), characters, positions, {0, 600, 1200, 0}, *fill));
    // The fill is stretched over all 60 rows, red above row 30 and blue below. Column 15 is in the
    // stem of the F, which crosses both halves.
    EXPECT_EQ(device.rows()[22][15], 'r');
    EXPECT_EQ(device.rows()[40][15], 'b');
}

TEST(DcText, ABitmapFillsTextOfAnySizeInsideTheClip) {
    const auto fill = vek::PaintBitmap::Create({1, 2}, vek::PaintBitmapFormat::Bgr24);
    fill->Lock().bytes[2] = fill->Lock().bytes[4] = 255;
    struct Case {
        int32_t size;
        // In document units: 600 to 580 covers the device's two rows. The last case has no height,
        // and its edge at 590 lies between the rows, so the one above takes the first colour and
        // the one below the second.
        tagRECT fillRect;
        std::vector<std::string> rows;
    };
    // The device lies inside the stem of the letter.
    for (const Case& c : {Case{4000, {0, 600, 20, 580}, {"r.", "b."}},
                          {4000000, {0, 600, 20, 580}, {"r.", "b."}},
                          {4000, {0, 590, 20, 590}, {"r.", "b."}}}) {
        PixelDevice device(2, 2);
        MapDocument(device.cgi());
        // Regions are in pixels, so only the left column may be painted and the right one stays
        // blank. The context keeps its own copy, which lets the temporary region go at the end of
        // the statement.
        SelectClipRgn(device.handle(), vek::OwnedGdi<HRGN>(CreateRectRgn(0, 0, 1, 2)).get());
        const vek::OwnedFont font = vek::OpenFont(device.cgi(), support::FontInfo(c.size));
        // The origin moves left and down in proportion to the size, which keeps the same part of
        // the stem over the device at both sizes.
        const std::array<tagPOINT, 1> position{{{-c.size / 7, -c.size / 4}}};
        EXPECT_TRUE(CFMOutputTextTransEx(font.get(), CGlbChar::WStrToGlbStr(u"I"), position, c.fillRect, *fill));
        EXPECT_EQ(device.rows(), c.rows) << c.size;
    }
}

/// Writes down the texts that it is given, and counts the shapes.
struct Recorder final : vek::dc::Target {
    using State = vek::dc::State;

    tagRECT Bounds() const override { return {0, 0, kWidth, kHeight}; }
    // The new count is never zero, so it also serves as the answer that the shape was drawn.
    bool Draw(const State&, const vek::dc::Shape&) override { return ++shapes; }
    bool Draw(const State&, const vek::dc::Blit&) override { return false; }
    bool DrawPixel(const State&, tagPOINT, COLORREF) override { return false; }
    bool FloodFill(const State&, tagPOINT, COLORREF, uint32_t) override { return false; }
    // Logs only the first advance, so there must be at least one. The units are narrowed to char,
    // which suits the plain ASCII used here.
    bool Draw(const State&, const vek::dc::Text& text) override {
        log += std::string(text.units.begin(), text.units.end()) + " at " + std::to_string(text.origin.x) + "," +
               std::to_string(text.origin.y) + " em " + std::to_string(-text.font.lfHeight) + " step " +
               std::to_string(text.advances.front()) + ";";
        return true;
    }

    std::string log;
    int shapes = 0;
};

TEST(DcText, ARecorderGetsATextForEachBaselineAndOutlinesWhenStretched) {
    const auto context =
        std::make_shared<vek::dc::Context>(OBJ_ENHMETADC, std::make_unique<Recorder>(), vek::DeviceTraits{});
    // The context owns the recorder, so this reference is good only while the context lives.
    const Recorder& recorder = static_cast<Recorder&>(*context->target);
    const vek::OwnedGdi<HDC> handle(Register(context));
    __CGIDC dc(handle.get());
    MapDocument(&dc);

    const auto characters = CGlbChar::WStrToGlbStr(u"abc");
    const std::array<tagPOINT, 3> positions{{{100, 400}, {350, 400}, {100, 100}}};
    EXPECT_TRUE(CFMOutputTextTrans(vek::OpenFont(&dc, support::FontInfo(200)).get(), characters, positions, 0));
    // Characters on one baseline are joined: a and b are 250 units apart, hence a step of 25
    // pixels. The c lies on another baseline and starts a new text; with no character after it,
    // its step is the font's own width, 10 pixels.
    EXPECT_EQ(recorder.log, "ab at 10,20 em 20 step 25;c at 10,50 em 20 step 10;");

    // Glyph indices become characters again on request.
    const vek::OwnedFont font = vek::OpenFont(&dc, support::FontInfo(200));
    // This gives 65 - 32 + 3 = 36, which is also the code of the dollar sign. A raw index
    // therefore shows up in the log as $, and a translated one as A.
    const CGlbChar glyph = CGlbChar::FromGlyphIndex('A' - ' ' + 3);  // The space is glyph 3.
    for (const auto& [glyphs, start] : {std::pair{true, "$ at"}, {false, "A at"}}) {
        const size_t end = recorder.log.size();
        CFMSetOutputGlyphs(font.get(), glyphs);
        EXPECT_TRUE(CFMOutputTextTrans(font.get(), {&glyph, 1}, positions, 0));
        EXPECT_EQ(recorder.log.substr(end, 4), start);
    }

    // A height cannot express twice the width at the same height, so the text arrives as outlines,
    // one shape for all three characters.
    const MATRIX stretch = TamMath::ConstructScaleMatrix(2, 1);
    EXPECT_TRUE(
        CFMOutputTextTrans(vek::OpenFont(&dc, support::FontInfo(200), &stretch).get(), characters, positions, 0));
    EXPECT_EQ(recorder.shapes, 1);
}

TEST(DcText, AHandleOwnsItsLogicalFont) {
    vek::OwnedFont font = vek::OpenFont(nullptr, support::FontInfo(400, support::kSerifFont, vek::kFontBold));
    // The handle is only borrowed from the font; resetting the font deletes it, after which its
    // object type is 0.
    const HFONT logical = CFMGetHFONT(font.get());
    LOGFONTW record;
    ASSERT_TRUE(GetObjectW(logical, record));
    EXPECT_EQ(record.lfFaceName.data(), support::kSerifFont);
    EXPECT_EQ(record.lfHeight, -400);
    EXPECT_EQ(record.lfWeight, 700);
    font.reset();
    EXPECT_EQ(GetObjectType(logical), 0u);
}

}  // namespace
