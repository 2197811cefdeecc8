// The character of text messages: one UTF-16 unit, or a glyph index, with sixteen flag bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"

struct CGlbExtraData {
    static constexpr uint16_t kGlyphIndex = 0x0001;   ///< The code is the index of a glyph in the font.
    static constexpr uint16_t kLastingBits = 0x000C;  ///< The host's own marks, which outlive a change of the code.

    uint16_t bits = 0;

    constexpr bool GetGlyphIndexFlag() const { return (bits & kGlyphIndex) != 0; }
    constexpr void SetGlyphIndex(bool on) {
        bits = static_cast<uint16_t>(on ? bits | kGlyphIndex : bits & ~kGlyphIndex);
    }

    friend constexpr bool operator==(CGlbExtraData, CGlbExtraData) = default;
};

/// Files store the code and then the flags, 16 bits each. A character beyond U+FFFF takes two of these.
struct VEKPLATFORM_API CGlbChar {
    char16_t code = 0;
    CGlbExtraData extra;

    static constexpr CGlbChar FromGlyphIndex(uint16_t index) { return {index, {CGlbExtraData::kGlyphIndex}}; }

    constexpr bool IsGlyphIndex() const { return extra.GetGlyphIndexFlag(); }

    /// Becomes that character, keeping only the lasting flags.
    constexpr void SetFromUnicode(char16_t unit) {
        code = unit;
        extra.bits &= CGlbExtraData::kLastingBits;
    }

    /// Becomes upper case; a glyph index stays as it is.
    void CharUpperW();

    /// The one or two bytes of the character in a code page; "?" when it has none.
    std::string GetMultiByte(uint32_t codePage) const;

    // Old files hold a character as a 16-bit code of a code page, a two-byte code with its lead byte high.
    // A single-byte page never uses the codes from 0x100 up, so there these stand for themselves.

    uint16_t ExportLegacyWCHAR_FileIO(uint32_t codePage) const;
    void ImportLegacyWCHAR_FileIO(uint16_t legacyCode, uint32_t codePage);

    /// How many characters come before the first code 0; none for null.
    static size_t strlen(const CGlbChar* text);

    // Whole texts. Nothing adds a terminator, and new characters have no flags.

    static std::vector<CGlbChar> WStrToGlbStr(std::u16string_view text);
    static std::vector<CGlbChar> MBStrToGlbStr(std::string_view bytes, uint32_t codePage);
    static std::u16string GlbStrToWStr(std::span<const CGlbChar> text);

    // The same into a caller's buffer: each converts as much as fits and returns how many entries it wrote.

    static size_t WCharToGlbChar_Buff(std::u16string_view text, std::span<CGlbChar> out);
    static size_t MBCharToGlbChar_Buff(std::string_view bytes, std::span<CGlbChar> out, uint32_t codePage);
    static size_t LegacyWCHARToGlbChar_Buff(std::span<const uint16_t> codes, std::span<CGlbChar> out,
                                            uint32_t codePage);
    static size_t GlbCharToWChar_Buff(std::span<const CGlbChar> text, std::span<char16_t> out);
    static size_t GlbCharToLegacyWCHAR_Buff(std::span<const CGlbChar> text, std::span<uint16_t> out, uint32_t codePage);

    friend constexpr bool operator==(CGlbChar, CGlbChar) = default;
};

inline constexpr CGlbChar GLBCHAR_LINEFEED{u'\n'};
inline constexpr CGlbChar GLBCHAR_CRETURN{u'\r'};
inline constexpr CGlbChar GLBCHAR_SPACE{u' '};
inline constexpr CGlbChar GLBCHAR_NONBREAKSPACE{0x00A0};
