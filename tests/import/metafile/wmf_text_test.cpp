// The classic-metafile player's text, measured against the fonts of the platform: alignment, escapement,
// justification, the current position, glyph numbers and right-to-left shaping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "import/metafile/recorded_play.h"
#include "support/recording_port.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_informer.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/memory/handle.h"

namespace {

using support::Played;
using support::WmfBuilder;

constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetTextCharExtra = 0x0108;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSetTextJustification = 0x020A;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kCreateFont = 0x02FB;
constexpr uint16_t kExtTextOut = 0x0A32;

constexpr uint32_t kTop = 0, kUpdateCp = 1, kRight = 2, kCenter = 6, kBaseline = 24;
constexpr uint16_t kGlyphIndices = 0x10;
constexpr uint8_t kHebrew = 177;
constexpr double kUnit = 100;  ///< Document units in a logical unit of `Start`.
constexpr std::u16string_view kFace = u"DejaVu Sans";

/// Little-endian words of `bytes`, padded to a whole word.
std::vector<int32_t> WordsOf(std::string_view bytes) {
    std::vector<int32_t> words;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const auto low = static_cast<uint8_t>(bytes[i]);
        const auto high = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : uint8_t{0};
        words.push_back(low | high << 8);
    }
    return words;
}

/// A window of 999 units on the destination of 99900, so that a unit is 100 document units with y turned up, and
/// the face selected at an em of `em` units, turned by `escapement` tenths of a degree.
WmfBuilder Start(int32_t em, int32_t escapement = 0, uint8_t charSet = 0) {
    WmfBuilder wmf;
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {999, 999});
    std::vector<int32_t> font = {-em, 0, escapement, escapement, 400, 0, charSet << 8, 0, 0};
    std::string face(kFace.begin(), kFace.end());
    face.push_back('\0');
    for (int32_t w : WordsOf(face))
        font.push_back(w);
    wmf.Record(kCreateFont, font, {});
    wmf.Record(kSelectObject, {0});
    return wmf;
}

