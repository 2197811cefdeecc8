// Listing the families, choosing among a family's faces, and asking fontconfig for substitutes.
#include "font/catalog.h"

#include <algorithm>
#include <cstdlib>

#include "vekplatform/font/style_bits.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

namespace vek::font {
namespace {

using Pattern = Owned<FcPattern, FcPatternDestroy>;

constexpr size_t kMaxFamilies = 0xFFFE;  // So that the number -1 names none.
constexpr size_t kMaxSubstitutes = 1024;
constexpr size_t kLongestName = 256;

const FcChar8* ToFc(const char* text) {
    return reinterpret_cast<const FcChar8*>(text);
}

std::string_view TextOf(const FcPattern* font, const char* property, int position = 0) {
    // The pointer stays null when the property is missing or has no value at this position, which
    // gives an empty text. Otherwise the view looks into the pattern's own memory and must not
    // outlive it.
    FcChar8* text = nullptr;
    FcPatternGetString(font, property, position, &text);
    return TextOrEmpty(reinterpret_cast<const char*>(text));
}

int NumberOf(const FcPattern* font, const char* property, int fallback) {
    // Fontconfig writes the number only on a match, so the fallback doubles as the output and
    // survives a missing property.
    FcPatternGetInteger(font, property, 0, &fallback);
    return fallback;
}

bool FlagOf(const FcPattern* font, const char* property) {
    FcBool flag = FcFalse;
    FcPatternGetBool(font, property, 0, &flag);
    return flag != FcFalse;
}

/// A face can have several: one for each language, and a narrower one such as "DejaVu Sans Condensed".
std::vector<std::u16string> FamilyNamesOf(const FcPattern* font) {
    // The first position without a name ends the list, so a font without a family gives an empty
    // one.
    std::vector<std::u16string> names;
    for (int position = 0; !TextOf(font, FC_FAMILY, position).empty(); ++position)
        names.push_back(TamUtils::DataEncoding::Utf8Decode(TextOf(font, FC_FAMILY, position)));
    return names;
}

/// A variable font is listed once as a whole and once for each named instance; the instances are its faces.
bool IsDrawable(const FcPattern* font) {
    return FlagOf(font, FC_OUTLINE) && !FlagOf(font, FC_VARIABLE) && !TextOf(font, FC_FILE).empty();
}

bool IsSymbolic(const FcPattern* font) {
    // A font counts as symbolic when it is marked so, when it has no set of languages, or when
    // that set equals an empty one.
    FcLangSet* languages = nullptr;
    if (FlagOf(font, FC_SYMBOL) || FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch)
        return true;
    const Owned<FcLangSet, FcLangSetDestroy> none(FcLangSetCreate());
    return none && FcLangSetEqual(languages, none.get());
}

FaceFile FaceFileOf(const FcPattern* font) {
    // The character set still belongs to the pattern. The Catalog keeps a reference to each listed
    // pattern in `m_fonts`, which is what keeps this pointer valid. It is null for a font that has
    // no such set.
    FcCharSet* characters = nullptr;
    FcPatternGetCharSet(font, FC_CHARSET, 0, &characters);
    const std::string_view format = TextOf(font, FC_FONTFORMAT);
    return {.path = std::string(TextOf(font, FC_FILE)),
            .index = NumberOf(font, FC_INDEX, 0),
            .weight = NumberOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR),
            .slant = NumberOf(font, FC_SLANT, FC_SLANT_ROMAN),
            .width = NumberOf(font, FC_WIDTH, FC_WIDTH_NORMAL),
            .openType = format == "TrueType" || format == "CFF",
            .characters = characters};
}

bool BeginsWithAny(std::u16string_view name, std::span<const std::u16string> prefixes) {
    return std::ranges::any_of(
        prefixes, [&](std::u16string_view prefix) { return EqualsNoCase(name.substr(0, prefix.size()), prefix); });
}

// The map in the constructor and the search by name must both use this order, or the binary search
// would miss families. Names that differ only in case count as one.
bool NameIsBefore(std::u16string_view a, std::u16string_view b) {
    return CompareNoCase(a, b) < 0;
}

}  // namespace

const FaceFile& Family::FaceFor(FONTSTYLE style) const {
    const int weight = IsBoldStyle(style) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    // The file settles ties, so that the choice does not depend on the order of listing.
    const auto unlikeness = [&](const FaceFile& face) {
        // The parts are compared from left to right, so a later one matters only when all before
        // it are equal. For bold, a face of weight 180 is 20 away from 200 and beats a regular one
        // of 80. For italic, a bold italic beats an upright regular, as the slant comes before the
        // weight.
        return std::tuple(std::abs(face.width - FC_WIDTH_NORMAL), face.IsItalic() != IsItalicStyle(style),
                          std::abs(face.weight - weight), !face.openType, std::string_view(face.path), face.index);
    };
    // There must be at least one face; the Catalog creates a family only together with its first.
    return *std::ranges::min_element(faces, {}, unlikeness);
}

bool Family::Covers(char32_t character) const {
    // Only the face for the normal style is asked, so a character found just in the bold face does
    // not count.
    const FcCharSet* characters = FaceFor(kFontNormal).characters;
    return characters && (FcCharSetHasChar(characters, character) ||
                          (symbolic && FcCharSetHasChar(characters, OtherSymbolCode(character))));
}

char32_t OtherSymbolCode(char32_t character) {
    // The exclusive-or swaps the two pages and keeps the low byte: 0x41 becomes kSymbolPageBase +
    // 0x41, and that becomes 0x41 again. U+0141 lies on page 0x100 and comes back as it is.
    const char32_t page = character & ~char32_t{0xFF};
    return page == 0 || page == kSymbolPageBase ? character ^ kSymbolPageBase : character;
}

