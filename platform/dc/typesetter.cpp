// Text of a logical font. The face is opened at one fine size and scaled, so that small text keeps its shape.
#include "dc/typesetter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dc/pixels/scan.h"
#include "vekplatform/math/angle.h"

namespace vek::dc {
namespace {

using TamMath::Vector2d;

// Metrics, widths and outlines all come from the face at this size; `m_scale` takes them to the
// size asked for.
constexpr int32_t kOpenedEm = 2048;
constexpr int32_t kDefaultCellHeight = 16;

// A name that fills the whole array has no terminator, and the view then ends with the array.
std::u16string_view FaceName(const LOGFONTW& font) {
    return {font.lfFaceName.begin(), std::ranges::find(font.lfFaceName, u'\0')};
}

// Gives one entry per UTF-16 unit, which Advances and Glyphs rely on to match characters with
// advances by index.
std::vector<CGlbChar> Characters(std::u16string_view units, bool glyphIndices) {
    std::vector<CGlbChar> characters;
    for (const char16_t unit : units)
        characters.push_back(glyphIndices ? CGlbChar::FromGlyphIndex(unit) : CGlbChar{unit, {}});
    return characters;
}

}  // namespace

// The product acts from right to left: the text is turned about its origin, flipped because y goes
// down on the device, and then moved into place. The escapement is in tenths of a degree, so 900
// is a quarter turn.
MATRIX BaselineMatrix(const LOGFONTW& font, tagPOINT origin) {
    return TamMath::ConstructTranslationMatrix(origin.x, origin.y) * TamMath::ConstructScaleMatrix(1, -1) *
           TamMath::ConstructRotationMatrix(font.lfEscapement * TamMath::kRadiansPerDegree / 10);
}

Typesetter::Typesetter(const LOGFONTW& font)
    : m_face(CFMBeginFontAccessFromParams(nullptr, FaceName(font), font.lfCharSet, font.lfWeight, font.lfItalic != 0,
                                          kOpenedEm, 0)) {
    GetFontMetrics(m_face.get(), m_metrics);
    const double height = font.lfHeight != 0 ? font.lfHeight : kDefaultCellHeight;
    // A negative height is that of the em, a positive one that of the cell. -16 gives 16 / 2048;
    // 16 with an ascent and descent of 2400 together gives 16 / 2400. The lower bound of 1
    // prevents a division by zero.
    m_scale.y = height < 0 ? -height / kOpenedEm : height / std::max(1, m_metrics.ascent + m_metrics.descent);
    const double width = std::abs(static_cast<double>(font.lfWidth));
    // A width stretches the text until its average character is that wide, whatever the sign;
    // without one, the font keeps its proportions.
    m_scale.x = width > 0 && m_metrics.averageWidth > 0 ? width / m_metrics.averageWidth : m_scale.y;
}

double Typesetter::em() const {
    return kOpenedEm * m_scale.y;
}

std::vector<int32_t> Typesetter::Advances(std::u16string_view units, bool glyphIndices) const {
    std::vector<int32_t> advances(units.size());
    CFMGetCharWidths(m_face.get(), Characters(units, glyphIndices), advances);
    for (int32_t& advance : advances)
        advance = Round(advance * m_scale.x);
    return advances;
}

Typesetter::Contours Typesetter::Glyphs(const Text& text) const {
    const std::vector<CGlbChar> characters = Characters(text.units, text.glyphIndices);
    const MATRIX baseline = BaselineMatrix(text.font, text.origin);
    Contours contours;
    VekCrv::Polycurve outline;
    double pen = 0;
    // The pen moves by the advances of the text and not by the font's widths, so `text.advances`
    // needs an entry for every unit.
    for (size_t i = 0; i < characters.size(); pen += text.advances[i++]) {
        CFMGetCharOutline(m_face.get(), characters, i, outline);
        // The glyph is scaled and shifted along the baseline first, and only then turned and
        // placed with it.
        const MATRIX toDevice = baseline * MATRIX{m_scale.x, 0, pen, 0, m_scale.y, 0};
        for (const Subpath& subpath : Subpaths(outline)) {
            Flatten(subpath, contours.emplace_back());
            toDevice.TransformPoints(contours.back());
        }
    }
    return contours;
}

std::vector<Vector2d> Typesetter::Bar(const Text& text, double bottom, double top) const {
    const double length = std::accumulate(text.advances.begin(), text.advances.end(), 0.0);
    // All bars run the same way round, so under the winding rule overlapping ones do not cancel
    // out.
    std::vector<Vector2d> corners{{0, bottom}, {length, bottom}, {length, top}, {0, top}};
    BaselineMatrix(text.font, text.origin).TransformPoints(corners);
    return corners;
}

Typesetter::Contours Typesetter::Rules(const Text& text) const {
    // A rule is at least one pixel thick: a thickness of 100 at a scale of 0.005 would be half a
    // pixel, and is raised to 1.
    const double half = std::max(1.0, m_metrics.underlineThickness * m_scale.y) / 2;
    const auto rule = [&](int32_t middle) { return Bar(text, middle * m_scale.y - half, middle * m_scale.y + half); };
    Contours rules;
    if (text.font.lfUnderline)
        rules.push_back(rule(m_metrics.underlinePosition));
    if (text.font.lfStrikeOut)
        rules.push_back(rule(m_metrics.strikeOutPosition));
    return rules;
}

Typesetter::Contours Typesetter::Cell(const Text& text) const {
    return {Bar(text, -m_metrics.descent * m_scale.y, m_metrics.ascent * m_scale.y)};
}

}  // namespace vek::dc
