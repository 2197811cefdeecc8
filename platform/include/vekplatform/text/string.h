// The suite's string, which is the standard one, and small operations on text. Wide text is UTF-16 in char16_t.
// Conversions are in encoding.h and numbers in numbers.h. Nothing here depends on the locale.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "vekplatform/export.h"

namespace TamPlatform {

template <class Char>
using TamStringT = std::basic_string<Char>;

/// The next run of characters that are not `delimiters`, searched from `position`, which moves past it.
/// Empty when no token is left.
VEKPLATFORM_API std::u16string_view Tokenize(std::u16string_view text, std::u16string_view delimiters,
                                             size_t& position);

}  // namespace TamPlatform

namespace TamUtl {

/// Copies as much of `source` as fits before a terminator. Returns false when it had to be cut.
VEKPLATFORM_API bool StringCopy(std::span<char> destination, std::string_view source);
VEKPLATFORM_API bool StringCopy(std::span<char16_t> destination, std::u16string_view source);

/// Adds as much of `source` as fits to the terminated text in `destination`. Returns false when it had to be cut.
VEKPLATFORM_API bool StringAppend(std::span<char> destination, std::string_view source);
VEKPLATFORM_API bool StringAppend(std::span<char16_t> destination, std::u16string_view source);

}  // namespace TamUtl

namespace vek {

/// The text in a fixed buffer: up to its first terminator, or all of it when it has none.
VEKPLATFORM_API std::string_view TextIn(std::span<const char> buffer);
VEKPLATFORM_API std::u16string_view TextIn(std::span<const char16_t> buffer);

/// The terminated text at `text`; empty for null.
constexpr std::string_view TextOrEmpty(const char* text) {
    return text ? text : "";
}
constexpr std::u16string_view TextOrEmpty(const char16_t* text) {
    return text ? text : u"";
}

// The character classes of the C locale, for any character type and any value.

constexpr bool IsAsciiDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiUpper(char32_t c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsAsciiLower(char32_t c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsAsciiLetter(char32_t c) {
    return IsAsciiUpper(c) || IsAsciiLower(c);
}
constexpr bool IsAsciiSpace(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <class Char>
constexpr Char ToAsciiLower(Char c) {
    return IsAsciiUpper(c) ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
constexpr Char ToAsciiUpper(Char c) {
    return IsAsciiLower(c) ? static_cast<Char>(c - 'a' + 'A') : c;
}

/// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
    if (IsAsciiDigit(c))
        return static_cast<int>(c - '0');
    const char32_t lower = ToAsciiLower(c);
    return lower >= 'a' && lower <= 'f' ? static_cast<int>(lower - 'a') + 10 : -1;
}

/// The text without the ASCII white space at its ends.
VEKPLATFORM_API std::string_view Trim(std::string_view text);
VEKPLATFORM_API std::u16string_view Trim(std::u16string_view text);

/// Negative, zero or positive as `a` sorts before, with or after `b` in lower case. Narrow text folds the ASCII
/// letters, wide text every letter with a simple case mapping.
VEKPLATFORM_API int CompareNoCase(std::string_view a, std::string_view b);
VEKPLATFORM_API int CompareNoCase(std::u16string_view a, std::u16string_view b);

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return CompareNoCase(a, b) == 0;
}
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return CompareNoCase(a, b) == 0;
}

}  // namespace vek
