// The colour models that are plain formulas over RGB or Lab and need no profile.
#pragma once

#include <array>
#include <cstdint>

#include "color/process_color.h"

namespace vek::color {

inline constexpr double kFullTurn = 360.0;

/// Hue in degrees; the others from 0 to 1.
struct Hsb {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
};

struct Hls {
    double hue = 0;
    double lightness = 0;
    double saturation = 0;
};

/// A fraction, clamped to 0..1, in 255ths.
uint8_t FractionToByte(double fraction);

// RGB channels are B, G, R. A grey has hue 0, and any hue is taken round the circle.
Hsb RgbToHsb(const Channels& rgb);
Channels HsbToRgb(const Hsb& hsb);
Hls RgbToHls(const Channels& rgb);
Channels HlsToRgb(const Hls& hls);
Channels RgbToYiq(const Channels& rgb);
Channels YiqToRgb(const Channels& yiq);
Channels LabToXyz(const Channels& lab);
Channels XyzToLab(const Channels& xyz);

}  // namespace vek::color
