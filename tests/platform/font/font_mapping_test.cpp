// Font numbers, the mapping of names, and fallback.
#include "vekplatform/font/font_mapping.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/platform/fonts.h"
#include "support/platform/paths.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/text/charset.h"

namespace {

using namespace support;
using namespace vek;

// Checks which font number a name and character set lead to, what that number then answers, and
// which font steps in when a name, language or character is not covered. Each test starts from
// UseFixedFonts, so the expected families rest on that set. A test gets a number by mapping a name
// or from FontNumber and puts it to the CFM calls; NameOf leads back from the number to the
// family, with "(none)" for a number that names no face. The later tests cover lifetime: counted
// starts and shutdowns of the manager, handles that outlive it, and several threads.
std::u16string NameOf(int32_t font) {
    FontFaceRecord face;
    return CFMGetFace(font, face) ? face.name : u"(none)";
}

// Searches the memory map of this process for the name as a substring, which tells a file that is
// mapped from one that is merely known to the manager. It relies on Linux's /proc.
bool IsFileMapped(const char* name) {
    return ReadFile("/proc/self/maps").find(name) != std::string::npos;
}

class Fonts : public testing::Test {
    void SetUp() override { UseFixedFonts(); }
};

TEST_F(Fonts, NamesMapToTheirFamilyOrToASubstitute) {
    const struct {
        // An owning string keeps its length, so a name can hold a null: 16 units are the 11 of
        // "Courier New", the null and the 4 of "junk". That row expects the same result as the
        // bare name.
        std::u16string name;
        uint8_t charSet;
        std::u16string_view family;
        // Follows the character set asked for and not the family: Liberation Serif answers 1252
        // for ANSI_CHARSET but 1253 for GREEK_CHARSET.
        uint32_t codePage;
    } cases[] = {
        {u"liberation SERIF", ANSI_CHARSET, u"Liberation Serif", 1252},
        {u"DejaVu Sans Mono", DEFAULT_CHARSET, u"DejaVu Sans Mono", 1252},
        {u"Arial", RUSSIAN_CHARSET, u"Liberation Sans", 1251},
        {u"Times New Roman", GREEK_CHARSET, u"Liberation Serif", 1253},
        {std::u16string(u"Courier New\0junk", 16), SYMBOL_CHARSET, u"Liberation Mono", 42},
        {u"Arial", ARABIC_CHARSET, u"DejaVu Sans", 1256},  // Arial's stand-in has no Arabic.
        {u"@Arial", SHIFTJIS_CHARSET, u"@Liberation Sans", 932},
        {u"No Such Face:family=Liberation Mono", ANSI_CHARSET, u"DejaVu Sans", 1252},
        {std::u16string(100000, 0xD800), ANSI_CHARSET, u"DejaVu Sans", 1252},
        {u"", ANSI_CHARSET, u"DejaVu Sans", 1252},
    };
    for (const auto& c : cases) {
        // The distance from the array's start is the row's index, which works because c is a
        // reference; a copy would have an unrelated address.
        SCOPED_TRACE(&c - cases);
        int32_t font = 0;
        FONTSTYLE style = 0;
        uint32_t codePage = 0;
        ASSERT_TRUE(CFMMapFont(c.name, c.charSet, kFontBold | kFontStrikeOut, font, style));
        EXPECT_EQ(NameOf(font), c.family);
        // Strikeout does not select a face, yet it has to come back with the style.
        EXPECT_EQ(style, kFontBold | kFontStrikeOut);
        EXPECT_TRUE(CFMGetCodePage(font, codePage));
        EXPECT_EQ(codePage, c.codePage);
        EXPECT_EQ(CFMIsRTLFont(font), c.charSet == ARABIC_CHARSET);
        EXPECT_EQ(CFMIsVerticalFont(font), c.name.starts_with(u'@'));
    }
}

TEST_F(Fonts, FamiliesAreNumberedInOrderAndOtherNumbersNameNone) {
    // Ends as the highest number in use, because the walk stops at the first number whose
    // successor has no name. The strict comparison on the way also rules out two families that
    // differ just in case.
    int32_t count = 1;
    for (; NameOf(count + 1) != u"(none)"; ++count)
        EXPECT_LT(CompareNoCase(NameOf(count), NameOf(count + 1)), 0);
    EXPECT_GE(count, 6);

    // The last value has a character set above bit 16 but zero in the low 16 bits, so a character
    // set without a family must name nothing either.
    for (const int32_t font : {kNoFont, kUnsetFont, count + 1, RUSSIAN_CHARSET << 16}) {
        // The 7 is a marker: it must still be there after the call, so a failing query leaves its
        // output alone.
        uint32_t codePage = 7;
        Panose panose{};
        EXPECT_FALSE(CFMGetCodePage(font, codePage));
        EXPECT_EQ(codePage, 7u);
        EXPECT_FALSE(CFMGetPanoseNumber(font, kFontNormal, panose));
        EXPECT_FALSE(CFMIsFontEmbeddingAllowed(font, kFontNormal));
        EXPECT_FALSE(CFMIsVerticalFont(font));
        EXPECT_FALSE(CFMCreateICFMFONT(font, kFontNormal));
    }

    // The two special numbers open nothing, whereas a number past the last family, tried below,
    // opens the default font and keeps the style that was asked for.
    EXPECT_FALSE(OpenFont(nullptr, {kNoFont, kFontNormal, 100}));
    EXPECT_FALSE(OpenFont(nullptr, {kUnsetFont, kFontNormal, 100}));
    int32_t used = 0;
    FONTSTYLE style = 0;
    // The temporary handle lives until the end of the full expression, so the raw pointer is valid
    // during the call and closed right after it.
    ASSERT_TRUE(CFMGetIndexAndStyle(OpenFont(nullptr, {count + 1, kFontSubscript, 100}).get(), used, style));
    EXPECT_EQ(used, CFMGetDefaultFontNum());
    EXPECT_EQ(style, kFontSubscript);
}

TEST_F(Fonts, ClassificationAndLicenceComeFromTheFace) {
    Panose panose{};
    ASSERT_TRUE(CFMGetPanoseNumber(FontNumber(), kFontNormal, panose));
    EXPECT_EQ(panose, (Panose{2, 11, 6, 4, 2, 2, 2, 2, 2, 4}));
    ASSERT_TRUE(CFMGetPanoseNumber(FontNumber(), kFontBold, panose));
    // The third PANOSE digit is the weight. The bold face has to give its own 7, not the 6 of the
    // regular face.
    EXPECT_EQ(panose[2], 7);

    // Starts at a value other than the expected one, so the zero below proves that the call wrote
    // it.
    uint32_t flags = 99;
    EXPECT_TRUE(CFMIsFontEmbeddingAllowed(FontNumber(kArabicFont), kFontNormal, &flags));
    EXPECT_EQ(flags, 0u);
}

TEST_F(Fonts, AListMapsAllItsEntriesAtOnce) {
    const auto list = CFMBeginMapFonts();
    // Adding an entry returns the index under which its result is fetched later. No result can be
    // had until CFMMapFontsEx has run.
    const int32_t serif = CFMAddFontInfoToBeMapped(*list, u"Times New Roman", ANSI_CHARSET, kFontItalic);
    const int32_t sans = CFMAddFontInfoToBeMapped(*list, u"Arial", GREEK_CHARSET, kFontBold);
    int32_t font = 0;
    FONTSTYLE style = 0;
    EXPECT_FALSE(CFMGetFontMapping(*list, serif, font, style));

    ASSERT_EQ(CFMMapFontsEx(*list), 0);
    ASSERT_TRUE(CFMGetFontMapping(*list, serif, font, style));
    EXPECT_EQ(std::pair(font, style), std::pair(FontNumber(kSerifFont), kFontItalic));
    ASSERT_TRUE(CFMGetFontMapping(*list, sans, font, style));
    EXPECT_EQ(std::pair(font, style), std::pair(FontNumber(kSansFont, GREEK_CHARSET), kFontBold));
    EXPECT_FALSE(CFMGetFontMapping(*list, -1, font, style));
    // sans was the last entry added, so this index is one past the end.
    EXPECT_FALSE(CFMGetFontMapping(*list, sans + 1, font, style));

    CFMEndMapFonts(*list);
    // The list object still exists here, but ending the mapping has dropped its results.
    EXPECT_FALSE(CFMGetFontMapping(*list, serif, font, style));
}

TEST_F(Fonts, WithoutFontsEverythingFailsCleanly) {
    // No installed family bears this name, so the limit leaves the manager without a font.
    LimitFontFamilies({u"No Such Family"});
    int32_t font = 5;
    FONTSTYLE style = 0;
    EXPECT_FALSE(CFMMapFont(u"Arial", ANSI_CHARSET, kFontNormal, font, style));
    EXPECT_FALSE(CFMFindFontForLanguageID(0x0409, font));
    // Both failed calls above were given this variable and must have left the 5 in place.
    EXPECT_EQ(font, 5);
    EXPECT_EQ(CFMGetDefaultFontNum(), kNoFont);
    EXPECT_FALSE(OpenFont(nullptr, {1, kFontNormal, 100}));

    const auto list = CFMBeginMapFonts();
    CFMAddFontInfoToBeMapped(*list, u"Arial", ANSI_CHARSET, kFontNormal);
    EXPECT_NE(CFMMapFontsEx(*list), 0);
}

TEST_F(Fonts, ScriptWordsBecomeCharacterSets) {
    const struct {
        std::u16string name;
        std::u16string_view plain;
        uint8_t charSet;
    } cases[] = {{u"Arial CYR", u"Arial", RUSSIAN_CHARSET},
                 {u"Times New Roman (Hebrew)", u"Times New Roman", HEBREW_CHARSET},
                 {u"Grace", u"Grace", DEFAULT_CHARSET},
                 {u" CE", u" CE", DEFAULT_CHARSET}};
    // Copies each row, because the call shortens the name in place and the table is const.
    for (auto c : cases) {
        uint8_t charSet = DEFAULT_CHARSET;
        EXPECT_EQ(WFontNameScriptCharSet::MapFontNameScriptToFontNameAndCharset(c.name, charSet),
                  c.charSet != DEFAULT_CHARSET);
        // "Grace" ends in the letters of a script word but has no space before them, and " CE"
        // would have no name left without the word. Both stay whole, and the character set stays
        // at its default.
        EXPECT_EQ(c.name, c.plain);
        EXPECT_EQ(charSet, c.charSet);
    }
}

TEST_F(Fonts, FallbackKeepsAFontThatCoversAndReplacesOneThatDoesNot) {
    const int32_t sans = FontNumber();
    const int32_t arabic = FontNumber(kArabicFont, ARABIC_CHARSET);
    // Takes the font by value, since the call writes its answer into that argument; sans and
    // arabic stay unchanged for the later checks.
    const auto forLanguage = [](uint16_t language, int32_t font) {
        return CFMFindFontForLanguageID(language, font) ? font : kNoFont;
    };
    EXPECT_EQ(forLanguage(0x0419, sans), sans);
    EXPECT_EQ(forLanguage(0x0401, sans), arabic);
    EXPECT_EQ(forLanguage(0x0411, sans), sans);  // No font has Japanese.
    // With no covering font a valid start is kept, as above, but 5000 is not worth keeping: the
    // answer is a real family with the language's character set.
    EXPECT_EQ(forLanguage(0x0411, 5000), FontNumber(kArabicFont, SHIFTJIS_CHARSET));

    const struct {
        CGlbChar character;
        // When this is false, the font and language must keep the values they went in with. The
        // last row gives the number 0x0628 as a glyph index, which must not be looked up as the
        // Arabic letter of the second row.
        bool found;
        int32_t font;
        CGlbLang language;
    } cases[] = {{{u'ж'}, true, sans, kLanguageEnglish},
                 {{u'\u0628'}, true, arabic, kLanguageArabic},
                 {{u'\u4E66'}, false, sans, kLanguageEnglish},
                 {CGlbChar::FromGlyphIndex(0x0628), true, sans, kLanguageEnglish}};
    for (const auto& c : cases) {
        int32_t font = sans;
        CGlbLang language = kLanguageEnglish;
        EXPECT_EQ(CFMGetValidFontAndLangFromChar(c.character, font, language), c.found);
        EXPECT_EQ(font, c.font);
        EXPECT_EQ(language, c.language);
        // Empties the cache between rows, so that an answer cannot come from an earlier one.
        CFMClearFontThatSupportsCache();
    }

    EXPECT_EQ(CFMChangeScriptForLangCat(sans, LanguageCategory::Latin), sans);
    // The family stays and just the character set changes, as it already fits the category.
    EXPECT_EQ(CFMChangeScriptForLangCat(arabic, LanguageCategory::Latin), FontNumber(kArabicFont));
    EXPECT_TRUE(CFMIsRTLFont(CFMChangeScriptForLangCat(sans, LanguageCategory::ComplexScript)));
    EXPECT_EQ(CFMChangeScriptForLangCat(sans, LanguageCategory::EastAsian), kNoFont);
}

TEST_F(Fonts, AFileIsOpenOnlyFromItsFirstHandleUntilShutdownAndItsLastHandle) {
    constexpr char kFile[] = "LiberationMono-BoldItalic";
    // Starts are counted: two of them need two shutdowns, which come at different points below.
    ASSERT_TRUE(CFMInitFontManager());
    ASSERT_TRUE(CFMInitFontManager());
    const TXT_FontInfo info = FontInfo(1000, u"Liberation Mono", kFontBoldItalic);
    // Starting the manager and looking up the family's number have not opened the file yet.
    EXPECT_FALSE(IsFileMapped(kFile));

    OpenFont(nullptr, info).reset();
    // One start is still outstanding, so the file stays mapped though no handle is left.
    CFMShutdownFontManager();
    EXPECT_TRUE(IsFileMapped(kFile));

    OwnedFont font = OpenFont(nullptr, info);
    // This balances the second start while a handle is open. The handle must go on working, and
    // its reset below is what finally unmaps the file.
    CFMShutdownFontManager();
    EXPECT_EQ(SetText(font.get(), u"ab").positions[1].x, 600);
    font.reset();
    EXPECT_FALSE(IsFileMapped(kFile));
}

TEST_F(Fonts, ThreadsShareFacesWhileTheManagerRestarts) {
    // Declared before the threads, as is work, so both outlive them: jthread joins in its
    // destructor and locals are destroyed in reverse order.
    const TXT_FontInfo info = FontInfo(2048);
    const auto work = [&] {
        // Runs from '!' to '}', leaving out the space, whose outline would be empty.
        for (char16_t code = u'!'; code < u'~'; ++code) {
            VekCrv::Polycurve outline;
            // Opens a new handle for each character, so that opening and closing keep overlapping
            // with the restarts in the loop below.
            EXPECT_TRUE(CFMGetCharOutline(OpenFont(nullptr, info).get(), {code}, outline));
            EXPECT_FALSE(outline.empty());
        }
    };
    const std::jthread workers[] = {std::jthread(work), std::jthread(work), std::jthread(work)};
    for (int i = 0; i < 3; ++i) {
        CFMInitFontManager();
        // A restart must give the family the same number, or info would go stale in the running
        // threads.
        EXPECT_EQ(FontNumber(), info.fontId);
        CFMShutdownFontManager();
    }
}

}  // namespace
