// Gradient stops and colour ramps.
#include "backend/skia/fountain/colors.h"

#include <algorithm>
#include <cmath>

#include "backend/skia/paint/colors.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/fountain_colors.h"

using ColorSystem::ColorContext;
using VekGfx::skia::ColourSpecToSkColor;
using ColorType = UDI_SKIA_PARAM::ColorType;

namespace SkFountainFill {
namespace {

/// Of each channel, rounded down.
SkColor Average(SkColor a, SkColor b) {
    // Clearing the lowest bit of every byte before the shift keeps a channel's odd bit from
    // sliding into the top of the channel below. For channels 5 and 8 the shared bits are 0 and
    // the differing ones 13, cut to 12 and halved to 6.
    constexpr SkColor kAllButLowestBits = 0xFEFEFEFE;
    return (a & b) + (((a ^ b) & kAllButLowestBits) >> 1);
}

float Fraction(int percent) {
    return static_cast<float>(percent) / 100;
}

}  // namespace

GradientStops BuildGradientStops(CLR_FOUNTCOLOR_ARRAY stops, bool transparency, const ColorContext& context) {
    // Sorts a copy, as the array is passed by value. The loop below relies on the order when it
    // takes `stops[i + 1]` as the neighbour.
    stops.SortByIndex();
    const auto colorOf = [&](const CLR_FOUNTCOLOR& stop) {
        return ColourSpecToSkColor(stop.color, stop.opacity, ColorType::Bgra, transparency, context);
    };
    GradientStops result;
    const auto add = [&](float position, SkColor color) {
        result.positions.push_back(position);
        result.colors.push_back(SkColor4f::FromColor(color));
    };
    for (int i = 0; i < stops.GetSize(); ++i) {
        const CLR_FOUNTCOLOR& stop = stops[i];
        const SkColor color = colorOf(stop);
        add(Fraction(stop.position), color);
        // A centred midpoint needs no extra stop, since an even blend already passes through the
        // average there. The last stop has no neighbour to blend towards, so its midpoint is
        // ignored.
        if (stop.midpoint == CLR_FOUNTCOLOR::kCenteredMidpoint || i + 1 == stops.GetSize())
            continue;
        const CLR_FOUNTCOLOR& next = stops[i + 1];
        // The clamp keeps the extra stop between its neighbours, so positions never fall back.
        // Stops at 20 and 60 with a midpoint of 25 put it at 0.3.
        const float share = std::clamp(Fraction(stop.midpoint), 0.0f, 1.0f);
        add(std::lerp(Fraction(stop.position), Fraction(next.position), share), Average(color, colorOf(next)));
    }
    return result;
}

GradientStops BuildReversedGradientStops(const CLR_FOUNTCOLOR_ARRAY& stops, bool transparency,
                                         const ColorContext& context) {
    GradientStops result = BuildGradientStops(stops, transparency, context);
    // Colours and positions turn round together to stay paired, and the subtraction makes the
    // positions rise again: 0, 0.3, 1 becomes 0, 0.7, 1.
    std::ranges::reverse(result.colors);
    std::ranges::reverse(result.positions);
    for (float& position : result.positions)
        position = 1 - position;
    return result;
}

std::vector<uint32_t> BuildColourRamp(CLR_FOUNTCOLOR_ARRAY stops, int steps, ColorType colorType, bool transparency,
                                      const ColorContext& context) {
    std::vector<CLR_COLORSPEC> opacities;
    // Colours are made grey before mixing, so the steps run evenly between grey levels. The stops'
    // own opacities are not mixed here.
    if (transparency) {
        for (CLR_FOUNTCOLOR& stop : stops)
            WClrConvert::ConvertColorSpec(stop.color, ClrColorType::Gray, context);
    } else if (stops.IsTransparent()) {
        opacities = CMGMakeInterColorSpecsTransparency(stops, steps, context);
    }

    const std::vector<CLR_COLORSPEC> colors = CMGMakeInterColorSpecs(stops, steps, context, /*keepSpots=*/false);
    std::vector<uint32_t> ramp(colors.size());
    for (size_t i = 0; i < ramp.size(); ++i) {
        // With no mixed opacities, every step is opaque.
        const uint8_t alpha = i < opacities.size() ? opacities[i].GetGray() : CLR_FOUNTCOLOR::kOpaque;
        ramp[i] = ColourSpecToSkColor(colors[i], alpha, colorType, transparency, context);
    }
    return ramp;
}

std::vector<uint32_t> BuildReversedColourRamp(const CLR_FOUNTCOLOR_ARRAY& stops, int steps, ColorType colorType,
                                              bool transparency, const ColorContext& context) {
    std::vector<uint32_t> ramp = BuildColourRamp(stops, steps, colorType, transparency, context);
    // Turning the finished ramp spares mirroring the stops and their midpoints.
    std::ranges::reverse(ramp);
    return ramp;
}

}  // namespace SkFountainFill
