// The array of fountain stops.
#include "vekplatform/color/fountain_colors.h"

#include <algorithm>

#include "color/color_ramp.h"
#include "color/ordering.h"
#include "vekplatform/math/rounding.h"

using vek::color::Compare;

namespace {

/// True when `predicate` holds for a stop that a stretch starts from: any but the one that sorts last.
template <class Predicate>
bool AnyStretch(const std::vector<CLR_FOUNTCOLOR>& stops, Predicate predicate) {
    // Searching backwards makes the later of two stops at the same greatest position count as the
    // last one: with positions 0, 100, 100 it is index 2, so index 1 still starts a stretch. For
    // an empty array `last` is the end, but any_of then never calls the lambda that dereferences
    // it.
    const auto last = std::ranges::max_element(stops.rbegin(), stops.rend(), {}, &CLR_FOUNTCOLOR::position);
    return std::ranges::any_of(stops, [&](const CLR_FOUNTCOLOR& stop) { return &stop != &*last && predicate(stop); });
}

}  // namespace

// Orders by position, then colour, then opacity, then blend mode and midpoint; a later field
// counts only while the earlier ones tie. The last two describe the stretch that a stop starts, so
// they are skipped for a last stop, which starts none.
int CLR_FOUNTCOLOR::CompareTo(const CLR_FOUNTCOLOR& other, bool isLastStop, bool ignoreOpacity) const {
    int order = Compare(position, other.position);
    if (order == 0)
        order = color.CompareTo(other.color);
    if (order == 0 && !ignoreOpacity)
        order = Compare(opacity, other.opacity);
    if (order == 0 && !isLastStop)
        order = Compare(std::tie(blendMode, midpoint), std::tie(other.blendMode, other.midpoint));
    return order;
}

void CLR_FOUNTCOLOR_ARRAY::SetSize(int size) {
    m_stops.resize(static_cast<size_t>(std::max(size, 0)));
}

// An index out of range is clamped: with three stops, -1 inserts at the front and 9 appends. The
// position is not looked at, so the caller keeps the order.
void CLR_FOUNTCOLOR_ARRAY::Insert(int index, CLR_FOUNTCOLOR stop) {
    m_stops.insert(m_stops.begin() + std::clamp(index, 0, GetSize()), std::move(stop));
}

void CLR_FOUNTCOLOR_ARRAY::Insert(int index, const CLR_COLORSPEC& color, uint16_t position) {
    Insert(index, CLR_FOUNTCOLOR{color, position});
}

void CLR_FOUNTCOLOR_ARRAY::Delete(int index) {
    if (index >= 0 && index < GetSize())
        m_stops.erase(m_stops.begin() + index);
}

std::pair<int, bool> CLR_FOUNTCOLOR_ARRAY::SetColorAtPosition(uint16_t position, const CLR_COLORSPEC& color) {
    // Only the first stop at this position is recoloured; its opacity, midpoint and blend mode
    // stay.
    if (const auto stop = std::ranges::find(m_stops, position, &CLR_FOUNTCOLOR::position); stop != m_stops.end()) {
        stop->color = color;
        return {static_cast<int>(stop - m_stops.begin()), false};
    }
    // Inserting before the first stop that lies further on keeps a sorted array sorted. With stops
    // at 0, 50 and 100, position 70 gives index 2; past them all, the stop is appended.
    const auto beyond =
        std::ranges::find_if(m_stops, [&](const CLR_FOUNTCOLOR& stop) { return stop.position > position; });
    const auto index = static_cast<int>(beyond - m_stops.begin());
    Insert(index, color, position);
    return {index, true};
}

// The sort is stable, so stops that share a position, which make a hard edge, keep their order.
void CLR_FOUNTCOLOR_ARRAY::SortByIndex() {
    std::ranges::stable_sort(m_stops, {}, &CLR_FOUNTCOLOR::position);
}

bool CLR_FOUNTCOLOR_ARRAY::IsTransparent() const {
    return std::ranges::any_of(m_stops,
                               [](const CLR_FOUNTCOLOR& stop) { return stop.opacity != CLR_FOUNTCOLOR::kOpaque; });
}

bool CLR_FOUNTCOLOR_ARRAY::HasHSBBlends() const {
    return AnyStretch(m_stops, [](const CLR_FOUNTCOLOR& stop) { return vek::color::IsHueBlend(stop.blendMode); });
}

bool CLR_FOUNTCOLOR_ARRAY::HasMovedMidpoint() const {
    return AnyStretch(m_stops,
                      [](const CLR_FOUNTCOLOR& stop) { return stop.midpoint != CLR_FOUNTCOLOR::kCenteredMidpoint; });
}

bool CLR_FOUNTCOLOR_ARRAY::HasNonLinearBlends(bool includeBlendRate) const {
    const bool hasBlendRate = m_blendRateMethod != ClrBlendRateMethod::Linear || m_acceleration != 0;
    return (includeBlendRate && hasBlendRate) || HasMovedMidpoint();
}

void CLR_FOUNTCOLOR_ARRAY::SetBlendRateAcceleration(double acceleration) {
    // An acceleration that rounds to 0 once scaled counts as none in HasNonLinearBlends.
    m_acceleration = vek::Round<int16_t>(acceleration * kAccelerationScale);
}
