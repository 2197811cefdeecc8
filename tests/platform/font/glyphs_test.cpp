// Outlines and measures, against FreeType called directly.
#include "vekplatform/font/glyphs.h"

#include <ft2build.h>
#include <gmock/gmock.h>
#include FT_FREETYPE_H

#include "support/platform/fonts.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/text/charset.h"

namespace {

using namespace support;
using namespace vek;
using testing::ElementsAre;
using VekCrv::Polycurve;

/// The em of the Liberation and DejaVu fonts, at which document units are font units.
constexpr int32_t kEm = 2048;

// Uses EXPECT because ASSERT returns from the function without a value and so does not compile
// here; a failure is recorded and the test goes on.
Polycurve OutlineOf(const OwnedFont& font, CGlbChar character) {
    Polycurve outline;
    EXPECT_TRUE(CFMGetCharOutline(font.get(), character, outline));
    return outline;
}

// The cell starts at x = 0 and reaches to the advance, so its right edge is the advance: 569 for
// the space of the sans face at this size.
int32_t AdvanceOf(const OwnedFont& font, char16_t code) {
    tagRECT cell{};
    EXPECT_TRUE(CFMGetCharExtents(font.get(), {code}, cell));
    return cell.right;
}

// The empty list lifts the limit on families, so that faces outside the fixed set, such as Nimbus
// Roman or Inter, can be found. The face is looked up after that, as its number depends on what is
// available.
OwnedFont OpenAmongAll(std::u16string_view name, FONTSTYLE style = kFontNormal, const FontAxes& axes = {}) {
    LimitFontFamilies({});
    FontFaceRecord face;
    EXPECT_TRUE(CFMGetFaceFromFamily(name, DEFAULT_CHARSET, face));
    return OpenFont(nullptr, {face.font, style, kEm}, nullptr, axes);
}

void ExpectWellFormed(const Polycurve& outline) {
    for (const Subpath& contour : Subpaths(outline)) {
        // A closed contour repeats its first point at the end, which the next line checks. The
        // letter start is marked on the first contour alone, so a letter of several contours can
        // be told from several letters.
        EXPECT_TRUE(contour.closed() && IsClosed(contour.types.front()));
        EXPECT_EQ(contour.points.front(), contour.points.back());
        EXPECT_EQ(IsLetterStart(contour.types.front()), contour.first == 0);
    }
}

TEST(Glyphs, OutlinesAndAdvancesAreFreeTypes) {
    const struct {
        std::u16string_view family;
        // Superscript, underline and 0x0001 must not affect the choice of face or the outline: the
        // first two rows are compared with the same plain face.
        FONTSTYLE style;
        // A fontconfig pattern that names the file FreeType opens. It has to pick the same face as
        // family and style do, or the comparison means nothing.
        const char* pattern;
    } faces[] = {{kSansFont, kFontNormal | kFontSuperscript | kFontUnderlineMask, "Liberation Sans"},
                 {kSansFont, 0x0001, "Liberation Sans"},
                 {kSansFont, kFontBold, "Liberation Sans:bold"},
                 {kSerifFont, kFontItalic, "Liberation Serif:italic"},
                 {kSerifFont, kFontBoldItalic, "Liberation Serif:bold:italic"},
                 {u"DejaVu Serif", kFontNormal, "DejaVu Serif"},
                 {u"Nimbus Roman", kFontNormal, "Nimbus Roman:fontformat=CFF"}};
    for (const auto& face : faces) {
        const ReferenceFace reference(face.pattern);
        const OwnedFont font = OpenAmongAll(face.family, face.style);
        // Turns the face's own units into document units: 1 for a face of 2048 units to the em,
        // 2.048 for one of 1000.
        const double scale = double{kEm} / reference.get()->units_per_EM;
        // FreeType gives index 0 for a character that a face lacks, so in that case the missing
        // shape is compared on both sides.
        for (const char16_t code : std::u16string_view(u"Ag8%éЖ\u4E66")) {
            SCOPED_TRACE(testing::Message() << face.pattern << " " << int{code});
            const Polycurve outline = OutlineOf(font, {code});
            ExpectWellFormed(outline);
            // Checks one direction: each reference point must occur in our outline, which may hold
            // further points.
            for (const TamMath::Vector2d point : reference.PointsOnOutline(code, kEm))
                EXPECT_THAT(outline.points(), testing::Contains(TamMath::ToPoint(point)));
            // Reads FreeType's glyph slot, which holds the glyph loaded last, so this has to come
            // after PointsOnOutline has been called for the same character.
            EXPECT_NEAR(AdvanceOf(font, code), reference.get()->glyph->metrics.horiAdvance * scale, 0.5);

            Polycurve byIndex;
            EXPECT_TRUE(CFMGetGlyphOutlineData(font.get(), FT_Get_Char_Index(reference.get(), code), byIndex));
            EXPECT_EQ(byIndex, outline);
        }
    }
}

TEST(Glyphs, BlanksAreEmptyAndWhatIsLackingIsTheMissingShape) {
    const OwnedFont font = OpenFont(nullptr, FontInfo(kEm));
    const Polycurve missing = OutlineOf(font, CGlbChar::FromGlyphIndex(0));
    EXPECT_FALSE(missing.empty());
    EXPECT_TRUE(OutlineOf(font, GLBCHAR_SPACE).empty());
    // Half a surrogate pair is not a character, and the index on the next line lies beyond the
    // font's glyphs; both fall back to the missing shape instead of failing.
    EXPECT_EQ(OutlineOf(font, {0xD835}), missing);
    EXPECT_EQ(OutlineOf(font, CGlbChar::FromGlyphIndex(0xFFFF)), missing);

    // Starts out filled, so that the check below shows a failed call emptying it.
    Polycurve outline = missing;
    EXPECT_FALSE(CFMGetCharOutline(nullptr, {u'a'}, outline));
    EXPECT_TRUE(outline.empty());
}

TEST(Glyphs, MeasuresIgnoreTheMatrixAndTheAngle) {
    TXT_FontInfo info = FontInfo(kEm);
    const OwnedFont plain = OpenFont(nullptr, info);
    info.angle = 30'000'000;
    const MATRIX matrix{2, 3, 100, 0, 4, 100};
    const OwnedFont font = OpenFont(nullptr, info, &matrix);
    EXPECT_EQ(OutlineOf(font, {u'R'}), OutlineOf(plain, {u'R'}));
    // Measures the image of a vertical length without the translation: (0, 100) becomes (3 * 100,
    // 4 * 100) = (300, 400), whose length is 500.
    EXPECT_EQ(CFMGetTransformedSize(100, matrix), 500);

    // The published measures of the face that this one stands in for.
    tagRECT cell{};
    ASSERT_TRUE(CFMGetCharExtents(font.get(), GLBCHAR_SPACE, cell));
    EXPECT_EQ(cell, (tagRECT{0, 1854, 569, 434}));
    FontMetrics metrics;
    ASSERT_TRUE(GetFontMetrics(OpenFont(nullptr, FontInfo(2 * kEm)).get(), metrics));
    // At twice the em the measures double: 3708 is 2 * 1854 and 868 is 2 * 434, the top and bottom
    // of the cell above. The descent is a positive distance.
    EXPECT_EQ(std::tuple(metrics.ascent, metrics.descent, metrics.lineGap), std::tuple(3708, 868, 134));

    const auto text = CGlbChar::WStrToGlbStr(u"Ai Ai");
    std::vector<int32_t> values(text.size());
    ASSERT_TRUE(CFMGetCharWidths(font.get(), text, values));
    EXPECT_THAT(values, ElementsAre(1366, 455, 569, 1366, 455));
    ASSERT_TRUE(CFMGetCharPositions(font.get(), text, values));
    // Each value is the right edge of its character, summed from the widths: 1366, 1366 + 455 =
    // 1821, 1821 + 569 = 2390. After the space the sum starts again from zero.
    EXPECT_THAT(values, ElementsAre(1366, 1821, 2390, 1366, 1821));
    // The output must have one entry per character; with 4 entries for 5 characters both calls
    // refuse.
    values.pop_back();
    EXPECT_FALSE(CFMGetCharWidths(font.get(), text, values));
    EXPECT_FALSE(CFMGetCharPositions(font.get(), text, values));
}

TEST(Glyphs, SpacingAddsTheKerning) {
    const ReferenceFace reference("Liberation Serif");
    // At this size a document unit is a font unit, so FreeType's unscaled kerning can be added
    // without conversion.
    const OwnedFont font = OpenFont(nullptr, FontInfo(kEm, kSerifFont));
    int kerned = 0;
    for (const std::u16string_view pair : {u"AV", u"To", u"fi", u"nn"}) {
        FT_Vector kerning{};
        FT_Get_Kerning(reference.get(), FT_Get_Char_Index(reference.get(), pair[0]),
                       FT_Get_Char_Index(reference.get(), pair[1]), FT_KERNING_UNSCALED, &kerning);
        int32_t spacing = 0;
        ASSERT_TRUE(CFMGetNormalCharSpacing(font.get(), {pair[0]}, {pair[1]}, spacing));
        EXPECT_EQ(spacing, AdvanceOf(font, pair[0]) + kerning.x);
        kerned += kerning.x != 0;
    }
    // Guards the loop: if no pair had kerning, the sums above would hold without proving that it
    // is applied.
    EXPECT_EQ(kerned, 2);
}

TEST(Glyphs, IndicesLeadBackToCharacters) {
    const ReferenceFace reference("DejaVu Sans");
    const OwnedFont font = OpenFont(nullptr, FontInfo(kEm, kArabicFont));
    const auto characterOf = [&](char32_t code) {
        return CFMGetUnicodeCharForGlyphIndex(font.get(), FT_Get_Char_Index(reference.get(), code));
    };
    EXPECT_EQ(characterOf(U'ж'), u'ж');
    // The character needs two UTF-16 units and the result has room for one, so the answer is 0, as
    // it is for glyph 0 and for an index out of range.
    EXPECT_EQ(characterOf(U'\U0001D538'), 0);
    EXPECT_EQ(CFMGetUnicodeCharForGlyphIndex(font.get(), 0), 0);
    EXPECT_EQ(CFMGetUnicodeCharForGlyphIndex(font.get(), 0xFFFF), 0);
}

TEST(Glyphs, ASurrogatePairIsOneGlyph) {
    const ReferenceFace reference("DejaVu Sans");
    const OwnedFont font = OpenFont(nullptr, FontInfo(kEm, kArabicFont));
    const auto text = CGlbChar::WStrToGlbStr(u"\U0001D538");
    Polycurve outline;
    ASSERT_TRUE(CFMGetCharOutline(font.get(), text, 0, outline));
    EXPECT_EQ(outline, OutlineOf(font, CGlbChar::FromGlyphIndex(FT_Get_Char_Index(reference.get(), 0x1D538))));
    // The first half of the pair has drawn the whole glyph. The second half succeeds with an empty
    // outline, so a loop over the text neither draws it twice nor stops.
    ASSERT_TRUE(CFMGetCharOutline(font.get(), text, 1, outline));
    EXPECT_TRUE(outline.empty());
}

TEST(Glyphs, MissingFacesAreSynthesised) {
    // Has a single face, so bold and italic must be made from it.
    constexpr std::u16string_view kOneFace = u"Standard Symbols PS";
    const OwnedFont normal = OpenAmongAll(kOneFace);
    const OwnedFont bold = OpenAmongAll(kOneFace, kFontBold);
    // The vertical bar is an upright stroke, so the box around it directly shows added weight and
    // slant.
    const tagRECT bar = TamMath::GetPointsBBox(OutlineOf(normal, {u'|'}).points());
    const tagRECT boldBar = TamMath::GetPointsBBox(OutlineOf(bold, {u'|'}).points());
    const tagRECT slantedBar = TamMath::GetPointsBBox(OutlineOf(OpenAmongAll(kOneFace, kFontItalic), {u'|'}).points());

    const int32_t growth = AdvanceOf(bold, u'|') - AdvanceOf(normal, u'|');
    // An em of 2048 gives 2048 / 24 = 85 units of growth, within 4. The stroke must widen by as
    // much as the advance, while its top stays where it was.
    EXPECT_NEAR(growth, kEm / 24, 4);
    EXPECT_NEAR(TamMath::GetRectWidth(boldBar), TamMath::GetRectWidth(bar) + growth, 4);
    EXPECT_EQ(boldBar.top, bar.top);
    // The slant moves a point to the right by 0.2126 of its height above the baseline, so the
    // right edge is found at the top of the bar.
    EXPECT_NEAR(slantedBar.right, bar.right + 0.2126 * bar.top, 4);
}

TEST(Glyphs, ASymbolFontAnswersToBytesAndToTheSymbolPage) {
    const OwnedFont font = OpenAmongAll(u"Symbol");
    int32_t number = 0;
    FONTSTYLE style = 0;
    uint32_t codePage = 0;
    ASSERT_TRUE(CFMGetIndexAndStyle(font.get(), number, style) && CFMGetCodePage(number, codePage));
    EXPECT_EQ(codePage, 42u);
    EXPECT_EQ(OutlineOf(font, {0xF0B7}), OutlineOf(font, {0xB7}));
    // Without this, the equality above would also hold if both codes gave the missing shape.
    EXPECT_NE(OutlineOf(font, {0xF0B7}), OutlineOf(font, CGlbChar::FromGlyphIndex(0)));
}

TEST(Glyphs, AxesMoveAVariableFontWithinItsRange) {
    constexpr uint32_t kWeight = 0x77676874;
    // The width of the box around 'l' stands for the stem's thickness, and so for the weight in
    // effect.
    const auto stemAt = [](const FontAxes& axes, FONTSTYLE style = kFontNormal) {
        return TamMath::GetRectWidth(
            TamMath::GetPointsBBox(OutlineOf(OpenAmongAll(u"Inter", style, axes), {u'l'}).points()));
    };
    const FontVariationAxis twice[] = {{.tag = kWeight, .value = 100}, {.tag = kWeight, .value = 700}};
    EXPECT_LT(stemAt({{kWeight, 200}}), stemAt({}));
    EXPECT_GT(stemAt({{kWeight, 700}}), stemAt({}));
    // For a tag given twice the later value counts: 700 replaces 100 and matches the family's
    // bold.
    EXPECT_EQ(stemAt(CFMAxesVector2Map(twice)), stemAt({}, kFontBold));
    // A value beyond the axis is held at its end, here 900. On the next line, a tag that the font
    // has no axis for changes nothing.
    EXPECT_EQ(stemAt({{kWeight, 1e300}}), stemAt({{kWeight, 900}}));
    EXPECT_EQ(stemAt({{kWeight + 1, 900}}), stemAt({}));
}

}  // namespace
