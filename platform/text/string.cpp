// Small operations on text, written once for both widths.
#include "vekplatform/text/string.h"

#include <algorithm>

#include "vekplatform/text/character_type.h"
#include "vekplatform/text/hex.h"

namespace {

template <class Char>
using View = std::basic_string_view<Char>;

// Without a terminator find gives npos, and substr(0, npos) is the whole buffer, so an
// unterminated buffer is read to its end and no further.
template <class Char>
View<Char> BeforeTerminator(std::span<const Char> buffer) {
    const View<Char> all(buffer.data(), buffer.size());
    return all.substr(0, all.find(Char{}));
}

// Cuts a source that is too long but still terminates it: "hello" into four places leaves "hel"
// and a terminator, and gives false.
template <class Char>
bool CopyTerminated(std::span<Char> destination, View<Char> source) {
    if (destination.empty())
        return false;
    // One place is kept for the terminator. The empty case has to return first, or size() - 1
    // would wrap around. The copy is a move, so source and destination may overlap.
    const size_t length = std::min(source.size(), destination.size() - 1);
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage): the length goes with it
    std::char_traits<Char>::move(destination.data(), source.data(), length);
    destination[length] = Char{};
    return length == source.size();
}

template <class Char>
bool AppendTerminated(std::span<Char> destination, View<Char> source) {
    // The copy starts on the old terminator and overwrites it. A destination without one leaves an
    // empty tail, so nothing is written and the result is false.
    return CopyTerminated(destination.subspan(BeforeTerminator<Char>(destination).size()), source);
}

template <class Char>
View<Char> Trimmed(View<Char> text) {
    while (!text.empty() && vek::IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && vek::IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

int Folded(char c) {
    // Going through unsigned char sorts bytes from 0x80 up after ASCII, whether or not char is
    // signed.
    return static_cast<unsigned char>(vek::ToAsciiLower(c));
}

int Folded(char16_t c) {
    return vek::ToLower(c);
}

template <class Char>
int CompareFolded(View<Char> a, View<Char> b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (const int difference = Folded(a[i]) - Folded(b[i]))
            return difference;
    }
    // With equal beginnings the shorter text comes first: "ab" against "abc" gives 0 - 1 = -1.
    return (a.size() > b.size()) - (a.size() < b.size());
}

}  // namespace

// Runs of delimiters give no empty tokens. Over "a,,b" with "," the calls return "a" (position 1),
// "b" (position 4) and then an empty view, which marks the end.
std::u16string_view TamPlatform::Tokenize(std::u16string_view text, std::u16string_view delimiters, size_t& position) {
    const size_t start = std::min(text.find_first_not_of(delimiters, position), text.size());
    position = std::min(text.find_first_of(delimiters, start), text.size());
    return text.substr(start, position - start);
}

// Characters that are not hex digits are skipped, even inside a pair, and an odd last digit is
// dropped: "4 1-5" gives the single byte 0x41.
std::vector<uint8_t> TamUtils::HexDecodeA(std::string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // -1 means that no first digit of a pair is waiting.
    int high = -1;
    for (const char c : text) {
        const int digit = vek::HexDigitValue(c);
        if (digit < 0)
            continue;
        if (high >= 0)
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
        high = high < 0 ? digit : -1;
    }
    return bytes;
}

namespace TamUtl {

bool StringCopy(std::span<char> destination, std::string_view source) {
    return CopyTerminated(destination, source);
}

bool StringCopy(std::span<char16_t> destination, std::u16string_view source) {
    return CopyTerminated(destination, source);
}

bool StringAppend(std::span<char> destination, std::string_view source) {
    return AppendTerminated(destination, source);
}

bool StringAppend(std::span<char16_t> destination, std::u16string_view source) {
    return AppendTerminated(destination, source);
}

}  // namespace TamUtl

namespace vek {

std::string_view TextIn(std::span<const char> buffer) {
    return BeforeTerminator(buffer);
}

std::u16string_view TextIn(std::span<const char16_t> buffer) {
    return BeforeTerminator(buffer);
}

std::string_view Trim(std::string_view text) {
    return Trimmed(text);
}

std::u16string_view Trim(std::u16string_view text) {
    return Trimmed(text);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    return CompareFolded(a, b);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    return CompareFolded(a, b);
}

}  // namespace vek
