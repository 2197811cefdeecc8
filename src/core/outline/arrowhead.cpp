// The placement of an arrowhead.
#include "vekgfx/core/outline/arrowhead.h"

#include "core/outline/outline_parts.h"
#include "vekplatform/math/angle.h"

using namespace VekGfx;

int32_t TOV_ARROWATTRIB::AdjustSizeForOutline(int32_t size, int32_t outlineWidth, bool toDisplay) {
    // A zero outline width would be the divisor on the way back from display, so both directions
    // hand the size back unchanged.
    if (outlineWidth == 0)
        return size;
    const double exact = size;
    // The two directions undo each other up to rounding. For an outline twice kReferenceWidth
    // wide, a size of 100 becomes 200 for display, and 200 becomes 100 again.
    return vek::Round(toDisplay ? exact * outlineWidth / kReferenceWidth : exact * kReferenceWidth / outlineWidth);
}

int32_t TOV_ARROWATTRIB::GetLength() const {
    return m_length;
}

int32_t TOV_ARROWATTRIB::GetWidth() const {
    return m_width;
}

bool TOV_ARROWATTRIB::GetVertical() const {
    return m_vertical;
}

bool TOV_ARROWATTRIB::IsDefault() const {
    // The rotation counts modulo a full turn, so a placement turned by whole turns is still the
    // default one, and TOV_OUTLINE::SaveIn may leave it out.
    return m_length == 0 && m_width == 0 && m_xOffset == 0.0 && m_yOffset == 0.0 && !m_horizontal && !m_vertical &&
           m_rotation % TamMath::DRAWANGLE::kFullTurn == 0;
}

bool TOV_ARROWATTRIB::ShouldShortenLine() const {
    // The second case leaves length, width and m_vertical free. IsDefault adds only rotations by
    // whole turns.
    return IsDefault() || (!m_horizontal && m_rotation == 0 && m_xOffset == 0.0 && m_yOffset == 0.0);
}

int TOV_ARROWATTRIB::CompareTo(const TOV_ARROWATTRIB& other) const {
    using Self = TOV_ARROWATTRIB;
    return CompareFields(*this, other, &Self::m_length, &Self::m_width, &Self::m_xOffset, &Self::m_yOffset,
                         &Self::m_horizontal, &Self::m_vertical, &Self::m_rotation);
}

bool TOV_ARROWATTRIB::SaveIn(TamClr::OutputArchive& archive) const {
    return SaveOutlinePart(
        archive, [&] { archive.Write(m_length, m_width, m_xOffset, m_yOffset, m_horizontal, m_vertical, m_rotation); });
}

bool TOV_ARROWATTRIB::LoadFrom(TamClr::InputArchive& archive) {
    return LoadOutlinePart(
        archive, [&] { Clear(); },
        [&] { archive.Read(m_length, m_width, m_xOffset, m_yOffset, m_horizontal, m_vertical, m_rotation); });
}
