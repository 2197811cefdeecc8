// Text on the Skia port, in an installed font.
#include "backend/skia/skia_test.h"
#include "include/core/SkPaint.h"
#include "port/brackets.h"
#include "support/fills.h"
#include "support/platform/fonts.h"
#include "support/platform/typeface.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/port.h"
#include "vekgfx/skia/glyph_record.h"

namespace skia_test {
namespace {

using namespace VekGfx;

constexpr int kSide = 128;

/// Three black letters of 30 pixels, from (24, 50) on.
struct Word {
    // The payload points into this Word for the bundle, characters, matrix, positions and box, so
    // the Word has to outlive it and later changes to those are seen. The font's fields are
    // copied, so a new size or angle needs a new payload. The 3 has to match both the characters
    // and the positions.
    UDI_SIMPLETEXT Payload() {
        return {&bundle, font.fontId, font.fontStyle, font.size, font.angle, characters.data(),
                3,       &matrix,     positions,      &box,      false};
    }

    // Draws on a fresh port each time, so successive pictures of one Word never add up.
    Picture Drawn(const SkiaPort::Setup& setup = {}) {
        const SkiaPort port(kSide, kSide, setup);
        EXPECT_EQ(Send(port.BackEnd(), Payload()), UDIRC_OK);
        return port.Pixels();
    }

    // The reference to compare with: the same letters sent as outlines. The handle keeps the font
    // open until the call is over.
    void SendAsCurves(IUDI& port) {
        const vek::OwnedFont handle = vek::OpenFont(nullptr, font);
        CTEXTRenderCharsAsPolyCurves(&port, handle.get(), &font, characters.data(), 3, positions, matrix, font.angle,
                                     &bundle, &box);
    }

