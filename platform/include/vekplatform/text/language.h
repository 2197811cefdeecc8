// The language of a text, held as the three capital letters of its Windows abbreviation ("ENU", "JPN").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vekplatform/export.h"

/// Which of a text's three fonts serves a language.
enum class LanguageCategory : uint32_t { ComplexScript = 0, EastAsian = 1, Latin = 2 };

class VEKPLATFORM_API CGlbLang {
public:
    /// No language.
    constexpr CGlbLang() = default;

    /// From the three letters packed with the first in the low byte, or spelt out.
    constexpr explicit CGlbLang(uint32_t packed) : m_packed(packed) {}
    constexpr explicit CGlbLang(const char (&letters)[4]) : m_packed(letters[0] | letters[1] << 8 | letters[2] << 16) {}

    constexpr uint32_t Packed() const { return m_packed; }
    constexpr bool IsSet() const { return m_packed != 0; }
    constexpr void Clear() { m_packed = 0; }

    /// The Windows language identifier; 0 for no language or one that is not known.
    uint16_t GetWinLangID() const;

    /// The language's ANSI code page; GetACP() when it has none.
    uint32_t GetCodePage() const;

    /// Latin unless the language is known to be of another kind.
    LanguageCategory GetLangCat() const;

    /// The two forms in which files hold a language: its identifier, and its letters. 0 and empty for no language.
    uint32_t GetIO_LegacyIntFmt() const { return GetWinLangID(); }
    std::u16string GetIO_StrFmt() const;

    // Each setter returns false, and leaves the language as it was, for a value that names none.

    /// From a Windows language identifier. A region that is not known gives the language's main region.
    bool SetFromWTLang(uint16_t languageId);

    /// From an identifier or from packed letters.
    bool SetFromIO_LegacyIntFmt(uint32_t value);

    /// From three letters of either case.
    bool SetFromIO_StrFmt(std::u16string_view letters);

    /// The most common language of a character set; English for those that suggest none. Always succeeds.
    bool SetFromCharSet(uint8_t charSet);

    friend constexpr bool operator==(CGlbLang, CGlbLang) = default;

private:
    uint32_t m_packed = 0;
};

namespace vek {

inline constexpr CGlbLang kLanguageEnglish{"ENU"};
inline constexpr CGlbLang kLanguageJapanese{"JPN"};
inline constexpr CGlbLang kLanguageArabic{"ARA"};

}  // namespace vek
