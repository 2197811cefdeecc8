// Shaping: from text to the glyphs that show it, with the joined forms, ligatures and marks of its scripts.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/geometry.h"

namespace vek {

/// Lengths are in document units at the size of the informer's font.
struct ShapedGlyph {
    uint16_t index = 0;      ///< The font's own.
    int32_t advance = 0;     ///< To the next glyph on the right.
    tagPOINT offset{};       ///< From the pen to the glyph's origin, y up.
    uint32_t textIndex = 0;  ///< Of the first UTF-16 unit that the glyph belongs to.
};

class FontInformer {
public:
    virtual ~FontInformer() = default;

    /// The glyphs of one line, from left to right; there may be more of them than characters. The first letter
    /// decides the direction of the line, and numbers and words of the other direction keep theirs.
    virtual std::vector<ShapedGlyph> Shape(std::u16string_view text) const = 0;
};

}  // namespace vek

/// An informer for the handle's face and size, which may outlive the handle. Null for null.
VEKPLATFORM_API std::unique_ptr<vek::FontInformer> CFMCreateFontInformer(HACCFONT font);