/// An extended text record at (x, y): the string, then the spacing when there is any.
void AddText(WmfBuilder& wmf, tagPOINT at, std::string_view text, std::vector<int32_t> spacing = {},
             uint16_t options = 0, tagRECT rectangle = {}) {
    std::vector<int32_t> words = {at.y, at.x, static_cast<int32_t>(text.size()), options};
    if (options != 0)
        words.insert(words.end(), {rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
    for (int32_t w : WordsOf(text))
        words.push_back(w);
    words.insert(words.end(), spacing.begin(), spacing.end());
    wmf.Record(kExtTextOut, words, {});
}

/// Where the logical point lands in document units.
TamMath::Vector2d Mapped(tagPOINT p) {
    return {p.x * kUnit, 99900 - p.y * kUnit};
}

/// The measures that the platform gives the face at an em of `em` pixels, asked apart from the player.
TEXTMETRICW MetricsOf(int32_t em) {
    LOGFONTW font;
    font.lfHeight = -em;
    font.lfWeight = 400;
    std::copy(kFace.begin(), kFace.end(), font.lfFaceName.begin());
    HDC screen = GetDC(nullptr);
    HFONT handle = CreateFontIndirectW(font);
    SelectObject(screen, handle);
    TEXTMETRICW metrics{};
    EXPECT_TRUE(GetTextMetricsW(screen, metrics));
    DeleteObject(handle);
    return metrics;
}

vek::OwnedFont FontOf(int32_t em, uint8_t charSet = 0) {
    return vek::OwnedFont(CFMBeginFontAccessFromParams(nullptr, kFace, charSet, 400, false, em, 0));
}

int32_t WidthOf(HACCFONT font, CGlbChar character) {
    int32_t width = 0;
    EXPECT_TRUE(CFMGetCharWidths(font, std::span(&character, 1), std::span(&width, 1)));
    return width;
}

std::vector<support::RecordedMessage> TextOf(const std::vector<uint8_t>& bytes, UDIPORT_TYPE type = UDIPORT_GENERIC) {
    const Played played = support::PlayWmf(bytes, {type});
    EXPECT_EQ(played.result, 0u);
    return played.log->Only(UDIMSG_SIMPLETEXT);
}

constexpr int32_t kSpacing = 60;  ///< Within the widest character, so that upright text stays one run.

/// Where the text "AB" with a spacing of `kSpacing` starts on a generic port: one run upright, its first character
/// when turned.
TamMath::Vector2d OriginOf(uint32_t align, int32_t escapement) {
    WmfBuilder wmf = Start(100, escapement);
    wmf.Record(kSetTextAlign, {static_cast<int32_t>(align)});
    AddText(wmf, {400, 500}, "AB", {kSpacing, kSpacing});
    const auto runs = TextOf(wmf.Finish());
    EXPECT_EQ(runs.size(), escapement == 0 ? 1u : 2u);
    // Turned a quarter, the text runs up the page.
    if (runs.size() == 2 && runs[0].matrix && runs[1].matrix) {
        EXPECT_GT(runs[1].matrix->dy - runs[0].matrix->dy, kSpacing * kUnit - 1);
    }
    return runs.empty() || !runs[0].matrix ? TamMath::Vector2d{} : runs[0].matrix->Origin();
}

TEST(WmfText, AlignmentAndEscapementMoveTheOriginByTheFontsMeasures) {
    const TEXTMETRICW metrics = MetricsOf(100);
    const vek::OwnedFont font = FontOf(100);
    ASSERT_TRUE(font);
    const double width = kSpacing + WidthOf(font.get(), CGlbChar{u'B'});

    const TamMath::Vector2d baseline = OriginOf(kBaseline, 0);
    EXPECT_NEAR(baseline.x, Mapped({400, 500}).x, 1);
    EXPECT_NEAR(baseline.y, Mapped({400, 500}).y, 1);
    const TamMath::Vector2d top = OriginOf(kTop, 0);
    EXPECT_NEAR(top.x, baseline.x, 1);
    EXPECT_NEAR(top.y, baseline.y - metrics.tmAscent * kUnit, 1);
    EXPECT_NEAR(OriginOf(kBaseline | kRight, 0).x, baseline.x - width * kUnit, 1);
    EXPECT_NEAR(OriginOf(kBaseline | kCenter, 0).x, baseline.x - std::trunc(width / 2) * kUnit, 1);

    // Turned a quarter, the baseline runs upward: top alignment moves the origin across it, right alignment along
    // it, and a fraction of a degree turns nothing more.
    for (const int32_t escapement : {900, 905}) {
        const TamMath::Vector2d turned = OriginOf(kTop, escapement);
        EXPECT_NEAR(turned.x - baseline.x, metrics.tmAscent * kUnit, 1) << escapement;
        EXPECT_NEAR(turned.y, baseline.y, 1) << escapement;
        const TamMath::Vector2d right = OriginOf(kBaseline | kRight, escapement);
        EXPECT_NEAR(right.x, baseline.x, 1) << escapement;
        EXPECT_NEAR(right.y - baseline.y, -width * kUnit, 1) << escapement;
    }
}

// The box of the text, by which ports cut it, holds its glyphs above the baseline also when the window turns the y
// axis up.
TEST(WmfText, TheBoxOfTextStandsAboveItsBaselineInAWindowWithYUp) {
    const TEXTMETRICW metrics = MetricsOf(100);
    for (const bool yUp : {false, true}) {
        WmfBuilder wmf = Start(100);
        if (yUp)
            wmf.Record(kSetWindowExt, {-999, 999});
        wmf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)});
        AddText(wmf, {400, yUp ? -500 : 500}, "HH");
        const auto runs = TextOf(wmf.Finish());
        ASSERT_EQ(runs.size(), 1u) << yUp;
        ASSERT_TRUE(runs[0].box && runs[0].matrix) << yUp;
        const double baseline = runs[0].matrix->Origin().y;
        EXPECT_NEAR(baseline, 49900, 100) << yUp;
        EXPECT_GT(runs[0].box->top, baseline + metrics.tmAscent * kUnit / 2) << yUp;
        EXPECT_LE(runs[0].box->bottom, baseline) << yUp;
    }
}

