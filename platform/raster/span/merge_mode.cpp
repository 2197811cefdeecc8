// The table of merge modes: each formula on bytes, beside the same formula in the shading language.
// In both, `s` is the source and `d` the destination.
#include "vekplatform/raster/merge_mode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "raster/span/arithmetic.h"
#include "vekplatform/math/rounding.h"

namespace vek {
namespace {

using raster::Multiply;
using Kind = MergeMode::Kind;

constexpr int kWhite = raster::kFull;
// The first byte of the lighter half: 128 / 255 is just over 0.5, where the shader's step(0.5, s)
// switches too.
constexpr int kMiddle = 128;

// The formulas of single channels may leave 0..255; their results are clamped.

int Divide(int s, int d) {
    // Testing the destination first makes 0 / 0 black, while anything else over 0 is white. The
    // quotient is rounded and may pass white: s = 100, d = 200 gives (51000 + 50) / 100 = 510,
    // which MergeChannels cuts to 255.
    if (d == 0)
        return 0;
    return s == 0 ? kWhite : (d * kWhite + s / 2) / s;
}

int ColorDodge(int s, int d) {
    // With s = 128 and d = 100 this is (25500 + 63) / 127 = 201. Black stays black even under a
    // white source, because Divide looks at d first.
    return Divide(kWhite - s, d);
}

int ColorBurn(int s, int d) {
    // The dodge mirrored: s = 128 and d = 200 give 255 - (55 * 255 + 64) / 128 = 145. A white
    // destination stays white even for s = 0, and a quotient over 255 makes the result negative
    // until it is clamped.
    return kWhite - Divide(s, kWhite - d);
}

int Screen(int s, int d) {
    // Multiplies the complements of both and takes the complement again, written out so that only
    // one product is needed.
    return s + d - Multiply(s, d);
}

int HardLight(int s, int d) {
    // Doubling keeps the argument a byte in both halves: 127 becomes 254 for Multiply, and 128
    // becomes 1 for Screen.
    return s < kMiddle ? Multiply(2 * s, d) : Screen(2 * s - kWhite, d);
}

int SoftLight(int s, int d) {
    const float source = static_cast<float>(s) / kWhite;
    const float base = static_cast<float>(d) / kWhite;
    // The two curves meet at 0.25, where the polynomial gives ((4 - 12) * 0.25 + 4) * 0.25 = 0.5,
    // the square root of 0.25.
    const float lightest = base <= 0.25f ? ((16 * base - 12) * base + 4) * base : std::sqrt(base);
    // The factor 2 * source - 1 is negative for the darker half, so the reach there is how far the
    // base may fall, and otherwise how far it may rise.
    const float reach = s < kMiddle ? base * (1 - base) : lightest - base;
    return vek::Round((base + (2 * source - 1) * reach) * kWhite);
}

int VividLight(int s, int d) {
    // Burns with the darker half of the source and dodges with the lighter, each stretched to the
    // whole range: 64 burns as 128, and 192 dodges as 129.
    return s < kMiddle ? ColorBurn(2 * s, d) : ColorDodge(2 * s - kWhite, d);
}

int PinLight(int s, int d) {
    // A source of 50 caps the destination at 100; a source of 200 lifts it to at least 145.
    return s < kMiddle ? std::min(d, 2 * s) : std::max(d, 2 * s - kWhite);
}

// The formula is a template argument, so every mode gets a loop of its own with the signature that
// MergeMode stores. `count` is in bytes, not pixels. `result` may be `destination`, as each byte
// is read before it is written, and Merger relies on that.
template <auto kFormula>
void MergeChannels(const uint8_t* source, const uint8_t* destination, uint8_t* result, size_t count) {
    for (size_t i = 0; i < count; ++i)
        result[i] = static_cast<uint8_t>(std::clamp<int>(kFormula(source[i], destination[i]), 0, kWhite));
}

using Rgb = std::array<float, 3>;

// The channels must come as R, G, B. The weights add up to 1, so a grey has its own value as
// luminosity, and Compose can add a luminosity to offsets whose own is 0.
float Luminosity(const Rgb& color) {
    return 0.3f * color[0] + 0.59f * color[1] + 0.11f * color[2];
}

float Saturation(const Rgb& color) {
    return std::ranges::max(color) - std::ranges::min(color);
}

// The hue of `color` at another saturation and luminosity. A colour that would leave the cube is drawn towards grey.
Rgb Compose(Rgb color, float saturation, float luminosity) {
    // Both are measured before the loop below overwrites the channels with their offsets from the
    // luminosity.
    const float ownSaturation = Saturation(color);
    const float ownLuminosity = Luminosity(color);
    // A grey has no hue to stretch, and its saturation of 0 can't be a divisor; its offsets become
    // 0 and the result is a grey of the wanted luminosity.
    for (float& channel : color)
        channel = ownSaturation > 0 ? (channel - ownLuminosity) * saturation / ownSaturation : 0;

    const auto [lowest, highest] = std::ranges::minmax(color);
    float scale = 1;
    // One scale serves all three channels, which keeps the hue and the luminosity and gives up
    // saturation only. With a luminosity of 195 and a highest offset of 120, it is (255 - 195) /
    // 120 = 0.5, and that channel ends at 255. The sign tests also keep 0 from being a divisor.
    if (lowest < 0)
        scale = std::min(scale, luminosity / -lowest);
    if (highest > 0)
        scale = std::min(scale, (kWhite - luminosity) / highest);
    for (float& channel : color)
        channel = luminosity + channel * scale;
    return color;
}

// The parts of a colour that a non-separable mode takes from the source.
enum ColorPart : unsigned { kHue = 1, kSaturation = 2, kLuminosity = 4 };

// A bit set in kParts takes that part from the source, a clear one from the destination. With kHue
// | kSaturation only the luminosity is the destination's, as in the shader's compose(s, s, d).
template <unsigned kParts>
void MergeParts(const uint8_t* source, const uint8_t* destination, uint8_t* result, size_t count) {
    // `count` is in bytes, and the pixels must be packed three bytes each in the order R, G, B.
    // Bytes left over at the end are not written.
    for (size_t i = 0; i + 3 <= count; i += 3) {
        const auto giverOf = [&](ColorPart part) {
            const uint8_t* pixel = (kParts & part ? source : destination) + i;
            // The bytes are copied to floats before anything is stored, so `result` may be
            // `destination`.
            return Rgb{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]), static_cast<float>(pixel[2])};
        };
        const Rgb merged = Compose(giverOf(kHue), Saturation(giverOf(kSaturation)), Luminosity(giverOf(kLuminosity)));
        // Adding 0.5 turns the cut of the cast into rounding; the clamp then brings 255.5 back to
        // 255.
        for (size_t c = 0; c < 3; ++c)
            result[i + c] = static_cast<uint8_t>(std::clamp<float>(merged[c] + 0.5f, 0, kWhite));
    }
}

