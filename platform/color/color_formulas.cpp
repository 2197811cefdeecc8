/*
 * Converts byte channels between RGB and HSB, HLS or YIQ, and between Lab and XYZ, without
 * profiles. The work is done in doubles and rounded to bytes only at the end, with values out of
 * range clamped. HLS is derived from HSB in both directions, so the hue arithmetic exists once.
 * Lab and XYZ share one curve and its inverse, which have to be changed together.
 */
#include "color/color_formulas.h"

#include <cmath>

#include "vekplatform/math/rounding.h"

namespace vek::color {
namespace {

constexpr double kHueSector = 60.0;

// The ranges of I and Q, which are stretched to fill a byte around kChromaZero.
constexpr double kMaxI = 0.5959;
constexpr double kMaxQ = 0.5227;
constexpr double kChromaZero = 128.0;
// The swing is 127 to either side, so coded chroma runs from 1 to 255 and a zero chroma is exactly
// 128.
constexpr double kChromaRange = 127.0;

// Below this value the cube root of the Lab formula gives way to a straight line.
constexpr double kLabKnee = 6.0 / 29.0;
// Slope and offset make the line meet the cube root at the knee: the ratio there is (6/29)³, which
// over this slope gives 2/29, and 4/29 more makes 6/29.
constexpr double kLabKneeSlope = 3 * kLabKnee * kLabKnee;
constexpr double kLabKneeOffset = 4.0 / 29.0;

double Fraction(uint8_t value) {
    return value / double{kFull};
}

double LabCurve(double ratio) {
    return ratio > kLabKnee * kLabKnee * kLabKnee ? std::cbrt(ratio) : ratio / kLabKneeSlope + kLabKneeOffset;
}

double InverseLabCurve(double value) {
    return value > kLabKnee ? value * value * value : (value - kLabKneeOffset) * kLabKneeSlope;
}

}  // namespace

uint8_t FractionToByte(double fraction) {
    return Round<uint8_t>(fraction * kFull);
}

Hsb RgbToHsb(const Channels& rgb) {
    const int blue = rgb[0];
    const int green = rgb[1];
    const int red = rgb[2];
    const int most = std::max({red, green, blue});
    const double chroma = most - std::min({red, green, blue});
    // Greys leave here, before the divisions by chroma. Black does too, so `most` is above zero
    // below.
    if (chroma == 0)
        return {0, 0, most / double{kFull}};

    // Hue in sixths of a turn, measured from red, green or blue, whichever is strongest. Red 255,
    // green 0, blue 128 gives -0.5, about -30 degrees, which the return line turns into 330.
    const double sectors = most == red     ? (green - blue) / chroma
                           : most == green ? (blue - red) / chroma + 2
                                           : (red - green) / chroma + 4;
    return {sectors * kHueSector + (sectors < 0 ? kFullTurn : 0), chroma / most, most / double{kFull}};
}

Channels HsbToRgb(const Hsb& hsb) {
    // Brings any hue into one turn; floor makes this work for negative hues too, so -60 becomes
    // 300.
    const double sectors = (hsb.hue - kFullTurn * std::floor(hsb.hue / kFullTurn)) / kHueSector;
    // The dip is the share of saturation a channel loses: none for a third of the turn, full for a
    // third, with ramps between. At hue 0 the phases 1, 3 and 5 give dips 1, 1 and 0, which is
    // pure red in B, G, R order.
    const auto channel = [&](double phase) {
        const double place = std::fmod(phase + sectors, 6.0);
        const double dip = std::clamp(std::min(place, 4 - place), 0.0, 1.0);
        return FractionToByte(hsb.brightness * (1 - hsb.saturation * dip));
    };
    return {channel(1), channel(3), channel(5)};
}

Hls RgbToHls(const Channels& rgb) {
    const Hsb hsb = RgbToHsb(rgb);
    const double lightness = hsb.brightness * (1 - hsb.saturation / 2);
    // The distance to the nearer of black and white, which limits the saturation. It is 0 for
    // both, and their saturation is then set to 0 instead of dividing by it.
    const double room = std::min(lightness, 1 - lightness);
    return {hsb.hue, lightness, room > 0 ? (hsb.brightness - lightness) / room : 0};
}

Channels HlsToRgb(const Hls& hls) {
    const double brightness = hls.lightness + hls.saturation * std::min(hls.lightness, 1 - hls.lightness);
    return HsbToRgb({hls.hue, brightness > 0 ? 2 * (1 - hls.lightness / brightness) : 0, brightness});
}

Channels RgbToYiq(const Channels& rgb) {
    const double blue = Fraction(rgb[0]);
    const double green = Fraction(rgb[1]);
    const double red = Fraction(rgb[2]);
    // The factors of I, and those of Q, add up to zero, so a grey has no chroma and both bytes are
    // 128.
    const double i = 0.5959 * red - 0.2746 * green - 0.3213 * blue;
    const double q = 0.2115 * red - 0.5227 * green + 0.3112 * blue;
    return {FractionToByte(0.299 * red + 0.587 * green + 0.114 * blue),
            Round<uint8_t>(kChromaZero + i / kMaxI * kChromaRange),
            Round<uint8_t>(kChromaZero + q / kMaxQ * kChromaRange)};
}

Channels YiqToRgb(const Channels& yiq) {
    const double y = Fraction(yiq[0]);
    const double i = (yiq[1] - kChromaZero) / kChromaRange * kMaxI;
    const double q = (yiq[2] - kChromaZero) / kChromaRange * kMaxQ;
    return {FractionToByte(y - 1.1067 * i + 1.7044 * q), FractionToByte(y - 0.2721 * i - 0.6472 * q),
            FractionToByte(y + 0.9561 * i + 0.6208 * q)};
}

Channels LabToXyz(const Channels& lab) {
    // The lightness byte stands for 0 to 100, and the other two are offsets from kLabNeutral.
    // Lightness 255 with neutral offsets gives y = 1 and so 255 for X, Y and Z.
    const double y = (Fraction(lab[0]) * 100 + 16) / 116;
    return {FractionToByte(InverseLabCurve(y + (lab[1] - kLabNeutral) / 500.0)), FractionToByte(InverseLabCurve(y)),
            FractionToByte(InverseLabCurve(y - (lab[2] - kLabNeutral) / 200.0))};
}

Channels XyzToLab(const Channels& xyz) {
    const double x = LabCurve(Fraction(xyz[0]));
    const double y = LabCurve(Fraction(xyz[1]));
    const double z = LabCurve(Fraction(xyz[2]));
    return {FractionToByte((116 * y - 16) / 100), Round<uint8_t>(kLabNeutral + 500 * (x - y)),
            Round<uint8_t>(kLabNeutral + 200 * (y - z))};
}

}  // namespace vek::color
