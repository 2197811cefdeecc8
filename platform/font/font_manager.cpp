// The queries on font numbers.
#include "vekplatform/font/font_manager.h"

#include "font/face.h"
#include "font/registry.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/text/charset.h"

using namespace vek;
using namespace vek::font;

namespace {

// Answers questions about a font number, from the number itself, from its family in the catalogue,
// or from the opened face where the font file has to be read. FaceOf serves the last kind. Queries
// with an output parameter leave it untouched when the font is not found.
std::shared_ptr<Face> FaceOf(int32_t font, FONTSTYLE style) {
    const auto catalog = InstalledFonts();
    const Family* family = catalog->Find(font);
    return family ? OpenFace(*family, style) : nullptr;
}

/// Of several permissions the most generous holds.
bool AllowsEmbedding(uint16_t flags) {
    // The restricted bit refuses only when it stands alone: 0x0002 is refused, 0x0006 is allowed
    // because of its preview bit, and 0x0204 is refused because the bitmap-only bit overrides the
    // rest. Flags of 0 allow embedding.
    const bool permitted = (flags & (FT_FSTYPE_PREVIEW_AND_PRINT_EMBEDDING | FT_FSTYPE_EDITABLE_EMBEDDING)) != 0;
    const bool restricted = (flags & FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING) != 0;
    return (permitted || !restricted) && (flags & FT_FSTYPE_BITMAP_EMBEDDING_ONLY) == 0;
}

}  // namespace

int32_t CFMGetDefaultFontNum() {
    const auto catalog = InstalledFonts();
    const Family* family = catalog->DefaultFamily();
    return family ? FontNumber(*family, DEFAULT_CHARSET) : kNoFont;
}

FONTSTYLE CFMGetDefaultFontStyle() {
    return kFontNormal;
}

bool CFMGetFace(int32_t font, FontFaceRecord& face) {
    const auto catalog = InstalledFonts();
    const Family* family = catalog->Find(font);
    if (!family)
        return false;
    // The character set passes through FontNumber and back, so a default one comes out as ANSI or,
    // for a symbolic family, as the symbol set.
    face = {.font = font,
            .name = CFMIsVerticalFont(font) ? kVerticalFontPrefix + family->name : family->name,
            .charSet = CharSetOfFontNumber(FontNumber(*family, CharSetOfFontNumber(font))),
            .kind = FontKind::Scalable};
    return true;
}

bool CFMGetCharSet(int32_t font, uint8_t& charSet) {
    FontFaceRecord face;
    if (!CFMGetFace(font, face))
        return false;
    charSet = face.charSet;
    return true;
}

bool CFMGetCodePage(int32_t font, uint32_t& codePage) {
    uint8_t charSet = 0;
    if (!CFMGetCharSet(font, charSet))
        return false;
    codePage = CodePageFromCharSet(charSet);
    return true;
}

bool CFMGetPanoseNumber(int32_t font, FONTSTYLE style, Panose& panose) {
    const auto face = FaceOf(font, style);
    const auto found = face ? face->panose() : std::nullopt;
    if (!found)
        return false;
    panose = *found;
    return true;
}

bool CFMIsFontEmbeddingAllowed(int32_t font, FONTSTYLE style, uint32_t* licenceFlags) {
    const auto face = FaceOf(font, style);
    if (!face)
        return false;
    // The flags are reported even when the answer is no, so they tell a refusal from a face that
    // could not be opened.
    if (licenceFlags)
        *licenceFlags = face->embeddingFlags();
    return AllowsEmbedding(face->embeddingFlags());
}

bool CFMIsRTLFont(int32_t font) {
    const uint8_t charSet = CharSetOfFontNumber(font);
    // A range test, which depends on Hebrew having the lowest number of these sets and traditional
    // Arabic the highest.
    return charSet >= HEBREW_CHARSET && charSet <= ARABIC_TRADITIONAL_CHARSET;
}

bool CFMIsVerticalFont(int32_t font) {
    // Negative numbers must be kept out first, since -1, for one, has every bit set.
    return font > 0 && (font & kVerticalFontFlag) != 0;
}

std::unique_ptr<ICFMFONT> CFMCreateICFMFONT(int32_t font, FONTSTYLE) {
    return InstalledFonts()->Find(font) ? std::make_unique<ICFMFONT>() : nullptr;
}