// The kind tells Merger how to prepare the bytes. Bitwise modes get them in their stored form,
// with inks not turned into light.
template <auto kFormula>
constexpr MergeMode Bitwise(RIPROP operation, std::string_view name, std::string_view formula) {
    return {operation, name, Kind::Bitwise, MergeChannels<kFormula>, formula};
}

// For these Merger first turns inks into amounts of light, and puts back the source's bytes in
// channels that are not light.
template <auto kFormula>
constexpr MergeMode Separable(RIPROP operation, std::string_view name, std::string_view formula) {
    return {operation, name, Kind::Separable, MergeChannels<kFormula>, formula};
}

// These formulas need whole colours, so Merger hands them over one pixel at a time, sorted into R,
// G, B.
template <unsigned kParts>
constexpr MergeMode NonSeparable(RIPROP operation, std::string_view name, std::string_view formula) {
    return {operation, name, Kind::NonSeparable, MergeParts<kParts>, formula};
}

// clang-format off
constexpr MergeMode kModes[] = {
    Bitwise<[](int s, int d) { return d & s; }>(kRopAnd, "and", "bitAnd(s, d)"),
    Bitwise<[](int s, int d) { return d | s; }>(kRopOr, "or", "s + d - bitAnd(s, d)"),
    Bitwise<[](int s, int d) { return d ^ s; }>(kRopXor, "xor", "s + d - 2 * bitAnd(s, d)"),
    Bitwise<[](int s, int d) { return d & ~s; }>(kRopAndNotSource, "and not", "d - bitAnd(s, d)"),
    Bitwise<[](int, int d) { return kWhite - d; }>(kRopNotDestination, "invert destination", "1 - d"),
    Bitwise<[](int s, int) { return kWhite - s; }>(kRopNotSource, "invert source", "1 - s"),
    Separable<[](int s, int d) { return d + s; }>(kRopAdd, "add", "d + s"),
    Separable<[](int s, int d) { return d - s; }>(kRopSubtract, "subtract", "d - s"),
    Separable<Multiply>(kRopMultiply, "multiply", "d * s"),
    Separable<[](int s, int d) { return std::abs(d - s); }>(kRopDifference, "difference", "abs(d - s)"),
    Separable<[](int s, int d) { return std::max(s, d); }>(kRopLighten, "lighten", "max(s, d)"),
    Separable<[](int s, int d) { return std::min(s, d); }>(kRopDarken, "darken", "min(s, d)"),
    NonSeparable<kHue>(kRopHue, "hue", "compose(s, d, d)"),
    NonSeparable<kSaturation>(kRopSaturation, "saturation", "compose(d, s, d)"),
    NonSeparable<kHue | kSaturation>(kRopColor, "color", "compose(s, s, d)"),
    NonSeparable<kLuminosity>(kRopLuminosity, "luminosity", "compose(d, d, s)"),
    Separable<Divide>(kRopDivide, "divide", "divide(s, d)"),
    Separable<[](int s, int d) { return d + s - kWhite; }>(kRopLinearBurn, "linear burn", "d + s - 1"),
    Separable<[](int s, int d) { return d + 2 * s - kWhite; }>(kRopLinearLight, "linear light", "d + 2 * s - 1"),
    Separable<PinLight>(kRopPinLight, "pin light", "byHalf(s, min(d, 2 * s), max(d, 2 * s - 1))"),
    Separable<VividLight>(kRopVividLight, "vivid light", "byHalf(s, 1 - divide(2 * s, 1 - d), divide(2 - 2 * s, d))"),
    Separable<[](int s, int d) { return s + d >= kWhite ? kWhite : 0; }>(kRopHardMix, "hard mix",
                                                                         "step(1 - kHalfLevel, s + d)"),
    Separable<Screen>(kRopScreen, "screen", "s + d - s * d"),
    Separable<[](int s, int d) { return HardLight(d, s); }>(kRopOverlay, "overlay", "hardLight(d, s)"),
    Separable<SoftLight>(kRopSoftLight, "soft light", "softLight(s, d)"),
    Separable<HardLight>(kRopHardLight, "hard light", "hardLight(s, d)"),
    Separable<ColorDodge>(kRopColorDodge, "color dodge", "divide(1 - s, d)"),
    Separable<ColorBurn>(kRopColorBurn, "color burn", "1 - divide(s, 1 - d)"),
    Separable<[](int, int) { return 0; }>(kRopClear, "clear", "float3(0)"),
    Separable<[](int s, int d) { return s + d - 2 * Multiply(s, d); }>(kRopExclusion, "exclusion", "s + d - 2 * s * d"),
};
// clang-format on

