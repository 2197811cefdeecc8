// The working form of a colour: 8-bit channels in one of the four models that transforms exist for.
// Every colour type is decoded into it and encoded from it; the other models are formulas on top.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/math/rounding.h"

namespace vek::color {

using ColorSystem::ColorContext;
using ColorSystem::ColorModel;

inline constexpr uint8_t kFull = 255;
inline constexpr int kFullPercent = 100;
/// The a or b of a neutral Lab colour.
inline constexpr uint8_t kLabNeutral = 128;

/// Where the inks of a SixInk colour lie, counted from the first of them.
enum SixInk { kSixYellow, kSixOrange, kSixMagenta, kSixCyan, kSixGreen, kSixBlack, kSixInkCount };
/// The value byte of the first of the six inks.
inline constexpr size_t kSixInkOffset = 2;

/// B, G, R; C, M, Y, K; grey; or L, a + 128, b + 128. Unused channels are zero.
using Channels = std::array<uint8_t, 4>;

struct ProcessColor {
    ColorModel model = ColorModel::Rgb;
    Channels channels{};
    uint8_t alpha = kFull;
};

constexpr size_t ChannelCount(ColorModel model) {
    return model == ColorModel::Cmyk ? 4 : model == ColorModel::Grayscale ? 1 : 3;
}

constexpr Channels Paper(ColorModel model) {
    switch (model) {
        case ColorModel::Rgb: return {kFull, kFull, kFull};
        case ColorModel::Grayscale: return {kFull};
        case ColorModel::Lab: return {kFull, kLabNeutral, kLabNeutral};
        default: return {};
    }
}

/// Every ink at full strength.
constexpr Channels Solid(ColorModel model) {
    switch (model) {
        case ColorModel::Cmyk: return {kFull, kFull, kFull, kFull};
        case ColorModel::Lab: return {0, kLabNeutral, kLabNeutral};
        default: return {};
    }
}

/// The type that holds the channels of `model` as they are.
constexpr ClrColorType PlainType(ColorModel model) {
    switch (model) {
        case ColorModel::Cmyk: return ClrColorType::Cmyk255;
        case ColorModel::Grayscale: return ClrColorType::Gray;
        case ColorModel::Lab: return ClrColorType::LabOffset;
        default: return ClrColorType::Rgb;
    }
}

/// The model that a process type is written in terms of; nothing for the types that are not process types.
constexpr std::optional<ColorModel> ModelOf(ClrColorType type) {
    using enum ClrColorType;
    switch (type) {
        case Rgb:
        case Rgba:
        case Bgra:
        case Rgb16:
        case Cmy:
        case Hsb:
        case Hls:
        case Yiq: return ColorModel::Rgb;
        case Cmyk:
        case Cmyk255:
        case Cmyk255Alt:
        case SixInk: return ColorModel::Cmyk;
        case Gray:
        case Gray16:
        case BlackWhite: return ColorModel::Grayscale;
        case Lab:
        case LabOffset:
        case Xyz: return ColorModel::Lab;
        default: return std::nullopt;
    }
}

/// Colours that have no model in common mix in this one.
inline ColorModel BlendingModel(const ColorContext& context) {
    return context.BlendsInCmyk() ? ColorModel::Cmyk : ColorModel::Rgb;
}

constexpr uint8_t PercentToByte(int percent) {
    return static_cast<uint8_t>((std::clamp(percent, 0, kFullPercent) * kFull + kFullPercent / 2) / kFullPercent);
}

constexpr uint8_t ByteToPercent(uint8_t value) {
    return static_cast<uint8_t>((value * kFullPercent + kFull / 2) / kFull);
}

/// The product of two fractions of 255.
constexpr uint8_t Multiply(uint8_t first, uint8_t second) {
    return static_cast<uint8_t>((first * second + kFull / 2) / kFull);
}

/// One channel of two inks printed over each other. `paper` is 0 where the channel counts ink, 255 where light.
constexpr uint8_t Overprint(uint8_t first, uint8_t second, uint8_t paper) {
    const auto toLight = static_cast<uint8_t>(~paper);
    return Multiply(first ^ toLight, second ^ toLight) ^ toLight;
}

/// The value at `ratio`, 0 to 1, of the way from `from` to `to`.
constexpr uint8_t Mix(uint8_t from, uint8_t to, double ratio) {
    return vek::Round<uint8_t>(from + (to - from) * ratio);
}

/// `color` printed at `percent` of its strength.
ProcessColor MixWithPaper(ProcessColor color, int percent);

/// Six inks, 0 for none, as CMYK: orange and green are printed over the other four.
Channels SixInksToCmyk(const uint8_t* inks);
/// Leaves orange and green empty.
void CmykToSixInks(const uint8_t* cmyk, uint8_t* inks);

/// The channels of any colour but an invalid or DeviceN one. Spots are looked up and mixed with paper; an unknown one
/// is black ink. Registration is solid CMYK.
std::optional<ProcessColor> Decode(const CLR_COLORSPEC& color);

/// The value bytes of a colour of `type`, which is a process type of the model of `color`.
CLR_COLORSPEC::Value EncodeValue(const ProcessColor& color, ClrColorType type);

inline CLR_COLORSPEC Encode(const ProcessColor& color, ClrColorType type) {
    return {type, EncodeValue(color, type)};
}

inline CLR_COLORSPEC Encode(const ProcessColor& color) {
    return Encode(color, PlainType(color.model));
}

}  // namespace vek::color
