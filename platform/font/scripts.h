// The writing systems that character sets stand for, and how to tell whether a font covers one.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/text/language.h"

namespace vek::font {

struct Script {
    uint8_t charSet;
    char32_t sample;       ///< A font that has this letter counts as covering the character set.
    const char* language;  ///< As fontconfig spells it.
    LanguageCategory category;
};

/// The most common of each category first.
std::span<const Script> AllScripts();

/// The Western script for a character set that names no other.
const Script& ScriptOfCharSet(uint8_t charSet);

/// Null for a character that all scripts share, or whose script has no character set.
const Script* ScriptOfCharacter(char32_t character);

}  // namespace vek::font
