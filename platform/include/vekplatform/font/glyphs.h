// The shapes and measures of a font handle's glyphs: unhinted, in document units at the handle's size, at the origin
// and with y up. The handle's matrix and angle play no part.
//
// A character with the glyph-index flag names a glyph. What the font lacks is its missing-glyph shape. In a run, a
// surrogate pair has its glyph at the first half and nothing at the second. Every call fails for a null handle.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/curve/polycurve.h"
#include "vekplatform/export.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/text/character.h"

/// Replaces `outline` with closed subpaths for the winding rule, the letter flag on the first node; with none for a
/// blank. Fails, leaving it empty, when the font's data for the glyph is damaged.
VEKPLATFORM_API bool CFMGetCharOutline(HACCFONT font, CGlbChar character, VekCrv::Polycurve& outline);
VEKPLATFORM_API bool CFMGetGlyphOutlineData(HACCFONT font, uint16_t glyphIndex, VekCrv::Polycurve& outline);

/// The same for the character at `index` of a run, which it must lie in.
VEKPLATFORM_API bool CFMGetCharOutline(HACCFONT font, std::span<const CGlbChar> text, size_t index,
                                       VekCrv::Polycurve& outline);

/// The character's cell: left 0, top the ascent, right the advance, and bottom the descent as a positive number.
VEKPLATFORM_API bool CFMGetCharExtents(HACCFONT font, CGlbChar character, tagRECT& extents);

/// The advance of each character. Fails when `widths` is shorter than the text.
VEKPLATFORM_API bool CFMGetCharWidths(HACCFONT font, std::span<const CGlbChar> text, std::span<int32_t> widths);

/// Entry i is the sum of the advances up to and including character i. The sum starts again after each space and
/// carriage return. Fails when `positions` is shorter than the text.
VEKPLATFORM_API bool CFMGetCharPositions(HACCFONT font, std::span<const CGlbChar> text, std::span<int32_t> positions);

/// How far `second` stands from `first`: the advance of the first and the kerning of the pair.
VEKPLATFORM_API bool CFMGetNormalCharSpacing(HACCFONT font, CGlbChar first, CGlbChar second, int32_t& spacing);

/// The lowest character that maps to the glyph; 0 when none does below U+10000.
VEKPLATFORM_API char16_t CFMGetUnicodeCharForGlyphIndex(HACCFONT font, uint16_t glyphIndex);

namespace vek {

/// The measures of a whole face. Positions are those of a line's middle above the baseline.
struct FontMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;  ///< Positive below the baseline.
    int32_t lineGap = 0;
    int32_t averageWidth = 0;
    int32_t maximumWidth = 0;
    int32_t underlinePosition = 0;
    int32_t underlineThickness = 0;
    int32_t strikeOutPosition = 0;
    bool fixedPitch = false;
};

VEKPLATFORM_API bool GetFontMetrics(HACCFONT font, FontMetrics& metrics);

}  // namespace vek