// The words after the string are its spacing only when the record holds exactly one for each character.
TEST(WmfText, SpacingIsReadWhenTheRecordHoldsOneWordForEachCharacter) {
    const vek::OwnedFont font = FontOf(100);
    ASSERT_TRUE(font);
    const std::array<CGlbChar, 2> ab{CGlbChar{u'A'}, CGlbChar{u'B'}};
    std::array<int32_t, 2> advances{};
    ASSERT_TRUE(CFMGetCharPositions(font.get(), ab, advances));
    ASSERT_NE(advances[0], kSpacing);
    const struct {
        std::vector<int32_t> spacing;
        int32_t second;  ///< Where B starts, in logical units.
    } cases[] = {{{kSpacing, kSpacing}, kSpacing}, {{kSpacing, kSpacing, 0}, advances[0]}, {{kSpacing}, advances[0]}};
    for (const auto& c : cases) {
        WmfBuilder wmf = Start(100);
        wmf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)});
        AddText(wmf, {400, 500}, "AB", c.spacing);
        const auto runs = TextOf(wmf.Finish());
        ASSERT_EQ(runs.size(), 1u) << c.spacing.size();
        ASSERT_EQ(runs[0].points.size(), 2u);
        EXPECT_NEAR(runs[0].points[1].x - runs[0].points[0].x, c.second * kUnit, 1) << c.spacing.size();
    }

    // Two characters of two bytes each fill two words: one spacing word for each character follows them.
    constexpr uint8_t kShiftJis = 128;
    const vek::OwnedFont japanese = FontOf(100, kShiftJis);
    ASSERT_TRUE(japanese);
    const std::array<CGlbChar, 2> kana{CGlbChar{u'\u3042'}, CGlbChar{u'\u3044'}};
    ASSERT_TRUE(CFMGetCharPositions(japanese.get(), kana, advances));
    constexpr int32_t kNarrow = 45;
    ASSERT_NE(advances[0], kNarrow);
    const struct {
        std::vector<int32_t> spacing;
        int32_t second;
    } wide[] = {{{kNarrow, kNarrow}, kNarrow}, {{kNarrow}, advances[0]}};
    for (const auto& c : wide) {
        WmfBuilder wmf = Start(100, 0, kShiftJis);
        wmf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)});
        AddText(wmf, {400, 500}, "\x82\xA0\x82\xA2", c.spacing);
        const auto runs = TextOf(wmf.Finish());
        ASSERT_EQ(runs.size(), 1u) << c.spacing.size();
        EXPECT_EQ(runs[0].text, u"\u3042\u3044");
        ASSERT_EQ(runs[0].points.size(), 2u);
        EXPECT_NEAR(runs[0].points[1].x - runs[0].points[0].x, c.second * kUnit, 1) << c.spacing.size();
    }
}

