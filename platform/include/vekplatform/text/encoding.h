// Conversions between UTF-16 and UTF-8 or the Windows code pages. Bad text never fails: what cannot be decoded
// becomes U+FFFD, and what a code page cannot hold becomes '?'. Terminators are converted like any character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vekplatform/export.h"

namespace vek {

inline constexpr uint32_t kCodePageDefault = 0;  ///< Stands for GetACP(), as does any page that is not known.
inline constexpr uint32_t kCodePageSymbol = 42;  ///< Byte b, from 0x20 up, is U+F000 + b.
inline constexpr uint32_t kCodePageThai = 874;
inline constexpr uint32_t kCodePageJapanese = 932;
inline constexpr uint32_t kCodePageSimplifiedChinese = 936;
inline constexpr uint32_t kCodePageKorean = 949;
inline constexpr uint32_t kCodePageTraditionalChinese = 950;
inline constexpr uint32_t kCodePageUtf16 = 1200;  ///< Marks text that is wide already; no conversion takes it.
inline constexpr uint32_t kCodePageCentralEuropean = 1250;
inline constexpr uint32_t kCodePageCyrillic = 1251;
inline constexpr uint32_t kCodePageWestern = 1252;
inline constexpr uint32_t kCodePageGreek = 1253;
inline constexpr uint32_t kCodePageTurkish = 1254;
inline constexpr uint32_t kCodePageHebrew = 1255;
inline constexpr uint32_t kCodePageArabic = 1256;
inline constexpr uint32_t kCodePageBaltic = 1257;
inline constexpr uint32_t kCodePageVietnamese = 1258;
inline constexpr uint32_t kCodePageJohab = 1361;
inline constexpr uint32_t kCodePageOem = 437;
inline constexpr uint32_t kCodePageMacRoman = 10000;
inline constexpr uint32_t kCodePageUtf8 = 65001;

inline constexpr char16_t kReplacementCharacter = 0xFFFD;
inline constexpr char16_t kSymbolPageBase = 0xF000;

constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

/// The character that a high and a low surrogate stand for.
constexpr char32_t CombineSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

/// Adds a character, which is at most U+10FFFF, as one unit or as a surrogate pair.
VEKPLATFORM_API void AppendCodePoint(std::u16string& text, char32_t codePoint);

/// Whether the page has two-byte characters, and whether `byte` starts one.
VEKPLATFORM_API bool IsDoubleByteCodePage(uint32_t codePage);
VEKPLATFORM_API bool IsLeadByte(uint32_t codePage, uint8_t byte);

/// One character as the code of a single- or double-byte page (lead byte high), and back.
VEKPLATFORM_API uint16_t EncodeCharacter(char16_t unit, uint32_t codePage);
VEKPLATFORM_API char16_t DecodeCharacter(uint16_t code, uint32_t codePage);

/// Whether the page has a code for the character.
VEKPLATFORM_API bool CanEncode(char16_t unit, uint32_t codePage);

}  // namespace vek

/// The system's ANSI code page. It is fixed, so that the same bytes mean the same text everywhere.
constexpr uint32_t GetACP() {
    return vek::kCodePageWestern;
}

namespace TamUtils::DataEncoding {

VEKPLATFORM_API std::string Utf8Encode(std::u16string_view text);
VEKPLATFORM_API std::u16string Utf8Decode(std::string_view bytes);

VEKPLATFORM_API std::string AnsiEncode(std::u16string_view text, uint32_t codePage = GetACP());
VEKPLATFORM_API std::u16string AnsiDecode(std::string_view bytes, uint32_t codePage = GetACP());

}  // namespace TamUtils::DataEncoding