// What the formulas may call. Shader programs have no bit operators, so bitAnd takes the bytes apart by arithmetic.
constexpr std::string_view kShaderHelpers = R"(
const float kHalfLevel = 0.5 / 255.0;
float3 bitAnd(float3 s, float3 d) {
    float3 a = floor(s * 255 + 0.5);
    float3 b = floor(d * 255 + 0.5);
    float3 result = float3(0);
    float bit = 128;
    for (int i = 0; i < 8; ++i) {
        float3 inA = step(bit, a);
        float3 inB = step(bit, b);
        result += inA * inB * bit;
        a -= inA * bit;
        b -= inB * bit;
        bit *= 0.5;
    }
    return result / 255;
}
float3 byHalf(float3 s, float3 dark, float3 light) { return mix(dark, light, step(0.5, s)); }
float3 divide(float3 s, float3 d) { return step(kHalfLevel, d) * saturate(d / max(s, kHalfLevel)); }
float3 hardLight(float3 s, float3 d) { return byHalf(s, 2 * s * d, 1 - 2 * (1 - s) * (1 - d)); }
float3 softLight(float3 s, float3 d) {
    float3 lightest = mix(((16 * d - 12) * d + 4) * d, sqrt(d), step(0.25, d));
    return d + (2 * s - 1) * byHalf(s, d * (1 - d), lightest - d);
}
float lowest(float3 c) { return min(c.r, min(c.g, c.b)); }
float highest(float3 c) { return max(c.r, max(c.g, c.b)); }
float luminosity(float3 c) { return dot(c, float3(0.3, 0.59, 0.11)); }
float3 compose(float3 hueGiver, float3 saturationGiver, float3 luminosityGiver) {
    float own = highest(hueGiver) - lowest(hueGiver);
    float wanted = highest(saturationGiver) - lowest(saturationGiver);
    float level = luminosity(luminosityGiver);
    float3 c = own > kHalfLevel ? (hueGiver - luminosity(hueGiver)) * wanted / own : float3(0);
    float down = lowest(c) < 0 ? level / -lowest(c) : 1;
    float up = highest(c) > 0 ? (1 - level) / highest(c) : 1;
    return level + c * min(1, min(down, up));
}
)";

}  // namespace

std::span<const MergeMode> MergeModes() {
    return kModes;
}

const MergeMode* FindMergeMode(RIPROP operation) {
    // Callers may pass a whole raster operation; bits outside the operation would make the
    // comparison fail.
    operation &= kRopOperationBits;
    // A binary search: the rows of kModes must stay in ascending order of their operation, or
    // modes that are in the table will not be found.
    const MergeMode* mode = std::ranges::lower_bound(kModes, operation, {}, &MergeMode::operation);
    // The search stops at the first operation that is not smaller, which for one without a row is
    // the next mode or the end. Both have to be ruled out before null is returned.
    return mode != std::end(kModes) && mode->operation == operation ? mode : nullptr;
}

// The formulas name their arguments s and d, so merge must as well, and the helpers they call have
// to be declared ahead of it. saturate does here what the clamp does in MergeChannels. An
// operation without a row gives a program that returns the source.
std::string MergeModeShaderSource(RIPROP operation) {
    const MergeMode* mode = FindMergeMode(operation);
    return std::string(kShaderHelpers)
        .append("float3 merge(float3 s, float3 d) { return saturate(")
        .append(mode ? mode->formula : "s")
        .append("); }\n");
}

}  // namespace vek
