// Making and releasing font handles, and reading a handle's characters as glyphs.
#include "vekplatform/font/font_engine.h"

#include <cmath>

#include "font/handle.h"
#include "font/registry.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"

using namespace vek;
using namespace vek::font;

namespace {

// Makes font handles from a font number, style, size and axes, and reads a handle's characters as
// glyphs. CreateFont looks the family up in the catalogue, has the registry open a face, and
// stores both the shared face and the scale from font units in a new handle. The glyph lookups of
// the handle then go through that face. CFMBeginFontAccessFromParams first maps a name to a number
// and then takes the same path. A handle is allocated here and has to go back through ReleaseFont.
class FontEngine final : public IFontEngine {
public:
    HACCFONT CreateFont(__CGIDC* dc, const TXT_FontInfo& info, const MATRIX* matrix, const FontAxes& axes) override {
        if (info.fontId == kNoFont || info.fontId == kUnsetFont)
            return nullptr;

        const auto catalog = InstalledFonts();
        const Family* family = catalog->Find(info.fontId);
        std::shared_ptr<Face> face = family ? OpenFace(*family, info.fontStyle, axes) : nullptr;
        // The default family steps in both for an unknown number and for a family whose file
        // cannot be opened. `family` changes along with the face, so the name and number stored
        // below are those of the font in use.
        if (!face) {
            family = catalog->DefaultFamily();
            face = family ? OpenFace(*family, info.fontStyle, axes) : nullptr;
        }
        if (!face)
            return nullptr;

        // The character set and the vertical flag still come from the requested number, even when
        // the family was replaced.
        const uint8_t charSet = CharSetOfFontNumber(info.fontId);
        const int32_t number = FontNumber(*family, charSet, CFMIsVerticalFont(info.fontId));
        // A size of 240 on a face with 2048 units to the em gives a scale of 0.1171875, so an
        // advance of 1024 units becomes 120.
        return new HACCFONT__{.face = face,
                              .info = {number, info.fontStyle, info.size, info.angle},
                              .familyName = family->name,
                              .scale = static_cast<double>(info.size) / face->unitsPerEm(),
                              .symbolic = family->symbolic || charSet == SYMBOL_CHARSET,
                              .matrix = matrix ? *matrix : MATRIX{},
                              .dc = dc};
    }

    void ReleaseFont(HACCFONT font) override { delete font; }
};

// Glyph indices are ruled out because their numbers may fall in the surrogate range without being
// halves of a pair.
bool StartsPair(std::span<const CGlbChar> text, size_t index) {
    return index + 1 < text.size() && IsHighSurrogate(text[index].code) && IsLowSurrogate(text[index + 1].code) &&
           !text[index].IsGlyphIndex() && !text[index + 1].IsGlyphIndex();
}

}  // namespace

uint16_t HACCFONT__::GlyphIndexOf(CGlbChar character) const {
    if (character.IsGlyphIndex())
        return character.code;
    // Glyph 0 means that the face lacks the character; a symbolic font gets a second try with the
    // character's other code.
    const uint16_t glyph = face->GlyphIndexOf(character.code);
    return glyph == 0 && symbolic ? face->GlyphIndexOf(OtherSymbolCode(character.code)) : glyph;
}

std::shared_ptr<const Glyph> HACCFONT__::GlyphOf(std::span<const CGlbChar> text, size_t index) const {
    // The first half of a pair carries the whole glyph, so advances added up index by index count
    // the pair once.
    if (index > 0 && StartsPair(text, index - 1))
        return std::make_shared<const Glyph>(Glyph{.valid = true});
    if (StartsPair(text, index))
        return face->GlyphAt(face->GlyphIndexOf(CombineSurrogates(text[index].code, text[index + 1].code)));
    return face->GlyphAt(GlyphIndexOf(text[index]));
}

FontAxes CFMAxesVector2Map(std::span<const FontVariationAxis> axes) {
    FontAxes byTag;
    // A tag that is given twice keeps its last value.
    for (const FontVariationAxis& axis : axes)
        byTag[axis.tag] = axis.value;
    return byTag;
}

IFontEngine* VEKFNTGetFontEngine() {
    static FontEngine engine;
    return &engine;
}

HACCFONT CFMBeginFontAccessFromParams(__CGIDC* dc, std::u16string_view name, uint8_t charSet, int32_t weight,
                                      bool italic, int32_t size, int32_t angle) {
    TXT_FontInfo info{.size = size, .angle = angle};
    if (!CFMGetIndexStyleFromParams(name, charSet, weight, italic, info.fontId, info.fontStyle))
        return nullptr;
    return VEKFNTGetFontEngine()->CreateFont(dc, info);
}

bool CFMGetIndexAndStyle(HACCFONT font, int32_t& fontId, FONTSTYLE& style) {
    if (!font)
        return false;
    fontId = font->info.fontId;
    style = font->info.fontStyle;
    return true;
}

bool CFMGetFontInfo(HACCFONT font, std::u16string& familyName) {
    if (font)
        familyName = font->familyName;
    return font != nullptr;
}

int32_t CFMGetTransformedSize(int32_t size, const MATRIX& matrix) {
    // The length of the matrix's second column is the factor: 0.6 and 0.8 give 1, so a rotation
    // keeps the size, while 0 and 2 double it.
    return Round(size * std::hypot(matrix.m12, matrix.m22));
}
