// The number of a list item as text, in the numbering systems of many scripts. The converters keep no state.
#include <array>
#include <cstdint>
#include <string>

#include "vekgfx/rtf.h"

namespace NumberedListItemGenerator {
namespace {

// The alphabet without ё, й, ъ and ь: 29 letters, so item 30 is the first to be written with a
// doubled letter. The length of such a table is the period of its numbering, and the upper case
// table must keep the same order.
constexpr std::u16string_view kRussianLower =
    u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D\u043E\u043F\u0440\u0441\u0442"
    u"\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044B\u044D\u044E\u044F";
constexpr std::u16string_view kRussianUpper =
    u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u041A\u041B\u041C\u041D\u041E\u041F\u0420\u0421\u0422"
    u"\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042B\u042D\u042E\u042F";
// Indexed takes its upper limit from the table length, so the ten signs here and the twelve below
// are also the ranges of the two zodiac systems.
constexpr std::u16string_view kHeavenlyStems = u"\u7532\u4E59\u4E19\u4E01\u620A\u5DF1\u5E9A\u8F9B\u58EC\u7678";
constexpr std::u16string_view kEarthlyBranches =
    u"\u5B50\u4E11\u5BC5\u536F\u8FB0\u5DF3\u5348\u672A\u7533\u9149\u620D\u4EA5";
constexpr std::u16string_view kGanada =
    u"\uAC00\uB098\uB2E4\uB77C\uB9C8\uBC14\uC0AC\uC544\uC790\uCC28\uCE74\uD0C0\uD30C\uD558";
constexpr std::u16string_view kAiueoFull =
    u"\u30A2\u30A4\u30A6\u30A8\u30AA\u30AB\u30AD\u30AF\u30B1\u30B3\u30B5\u30B7\u30B9\u30BB\u30BD\u30BF"
    u"\u30C1\u30C4\u30C6\u30C8\u30CA\u30CB\u30CC\u30CD\u30CE\u30CF\u30D2\u30D5\u30D8\u30DB\u30DE\u30DF"
    u"\u30E0\u30E1\u30E2\u30E4\u30E6\u30E8\u30E9\u30EA\u30EB\u30EC\u30ED\u30EF\u30F2\u30F3";
// The letter wo, U+FF66, lies outside the run U+FF71 to U+FF9D, so the sequence is spelled out
// instead of computed from a code point. It has the same 46 positions as the full-width table.
constexpr std::u16string_view kAiueoHalf =
    u"\uFF71\uFF72\uFF73\uFF74\uFF75\uFF76\uFF77\uFF78\uFF79\uFF7A\uFF7B\uFF7C\uFF7D\uFF7E\uFF7F\uFF80"
    u"\uFF81\uFF82\uFF83\uFF84\uFF85\uFF86\uFF87\uFF88\uFF89\uFF8A\uFF8B\uFF8C\uFF8D\uFF8E\uFF8F\uFF90"
    u"\uFF91\uFF92\uFF93\uFF94\uFF95\uFF96\uFF97\uFF98\uFF99\uFF9A\uFF9B\uFF9C\uFF66\uFF9D";
constexpr std::u16string_view kIrohaFull =
    u"\u30A4\u30ED\u30CF\u30CB\u30DB\u30D8\u30C8\u30C1\u30EA\u30CC\u30EB\u30F2\u30EF\u30AB\u30E8\u30BF"
    u"\u30EC\u30BD\u30C4\u30CD\u30CA\u30E9\u30E0\u30A6\u30F0\u30CE\u30AA\u30AF\u30E4\u30DE\u30B1\u30D5"
    u"\u30B3\u30A8\u30C6\u30A2\u30B5\u30AD\u30E6\u30E1\u30DF\u30B7\u30F1\u30D2\u30E2\u30BB\u30B9\u30F3";
// Two of the iroha letters have no half-width form, and stay full width.
constexpr std::u16string_view kIrohaHalf =
    u"\uFF72\uFF9B\uFF8A\uFF86\uFF8E\uFF8D\uFF84\uFF81\uFF98\uFF87\uFF99\uFF66\uFF9C\uFF76\uFF96\uFF80"
    u"\uFF9A\uFF7F\uFF82\uFF88\uFF85\uFF97\uFF91\uFF73\u30F0\uFF89\uFF75\uFF78\uFF94\uFF8F\uFF79\uFF8C"
    u"\uFF7A\uFF74\uFF83\uFF71\uFF7B\uFF77\uFF95\uFF92\uFF90\uFF7C\u30F1\uFF8B\uFF93\uFF7E\uFF7D\uFF9D";
// 28 letters in alphabet order; item 29 starts the doubled ones.
constexpr std::u16string_view kAlifBaTah =
    u"\u0623\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631\u0632\u0633\u0634\u0635\u0636\u0637\u0638\u0639"
    u"\u063A\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064A";
// In the three Hebrew tables a letter's value is its index plus one, times 1, 10 or 100. Zero has
// no letter, so iToHebrew skips a zero place before it subtracts one for the index. Tens use the
// ordinary letter shapes, not the final ones.
constexpr std::u16string_view kHebrewUnits = u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8";
constexpr std::u16string_view kHebrewTens = u"\u05D9\u05DB\u05DC\u05DE\u05E0\u05E1\u05E2\u05E4\u05E6";
constexpr std::u16string_view kHebrewHundreds = u"\u05E7\u05E8\u05E9\u05EA";

/// The digits 0 to 9, then the signs of 10, 100, 1000 and 10000.
struct DigitSet {
    std::u16string_view digits;
    std::u16string_view units;