// A clipped text's box is cut by the record's rectangle where that rectangle lies, whichever way the window turns
// the y axis; a rectangle that leaves nothing of the box keeps it whole.
TEST(WmfText, TheRectangleOfClippedTextCutsItsBoxWhereTheRectangleLies) {
    constexpr uint16_t kClipped = 4;
    for (const bool yUp : {false, true}) {
        const int32_t up = yUp ? 1 : -1;  // a logical step toward the top of the glyphs
        const tagPOINT at{400, yUp ? -500 : 500};
        const auto boxOf = [&](uint16_t options, tagRECT rectangle) {
            WmfBuilder wmf = Start(100);
            if (yUp)
                wmf.Record(kSetWindowExt, {-999, 999});
            wmf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)});
            AddText(wmf, at, "HHHH", {}, options, rectangle);
            const auto runs = TextOf(wmf.Finish());
            EXPECT_EQ(runs.size(), 1u) << yUp;
            return runs.size() == 1 && runs[0].box ? *runs[0].box : tagRECT{};
        };
        const tagRECT whole = boxOf(0, {});
        const double baseline = Mapped({0, 500}).y;  // either way round
        ASSERT_GT(whole.right - whole.left, 200 * kUnit) << yUp;
        ASSERT_GT(whole.top, baseline + 50 * kUnit) << yUp;

        // Through the glyphs 30 units above the baseline, and far below it.
        const tagRECT low = boxOf(kClipped, {at.x - 50, at.y + 30 * up, at.x + 5000, at.y - 400 * up});
        EXPECT_NEAR(low.top, baseline + 30 * kUnit, 1) << yUp;
        EXPECT_EQ(low.bottom, whole.bottom) << yUp;
        EXPECT_EQ(low.left, whole.left) << yUp;
        EXPECT_EQ(low.right, whole.right) << yUp;

        // 150 units right of the reference point, from far above to far below.
        const tagRECT narrow = boxOf(kClipped, {at.x - 50, at.y + 400 * up, at.x + 150, at.y - 400 * up});
        EXPECT_NEAR(narrow.right, Mapped({at.x + 150, 0}).x, 1) << yUp;
        EXPECT_EQ(narrow.left, whole.left) << yUp;
        EXPECT_EQ(narrow.top, whole.top) << yUp;
        EXPECT_EQ(narrow.bottom, whole.bottom) << yUp;

        const tagRECT apart = boxOf(kClipped, {at.x + 6000, at.y + 6000, at.x + 7000, at.y + 7000});
        EXPECT_EQ(apart.top, whole.top) << yUp;
        EXPECT_EQ(apart.right, whole.right) << yUp;
    }
}

// However large, an escapement turns the text as its remainder within a turn does.
TEST(WmfText, EscapementsBeyondATurnTurnAsTheirRemainder) {
    const auto charactersOf = [](int32_t escapement) {
        WmfBuilder wmf = Start(100, escapement);
        AddText(wmf, {400, 500}, "AB", {kSpacing, kSpacing});
        return TextOf(wmf.Finish(), UDIPORT_RIP);
    };
    // 3,276 degrees leave 36.
    const std::pair<int32_t, int32_t> cases[] = {{30000, 1200}, {-30000, -1200}, {32767, 360}, {-32768, -360}};
    for (const auto& [escapement, remainder] : cases) {
        const auto got = charactersOf(escapement), want = charactersOf(remainder);
        ASSERT_EQ(got.size(), 2u) << escapement;
        ASSERT_EQ(want.size(), 2u) << escapement;
        for (size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(got[i].matrix && want[i].matrix);
            EXPECT_NEAR(got[i].matrix->m11, want[i].matrix->m11, 1e-9) << escapement;
            EXPECT_NEAR(got[i].matrix->m21, want[i].matrix->m21, 1e-9) << escapement;
            EXPECT_NEAR(got[i].matrix->dx, want[i].matrix->dx, 1) << escapement;
            EXPECT_NEAR(got[i].matrix->dy, want[i].matrix->dy, 1) << escapement;
        }
    }
}

// Text sent character by character goes on past a refused character, and the play reports the refusal even when
// the last character was taken.
TEST(WmfText, ARefusedCharacterIsReportedWhicheverOneItWas) {
    for (const int refused : {0, 1}) {
        WmfBuilder wmf = Start(100);
        AddText(wmf, {400, 500}, "AB");
        const Played played =
            support::PlayWmf(wmf.Finish(), {.type = UDIPORT_RIP, .script = [&](support::PortScript& s) {
                                                s.FailAt(UDIMSG_SIMPLETEXT, UDIRC_FAILED, refused);
                                            }});
        EXPECT_EQ(played.log->Only(UDIMSG_SIMPLETEXT).size(), 2u) << refused;
        EXPECT_EQ(played.result, 1u) << refused;
    }
}