    TOV_FILL fill = Solid(kBlack);
    // Keeps the address of fill, so assigning a new fill shows in the next drawing. A copied Word
    // would still point at the fill of the first.
    DISPATTRIB bundle{&fill, nullptr};
    TXT_FontInfo font = FontInfo(SkiaPort::Length(30));
    std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Rfg");
    tagPOINT positions[3] = {SkiaPort::At(24, 50), SkiaPort::At(50, 50), SkiaPort::At(64, 50)};
    MATRIX matrix;
    tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
};

// Angles are in millionths of a degree. The turn is about (64, 64), the centre of the canvas,
// which keeps the word on it.
MATRIX TurnAboutTheMiddle(int32_t degrees) {
    MATRIX turn;
    UTLRotateMatrixAround(turn, degrees * 1'000'000, SkiaPort::Length(kSide / 2), SkiaPort::Length(kSide / 2));
    return turn;
}

TEST(SkiaText, MaskLandsWhereTheCurvesDo) {
    // Each kind of turn comes alone first and then all three together on an unflipped port, where
    // a wrong order of the transforms would show.
    const struct {
        int32_t characterDegrees, textDegrees, canvasDegrees;
        bool noFlip;
    } cases[] = {{0, 0, 0, false},  {0, 0, 0, true},   {20, 0, 0, false},
                 {0, 30, 0, false}, {0, 0, 45, false}, {10, 20, 90, true}};
    for (const auto& c : cases) {
        Word word;
        word.font.angle = c.characterDegrees * 1'000'000;
        word.matrix = TurnAboutTheMiddle(c.textDegrees);
        const auto drawn = [&](bool asCurves) {
            const SkiaPort port(kSide, kSide, [&](auto& p) { p.noFlip = c.noFlip; });
            // The canvas turn belongs to the port and comes on top of the word's own matrix. It
            // has to be in place before either form is sent.
            const ScopedTransform transform(port.BackEnd(), TurnAboutTheMiddle(c.canvasDegrees));
            asCurves ? word.SendAsCurves(port.BackEnd()) : void(Send(port.BackEnd(), word.Payload()));
            return port.Pixels();
        };
        const Picture mask = drawn(false);
        const Picture curves = drawn(true);
        // Guards the checks below: two blank pictures would match each other, and the ratio would
        // divide by zero.
        EXPECT_GT(CoveredArea(mask), 200);
        EXPECT_NEAR(CoveredArea(mask) / CoveredArea(curves), 1, 0.03);
        EXPECT_TRUE(PicturesMatch(mask.Flattened(), curves.Flattened(), {.levels = 48, .radius = 1}));
    }
}

TEST(SkiaText, HugeTextComesAsCurves) {
    Word word;
    word.font.size = SkiaPort::Length(520);
    const SkiaPort port(kSide, kSide);
    word.SendAsCurves(port.BackEnd());
    EXPECT_GT(CoveredArea(port.Pixels()), 1000);
    // The ordinary call is compared with the curves at the default tolerance, far tighter than the
    // 48 levels used above for masks.
    EXPECT_TRUE(PicturesMatch(word.Drawn(), port.Pixels()));
}

TEST(SkiaText, FountainsRunAcrossTheWholeGroup) {
    Word word;
    word.fill = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    const Picture filled = word.Drawn();

    TOV_FILL whiteToBlack = word.fill;
    // White takes the start of the lens and black the end, so the word is opaque at the left and
    // gone at the right.
    whiteToBlack.GetFountain().GetFirstColor().color = ColorOf(kWhite);
    whiteToBlack.GetFountain().GetLastColor().color = ColorOf(kBlack);
    const TOV_LENS lens = Transparency(whiteToBlack, 0, 100);
    word.fill = Solid(kBlack);
    const Picture solid = word.Drawn();
    // The lens stays in the bundle from here on, so the solid picture it is measured against has
    // to be drawn first.
    word.bundle.SetSimpleLens(&lens);
    const Picture faded = word.Drawn();

    EXPECT_GT(CoveredArea(filled), 200);
    for (int x = 0; x < kSide; ++x) {
        // The share is taken at the pixel's centre and across the whole box, not per letter. At x
        // = 64 it is 0.504, so blue should be about 128 and a solid pixel should fade to an alpha
        // of about 127. Colour is checked only where a letter covers the pixel fully.
        const double share = (x + 0.5) / kSide;
        if (filled.At(x, 60).alpha == 255) {
            EXPECT_NEAR(filled.At(x, 60).blue, 255 * share, 2);
        }
        EXPECT_NEAR(faded.At(x, 60).alpha, solid.At(x, 60).alpha * (1 - share), 2);
    }
}

TEST(SkiaText, BelowTheThresholdBecomesABar) {
    Word word;
    word.fill = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    const Picture picture = word.Drawn([](auto& p) { p.greekingThreshold = 30; });
    const tagRECT bar = InkBox(picture);
    EXPECT_LT(bar.top - bar.bottom, 15);
    // The run from 26 to 77 includes the gaps between the letters, so it has to be one unbroken
    // bar. It is also near black throughout, although the fountain would have reached a blue of
    // about 154 at x = 77.
    for (int x = 26; x < 78; ++x)
        EXPECT_TRUE(IsNear(picture.At(x, (bar.top + bar.bottom) / 2), kBlack, 40)) << x;
}

TEST(SkiaText, EdgesAreSmoothAsPortAndHintSay) {
    using Hint = UDITEXTINFO::Hint;
    // The hint wins over the port's setting in both directions, and without a hint the port
    // decides.
    const struct {
        bool antiAliasing;
        Hint hint;
        bool smooth;
    } cases[] = {{true, Hint::None, true},
                 {false, Hint::None, false},
                 {false, Hint::ColorMask, true},
                 {true, Hint::NoAntiAliasing, false}};
    for (const auto& c : cases) {
        Word word;
        const SkiaPort port(kSide, kSide, [&](auto& p) { p.antiAliasing = c.antiAliasing; });
        const ScopedTextObject object(port.BackEnd(), UDITEXTINFO{.renderingHint = c.hint});
        const ScopedTextGroup group(port.BackEnd(), UDI_TEXTGROUP(&word.bundle, nullptr, nullptr));
        // The style has to come before the characters, which are drawn with it. The pixels are
        // read while the group is still open, so they must reach the canvas at once.
        Send<UDIMSG_SETTEXTSTYLE>(port.BackEnd(), word.Payload());
        Send<UDIMSG_DRAWCHARS>(port.BackEnd(), word.Payload());
        EXPECT_GT(CoveredArea(port.Pixels()), 200);
        // The remainder is 0 for both 0 and 255, so this finds partly covered pixels, which only
        // smooth edges have.
        EXPECT_EQ(std::ranges::any_of(port.Pixels().pixels, [](Rgba p) { return p.alpha % 255 != 0; }), c.smooth);
    }
}

TEST(SkiaText, KeepsTheGroupsAttributesAfterTheSenderHasFreedThem) {
    Word word;
    const SkiaPort port(kSide, kSide);
    {
        // The fill, the lens and the bundle all end with this block, before any character is sent.
        // The word's own bundle is black, so red at half alpha can only come from what the port
        // kept of the group's attributes.
        const TOV_FILL red = Solid(kRed);
        const TOV_LENS lens = Fade(50);
        DISPATTRIB bundle(&red, nullptr, &lens);
        UDIBeginTextGroup(&port.BackEnd(), &bundle, nullptr, &word.box);
    }
    Send<UDIMSG_SETTEXTSTYLE>(port.BackEnd(), word.Payload());
    Send<UDIMSG_DRAWCHARS>(port.BackEnd(), word.Payload());
    EXPECT_TRUE(IsNear(port.Pixels().At(27, 55), {255, 0, 0, 127}, 2)) << "the stem of the R";
}

TEST(SkiaText, GroupIsHatchedOverItsBox) {
    Word word;
    word.box = SkiaPort::Rect(20, 40, 90, 80);
    TOV_OVERLAYHATCH hatch{ColorOf(kRed)};
    word.bundle.overlayHatch = &hatch;
    // The order is left, top, right, bottom, in inclusive pixel indices. The ink thus spans 18 to
    // 92 and 38 to 82, two pixels beyond the box on each side.
    EXPECT_EQ(InkBox(word.Drawn()), (tagRECT{18, 81, 91, 38}));
}

TEST(SkiaText, WithoutAFontFails) {
    Word word;
    word.font.fontId = 0;
    EXPECT_EQ(Send(SkiaPort(4, 4).BackEnd(), word.Payload()), UDIRC_FAILED);
}

TEST(SkiaText, WireframePortDrawsItAgainOnceSwitchedOff) {
    Word word;
    const SkiaPort port(kSide, kSide, [](auto& p) { p.wireframe = true; });
    Send(port.BackEnd(), word.Payload());
    EXPECT_EQ(CoveredArea(port.Pixels()), 0);
    // The text sent before this was dropped, not deferred, so it has to be sent again. The result
    // must equal that of a port that never had a wireframe.
    Send<UDIMSG_SETWIREFRAME>(port.BackEnd(), 0);
    Send(port.BackEnd(), word.Payload());
    EXPECT_TRUE(PicturesMatch(port.Pixels(), word.Drawn()));

    // Characters in a group show nothing while the wireframe is on, and the group's paint once it is off.
    for (const bool active : {true, false}) {
        const SkiaPort grouped(kSide, kSide, [](auto& p) { p.wireframe = true; });
        if (!active)
            Send<UDIMSG_SETWIREFRAME>(grouped.BackEnd(), 0);
        {
            // The inner block closes the group before the pixels are read.
            const ScopedTextGroup group(grouped.BackEnd(), UDI_TEXTGROUP(&word.bundle, nullptr, nullptr));
            Send<UDIMSG_SETTEXTSTYLE>(grouped.BackEnd(), word.Payload());
            Send<UDIMSG_DRAWCHARS>(grouped.BackEnd(), word.Payload());
        }
        if (active) {
            EXPECT_EQ(CoveredArea(grouped.Pixels()), 0);
        } else {
            EXPECT_TRUE(PicturesMatch(grouped.Pixels(), word.Drawn()));
        }
    }
}

TEST(SkiaText, ReadyGlyphRunsStandUpright) {
    Word word;
    const Picture expected = word.Drawn();

    const SkFont font(InstalledTypeface("Liberation Sans"), 30);
    udi::GlyphRecord record{{{font}}};
    for (size_t i = 0; i < 3; ++i) {
        record.runs[0].glyphs.push_back(font.unicharToGlyph(word.characters[i].code));
        // Positions in the record are in pixels along the baseline, so y is 0 and the height of
        // the line comes from the matrix.
        record.runs[0].positions.push_back({static_cast<float>(word.positions[i].x) / SkiaPort::kPixel, 0});
    }
    // Scales the record's pixels to logical units and lifts them to the baseline, so x = 24
    // becomes 24 times kPixel. The factor 1.0 makes the last entry a double, as an integer
    // variable would be a narrowing conversion inside braces.
    word.matrix = {SkiaPort::kPixel, 0, 0, 0, SkiaPort::kPixel, 1.0 * word.positions[0].y};
    UDI_SIMPLETEXT text = word.Payload();
    text.glyphRecord = &record;

    const SkiaPort port(kSide, kSide);
    // A record without a paint is refused with a result of its own. The payload only points at the
    // record, so setting the paint afterwards is enough to send the same payload again. A default
    // SkPaint is opaque black, like the expected picture.
    EXPECT_EQ(Send(port.BackEnd(), text), kResultGlyphPaintMissing);
    const SkPaint paint;
    record.paint = &paint;
    EXPECT_EQ(Send(port.BackEnd(), text), UDIRC_OK);
    EXPECT_TRUE(PicturesMatch(port.Pixels().Flattened(), expected.Flattened(), {.levels = 64, .radius = 2}));
}

}  // namespace
}  // namespace skia_test