    // A digit outside the table gives a question mark instead of a read past the view.
    char16_t Digit(unsigned int d) const { return d < digits.size() ? digits[d] : u'?'; }
    // Power 1 is the sign of ten and power 4 that of ten thousand. The ones place has no sign, and
    // power 0 would give a question mark, so callers leave it out.
    char16_t Unit(unsigned int power) const { return power >= 1 && power <= units.size() ? units[power - 1] : u'?'; }
};

constexpr DigitSet kKanji{u"\u3007\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D", u"\u5341\u767E\u5343\u4E07"};
constexpr DigitSet kKanjiLegal{u"\u3007\u58F1\u5F10\u53C2\u56DB\u4F0D\u516D\u4E03\u516B\u4E5D",
                               u"\u62FE\u767E\u9621\u842C"};
constexpr DigitSet kFinancialTraditional{u"\u96F6\u58F9\u8CB3\u53C3\u8086\u4F0D\u9678\u67D2\u634C\u7396",
                                         u"\u62FE\u4F70\u4EDF\u842C"};
// Differs from the traditional set in the digits 2, 3 and 6 and in the sign of ten thousand.
constexpr DigitSet kFinancialSimplified{u"\u96F6\u58F9\u8D30\u53C1\u8086\u4F0D\u9646\u67D2\u634C\u7396",
                                        u"\u62FE\u4F70\u4EDF\u4E07"};

// The bound also keeps the ten-thousands place to one digit, 3 at most, which the digit tables can
// hold.
constexpr unsigned int kLargestPositional = 32767;

// Writes one letter as many times as the alphabet has been entered: with 26 letters, 28 gives
// index 27 % 26 = 1 and 27 / 26 + 1 = 2 copies, "bb". `after` follows each copy. `letters` must
// not be empty, since its size is the divisor. As in the other converters, text is appended to
// `out`, and a refused number leaves it as it was.
bool Repeated(unsigned int n, std::u16string_view letters, String& out, std::u16string_view after = {}) {
    if (n < 1)
        return false;
    const char16_t letter = letters[(n - 1) % letters.size()];
    for (unsigned int i = 0; i < (n - 1) / letters.size() + 1; ++i) {
        out += letter;
        out += after;
    }
    return true;
}

// Starts the table again after its last letter, without doubling: with 14 letters, 15 gives the
// first one.
bool Cyclic(unsigned int n, std::u16string_view table, String& out) {
    if (n < 1)
        return false;
    out += table[(n - 1) % table.size()];
    return true;
}

bool Indexed(unsigned int n, std::u16string_view table, String& out) {
    if (n < 1 || n > table.size())
        return false;
    out += table[n - 1];
    return true;
}

/// `n` as a signed decimal, like "%d", with each digit replaced by that of another system.
bool Substituted(unsigned int n, String& out, const auto& digitOf) {
    // The cast recovers a negative value carried in the unsigned parameter: 4294967295 reads as
    // -1. Its minus sign is copied as it is, and the digit goes through `digitOf`.
    for (const char c : std::to_string(static_cast<int32_t>(n)))
        out += c >= '0' && c <= '9' ? digitOf(static_cast<unsigned int>(c - '0')) : static_cast<char16_t>(c);
    return true;
}

/// The four decimal places below ten thousand, and that one, most significant first.
std::array<unsigned int, 5> Places(unsigned int n) {
    // 20305 gives {2, 0, 3, 0, 5}. The first place is not reduced modulo ten, so callers check the
    // upper bound first.
    return {n / 10000, n / 1000 % 10, n / 100 % 10, n / 10 % 10, n % 10};
}

/// The financial form: every digit with its unit, one zero sign for a gap before a later digit. The digits and the
/// units below ten thousand come from `digits`.
bool Financial(unsigned int n, String& out, const DigitSet& digits, char16_t tenThousand, bool dropLeadingTenOne) {
    if (n > kLargestPositional)
        return false;
    if (n == 0) {
        // The zero sign comes from the traditional set whatever `digits` is. Both financial sets
        // share it, but kKanji has a round zero that this form does not use.
        out += kFinancialTraditional.Digit(0);
        return true;
    }
    const auto places = Places(n);
    bool written = false;
    bool gap = false;
    for (unsigned int i = 0; i < places.size(); ++i) {
        const unsigned int digit = places[i];
        const unsigned int power = static_cast<unsigned int>(places.size()) - 1 - i;
        if (digit == 0) {
            // Zeros before the first digit are no gap. A run of zeros leaves one mark, and
            // trailing zeros write nothing because the sign waits for a later digit: 1005 becomes
            // one, thousand, zero, five, while 1500 has no zero sign.
            gap = written;
            continue;
        }
        if (gap)
            out += kFinancialTraditional.Digit(0);
        gap = false;
        // Drops the one of 10 to 19, so 15 is ten, five. In 115 the hundred has set `written`, and
        // the one before ten stays.
        if (!(dropLeadingTenOne && power == 1 && digit == 1 && !written))
            out += digits.Digit(digit);
        // The caller gives this sign apart from `digits`, because iToTaiwaneseDB3 joins plain
        // digits with the ten thousand of a financial set.
        if (power == 4)
            out += tenThousand;
        else if (power > 0)
            out += digits.Unit(power);
        written = true;
    }
    return true;
}

// Rows are the decimal places, ones first and thousands last; the second index is the digit.
struct RomanRows {
    std::array<std::array<std::u16string, 10>, 4> lower;
    std::array<std::array<std::u16string, 10>, 4> upper;
};

const RomanRows& Roman() {
    // Built on the first call and shared afterwards; the language makes this initialization happen
    // once even with several threads.
    static const RomanRows rows = [] {
        RomanRows made;
        constexpr std::array<std::u16string_view, 10> units = {u"",  u"i",  u"ii",  u"iii",  u"iv",
                                                               u"v", u"vi", u"vii", u"viii", u"ix"};
        // The signs for one, five and ten of each place. The patterns for the ones are translated
        // through them: for 9 in the tens place, "ix" becomes "xc".
        constexpr std::array<std::u16string_view, 3> letters = {u"ivx", u"xlc", u"cdm"};
        for (int row = 0; row < 3; ++row) {
            for (int d = 0; d < 10; ++d) {
                std::u16string text;
                for (const char16_t c : units[d])
                    text += c == u'i' ? letters[row][0] : c == u'v' ? letters[row][1] : letters[row][2];
                made.lower[row][d] = text;
            }
        }
        // No sign above m is used, so thousands repeat it, up to nine times.
        for (int d = 0; d < 10; ++d)
            made.lower[3][d] = std::u16string(d, u'm');
        for (int row = 0; row < 4; ++row) {
            for (int d = 0; d < 10; ++d) {
                // The lower case rows hold ASCII letters alone, so a fixed offset gives the
                // capitals.
                for (const char16_t c : made.lower[row][d])
                    made.upper[row][d] += static_cast<char16_t>(c - u'a' + u'A');
            }
        }
        return made;
    }();
    return rows;
}

}  // namespace

bool iToRoman(unsigned int n, String& out, bool upperCase) {
    // Zero would come out as empty text, and 10000 would index past the ten entries of the
    // thousands row.
    if (n < 1 || n > 9999)
        return false;
    const auto& rows = upperCase ? Roman().upper : Roman().lower;
    // 1994 joins "m", "cm", "xc" and "iv". A zero digit has an empty entry and needs no test.
    out += rows[3][n / 1000];
    out += rows[2][n % 1000 / 100];
    out += rows[1][n % 100 / 10];
    out += rows[0][n % 10];
    return true;
}

// 27 is "aa" and 28 is "bb", not the "ab" of spreadsheet columns.
bool iToLatin(unsigned int n, String& out, bool upperCase) {
    return Repeated(n, upperCase ? u"ABCDEFGHIJKLMNOPQRSTUVWXYZ" : u"abcdefghijklmnopqrstuvwxyz", out);
}

bool iToRussian(unsigned int n, String& out, bool upperCase) {
    return Repeated(n, upperCase ? kRussianUpper : kRussianLower, out);
}

bool iToAlifBaTah(unsigned int n, String& out) {
    // Arabic letters join to their neighbours; the zero-width non-joiner after each copy keeps
    // repeated letters apart in their separate forms.
    return Repeated(n, kAlifBaTah, out, u"\u200C");
}

bool iToKoreanGanada(unsigned int n, String& out) {
    return Cyclic(n, kGanada, out);
}

bool iToKatakanaAiueo(unsigned int n, String& out, bool fullWidth) {
    return Cyclic(n, fullWidth ? kAiueoFull : kAiueoHalf, out);
}

bool iToKatakanaIroha(unsigned int n, String& out, bool fullWidth) {
    return Cyclic(n, fullWidth ? kIrohaFull : kIrohaHalf, out);
}

bool iToZodiac1(unsigned int n, String& out) {
    return Indexed(n, kHeavenlyStems, out);
}

bool iToZodiac2(unsigned int n, String& out) {
    return Indexed(n, kEarthlyBranches, out);
}

bool iToCircle(unsigned int n, String& out) {
    // The circled numbers 1 to 20 are consecutive from U+2460, which sets the range.
    if (n < 1 || n > 20)
        return false;
    out += static_cast<char16_t>(0x2460 + n - 1);
    return true;
}

bool iToHebrew(unsigned int n, String& out) {
    if (n < 1 || n > 1000)
        return false;
    unsigned int hundreds = n / 100;
    // The largest hundreds letter is 400, so larger values repeat it and leave 1 to 4 for the last
    // letter. 900 gives (9 - 5) / 4 + 1 = 2 times 400 and then 100; 800 gives 400 once here and
    // once below.
    if (hundreds > 4) {
        const unsigned int taus = (hundreds - 5) / 4 + 1;
        out.append(taus, kHebrewHundreds[3]);
        hundreds -= 4 * taus;
    }
    if (hundreds >= 1)
        out += kHebrewHundreds[hundreds - 1];
    const unsigned int rest = n % 100;
    // By Hebrew custom these are written 9 + 6 and 9 + 7, because 10 + 5 and 10 + 6 would spell
    // forms of the divine name.
    if (rest == 15 || rest == 16) {
        out += kHebrewUnits[8];
        out += kHebrewUnits[rest - 10];
        return true;
    }
    if (rest / 10 != 0)
        out += kHebrewTens[rest / 10 - 1];
    if (rest % 10 != 0)
        out += kHebrewUnits[rest % 10 - 1];
    return true;
}

// Replaces digit by digit without unit signs: 105 is one, zero, five.
bool iToKanjiDB1(unsigned int n, String& out) {
    return Substituted(n, out, [](unsigned int d) { return kKanji.Digit(d); });
}

bool iToKanjiDB2(unsigned int n, String& out) {
    if (n > kLargestPositional)
        return false;
    if (n == 0) {
        out += kKanji.Digit(0);
        return true;
    }
    const auto places = Places(n);
    // Ten thousand keeps its one, unlike the smaller units, so it is handled before the loop:
    // 10000 is one, ten thousand, but 1000 is the thousand sign alone.
    if (places[0] != 0) {
        out += kKanji.Digit(places[0]);
        out += kKanji.Unit(4);
    }
    for (unsigned int power = 3; power >= 1; --power) {
        const unsigned int digit = places[4 - power];
        if (digit == 0)
            continue;
        // A one before thousand, hundred or ten is left out, and gaps are not marked: 1105 is
        // thousand, hundred, five.
        if (digit > 1)
            out += kKanji.Digit(digit);
        out += kKanji.Unit(power);
    }
    if (places[4] != 0)
        out += kKanji.Digit(places[4]);
    return true;
}

bool iToKanjiDB3(unsigned int n, String& out) {
    if (n > kLargestPositional)
        return false;
    if (n == 0) {
        out += kKanjiLegal.Digit(0);
        return true;
    }
    const auto places = Places(n);
    bool written = false;
    for (unsigned int power = 4; power >= 1; --power) {
        const unsigned int digit = places[4 - power];
        if (digit == 0)
            continue;
        // The one is dropped before hundred and ten when something precedes it: 110 is one,
        // hundred, ten, and 1110 is one, thousand, hundred, ten.
        const bool dropOne = digit == 1 && written && power <= 2;
        if (!dropOne)
            out += kKanjiLegal.Digit(digit);
        out += kKanjiLegal.Unit(power);
        written = true;
    }
    if (places[4] != 0)
        out += kKanjiLegal.Digit(places[4]);
    return true;
}

// Keeps the leading one, so 10 is written one, ten.
bool iToTaiwaneseDB2(unsigned int n, String& out, bool simplified) {
    const DigitSet& set = simplified ? kFinancialSimplified : kFinancialTraditional;
    return Financial(n, out, set, set.Unit(4), false);
}

// The digits and smaller units are the plain ones in both variants; `simplified` changes just the
// ten thousand sign.
bool iToTaiwaneseDB3(unsigned int n, String& out, bool simplified) {
    const DigitSet& set = simplified ? kFinancialSimplified : kFinancialTraditional;
    return Financial(n, out, kKanji, set.Unit(4), true);
}

bool iToHindi(unsigned int n, String& out) {
    return Substituted(n, out, [](unsigned int d) { return static_cast<char16_t>(0x0966 + d); });
}

bool iToDoubleByte(unsigned int n, String& out) {
    return Substituted(n, out, [](unsigned int d) { return static_cast<char16_t>(0xFF10 + d); });
}

bool iToArabic(unsigned int n, String& out) {
    return Substituted(n, out, [](unsigned int d) { return static_cast<char16_t>(u'0' + d); });
}

bool iToArabicLeadingZero(unsigned int n, String& out) {
    // The comparison is unsigned, so a negative value carried in `n` counts as large and gets no
    // zero. 7 becomes "07", 0 becomes "00" and 12 stays "12".
    if (n < 10)
        out += u'0';
    return iToArabic(n, out);
}

// Reports success with no text, which a caller can tell from the false of a number out of range.
bool iToNothing(unsigned int, String&) {
    return true;
}

}  // namespace NumberedListItemGenerator
