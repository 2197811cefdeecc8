// What a font handle holds.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "font/face.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/text/character.h"

struct HACCFONT__ {
    /// A length in font units, in document units.
    int32_t Scaled(int64_t length) const { return vek::Round(static_cast<double>(length) * scale); }

    /// The factor from the coordinates of a glyph's outline to document units.
    double OutlineScale() const { return scale / vek::font::kOutlineSteps; }

    uint16_t GlyphIndexOf(CGlbChar character) const;

    /// The glyph for one character of a run; a blank without width for the second half of a surrogate pair.
    std::shared_ptr<const vek::font::Glyph> GlyphOf(std::span<const CGlbChar> text, size_t index) const;

    std::shared_ptr<vek::font::Face> face;
    TXT_FontInfo info;  ///< With the number of the font in use.
    std::u16string familyName;
    double scale = 0;  ///< Document units to the font unit.
    bool symbolic = false;
    MATRIX matrix;
    __CGIDC* dc = nullptr;
    bool outputsGlyphs = true;
    std::shared_ptr<HFONT__> deviceFont;  ///< Made when it is first asked for.
};
