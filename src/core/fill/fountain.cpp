// The fountain fill's stops and blending, its copies in other colours, and its order.
#include "vekgfx/core/fill/fountain.h"

#include <algorithm>
#include <cmath>

#include "core/record_fields.h"
#include "vekplatform/color/color_converter.h"

using VekGfx::CompareBytes;

namespace {

/// Origins and matrices that differ by no more than this went through different arithmetic, not different edits.
constexpr double kGeometryNoise = 100 * TamMath::kEpsilon;

// Origins are equal when neither axis differs by more than the noise; beyond that, the exact
// values decide the order.
int CompareOrigins(TamMath::Vector2d a, TamMath::Vector2d b) {
    const bool apart = std::abs(a.x - b.x) > kGeometryNoise || std::abs(a.y - b.y) > kGeometryNoise;
    return apart ? CompareBytes(a, b) : 0;
}

int CompareMatrices(const MATRIX& a, const MATRIX& b) {
    return TamMath::IsEqual(a, b, kGeometryNoise) ? 0 : CompareBytes(a, b);
}

int CompareStops(const CLR_FOUNTCOLOR_ARRAY& a, const CLR_FOUNTCOLOR_ARRAY& b) {
    // Comparing the sizes first lets the loop below index both arrays with one counter.
    if (const int order = a.GetSize() - b.GetSize())
        return order;
    if (const int order = CompareBytes(a.GetROP(), b.GetROP()))
        return order;
    for (int i = 0; i < a.GetSize(); ++i) {
        if (const int order = a[i].CompareTo(b[i], i == a.GetSize() - 1, false))
            return order;
    }
    // The accelerations are compared rather than subtracted, because a difference such as 0.5 -
    // 0.25 would become 0 as an `int` and make unequal fountains look equal.
    if (a.GetRawBlendRateAcceleration() != b.GetRawBlendRateAcceleration())
        return a.GetRawBlendRateAcceleration() > b.GetRawBlendRateAcceleration() ? 1 : -1;
    return static_cast<int>(a.GetBlendRateMethod()) - static_cast<int>(b.GetBlendRateMethod());
}

// Takes the fountain by value and converts that copy in place, so the caller's colours stay as
// they were. Positions, opacities and blending pass through unchanged.
TOV_FOUNTAINFILL ConvertedForDisplay(TOV_FOUNTAINFILL fountain, ClrColorType type,
                                     const ColorSystem::ColorContext& context,
                                     const ColorSystem::ProofColorSettings* proof) {
    const auto converter = ColorSystem::DisplayColorConverter::Create(context, proof);
    for (CLR_FOUNTCOLOR& stop : fountain.GetColors())
        converter->Convert(stop.color, type, stop.color);
    return fountain;
}

}  // namespace

void TOV_FOUNTAINFILL::SetAnisotropic(bool anisotropic) {
    m_flags = (m_flags & ~kAnisotropic) | (anisotropic ? kAnisotropic : 0);
}

void TOV_FOUNTAINFILL::SetSpreadMethod(TovFountainFillSpreadMethod method) {
    // The shift binds tighter than the mask, so the shifted method is cut to its own bits and
    // cannot spill into the other flags.
    m_flags = (m_flags & ~kSpreadMask) | (static_cast<uint16_t>(method) << kSpreadShift & kSpreadMask);
}

// Replaces only the colour and position; the stop keeps its opacity, blend mode and midpoint. The
// stops are not sorted again, so the caller has to keep the positions in order.
void TOV_FOUNTAINFILL::SetColor(int index, const CLR_COLORSPEC& color, uint16_t position) {
    m_stops[index].color = color;
    m_stops[index].position = position;
}

// Keeps the first of each run of neighbouring stops at one position. Positions 0, 40, 40, 100
// become 0, 40, 100: one stop is dropped and the size goes from 4 to 3. Equal positions that are
// not neighbours both stay. Loading calls this only after all blocks are read, because the
// extension's entries are matched to the stops by index.
void TOV_FOUNTAINFILL::FilterDuplicates() {
    const auto dropped = std::ranges::unique(m_stops, {}, &CLR_FOUNTCOLOR::position);
    m_stops.SetSize(m_stops.GetSize() - static_cast<int>(dropped.size()));
}

void TOV_FOUNTAINFILL::MakeOpaque() {
    for (CLR_FOUNTCOLOR& stop : m_stops)
        stop.opacity = CLR_FOUNTCOLOR::kOpaque;
}

bool TOV_FOUNTAINFILL::IterateColors(const udi::ColorEditor& edit) {
    // Stops at the first colour for which `edit` answers false; the stops after it are not
    // visited.
    return std::ranges::all_of(m_stops, [&](CLR_FOUNTCOLOR& stop) { return edit(stop.color); });
}

ClrBlendMode TOV_FOUNTAINFILL::GetBlendMode() const {
    // The first stop speaks for the whole fountain, although stops may differ. `SetBlendMode`
    // gives them all the same mode.
    return m_stops.IsEmpty() ? ClrBlendMode::Direct : GetFirstColor().blendMode;
}

void TOV_FOUNTAINFILL::SetBlendMode(ClrBlendMode mode) {
    for (CLR_FOUNTCOLOR& stop : m_stops)
        stop.blendMode = mode;
}

