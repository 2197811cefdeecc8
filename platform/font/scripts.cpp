// The table of scripts.
#include "font/scripts.h"

#include <hb.h>

#include "vekplatform/text/charset.h"

namespace vek::font {
namespace {

using enum LanguageCategory;

// Ties each character set to a sample character, a language tag and a category, and finds the row
// for a set or for a character. The order of rows matters: the first one answers for sets that are
// not listed, and callers walking AllScripts meet the rows in this order. The table is constant
// and lives as long as the program, so references to its rows stay valid.
constexpr Script kScripts[] = {
    {ANSI_CHARSET, U'a', "en", Latin},
    {EASTEUROPE_CHARSET, U'ř', "cs", Latin},
    {RUSSIAN_CHARSET, U'ж', "ru", Latin},
    {GREEK_CHARSET, U'ψ', "el", Latin},
    {TURKISH_CHARSET, U'ğ', "tr", Latin},
    {BALTIC_CHARSET, U'ų', "lt", Latin},
    {VIETNAMESE_CHARSET, U'ơ', "vi", Latin},
    {SHIFTJIS_CHARSET, U'\u3042', "ja", EastAsian},
    {GB2312_CHARSET, U'\u4E66', "zh-cn", EastAsian},
    {HANGUL_CHARSET, U'\uAC00', "ko", EastAsian},
    {JOHAB_CHARSET, U'\uAC00', "ko", EastAsian},
    {CHINESEBIG5_CHARSET, U'\u66F8', "zh-tw", EastAsian},
    {ARABIC_CHARSET, U'\u0628', "ar", ComplexScript},
    {ARABIC_TRADITIONAL_CHARSET, U'\u0628', "ar", ComplexScript},
    {HEBREW_CHARSET, U'\u05D0', "he", ComplexScript},
    {THAI_CHARSET, U'\u0E01', "th", ComplexScript},
};

}  // namespace

std::span<const Script> AllScripts() {
    return kScripts;
}

const Script& ScriptOfCharSet(uint8_t charSet) {
    for (const Script& script : kScripts) {
        if (script.charSet == charSet)
            return script;
    }
    // The symbol set, for one, has no row and gets the Latin one.
    return kScripts[0];
}

const Script* ScriptOfCharacter(char32_t character) {
    // Only the writing system is known here, so U'ř' gives the ANSI row and not the East European
    // one that has it as its sample.
    switch (hb_unicode_script(hb_unicode_funcs_get_default(), character)) {
        case HB_SCRIPT_LATIN: return &ScriptOfCharSet(ANSI_CHARSET);
        case HB_SCRIPT_CYRILLIC: return &ScriptOfCharSet(RUSSIAN_CHARSET);
        case HB_SCRIPT_GREEK: return &ScriptOfCharSet(GREEK_CHARSET);
        case HB_SCRIPT_HIRAGANA:
        case HB_SCRIPT_KATAKANA: return &ScriptOfCharSet(SHIFTJIS_CHARSET);
        case HB_SCRIPT_HAN: return &ScriptOfCharSet(GB2312_CHARSET);
        case HB_SCRIPT_HANGUL: return &ScriptOfCharSet(HANGUL_CHARSET);
        case HB_SCRIPT_BOPOMOFO: return &ScriptOfCharSet(CHINESEBIG5_CHARSET);
        case HB_SCRIPT_ARABIC: return &ScriptOfCharSet(ARABIC_CHARSET);
        case HB_SCRIPT_HEBREW: return &ScriptOfCharSet(HEBREW_CHARSET);
        case HB_SCRIPT_THAI: return &ScriptOfCharSet(THAI_CHARSET);
        // Digits and most punctuation belong to no single script and end here, as do scripts
        // without a row.
        default: return nullptr;
    }
}

}  // namespace vek::font
