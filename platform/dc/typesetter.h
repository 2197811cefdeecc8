// A logical font opened through the font manager: its measures, and the shapes of its text in pixels.
#pragma once

#include <vector>

#include "dc/target.h"
#include "vekplatform/font/glyphs.h"

namespace vek::dc {

class Typesetter {
public:
    using Contours = std::vector<std::vector<TamMath::Vector2d>>;

    explicit Typesetter(const LOGFONTW& font);

    /// False on a machine without fonts, and then nothing else may be called.
    explicit operator bool() const { return m_face != nullptr; }

    /// The measures at the size that the face was opened in, and the font's units to one of those.
    const FontMetrics& metrics() const { return m_metrics; }
    TamMath::Vector2d scale() const { return m_scale; }
    double em() const;

    /// Of characters, or of the font's glyphs by number.
    std::vector<int32_t> Advances(std::u16string_view units, bool glyphIndices = false) const;

    /// The glyphs; the underline and the strike-out, if any; and the box behind the text. For the winding rule.
    Contours Glyphs(const Text& text) const;
    Contours Rules(const Text& text) const;
    Contours Cell(const Text& text) const;

private:
    std::vector<TamMath::Vector2d> Bar(const Text& text, double bottom, double top) const;

    OwnedFont m_face;
    FontMetrics m_metrics;
    TamMath::Vector2d m_scale{};
};

/// From along the baseline and up from it, to the device.
MATRIX BaselineMatrix(const LOGFONTW& font, tagPOINT origin);

}  // namespace vek::dc
