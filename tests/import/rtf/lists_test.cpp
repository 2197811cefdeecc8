// List numbers: the converters of the numbering systems, and the numbers that a document's list tables give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "import/rtf/lists.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/rtf.h"
#include "vekplatform/io/archive_creator.h"

namespace {

using namespace NumberedListItemGenerator;
using ::testing::ElementsAre;

/// Roman numerals by the greedy rule, written apart from the converter's tables.
std::u16string Roman(unsigned int n) {
    // The subtractive pairs stand in the table as signs of their own, in falling order, so taking
    // the largest sign that still fits is enough: 1994 gives M, then CM for 900, XC for 90 and IV
    // for 4.
    constexpr std::pair<unsigned int, const char16_t*> kSigns[] = {
        {1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
        {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
    std::u16string text;
    for (const auto& [value, sign] : kSigns) {
        for (; n >= value; n -= value)
            text += sign;
    }
    return text;
}

// Roman() and the converter share no table, so a wrong entry in one of them shows up as a
// difference. The comparison stops at 3999, the last number that needs no more than three Ms in a
// row.
TEST(NumberedList, RomanNumeralsAgreeWithTheGreedyRule) {
    for (unsigned int n = 1; n <= 3999; ++n) {
        String upper;
        ASSERT_TRUE(iToRoman(n, upper, true));
        ASSERT_EQ(upper, Roman(n)) << n;
    }
    String text;
    EXPECT_TRUE(iToRoman(9999, text, false));
    EXPECT_EQ(text, u"mmmmmmmmmcmxcix");
    // 0 and 10000 are the nearest numbers on either side of the range. A refusal must leave the
    // string as it was, so it starts as x and not empty, which would hide a cleared output.
    for (const unsigned int outside : {0u, 10000u}) {
        String untouched = u"x";
        EXPECT_FALSE(iToRoman(outside, untouched, true));
        EXPECT_EQ(untouched, u"x");
    }
}

/// Reads a Kanji, Taiwanese or Hebrew number back, as a reader of those scripts would.
unsigned int ReadPositional(const std::u16string& text, std::u16string_view digits, std::u16string_view units) {
    // A digit waits in pending until the next unit multiplies it, and a last digit without a unit
    // is added at the end: three, hundred, two, ten, one reads as 3 * 100 + 2 * 10 + 1 = 321. The
    // sum holds below 100000, where the ten thousands take a single digit.
    unsigned int total = 0;
    unsigned int pending = 0;
    bool hasDigit = false;
    for (const char16_t c : text) {
        // The position of a digit in the string is its value, so digits must list zero to nine in
        // order. A zero sets pending to 0 and the next digit replaces it, so a zero between places
        // adds nothing.
        if (const size_t d = digits.find(c); d != std::u16string_view::npos) {
            pending = static_cast<unsigned int>(d);
            hasDigit = true;
            continue;
        }
        const size_t u = units.find(c);
        // Signs in neither string are passed over. The ordinary Taiwanese texts depend on it:
        // their zero mark U+96F6 is not among the kanji digits, and 1001, written one, thousand,
        // zero mark, one, still reads as 1000 + 1.
        if (u == std::u16string_view::npos)
            continue;
        static constexpr unsigned int kPowers[] = {10, 100, 1000, 10000};
        // A unit with no digit before it counts once, as in the kanji 1001, which opens with a
        // bare thousand sign. The order of units must match kPowers.
        total += (hasDigit ? pending : 1) * kPowers[u];
        pending = 0;
        hasDigit = false;
    }
    return total + pending;
}

unsigned int ReadHebrew(const std::u16string& text) {
    // The letters run parallel to kValues, 22 of each: units, tens from the tenth letter on, then
    // hundreds up to 400. The code points skip the final forms, which Unicode places just before
    // their ordinary letters.
    constexpr std::u16string_view kLetters =
        u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DB"
        u"\u05DC\u05DE\u05E0\u05E1\u05E2\u05E4\u05E6\u05E7\u05E8\u05E9\u05EA";
    constexpr unsigned int kValues[] = {1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  20,
                                        30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400};
    unsigned int total = 0;
    // The values are added whatever the order of the letters, so 500 reads back from 400 + 100 and
    // 900 from 400 + 400 + 100. The order itself is pinned by the Hebrew rows of
    // ConvertersKeepTheirRanges.
    for (const char16_t c : text)
        total += kValues[kLetters.find(c)];
    return total;
}

// Reading back proves the value but not the spelling: 1001 reads the same with or without its zero
// mark, and ten the same with or without a leading one. The exact spellings are in
// ConvertersKeepTheirRanges.
TEST(NumberedList, PositionalSystemsReadBackToTheirNumbers) {
    constexpr std::u16string_view kKanjiDigits = u"\u3007\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D";
    constexpr std::u16string_view kKanjiUnits = u"\u5341\u767E\u5343\u4E07";
    constexpr std::u16string_view kFinancialDigits = u"\u96F6\u58F9\u8CB3\u53C3\u8086\u4F0D\u9678\u67D2\u634C\u7396";
    constexpr std::u16string_view kFinancialUnits = u"\u62FE\u4F70\u4EDF\u842C";
    constexpr std::u16string_view kLegalDigits = u"\u3007\u58F1\u5F10\u53C2\u56DB\u4F0D\u516D\u4E03\u516B\u4E5D";
    constexpr std::u16string_view kLegalUnits = u"\u62FE\u767E\u9621\u842C";
    for (unsigned int n = 0; n <= 32767; ++n) {
        String kanji, legal, financial, ordinary;
        ASSERT_TRUE(iToKanjiDB2(n, kanji));
        ASSERT_TRUE(iToKanjiDB3(n, legal));
        ASSERT_TRUE(iToTaiwaneseDB2(n, financial, false));
        ASSERT_TRUE(iToTaiwaneseDB3(n, ordinary, false));
        ASSERT_EQ(ReadPositional(kanji, kKanjiDigits, kKanjiUnits), n) << n;
        ASSERT_EQ(ReadPositional(legal, kLegalDigits, kLegalUnits), n) << n;
        ASSERT_EQ(ReadPositional(financial, kFinancialDigits, kFinancialUnits), n) << n;
        // This system shares the first three kanji units but writes ten thousand as U+842C, not
        // U+4E07, so the fourth unit is replaced.
        ASSERT_EQ(ReadPositional(ordinary, kKanjiDigits, std::u16string(kKanjiUnits.substr(0, 3)) + u"\u842C"), n) << n;
    }
    for (unsigned int n = 1; n <= 1000; ++n) {
        String hebrew;
        ASSERT_TRUE(iToHebrew(n, hebrew));
        ASSERT_EQ(ReadHebrew(hebrew), n) << n;
    }
    String none;
    EXPECT_FALSE(iToKanjiDB2(32768, none));
    EXPECT_FALSE(iToHebrew(1001, none));
    EXPECT_FALSE(iToHebrew(0, none));
}

struct Case {
    bool (*convert)(unsigned int, String&);
    unsigned int n;
    std::u16string text;  ///< Empty: out of range.
};

bool LatinLower(unsigned int n, String& out) {
    return iToLatin(n, out, false);
}
bool RussianLower(unsigned int n, String& out) {
    return iToRussian(n, out, false);
}
bool AiueoFull(unsigned int n, String& out) {
    return iToKatakanaAiueo(n, out, true);
}
// Half-width kana are asked for, yet item 25 is expected as U+30F0, a full-width sign: Unicode has
// no half-width form of that kana.
bool IrohaHalf(unsigned int n, String& out) {
    return iToKatakanaIroha(n, out, false);
}
bool FinancialTraditional(unsigned int n, String& out) {
    return iToTaiwaneseDB2(n, out, false);
}
bool OrdinaryTraditional(unsigned int n, String& out) {
    return iToTaiwaneseDB3(n, out, false);
}
bool OrdinarySimplified(unsigned int n, String& out) {
    return iToTaiwaneseDB3(n, out, true);
}

TEST(NumberedList, ConvertersKeepTheirRanges) {
    // Many rows sit at or just past the end of a range or cycle. The alphabets repeat their letter
    // once more after a full pass: 53 in Latin is (53 - 1) / 26 + 1 = 3 times a, and 30 in Russian
    // is twice the first of 29 letters. Katakana and Ganada start over instead, so 47 gives the
    // first of 46 signs and 15 the first of 14.
    const Case cases[] = {
        {LatinLower, 26, u"z"},
        {LatinLower, 27, u"aa"},
        {LatinLower, 53, u"aaa"},
        {LatinLower, 0, u""},
        {RussianLower, 30, u"\u0430\u0430"},
        {AiueoFull, 47, u"\u30A2"},
        {IrohaHalf, 25, u"\u30F0"},
        {iToKoreanGanada, 15, u"\uAC00"},
        {iToCircle, 20, u"\u2473"},
        {iToCircle, 21, u""},
        {iToZodiac2, 11, u"\u620D"},
        {iToZodiac2, 13, u""},
        {iToArabicLeadingZero, 7, u"07"},
        {iToArabicLeadingZero, 123, u"123"},
        {iToHindi, 0, u"\u0966"},
        {iToDoubleByte, 12, u"\uFF11\uFF12"},
        {iToKanjiDB1, 10, u"\u4E00\u3007"},
        {iToKanjiDB2, 1001, u"\u5343\u4E00"},
        {iToKanjiDB2, 10000, u"\u4E00\u4E07"},
        {iToAlifBaTah, 29, u"\u0623\u200C\u0623\u200C"},
        // Where a digit 1 is written and where a run of zeros leaves its mark.
        {iToKanjiDB3, 10, u"\u58F1\u62FE"},
        {iToKanjiDB3, 110, u"\u58F1\u767E\u62FE"},
        {iToKanjiDB3, 1100, u"\u58F1\u9621\u767E"},
        {FinancialTraditional, 1001, u"\u58F9\u4EDF\u96F6\u58F9"},
        {FinancialTraditional, 1010, u"\u58F9\u4EDF\u96F6\u58F9\u62FE"},
        {FinancialTraditional, 20304, u"\u8CB3\u842C\u96F6\u53C3\u4F70\u96F6\u8086"},
        {OrdinaryTraditional, 10, u"\u5341"},
        {OrdinaryTraditional, 110, u"\u4E00\u767E\u4E00\u5341"},
        {OrdinaryTraditional, 1001, u"\u4E00\u5343\u96F6\u4E00"},
        {OrdinarySimplified, 10001, u"\u4E00\u4E07\u96F6\u4E00"},
        {iToHebrew, 15, u"\u05D8\u05D5"},
        {iToHebrew, 500, u"\u05EA\u05E7"},
        {iToHebrew, 900, u"\u05EA\u05EA\u05E7"},
        {iToHebrew, 1000, u"\u05EA\u05EA\u05E8"},
    };
    for (const Case& c : cases) {
        String text;
        // The text is also compared after a refusal, so an empty row demands both the false result
        // and an output left empty.
        EXPECT_EQ(c.convert(c.n, text), !c.text.empty()) << c.n;
        EXPECT_EQ(text, c.text) << c.n;
    }
}

/// The first run of each paragraph: where a list paragraph writes its number.
struct FirstRun {
    std::u16string text;
    int32_t size = 0;  ///< Of the character format that the run names.
};

/// The first runs of a document made of `lists` (the list and override tables) and `body`.
std::vector<FirstRun> FirstRuns(const std::string& lists, const std::string& body) {
    const std::string document = "{\\rtf1" + lists + body + "}";
    auto* backEnd = new support::RecordingBackEnd;
    std::vector<FirstRun> runs;
    // The size is taken from the latest character format, which the reader sends before the
    // characters that use it. first is cleared after one run so that the item's own text is not
    // collected.
    bool first = false;
    int32_t size = 0;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_BEGINPARAGRAPH)
            first = true;
        if (id == UDIMSG_CHARINFO)
            size = static_cast<TOV_TXT_CharInfo*>(payload)->size;
        if (id == UDIMSG_CHARACTERS && first) {
            const auto* run = static_cast<UDI_CHARACTERS*>(payload);
            std::u16string text;
            for (int32_t i = 0; i < run->count; ++i)
                text += static_cast<char16_t>(run->characters[i].code);
            runs.push_back({text, size});
            first = false;
        }
    };
    // The callback refers to runs, first and size. The port is declared after them and so is
    // destroyed before them.
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    ArchiveCreator archive(document.data(), document.size());
    RTF_PLAYPARAMS params;
    params.port = port.get();
    params.stream = archive.GetStreamObject();
    EXPECT_EQ(RTF2UDI_PlayRTFFromFile(&params), 0u);
    return runs;
}

/// One list of id 5 under override 1, with the levels given.
std::string OneList(const std::string& levels) {
    // Paragraphs name the override, \ls1, and the override names the list, \listid5, so a number
    // needs both tables.
    return "{\\*\\listtable{\\list\\listid5" + levels + "}}{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}";
}

std::vector<std::u16string> Texts(const std::vector<FirstRun>& runs) {
    std::vector<std::u16string> texts;
    for (const FirstRun& run : runs)
        texts.push_back(run.text);
    return texts;
}

/// The number texts of a document's list paragraphs, with three levels: 1., 1.1. and 1.1.1. without a tab.
std::vector<std::u16string> Numbers(const std::string& body) {
    // A level's text opens with its length, then holds the placeholders as level numbers counted
    // from 0, and \levelnumbers gives their places counted from 1. In the second level the length
    // is 4 for placeholder 0, a dot, placeholder 1 and a dot, so the places are 1 and 3.
    return Texts(FirstRuns(
        OneList("{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
                "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
                "{\\listlevel\\levelnfc0\\levelfollow2{\\leveltext\\'06\\'00.\\'01.\\'02.;}"
                "{\\levelnumbers\\'01\\'03\\'05;}}"),
        body));
}

// An item on a shallower level restarts the deeper ones: after the second item on level 0 the next
// on level 1 is 2.1., not 2.3. Going back from level 2 to level 1 goes on counting there, from
// 1.1. to 1.2.
TEST(RtfLists, ThreeLevelsCountFromTheTablesAlone) {
    EXPECT_THAT(Numbers("\\ls1\\ilvl0 a\\par\\ls1\\ilvl1 b\\par\\ls1\\ilvl2 c\\par\\ls1\\ilvl1 d\\par"
                        "\\ls1\\ilvl0 e\\par\\ls1\\ilvl1 f\\par"),
                ElementsAre(u"1.\t", u"1.1.\t", u"1.1.1.", u"1.2.\t", u"2.\t", u"2.1.\t"));
}

// An item that brings its own \listtext shows that text, here 9., but still counts as one item, so
// the third is 3. and neither 2. nor 10.
TEST(RtfLists, ItemsWithTheirOwnNumberKeepTheCountInStep) {
    EXPECT_THAT(Numbers("\\ls1\\ilvl0 a\\par{\\listtext 9.\\tab}\\ls1\\ilvl0 b\\par\\ls1\\ilvl0 c\\par"),
                ElementsAre(u"1.\t", u"9.\t", u"3.\t"));
}

TEST(RtfLists, ANumberBeforeASectionBreakOpensTheNextSection) {
    EXPECT_THAT(Numbers("\\ls1 a\\par{\\listtext 2.\\tab}\\sect\\pard\\ls1 b\\par"), ElementsAre(u"1.\t", u"2.\t"));
}

// The list has levels 0 to 2. A paragraph on another level stays plain and does not advance the
// count, so the item on level 0 that follows three such paragraphs is still number 1.
TEST(RtfLists, LevelsOutsideTheTableWriteNoNumber) {
    EXPECT_THAT(Numbers("\\ls1\\ilvl9 a\\par\\ls1\\ilvl-1 b\\par\\ls1\\ilvl2000000000 c\\par\\ls1\\ilvl0 d\\par"),
                ElementsAre(u"a", u"b", u"c", u"1.\t"));
    EXPECT_THAT(Numbers("\\ls7 unknown\\par"), ElementsAre(u"unknown"));
}

TEST(RtfLists, NumberFormatsWriteTheirSystemsAndFallBackToDecimals) {
    struct Row {
        uint32_t format;
        int32_t value;
        std::u16string text;
    };
    // Where a system cannot write a value, the plain decimal stands in: 10000 is past the Roman
    // range, 21 past the circled numbers, and 0 has no letter in format 58. Unknown formats do the
    // same, among them 4294967295, which is -1 as an unsigned number. Format 255 is the exception
    // and writes nothing.
    const Row rows[] = {
        {0, 12, u"12"},
        {0, -1, u"-1"},
        {1, 14, u"XIV"},
        {2, 10000, u"10000"},
        {4, 27, u"aa"},
        {3, 40000, u"40000"},
        {4, -1, u"-1"},
        {58, 0, u"0"},
        {59, 2, u"\u0411"},
        {46, 1, u"\u0623\u200C"},
        // The systems with a zero of their own write it; a negative number keeps its sign before the digits.
        {10, 0, u"\u3007"},
        {10, -1, u"-\u4E00"},
        {11, 0, u"\u3007"},
        {14, 0, u"\uFF10"},
        {16, 0, u"\u3007"},
        {34, 0, u"\u96F6"},
        {39, 10, u"\u5341"},
        {51, 0, u"\u0966"},
        {11, 32768, u"32768"},
        // Katakana count from 1, cyclically.
        {12, 0, u"0"},
        {20, -5, u"-5"},
        {20, 47, u"\u30A2"},
        {21, 25, u"\u30F0"},
        {13, 25, u"\u30F0"},
        {24, 15, u"\uAC00"},
        {18, 21, u"21"},
        {22, 7, u"07"},
        {30, 11, u"11"},
        {31, 11, u"\u620D"},
        {255, 3, u""},
        {300, 3, u"3"},
        {4294967295u, 3, u"3"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vek::rtf::FormatListNumber(row.value, row.format), row.text) << row.format << " " << row.value;
}

TEST(RtfLists, LevelTablesShapeTheNumbers) {
    struct Case {
        const char* name;
        std::string levels;
        std::string body;
        std::vector<std::u16string> numbers;
    };
    const std::string decimal = "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}";
    const std::string items = "\\ls1 a\\par\\ls1 b\\par\\ls1 c\\par";
    // A level formats its inherited placeholders in its own system, so a level 1 in letters shows
    // a.a. under an item that itself reads 1. A level that had no item yet shows its start value:
    // 1.5.3. has the 5 of the skipped middle level. In the symbol row -3913 is 61623, or 0xF0B7,
    // as an unsigned 16-bit number, and the character comes out as its low byte, U+00B7.
    const Case cases[] = {
        {"third item", decimal, items, {u"1.\t", u"2.\t", u"3.\t"}},
        {"empty number",
         "{\\listlevel\\levelnfc255{\\leveltext\\'01\\'00;}{\\levelnumbers\\'01;}}",
         items,
         {u"\t", u"\t", u"\t"}},
        {"space after",
         "{\\listlevel\\levelfollow1{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}}",
         "\\ls1 a\\par",
         {u"1) "}},
        {"nothing after",
         "{\\listlevel\\levelfollow2{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}}",
         "\\ls1 a\\par",
         {u"1)"}},
        {"text beyond the declared length",
         "{\\listlevel\\levelstartat4{\\leveltext\\'02\\'00.xyz;}{\\levelnumbers\\'01;}}",
         "\\ls1 a\\par",
         {u"4.\t"}},
        {"both placeholders in the level's letters",
         decimal + "{\\listlevel\\levelnfc4{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}",
         "\\ls1\\ilvl0 a\\par\\ls1\\ilvl1 b\\par\\ls1\\ilvl1 c\\par",
         {u"1.\t", u"a.a.\t", u"a.b.\t"}},
        {"a skipped level shows its start",
         decimal + "{\\listlevel\\levelstartat5{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}" +
             "{\\listlevel\\levelstartat3{\\leveltext\\'06\\'00.\\'01.\\'02.;}{\\levelnumbers\\'01\\'03\\'05;}}",
         "\\ls1\\ilvl0 a\\par\\ls1\\ilvl2 b\\par",
         {u"1.\t", u"1.5.3.\t"}},
        {"a level left and entered again starts over",
         decimal + "{\\listlevel\\levelstartat5{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}",
         "\\ls1\\ilvl0 a\\par\\ls1\\ilvl1 b\\par\\ls1\\ilvl1 c\\par\\ls1\\ilvl0 d\\par\\ls1\\ilvl1 e\\par",
         {u"1.\t", u"1.5.\t", u"1.6.\t", u"2.\t", u"2.5.\t"}},
        {"a level from zero in a system with a zero",
         "{\\listlevel\\levelnfc14\\levelstartat0{\\leveltext\\'01\\'00;}"
         "{\\levelnumbers\\'01;}}",
         "\\ls1 a\\par\\ls1 b\\par",
         {u"\uFF10\t", u"\uFF11\t"}},
        {"hidden text before the item's text",
         decimal,
         "\\ls1 {\\v hidden}a\\par\\ls1 \\v h\\v0 b\\par",
         {u"1.\t", u"2.\t"}},
        {"a symbol character",
         "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}}",
         "\\ls1 a\\par",
         {u"\u00B7\t"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(FirstRuns(OneList(c.levels), c.body)), c.numbers) << c.name;
}

TEST(RtfLists, OnlyListsAndOverridesThatResolveNumberParagraphs) {
    const std::string level = "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}";
    // The list and its override agree on the id -3, so the tables resolve by themselves; the
    // paragraph stays plain because of the id.
    const std::string reserved =
        "{\\*\\listtable{\\list\\listid-3" + level + "}}{\\*\\listoverridetable{\\listoverride\\listid-3\\ls1}}";
    EXPECT_EQ(Texts(FirstRuns(reserved, "\\ls1 a\\par")), std::vector<std::u16string>{u"a"});
    // An override of a list that does not exist is dropped; the first override of a number stays.
    const std::string lists = "{\\*\\listtable{\\list\\listid7" + level + "}{\\list\\listid8" +
                              "{\\listlevel\\levelnfc4{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid9\\ls2}{\\listoverride\\listid7\\ls1}"
                              "{\\listoverride\\listid8\\ls1}}";
    // Had the later override of \ls1 won, the two items would read a. and b., as list 8 counts in
    // letters.
    EXPECT_EQ(Texts(FirstRuns(lists, "\\ls2 a\\par\\ls1 b\\par\\ls1 c\\par")),
              (std::vector<std::u16string>{u"a", u"1.\t", u"2.\t"}));
}

TEST(RtfLists, NumbersTakeTheFormattingOfTheirLevel) {
    // \fs counts half points, so the level asks for 20 points and the paragraph for 10. One inch
    // is 254000 units, so 20 points are 20 * 254000 / 72, cut to 70555.
    const std::vector<FirstRun> runs = FirstRuns(
        OneList("{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fs40}"), "\\fs20\\ls1 a\\par");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"1.\t");
    EXPECT_EQ(runs[0].size, 70555);  // 20 points, where the paragraph's text has 10.
}

}  // namespace