int16_t TOV_FOUNTAINFILL::GetBlendRateValue() const {
    return m_stops.IsEmpty() ? CLR_FOUNTCOLOR::kCenteredMidpoint : GetFirstColor().midpoint;
}

void TOV_FOUNTAINFILL::SetBlendRateValue(int16_t midpoint) {
    for (CLR_FOUNTCOLOR& stop : m_stops)
        stop.midpoint = midpoint;
}

TovFountainFillBlendMode TOV_FOUNTAINFILL::GetLegacyBlendMode() const {
    // The old modes describe a blend between two colours, so more stops than that can only be
    // reported as custom.
    if (GetNumColors() > 2)
        return TovFountainFillBlendMode::Custom;
    switch (GetBlendMode()) {
        case ClrBlendMode::RisingHue: return TovFountainFillBlendMode::RisingHue;
        case ClrBlendMode::FallingHue: return TovFountainFillBlendMode::FallingHue;
        default: return TovFountainFillBlendMode::Direct;
    }
}

// Any mode but `Custom` reduces the fountain to its first and last stops, so that stops at 0, 30
// and 100 leave those at 0 and 100. `Custom` keeps all the stops but gives them direct blending.
// Loading a fountain without an extension comes through here.
void TOV_FOUNTAINFILL::SetLegacyBlendMode(TovFountainFillBlendMode mode) {
    if (mode != TovFountainFillBlendMode::Custom && GetNumColors() > 2) {
        // There are at least three stops here, so the last one is never stop 1 itself and the move
        // has distinct ends.
        m_stops[1] = std::move(GetLastColor());
        m_stops.SetSize(2);
    }
    switch (mode) {
        case TovFountainFillBlendMode::RisingHue: return SetBlendMode(ClrBlendMode::RisingHue);
        case TovFountainFillBlendMode::FallingHue: return SetBlendMode(ClrBlendMode::FallingHue);
        default: return SetBlendMode(ClrBlendMode::Direct);
    }
}

// Shows the opacities as a picture: a stop of opacity 128 becomes an opaque grey made from 128.
// The geometry and positions stay, so the greys lie where the opacities did.
TOV_FOUNTAINFILL TOV_FOUNTAINFILL::CreateFountainFillFromOpacity() const {
    TOV_FOUNTAINFILL grays = *this;
    for (CLR_FOUNTCOLOR& stop : grays.m_stops)
        stop.color = CLR_COLORSPEC::MakeGRAY(stop.opacity);
    grays.SetBlendMode(ClrBlendMode::Direct);
    grays.MakeOpaque();
    grays.m_screen.overprint = 0;
    return grays;
}

TOV_FOUNTAINFILL TOV_FOUNTAINFILL::CreateFountainFillUsingProofSettings(
    const ColorSystem::ColorContext& context, const ColorSystem::ProofColorSettings* proof) const {
    // Without proof settings the result is RGB. With them it is CMYK unless the proof blends in
    // RGB.
    const bool inked = proof && proof->GetColorContext().GetBlendingColorModel() != ColorSystem::ColorModel::Rgb;
    return ConvertedForDisplay(*this, inked ? ClrColorType::Cmyk255 : ClrColorType::Rgb, context, proof);
}

// Goes the other way from `CreateFountainFillFromOpacity`: each colour is reduced to grey, and
// that grey becomes the opacity of a black stop. The opacity a stop had before is replaced, not
// combined.
TOV_FOUNTAINFILL TOV_FOUNTAINFILL::CreateFountainFillAsTransparency(
    const ColorSystem::ColorContext& context, const ColorSystem::ProofColorSettings* proof) const {
    TOV_FOUNTAINFILL veil = ConvertedForDisplay(*this, ClrColorType::Gray, context, proof);
    for (CLR_FOUNTCOLOR& stop : veil.m_stops) {
        // The grey must be taken before the next line turns the colour black.
        stop.opacity = stop.color.GetGray();
        stop.color = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    }
    return veil;
}

// Orders fountains by the first field that differs, and answers 0 when none does. Origins and
// matrices that differ only by rounding noise count as equal, so the search goes on to the fields
// after them.
int TOV_FOUNTAINFILL::CompareTo(const TOV_FOUNTAINFILL& other) const {
    if (const int order = CompareBytes(m_type, other.m_type))
        return order;
    if (const int order = CompareBytes(m_steps, other.m_steps))
        return order;
    if (const int order = CompareOrigins(m_origin, other.m_origin))
        return order;
    if (const int order = CompareMatrices(m_matrix, other.m_matrix))
        return order;
    if (const int order = CompareBytes(m_flags, other.m_flags))
        return order;
    if (const int order = CompareStops(m_stops, other.m_stops))
        return order;
    // Only spot inks are printed with the fill's own screen.
    const bool hasSpot = std::ranges::any_of(m_stops, [](const CLR_FOUNTCOLOR& stop) { return stop.color.IsSpot(); });
    // Only this fountain's stops need to be searched for spot colours, because `CompareStops` has
    // already found the two sets equal.
    return m_screen.CompareTo(other.m_screen, !hasSpot);
}
