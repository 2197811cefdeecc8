// Encodings, characters and languages, against bytes from the published tables.
#include "vekplatform/text/encoding.h"

#include <gmock/gmock.h>

#include "vekplatform/text/character.h"
#include "vekplatform/text/character_type.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/language.h"

namespace {

using namespace TamUtils::DataEncoding;

// Compares conversions between code-page bytes and UTF-16, stored character codes, character
// classes and language identifiers with literal expected values. The two encoding tests run
// through tables of Sample, each pairing the bytes of one code page with their text, and print the
// page when a row fails. The character tests use the same pages through CGlbChar, which can hold a
// glyph index as well as a character. The language tests set a CGlbLang from one form and read it
// back in others.
struct Sample {
    uint32_t codePage;
    std::string_view bytes;
    std::u16string_view text;
};

TEST(Encoding, TextAndBytesCorrespondInEveryPage) {
    // In the 932 row the second byte of 表 is 0x5C, the same as a backslash, so the bytes must be
    // read in pairs from the left. In the 1361 row the trail byte is written \x65 because a plain
    // e would be taken as part of the escape before it. Pages 0 and 54321 read 0x80 as €, just as
    // 1252 does.
    const Sample samples[] = {
        {1252, "a\x80\xE9\x81", u"a€é\u0081"},
        {1250, "\xA3\xE8", u"Łč"},
        {1251, "\xC6\xFF", u"Жя"},
        {1253, "\xD9", u"Ω"},
        {1254, "\xFD", u"ı"},
        {1255, "\xF9\xD1", u"\u05E9\u05C1"},
        {1256, "\xC7", u"\u0627"},
        {1257, "\xE0", u"ą"},
        {1258, "\xE2\xEC", u"â\u0301"},
        {874, "\xA1", u"ก"},
        {437, "\x82", u"é"},
        {10000, "\x8E", u"é"},
        {932, "\x95\\\xB1\\\x81\xE0", u"表ｱ\\≒"},
        {936, "\xD6\xD0z", u"中z"},
        {949, "\xC7\xD1", u"한"},
        {950, "\xA4\xA4", u"中"},
        {1361, "\xD0\x65", u"한"},
        {42, "\t \xB7", u"\t\uF020\uF0B7"},
        {65001, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"aé€\U0001F600"},
        {0, "\x80", u"€"},
        {54321, "\x80", u"€"},
    };
    // Each row is checked in both directions, so a pair belongs here only if its text encodes back
    // to exactly the same bytes.
    for (const Sample& sample : samples) {
        EXPECT_EQ(AnsiDecode(sample.bytes, sample.codePage), sample.text) << sample.codePage;
        EXPECT_EQ(AnsiEncode(sample.text, sample.codePage), sample.bytes) << sample.codePage;
    }
}

TEST(Encoding, BadBytesAreReplacedAndSwallowNothingAfterThem) {
    // A lead byte with no valid trail byte is replaced alone: 0x95 before a newline gives U+FFFD
    // and the newline survives. In UTF-8 the cut-off start E2 82 counts as one error, while each
    // byte of C0 AF and of the encoded surrogate ED A0 80 counts as its own.
    const Sample samples[] = {
        {932, "a\x95", u"a\uFFFD"},
        {932, "\x95\nz", u"\uFFFD\nz"},
        {1253, "\xFFz", u"\uFFFDz"},
        {65001, "\xE2\x82z\xF0", u"\uFFFDz\uFFFD"},
        {65001, "\xC0\xAF", u"\uFFFD\uFFFD"},
        {65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {65001, "\xF4\x90z", u"\uFFFD\uFFFDz"},
    };
    for (const Sample& sample : samples)
        EXPECT_EQ(AnsiDecode(sample.bytes, sample.codePage), sample.text) << sample.codePage;
    EXPECT_EQ(AnsiEncode(u"aЖ"), "a?");
    // Each unpaired surrogate is written as EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(Utf8Encode(u"\xD800z\xDC00"), "\xEF\xBF\xBDz\xEF\xBF\xBD");
}

TEST(Character, LegacyCodesComeBackAsTheCharactersTheyWere) {
    const struct {
        uint32_t codePage;
        char16_t unit;
        uint16_t legacy;
    } cases[] = {{1252, u'€', 0x80}, {932, u'表', 0x955C}, {42, 0xF0B7, 0xB7}, {42, u'•', 0x2022}, {1252, u'Ж', 0x416}};
    // A character the page can encode is stored as its code, with the lead byte high: 表 becomes
    // 0x955C. One it cannot encode, such as Ж in 1252, is stored as its Unicode value, 0x416.
    for (const auto& [codePage, unit, legacy] : cases) {
        EXPECT_EQ(CGlbChar{unit}.ExportLegacyWCHAR_FileIO(codePage), legacy);
        CGlbChar character;
        character.ImportLegacyWCHAR_FileIO(legacy, codePage);
        EXPECT_EQ(character, CGlbChar{unit});
    }
    // Here the missing character becomes '?', from which it cannot be restored, so this case stays
    // out of the round trip above.
    EXPECT_EQ(CGlbChar{u'한'}.ExportLegacyWCHAR_FileIO(932), '?');
}

TEST(Character, ConversionStopsAtTheEndOfTheBuffer) {
    // The first element starts as a glyph index to show that conversion overwrites it completely.
    // The span covers two of the three elements, so b is dropped and the last stays a default
    // character, which is where strlen stops.
    CGlbChar buffer[3] = {CGlbChar::FromGlyphIndex(9)};
    EXPECT_EQ(CGlbChar::MBCharToGlbChar_Buff("\x95\\ab", std::span(buffer, 2), 932), 2u);
    EXPECT_THAT(buffer, testing::ElementsAre(CGlbChar{u'表'}, CGlbChar{u'a'}, CGlbChar{}));
    EXPECT_EQ(CGlbChar::strlen(buffer), 2u);
}

TEST(Character, UpperCaseIsUnicodesAndSparesGlyphIndices) {
    auto text = CGlbChar::WStrToGlbStr(u"iéжωß1");
    // This glyph index has the same number as the letter a and must stay as it is. ß stays too,
    // because its capital form SS would need two characters.
    text.push_back(CGlbChar::FromGlyphIndex('a'));
    for (CGlbChar& character : text)
        character.CharUpperW();
    EXPECT_EQ(CGlbChar::GlbStrToWStr(text), u"IÉЖΩß1a");
}

TEST(Character, SpacesAndPunctuationAreToldFromLetters) {
    // The characters of the first loop must have at least one of these bits, those of the second
    // none.
    constexpr uint16_t kNeutral = C1_SPACE | C1_PUNCT | C1_CNTRL | C1_BLANK;
    for (const char16_t unit : std::u16string_view(u" \t.\u00A0\u2014\u3002"))
        EXPECT_NE(GetStringTypeW(unit) & kNeutral, 0) << int{unit};
    for (const char16_t unit : std::u16string_view(u"a7Ж表\u05E9\uF041"))
        EXPECT_EQ(GetStringTypeW(unit) & kNeutral, 0) << int{unit};
}

TEST(Language, CharacterSetLeadsToIdentifierCodePageAndCategory) {
    using enum LanguageCategory;
    const struct {
        uint8_t charSet;
        uint32_t packed;
        uint16_t id;
        uint32_t codePage;
        LanguageCategory category;
    } cases[] = {
        {SYMBOL_CHARSET, 5590597, 0x409, 1252, Latin},
        {SHIFTJIS_CHARSET, 5132362, 0x411, 932, EastAsian},
        {ARABIC_CHARSET, 4280897, 0x401, 1256, ComplexScript},
    };
    for (const auto& expected : cases) {
        CGlbLang language;
        language.SetFromCharSet(expected.charSet);
        EXPECT_EQ(language.Packed(), expected.packed);
        EXPECT_EQ(language.GetWinLangID(), expected.id);
        EXPECT_EQ(language.GetCodePage(), expected.codePage);
        EXPECT_EQ(language.GetLangCat(), expected.category);
    }
}

TEST(Language, StoredFormsAreReadAndNonsenseChangesNothing) {
    // One object serves the whole test: the last check finds Russian, 0x419, only because the
    // three refused calls after it left the language alone.
    CGlbLang language;
    EXPECT_TRUE(language.SetFromIO_LegacyIntFmt(0x0809));
    EXPECT_EQ(language.GetIO_StrFmt(), u"ENG");
    EXPECT_TRUE(language.SetFromWTLang(0x1407));  // German of Liechtenstein.
    EXPECT_EQ(language.GetIO_StrFmt(), u"DEU");
    EXPECT_TRUE(language.SetFromIO_StrFmt(u"rus"));
    EXPECT_FALSE(language.SetFromIO_StrFmt(u"r1s"));
    EXPECT_FALSE(language.SetFromIO_LegacyIntFmt(0xFFFFFFFF));
    EXPECT_FALSE(language.SetFromWTLang(0));
    EXPECT_EQ(language.GetIO_LegacyIntFmt(), 0x419u);
}

}  // namespace
