// Mapping names to font numbers, and finding fonts for what a font cannot show.
#include "vekplatform/font/font_mapping.h"

#include <vector>

#include "font/registry.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"

using namespace vek;
using namespace vek::font;

// Finds font numbers for names, characters, languages and language categories. MapName does the
// work for names, whether given singly or collected in a FontMappingList, which is filled, mapped
// as a whole and then read by entry number. The searches by character, language or category go
// through FamilyWith, which keeps the current family if it has the wanted character and otherwise
// takes a substitute from the catalogue. Each function holds the catalogue's shared pointer while
// it uses a family, because the family pointers lead into the catalogue.
struct vek::FontMappingList {
    struct Entry {
        std::u16string name;
        uint8_t charSet = 0;
        FONTSTYLE style = 0;
        // Stays kNoFont until CFMMapFontsEx reaches the entry; until then CFMGetFontMapping
        // refuses it.
        int32_t font = kNoFont;
    };

    std::vector<Entry> entries;
};

namespace {

struct ScriptWord {
    std::u16string_view ending;
    uint8_t charSet;
};

// Each ending includes its leading space, so that cutting it off leaves the bare name: "Sample
// Cyr" becomes "Sample" with RUSSIAN_CHARSET.
constexpr ScriptWord kScriptWords[] = {
    {u" CE", EASTEUROPE_CHARSET},   {u" Cyr", RUSSIAN_CHARSET},   {u" Greek", GREEK_CHARSET},
    {u" Tur", TURKISH_CHARSET},     {u" Baltic", BALTIC_CHARSET}, {u" (Hebrew)", HEBREW_CHARSET},
    {u" (Arabic)", ARABIC_CHARSET}, {u" (Thai)", THAI_CHARSET},   {u" (Vietnamese)", VIETNAMESE_CHARSET},
};

/// kNoFont when there are no fonts.
int32_t MapName(std::u16string_view name, uint8_t charSet) {
    name = Trim(TextIn(name));
    // The prefix is not part of the family's name, so it has to go before the lookup; it comes
    // back as the vertical flag of the number.
    const bool vertical = name.starts_with(kVerticalFontPrefix);
    name.remove_prefix(vertical ? 1 : 0);

    const auto catalog = InstalledFonts();
    const Script& script = ScriptOfCharSet(charSet);
    // A family found by name is kept whether or not it has the script's letters. Only for an
    // unknown name is a substitute sought, with the script's sample character.
    const Family* family = catalog->Find(name);
    if (!family)
        family = catalog->Substitute(name, script.sample, script);
    return family ? FontNumber(*family, charSet, vertical) : kNoFont;
}

/// `family` if it has the character, else the one most like it that has; null when none has.
const Family* FamilyWith(const Catalog& catalog, const Family* family, char32_t character, const Script& script) {
    if (family && family->Covers(character))
        return family;
    const Family* substitute = catalog.Substitute(family ? family->name : u"", character, script);
    // The substitute is checked as well, since the catalogue's answer alone does not settle that
    // it has the character.
    return substitute && substitute->Covers(character) ? substitute : nullptr;
}

/// Makes `font` one that has the character; false, leaving it alone, when there is none.
bool ChangeToFontWith(int32_t& font, char32_t character, const Script& script) {
    const auto catalog = InstalledFonts();
    const Family* current = catalog->Find(font);
    const Family* covering = FamilyWith(*catalog, current, character, script);
    // When the current family has the character, the number stays as it is, including its
    // character set. Otherwise the new number takes the script's set and keeps the vertical flag.
    if (covering && covering != current)
        font = FontNumber(*covering, script.charSet, CFMIsVerticalFont(font));
    return covering != nullptr;
}

}  // namespace

bool CFMMapFont(std::u16string_view name, uint8_t charSet, FONTSTYLE style, int32_t& font, FONTSTYLE& mappedStyle) {
    const int32_t mapped = MapName(name, charSet);
    if (mapped == kNoFont)
        return false;
    font = mapped;
    mappedStyle = style;
    return true;
}

bool CFMGetFaceFromFamily(std::u16string_view name, uint8_t charSet, FontFaceRecord& face) {
    return CFMGetFace(MapName(name, charSet), face);
}

bool CFMGetIndexStyleFromParams(std::u16string_view name, uint8_t charSet, int32_t weight, bool italic, int32_t& font,
                                FONTSTYLE& style) {
    return CFMMapFont(name, charSet, CFMGetWeightFromWeightAndItalic(weight, italic), font, style);
}

std::shared_ptr<FontMappingList> CFMBeginMapFonts() {
    return std::make_shared<FontMappingList>();
}

