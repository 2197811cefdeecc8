// Strings, numbers in text and hexadecimal.
#include "vekplatform/text/string.h"

#include <gmock/gmock.h>

#include <cfloat>

#include "vekplatform/text/hex.h"
#include "vekplatform/text/numbers.h"

namespace {

// Checks string helpers on their edge cases: full buffers, missing terminators, case, stray
// characters and numbers out of range. Tokenize keeps its place in position between calls, so one
// loop walks the text and goes on getting empty tokens after the end. Most other tests compare a
// result with a literal, and the number parsers are also checked for where they stop.
TEST(String, TokensSkipRunsOfDelimiters) {
    size_t position = 0;
    for (const std::u16string_view token : {u"a", u"bc", u"", u""})
        EXPECT_EQ(TamPlatform::Tokenize(u"#a##bc#", u"#", position), token);
}

TEST(String, CopiesAreCutAndTerminatedInsideTheBuffer) {
    // Five bytes hold four characters and the terminator, so appending "cde" to "ab" keeps "abcd"
    // and returns false.
    char buffer[5];
    EXPECT_TRUE(TamUtl::StringCopy(buffer, "ab"));
    EXPECT_FALSE(TamUtl::StringAppend(buffer, "cde"));
    EXPECT_STREQ(buffer, "abcd");

    // With no terminator inside the array there is no room to append, and TextIn must stop at the
    // array's end.
    char unterminated[] = {'x', 'y'};
    EXPECT_FALSE(TamUtl::StringAppend(unterminated, "z"));
    EXPECT_EQ(vek::TextIn(unterminated), "xy");
}

TEST(String, ComparisonIgnoresCase) {
    EXPECT_TRUE(vek::EqualsNoCase(vek::Trim(u" Éa\r\n"), u"éA"));
    EXPECT_LT(vek::CompareNoCase("a", "B"), 0);
    EXPECT_LT(vek::CompareNoCase("A", "ab"), 0);
    // Bytes compare as unsigned; as signed values 0xE9 would come before z.
    EXPECT_LT(vek::CompareNoCase("z", "\xE9"), 0);
}

TEST(String, HexDecodingPassesOverOtherCharacters) {
    // Digits pair up across whatever lies between them, so F and f make 0xFF, and the final 7 is
    // dropped for want of a partner. The literal is split because \xFF would otherwise take in the
    // 10.
    EXPECT_THAT(TamUtils::HexDecodeA("0a F\r\nf\xFF"
                                     "10 7"),
                testing::ElementsAre(0x0A, 0xFF, 0x10));
}

TEST(Numbers, IntegersSaturateAndStopAtTheFirstOtherCharacter) {
    const std::pair<std::string_view, int32_t> cases[] = {
        {" \t+12x", 12},
        {"-7.9", -7},
        {"", 0},
        {"+-3", 0},
        {"2147483648", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(vek::Atoi(text), value) << text;
    EXPECT_EQ(vek::Atoi(u" -1#"), -1);
}

TEST(Numbers, RealsAreAlwaysFinite) {
    // rest is what remains unread. An exponent without digits stays there, and when no number is
    // found even the leading space does.
    const struct {
        std::string_view text;
        std::optional<double> value;
        std::string_view rest;
    } cases[] = {
        {" -1.5e2,3", -150, ",3"}, {"+.25e", 0.25, "e"}, {"-1e999 ", -DBL_MAX, " "}, {"1e-999", 0, ""},
        {" inf", {}, " inf"},      {"nan", {}, "nan"},   {"-.", {}, "-."},
    };
    // The row is copied because ConsumeDouble moves the start of text forward.
    for (auto [text, value, rest] : cases) {
        EXPECT_EQ(vek::ConsumeDouble(text), value) << text;
        EXPECT_EQ(text, rest);
    }
}

size_t PrintInto(std::span<char> buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const size_t length = TamUtl::StringVPrintf(buffer, format, arguments);
    va_end(arguments);
    return length;
}

TEST(Numbers, FormattingIsWholeOrReportsWhatItStored) {
    EXPECT_EQ(vek::Printf("%0300d|%.2f", 7, 1.5), std::string(299, '0') + "7|1.50");
    EXPECT_EQ(vek::FormatDouble(0.1), "0.1");
    char buffer[4];
    // The result is the number of characters stored, 3, not the 6 that the whole number needs.
    EXPECT_EQ(PrintInto(buffer, "%d", 123456), 3u);
    EXPECT_STREQ(buffer, "123");
}

}  // namespace
