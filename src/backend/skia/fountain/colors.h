// The colours of a fountain in the two forms that shaders take: stops for Skia's gradients, and a ready-mixed ramp.
// For a transparency each colour is its grey level as alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "include/core/SkColor.h"
#include "vekgfx/skia/params.h"

class CLR_FOUNTCOLOR_ARRAY;

namespace SkFountainFill {

struct GradientStops {
    std::vector<float> positions;  ///< Rising from 0 to 1, one for each colour.
    std::vector<SkColor4f> colors;
};

/// A midpoint that is off centre becomes a stop of its own.
GradientStops BuildGradientStops(CLR_FOUNTCOLOR_ARRAY stops, bool transparency,
                                 const ColorSystem::ColorContext& context);
/// The same with the first colour at position 1.
GradientStops BuildReversedGradientStops(const CLR_FOUNTCOLOR_ARRAY& stops, bool transparency,
                                         const ColorSystem::ColorContext& context);

/// `steps` pixels of `colorType`, not premultiplied. Empty when the colours cannot be mixed.
std::vector<uint32_t> BuildColourRamp(CLR_FOUNTCOLOR_ARRAY stops, int steps, UDI_SKIA_PARAM::ColorType colorType,
                                      bool transparency, const ColorSystem::ColorContext& context);
std::vector<uint32_t> BuildReversedColourRamp(const CLR_FOUNTCOLOR_ARRAY& stops, int steps,
                                              UDI_SKIA_PARAM::ColorType colorType, bool transparency,
                                              const ColorSystem::ColorContext& context);

}  // namespace SkFountainFill