int32_t CFMAddFontInfoToBeMapped(FontMappingList& list, std::u16string_view name, uint8_t charSet, FONTSTYLE style) {
    list.entries.push_back({std::u16string(name), charSet, style});
    // The entry's index serves as its id, which holds until CFMEndMapFonts empties the list.
    return static_cast<int32_t>(list.entries.size() - 1);
}

int CFMMapFontsEx(FontMappingList& list, FontReplaceMode) {
    for (FontMappingList::Entry& entry : list.entries) {
        entry.font = MapName(entry.name, entry.charSet);
        // Stops at the first failure, so later entries are not mapped in this call. The result is
        // 0 for success and 1 for failure.
        if (entry.font == kNoFont)
            return 1;
    }
    return 0;
}

bool CFMGetFontMapping(const FontMappingList& list, int32_t id, int32_t& font, FONTSTYLE& style) {
    // A negative id turns into a huge index, so the one comparison below rejects it along with ids
    // past the end.
    const auto index = static_cast<size_t>(id);
    if (index >= list.entries.size() || list.entries[index].font == kNoFont)
        return false;
    font = list.entries[index].font;
    style = list.entries[index].style;
    return true;
}

void CFMEndMapFonts(FontMappingList& list) {
    list.entries.clear();
}

bool WFontNameScriptCharSet::MapFontNameScriptToFontNameAndCharset(std::u16string& name, uint8_t& charSet) {
    for (const ScriptWord& word : kScriptWords) {
        // A name that is no longer than the ending would be left empty.
        if (name.size() <= word.ending.size())
            continue;
        const size_t plainLength = name.size() - word.ending.size();
        // An installed family whose full name happens to end this way keeps its name.
        if (EqualsNoCase(std::u16string_view(name).substr(plainLength), word.ending) && !InstalledFonts()->Find(name)) {
            name.resize(plainLength);
            charSet = word.charSet;
            return true;
        }
    }
    return false;
}

bool CFMFindFontForLanguageID(uint16_t languageId, int32_t& font) {
    CGlbLang language;
    language.SetFromWTLang(languageId);
    const Script& script = ScriptOfCharSet(CharSetFromCodePage(language.GetCodePage()));
    // The sample character stands for the whole language. If no font has it, a known font is kept
    // all the same, and the default family replaces only an unknown one.
    if (ChangeToFontWith(font, script.sample, script))
        return true;

    const auto catalog = InstalledFonts();
    if (catalog->Find(font))
        return true;
    const Family* family = catalog->DefaultFamily();
    if (family)
        font = FontNumber(*family, script.charSet);
    return family != nullptr;
}

bool CFMGetValidFontAndLangFromChar(CGlbChar character, int32_t& font, CGlbLang& language) {
    // A glyph index means something only in its own font, and so does a code of the symbol page.
    const bool symbolCode =
        CharSetOfFontNumber(font) == SYMBOL_CHARSET && OtherSymbolCode(character.code) != character.code;
    if (character.IsGlyphIndex() || symbolCode)
        return InstalledFonts()->Find(font) != nullptr;

    // Several languages share the Chinese characters, so the caller's says more than the character does.
    const Script* own = ScriptOfCharacter(character.code);
    const Script& spoken = ScriptOfCharSet(CharSetFromCodePage(language.GetCodePage()));
    // A digit has no script of its own, so it fits and is sought with the spoken language's
    // script. A Chinese character under an East Asian language also uses the spoken script. A
    // Latin letter under that language does not fit: its own script is used, and the language
    // changes below.
    const bool languageFits = !own || (language.IsSet() && language.GetLangCat() == own->category);
    const bool useSpoken = !own || (languageFits && own->category == LanguageCategory::EastAsian);
    if (!ChangeToFontWith(font, character.code, useSpoken ? spoken : *own))
        return false;
    // `own` cannot be null here, because a character without a script counts as fitting.
    if (!languageFits)
        language.SetFromCharSet(own->charSet);
    return true;
}

int32_t CFMChangeScriptForLangCat(int32_t font, LanguageCategory category) {
    const auto catalog = InstalledFonts();
    const Family* family = catalog->Find(font);
    if (family && ScriptOfCharSet(CharSetOfFontNumber(font)).category == category)
        return font;

    int32_t substitute = kNoFont;
    for (const Script& script : AllScripts()) {
        const Family* covering =
            script.category == category ? FamilyWith(*catalog, family, script.sample, script) : nullptr;
        if (!covering)
            continue;
        // The family itself is preferred in any script of the category, so the search goes on
        // after a substitute is found. Of the substitutes the first in table order wins.
        if (covering == family)
            return FontNumber(*family, script.charSet);
        if (substitute == kNoFont)
            substitute = FontNumber(*covering, script.charSet);
    }
    return substitute;
}

void CFMClearFontThatSupportsCache() {
    InstalledFonts()->ForgetSubstitutes();
}