TEST(WmfText, TheCurrentPositionCarriesOnAfterEachText) {
    const vek::OwnedFont font = FontOf(100);
    ASSERT_TRUE(font);
    WmfBuilder wmf = Start(100);
    wmf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline | kUpdateCp)}).Record(kMoveTo, {500, 400});
    for (int i = 0; i < 2; ++i) {
        std::vector<int32_t> words = {2};
        for (int32_t w : WordsOf("AB"))
            words.push_back(w);
        words.insert(words.end(), {0, 0});  // the point, which the current position replaces
        wmf.Record(kTextOut, words, {});
    }
    const auto runs = TextOf(wmf.Finish());
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_TRUE(runs[0].matrix && runs[1].matrix);
    const std::array<CGlbChar, 2> ab{CGlbChar{u'A'}, CGlbChar{u'B'}};
    std::array<int32_t, 2> advances{};
    ASSERT_TRUE(CFMGetCharPositions(font.get(), ab, advances));
    EXPECT_NEAR(runs[0].matrix->dx, Mapped({400, 500}).x, 1);
    EXPECT_NEAR(runs[1].matrix->dx, Mapped({400 + advances[0] + WidthOf(font.get(), ab[1]), 500}).x, 1);
    EXPECT_NEAR(runs[1].matrix->dy, runs[0].matrix->dy, 1);
}

// Justification spreads its extra over the breaks, the remainder one unit at a time from the first break on; the
// character extra goes to every break.
TEST(WmfText, JustificationSpreadsItsRemainderOverTheFirstBreaks) {
    const vek::OwnedFont font = FontOf(100);
    ASSERT_TRUE(font);
    const int32_t spaceWidth = WidthOf(font.get(), GLBCHAR_SPACE);
    struct Case {
        int32_t extra, breaks, charExtra;
        std::array<int32_t, 3> added;  ///< Beyond the space's width, at each break.
    } cases[] = {{8, 3, 0, {3, 2, 2}}, {7, 3, 0, {2, 2, 2}}, {0, 0, 5, {5, 5, 5}}, {7, 3, 1, {3, 3, 3}}};
    for (const Case& test : cases) {
        WmfBuilder wmf = Start(100);
        wmf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)});
        wmf.Record(kSetTextJustification, {test.breaks, test.extra}).Record(kSetTextCharExtra, {test.charExtra});
        AddText(wmf, {100, 500}, "a b c d");
        const auto runs = TextOf(wmf.Finish());
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].points.size(), 7u);
        for (size_t space = 0; space < 3; ++space) {
            const size_t at = 2 * space + 2;  // the letter after the space
            const double step = runs[0].points[at].x - runs[0].points[at - 1].x;
            EXPECT_NEAR(step, (spaceWidth + test.added[space]) * kUnit, 1) << test.extra << " " << space;
        }
    }
}

