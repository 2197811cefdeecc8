// From the font names in files to installed fonts, and from a font to one that can show a language or a character.
//
// A name matches without regard to case. For a name that is not installed the system's substitute is taken, one that
// covers the character set if there is any. So mapping fails only on a machine without fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vekplatform/export.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/text/character.h"
#include "vekplatform/text/language.h"

// One font at a time. A failure leaves the results alone.

/// Every font serves in every style, so `mappedStyle` receives `style`.
VEKPLATFORM_API bool CFMMapFont(std::u16string_view name, uint8_t charSet, FONTSTYLE style, int32_t& font,
                                FONTSTYLE& mappedStyle);

/// The same; the suite's form that may ask the user, which is never needed here.
inline bool CFMMapFontEx(std::u16string_view name, uint8_t charSet, FONTSTYLE style, int32_t& font,
                         FONTSTYLE& mappedStyle) {
    return CFMMapFont(name, charSet, style, font, mappedStyle);
}

VEKPLATFORM_API bool CFMGetFaceFromFamily(std::u16string_view name, uint8_t charSet, vek::FontFaceRecord& face);

/// From the fields of a logical font.
VEKPLATFORM_API bool CFMGetIndexStyleFromParams(std::u16string_view name, uint8_t charSet, int32_t weight, bool italic,
                                                int32_t& font, FONTSTYLE& style);

// All fonts of a document: begin, add each, map, fetch each, end. A list belongs to one thread at a time.

namespace vek {

struct FontMappingList;

/// What to do about missing fonts. Every mode substitutes them without asking.
using FontReplaceMode = int32_t;
inline constexpr FontReplaceMode kDefaultFontReplaceMode = 10;

}  // namespace vek

constexpr vek::FontReplaceMode CFMGetDefaultReplaceFontsMode(bool /*mayAskUser*/) {
    return vek::kDefaultFontReplaceMode;
}
constexpr vek::FontReplaceMode CFMGetReplaceFontsModeSilentCounterpart(vek::FontReplaceMode mode) {
    return mode;
}

VEKPLATFORM_API std::shared_ptr<vek::FontMappingList> CFMBeginMapFonts();

/// Answers the entry's id, counted from 0.
VEKPLATFORM_API int32_t CFMAddFontInfoToBeMapped(vek::FontMappingList& list, std::u16string_view name, uint8_t charSet,
                                                 FONTSTYLE style);

/// Maps the entries. Answers 0 when the document may be opened, and 1 when some entry has found no font.
VEKPLATFORM_API int CFMMapFontsEx(vek::FontMappingList& list, vek::FontReplaceMode mode = vek::kDefaultFontReplaceMode);

/// False, with the results left alone, for an unknown id or an entry that has not been mapped.
VEKPLATFORM_API bool CFMGetFontMapping(const vek::FontMappingList& list, int32_t id, int32_t& font, FONTSTYLE& style);

/// Empties the list.
VEKPLATFORM_API void CFMEndMapFonts(vek::FontMappingList& list);

struct VEKPLATFORM_API WFontNameScriptCharSet {
    /// Splits a name such as "Arial Cyr" or "Arial (Hebrew)" into the plain name and its character set. False, with
    /// nothing changed, when the name ends in no script word or is that of an installed family.
    static bool MapFontNameScriptToFontNameAndCharset(std::u16string& name, uint8_t& charSet);
};

// Fallback. A font that is not installed covers nothing.

/// Keeps `font` if it covers the language, given by its Windows identifier, and else replaces it with one that does.
/// When none does, an installed font stays and any other becomes the default font. False when there are no fonts.
VEKPLATFORM_API bool CFMFindFontForLanguageID(uint16_t languageId, int32_t& font);

/// Keeps `font` if it has the character and else replaces it with one that has. `language` becomes one of the
/// character's script unless it is of that category already. False, with nothing changed, when no font has it.
VEKPLATFORM_API bool CFMGetValidFontAndLangFromChar(CGlbChar character, int32_t& font, CGlbLang& language);

/// The font to use beside `font` for another category of languages: the same family where it can serve. kNoFont when
/// no font covers a script of that category.
VEKPLATFORM_API int32_t CFMChangeScriptForLangCat(int32_t font, LanguageCategory category);

/// Forgets the substitutes that have been found so far.
VEKPLATFORM_API void CFMClearFontThatSupportsCache();
