// A face's outlines and measures at the size of a handle.
#include "vekplatform/font/glyphs.h"

#include "font/handle.h"

using namespace vek;

namespace {

// Reads outlines, widths, spacing and metrics from a handle's face and brings them to the handle's
// size. Calls for a single character wrap it in a span of one, so that they share the lookup used
// for runs. Lengths are added in font units and rounded when they are scaled.
int32_t AdvanceOf(const HACCFONT__& font, std::span<const CGlbChar> text, size_t index) {
    return font.Scaled(font.GlyphOf(text, index)->advance);
}

bool EndsWord(const HACCFONT__& font, CGlbChar character) {
    // A space given as a glyph index has to be turned back into its character to be recognised.
    const char16_t code = character.IsGlyphIndex() ? font.face->CharacterOf(character.code) : character.code;
    return code == GLBCHAR_SPACE.code || code == GLBCHAR_CRETURN.code;
}

}  // namespace

bool CFMGetCharOutline(HACCFONT font, std::span<const CGlbChar> text, size_t index, VekCrv::Polycurve& outline) {
    outline.Clear();
    if (!font)
        return false;
    const auto glyph = font->GlyphOf(text, index);
    // A copy is scaled, as the glyph is shared. With a scale of 0.5, a coordinate of 600 is 100
    // font units and becomes 50. A damaged glyph gives a blank outline and false.
    outline = glyph->outline;
    outline.TransformPoints(TamMath::ConstructScaleMatrix(font->OutlineScale(), font->OutlineScale()));
    return glyph->valid;
}

bool CFMGetCharOutline(HACCFONT font, CGlbChar character, VekCrv::Polycurve& outline) {
    return CFMGetCharOutline(font, {&character, 1}, 0, outline);
}

bool CFMGetGlyphOutlineData(HACCFONT font, uint16_t glyphIndex, VekCrv::Polycurve& outline) {
    return CFMGetCharOutline(font, CGlbChar::FromGlyphIndex(glyphIndex), outline);
}

bool CFMGetCharExtents(HACCFONT font, CGlbChar character, tagRECT& extents) {
    if (!font)
        return false;
    const FontMetrics& metrics = font->face->metrics();
    // The height is the font's ascent and descent, the same for each character; only the width
    // depends on the character.
    extents = {0, font->Scaled(metrics.ascent), AdvanceOf(*font, {&character, 1}, 0), font->Scaled(metrics.descent)};
    return true;
}

bool CFMGetCharWidths(HACCFONT font, std::span<const CGlbChar> text, std::span<int32_t> widths) {
    if (!font || widths.size() < text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        widths[i] = AdvanceOf(*font, text, i);
    return true;
}

bool CFMGetCharPositions(HACCFONT font, std::span<const CGlbChar> text, std::span<int32_t> positions) {
    if (!font || positions.size() < text.size())
        return false;
    // Summed in font units, so that the rounding of small sizes does not add up.
    int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        sum += font->GlyphOf(text, i)->advance;
        // Each position is the far edge of its character. At a scale of 0.1, three advances of 504
        // give 50, 101 and 151, where widths rounded singly would reach only 150.
        positions[i] = font->Scaled(sum);
        // The space itself is still measured from the start of its word; the character after it
        // starts again from 0.
        if (EndsWord(*font, text[i]))
            sum = 0;
    }
    return true;
}

bool CFMGetNormalCharSpacing(HACCFONT font, CGlbChar first, CGlbChar second, int32_t& spacing) {
    if (!font)
        return false;
    const uint16_t left = font->GlyphIndexOf(first);
    const int64_t advance = font->face->GlyphAt(left)->advance;
    // Kerning is added before scaling, so the pair is rounded once.
    spacing = font->Scaled(advance + font->face->Kerning(left, font->GlyphIndexOf(second)));
    return true;
}

char16_t CFMGetUnicodeCharForGlyphIndex(HACCFONT font, uint16_t glyphIndex) {
    return font ? font->face->CharacterOf(glyphIndex) : 0;
}

bool vek::GetFontMetrics(HACCFONT font, FontMetrics& metrics) {
    if (!font)
        return false;
    metrics = font->face->metrics();
    for (int32_t* length :
         {&metrics.ascent, &metrics.descent, &metrics.lineGap, &metrics.averageWidth, &metrics.maximumWidth,
          &metrics.underlinePosition, &metrics.underlineThickness, &metrics.strikeOutPosition})
        *length = font->Scaled(*length);
    return true;
}