// Glyph numbers are drawn and spaced as the glyphs they name; Hebrew is shaped into glyphs for a port that takes
// characters one by one, and a space between its words is still a break, which is not drawn.
TEST(WmfText, GlyphNumbersAndRightToLeftTextArriveAsGlyphs) {
    const vek::OwnedFont font = FontOf(100);
    ASSERT_TRUE(font);
    const auto shapedH = CFMCreateFontInformer(font.get())->Shape(u"H");
    ASSERT_EQ(shapedH.size(), 1u);
    const uint16_t h = shapedH[0].index;
    ASSERT_GT(h, 0);
    ASSERT_LT(h, 256);
    ASSERT_NE(h, u'H');

    const auto play = [](std::string_view text, uint16_t options, uint8_t charSet, UDIPORT_TYPE type,
                         int32_t charExtra = 0) {
        WmfBuilder wmf = Start(100, 0, charSet);
        wmf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)}).Record(kSetTextCharExtra, {charExtra});
        AddText(wmf, {100, 500}, text, {}, options);
        return TextOf(wmf.Finish(), type);
    };
    const auto letters = play("HH", 0, 0, UDIPORT_RIP);
    const std::string numbers{static_cast<char>(h), static_cast<char>(h)};
    const auto glyphs = play(numbers, kGlyphIndices, 0, UDIPORT_RIP);
    ASSERT_EQ(letters.size(), 2u);
    ASSERT_EQ(glyphs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(letters[i].matrix && glyphs[i].matrix);
        EXPECT_EQ(glyphs[i].text, std::u16string(1, char16_t{h})) << i;
        EXPECT_NEAR(glyphs[i].matrix->dx, letters[i].matrix->dx, 1) << i;
    }
    // The space's glyph is a break like the space, and glyph 32, whatever it shows, is no space.
    const uint16_t space = CFMCreateFontInformer(font.get())->Shape(u" ").at(0).index;
    ASSERT_LT(space, 256);
    const auto spaced = play("H H", 0, 0, UDIPORT_RIP, 30);
    const auto spacedGlyphs = play(std::string{static_cast<char>(h), static_cast<char>(space), static_cast<char>(h)},
                                   kGlyphIndices, 0, UDIPORT_RIP, 30);
    ASSERT_EQ(spaced.size(), 2u);
    ASSERT_EQ(spacedGlyphs.size(), 3u);
    EXPECT_NEAR(spacedGlyphs.back().matrix->dx, spaced.back().matrix->dx, 1);
    EXPECT_EQ(play(" ", kGlyphIndices, 0, UDIPORT_RIP).size(), 1u);
    // The same numbers as one run on a generic port.
    const auto run = play(numbers, kGlyphIndices, 0, UDIPORT_GENERIC);
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0].text.size(), 2u);

    // "שלום עולם" in the Hebrew code page: shaped, the glyphs come as they are seen, the last letter on the left.
    const std::string_view hebrew = "\xF9\xEC\xE5\xED \xF2\xE5\xEC\xED";
    const vek::OwnedFont hebrewFont = FontOf(100, kHebrew);
    ASSERT_TRUE(hebrewFont);
    const auto informer = CFMCreateFontInformer(hebrewFont.get());
    const auto expected = informer->Shape(u"שלום עולם");
    const auto shaped = play(hebrew, 0, kHebrew, UDIPORT_RIP);
    // In a right-to-left font the break is glyph 3, the space's glyph, which is not sent on its own; in another font
    // that glyph is drawn like any other (above).
    ASSERT_EQ(space, 3);
    ASSERT_EQ(informer->Shape(u" ").at(0).index, space);
    ASSERT_EQ(shaped.size(), expected.size() - 1);
    for (const auto& glyph : shaped)
        EXPECT_NE(glyph.text, std::u16string(1, char16_t{space}));
    const std::string numbered{static_cast<char>(h), static_cast<char>(space), static_cast<char>(h)};
    EXPECT_EQ(play(numbered, kGlyphIndices, kHebrew, UDIPORT_RIP).size(), 2u);
    EXPECT_EQ(shaped.front().text[0], informer->Shape(u"ם").at(0).index);
    EXPECT_EQ(shaped.back().text[0], informer->Shape(u"ש").at(0).index);
    ASSERT_TRUE(shaped.front().matrix && shaped.back().matrix);
    EXPECT_LT(shaped.front().matrix->dx, shaped.back().matrix->dx);
    // A character extra widens the break between the words alone.
    const auto wider = play(hebrew, 0, kHebrew, UDIPORT_RIP, 50);
    ASSERT_EQ(wider.size(), shaped.size());
    EXPECT_NEAR(wider[1].matrix->dx - shaped[1].matrix->dx, 0, 1);
    EXPECT_NEAR(wider.back().matrix->dx - shaped.back().matrix->dx, 50 * kUnit, 1);
    EXPECT_EQ(play(hebrew, 0, kHebrew, UDIPORT_GENERIC).size(), 1u);
}

}  // namespace
