// Sampling a fountain. A position is first accelerated, then placed in its stretch between two stops, bent there so
// that the midpoint maps to one half, and finally eased.
#include <algorithm>
#include <cmath>

#include "color/color_ramp.h"
#include "vekplatform/color/fountain_colors.h"

using namespace vek::color;

namespace {

/// Also makes NaN 0.
double ClampToUnit(double value) {
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

double Accelerate(double position, double acceleration) {
    return acceleration == 0 ? position : ClampToUnit(std::pow(position, std::exp2(acceleration)));
}

/// The share of the second colour at `place`, 0 to 1, of a stretch.
double ShareAt(double place, double midpoint, ClrBlendRateMethod method) {
    if (place <= 0 || place >= 1)
        return ClampToUnit(place);
    midpoint = ClampToUnit(midpoint);
    const double share = place < midpoint ? place / midpoint / 2 : 0.5 + (place - midpoint) / (1 - midpoint) / 2;
    return method == ClrBlendRateMethod::Linear ? share : share * share * (3 - 2 * share);
}

/// Walks the stretches of sorted stops as the position rises.
class StretchWalker {
public:
    explicit StretchWalker(const CLR_FOUNTCOLOR_ARRAY& stops) : m_stops(stops) {}

    /// Moves to the stretch of `position`, 0 to 100; before the first stop and after the last, the outer stretches
    /// serve. True when that is another stretch than before.
    bool MoveTo(double position) {
        const int before = m_index;
        m_index = std::max(m_index, 0);
        while (m_index + 2 < m_stops.GetSize() && position >= to().position)
            ++m_index;
        return m_index != before;
    }

    const CLR_FOUNTCOLOR& from() const { return m_stops[m_index]; }
    const CLR_FOUNTCOLOR& to() const { return m_stops[std::min(m_index + 1, m_stops.GetSize() - 1)]; }

    double ShareAt(double position) const {
        if (position >= to().position)
            return 1;
        if (position <= from().position)
            return 0;
        const double place = (position - from().position) / (to().position - from().position);
        return ::ShareAt(place, from().midpoint / double{kFullPercent}, m_stops.GetBlendRateMethod());
    }

private:
    const CLR_FOUNTCOLOR_ARRAY& m_stops;
    int m_index = -1;
};

std::vector<CLR_COLORSPEC> Sample(CLR_FOUNTCOLOR_ARRAY stops, int count, const ColorContext& context, bool keepSpots) {
    if (count < 1 || stops.IsEmpty())
        return {};
    stops.SortByIndex();

    std::vector<CLR_COLORSPEC> colors;
    colors.reserve(static_cast<size_t>(count));
    StretchWalker stretch(stops);
    std::optional<ColorRamp> ramp;
    for (int step = 0; step < count; ++step) {
        // Multiplying first makes the steps that fall on a stop hit it exactly.
        constexpr double kEnd = CLR_FOUNTCOLOR::kEndPosition;
        double position = step * kEnd / std::max(count - 1, 1);
        if (stops.GetRawBlendRateAcceleration() != 0)
            position = kEnd * Accelerate(position / kEnd, stops.GetBlendRateAcceleration());

        if (stretch.MoveTo(position))
            ramp = ColorRamp::Between(stretch.from().color, stretch.to().color, stretch.from().blendMode, context,
                                      keepSpots);
        if (!ramp)
            return {};
        colors.push_back(ramp->At(stretch.ShareAt(position)));
    }
    return colors;
}

}  // namespace

std::vector<CLR_COLORSPEC> CMGMakeInterColorSpecs(const CLR_FOUNTCOLOR_ARRAY& stops, int count,
                                                  const ColorContext& context, bool keepSpots) {
    if (std::ranges::any_of(stops, [](const CLR_FOUNTCOLOR& stop) { return stop.color.IsInvalid(); }))
        return {};
    return Sample(stops, count, context, keepSpots);
}

std::vector<CLR_COLORSPEC> CMGMakeInterColorSpecsTransparency(const CLR_FOUNTCOLOR_ARRAY& stops, int count,
                                                              const ColorContext& context) {
    CLR_FOUNTCOLOR_ARRAY opacities = stops;
    for (CLR_FOUNTCOLOR& stop : opacities)
        stop.color = CLR_COLORSPEC::MakeGRAY(stop.opacity);
    return Sample(std::move(opacities), count, context, false);
}

CLR_COLORSPEC CMGBlendColorSpecByRatios(const CLR_COLORSPEC& first, const CLR_COLORSPEC& second, double ratio,
                                        ClrBlendMode mode, const ColorContext& context, bool keepSpots,
                                        ClrBlendRateMethod rateMethod, double midpoint, double acceleration) {
    const std::optional<ColorRamp> ramp = ColorRamp::Between(first, second, mode, context, keepSpots);
    if (!ramp)
        return {};
    return ramp->At(ShareAt(Accelerate(ClampToUnit(ratio), acceleration), midpoint, rateMethod));
}