Catalog::Catalog(std::span<const std::u16string> prefixes)
    : m_config(FcInitLoadConfigAndFonts()), m_fonts(FcFontSetCreate()) {
    // If fontconfig cannot be set up, the catalog stays empty, and its searches give null.
    const FcFontSet* installed = m_config && m_fonts ? FcConfigGetFonts(m_config.get(), FcSetSystem) : nullptr;
    if (!installed)
        return;

    std::map<std::u16string, Family, decltype(&NameIsBefore)> byName(NameIsBefore);
    for (FcPattern* font : std::span(installed->fonts, static_cast<size_t>(installed->nfont))) {
        const std::vector<std::u16string> names = FamilyNamesOf(font);
        // The prefixes are held against the first name only, but a font that passes is listed
        // under all its names.
        if (!IsDrawable(font) || names.empty() || !(prefixes.empty() || BeginsWithAny(names.front(), prefixes)))
            continue;
        if (!FcFontSetAdd(m_fonts.get(), font))
            break;
        // FcFontSetAdd takes over a reference without adding one, and the font still belongs to
        // the configuration's set. Without this, both sets would release the same reference. It
        // follows the successful add, so that none is left over when adding fails.
        FcPatternReference(font);
        for (const std::u16string& name : names) {
            // Fonts whose names differ only in case meet in one family, which keeps the spelling
            // that came first.
            Family& family = byName.try_emplace(name, Family{.name = name}).first->second;
            // One symbolic face makes the whole family symbolic.
            family.symbolic = family.symbolic || IsSymbolic(font);
            family.faces.push_back(FaceFileOf(font));
        }
    }

    for (auto& [name, family] : byName) {
        if (m_families.size() == kMaxFamilies)
            break;
        // The number is the index plus 1, which leaves 0 free to mean none. The families move over
        // in the order of the map, as the search by name needs. The vector does not change after
        // this, so pointers to families hold as long as the catalog.
        family.number = static_cast<uint16_t>(m_families.size() + 1);
        m_families.push_back(std::move(family));
    }
}

const Family* Catalog::Find(int32_t font) const {
    // Only the low 16 bits count: 0x10001 finds family 1, and -1 becomes 0xFFFF, which is above
    // the highest number.
    const auto number = static_cast<uint16_t>(font);
    return number >= 1 && number <= m_families.size() ? &m_families[number - 1] : nullptr;
}

const Family* Catalog::Find(std::u16string_view name) const {
    // The search gives the first family not before the name, which can be a different one, hence
    // the comparison.
    const auto found = std::ranges::lower_bound(m_families, name, NameIsBefore, &Family::name);
    return found != m_families.end() && EqualsNoCase(found->name, name) ? &*found : nullptr;
}

const Family* Catalog::Substitute(std::u16string_view name, char32_t character, const Script& script) const {
    if (m_families.empty())
        return nullptr;

    // Cutting the name bounds the size of a cached key; it must happen before the request is made
    // from it.
    name = name.substr(0, kLongestName);
    Request request(name, character, script.charSet);
    // The lock is held through Match as well, so two threads do not work out the same request at
    // once.
    const std::lock_guard lock(m_mutex);
    if (const auto known = m_substitutes.find(request); known != m_substitutes.end())
        return known->second;

    const Family* family = Match(name, character, script);
    // A full cache is simply emptied. Its values point into `m_families`, so only the time to
    // match again is lost.
    if (m_substitutes.size() == kMaxSubstitutes)
        m_substitutes.clear();
    // The first family stands in when nothing matches. It is cached like a real match, so the
    // failed search is not repeated.
    return m_substitutes[std::move(request)] = family ? family : &m_families.front();
}

const Family* Catalog::DefaultFamily() const {
    const Script& western = ScriptOfCharSet(ANSI_CHARSET);
    return Substitute(u"sans-serif", western.sample, western);
}

void Catalog::ForgetSubstitutes() const {
    // Families already handed out stay valid, since only the cache of answers goes.
    const std::lock_guard lock(m_mutex);
    m_substitutes.clear();
}

// Fontconfig ranks the characters that a font lacks above its name, and the name above the language.
const Family* Catalog::Match(std::u16string_view name, char32_t character, const Script& script) const {
    const Pattern wanted(FcPatternCreate());
    const Owned<FcCharSet, FcCharSetDestroy> characters(FcCharSetCreate());
    if (!wanted || !characters)
        return nullptr;

    // The name goes in as a value: parsed as a pattern, a name from a file could set any property.
    FcPatternAddString(wanted.get(), FC_FAMILY, ToFc(TamUtils::DataEncoding::Utf8Encode(name).c_str()));
    FcPatternAddString(wanted.get(), FC_LANG, ToFc(script.language));
    FcCharSetAddChar(characters.get(), character);
    FcPatternAddCharSet(wanted.get(), FC_CHARSET, characters.get());
    // The rules of the configuration run first, then the defaults fill in what is still unset.
    // Fontconfig expects both before a match.
    FcConfigSubstitute(m_config.get(), wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());

    // Only the listed fonts are searched, not all that are installed, so that the answer can be
    // found again by its family name.
    FcFontSet* fonts = m_fonts.get();
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontSetMatch(m_config.get(), &fonts, 1, wanted.get(), &result));
    return match ? Find(TamUtils::DataEncoding::Utf8Decode(TextOf(match.get(), FC_FAMILY))) : nullptr;
}

}  // namespace vek::font
