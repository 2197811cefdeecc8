/*
 * Computes the colours of a blend between two end colours. Between picks one of four ways to blend
 * and prepares both ends for it, so that At only has to interpolate: it returns a constant, varies
 * the density of a single spot, mixes ink plates, or mixes process channels. Preparing may replace
 * the stored ends by converted ones, and At returns these at ratios 0 and 1. Hue blends go through
 * HSB; CMYK is turned into light for this and back.
 */
#include "color/color_ramp.h"

#include <cmath>

#include "color/color_formulas.h"
#include "color/route.h"
#include "color/separation.h"
#include "vekplatform/math/rounding.h"

namespace vek::color {
namespace {

Channels MixThroughHue(const Channels& fromRgb, const Channels& toRgb, double ratio, ClrBlendMode mode) {
    Hsb from = RgbToHsb(fromRgb);
    Hsb to = RgbToHsb(toRgb);
    // A grey has no hue to start from.
    if (from.saturation == 0)
        from.hue = to.hue;
    // Two greys both have hue 0 by now, so nothing turns between them.
    if (to.saturation == 0)
        to.hue = from.hue;

    // One more turn makes the hue go the asked way: rising from 300 to 60 runs to 420, with 360, a
    // red, halfway. HsbToRgb takes hues outside 0 to 360, so no wrapping is needed here.
    if (mode == ClrBlendMode::RisingHue && to.hue < from.hue)
        to.hue += kFullTurn;
    if (mode == ClrBlendMode::FallingHue && to.hue > from.hue)
        to.hue -= kFullTurn;
    return HsbToRgb({std::lerp(from.hue, to.hue, ratio), std::lerp(from.saturation, to.saturation, ratio),
                     std::lerp(from.brightness, to.brightness, ratio)});
}

/// C, M, Y as the B, G, R that they let through, and back. The fourth channel is kept.
Channels SwapInkAndLight(const Channels& channels) {
    // Inverting a byte gives 255 minus its value, and the order is reversed as well, so applying
    // this twice restores the input. Full cyan 255, 0, 0 becomes blue 255, green 255, red 0.
    return {static_cast<uint8_t>(~channels[2]), static_cast<uint8_t>(~channels[1]), static_cast<uint8_t>(~channels[0]),
            channels[3]};
}

bool NeedsOwnPlates(const CLR_COLORSPEC& color) {
    return color.IsSpot() || color.IsDeviceN() || color.IsRegistration();
}

/// The process family that a colour asks for, if any.
std::optional<DeviceN_Process_Type> WantedFamily(const CLR_COLORSPEC& color) {
    // A DeviceN colour asks for a family only if its space has process plates. Spots and
    // registration ask for none, so they do not force the other colour into a different family.
    if (const WClrColorDeviceN* inks = color.GetDeviceN()) {
        const WClrColorSpaceDeviceN& space = inks->GetColorSpace();
        return space.HasProcessPlates() ? std::optional(space.GetProcessType()) : std::nullopt;
    }
    return NeedsOwnPlates(color) ? std::nullopt : std::optional(FamilyOf(color));
}

}  // namespace

// Both colours must be of one model, as the result takes the model of `from`. Everything is mixed
// directly first; a hue blend then replaces the colour channels, while alpha and the models
// without a hue path keep the direct mix.
ProcessColor MixProcess(const ProcessColor& from, const ProcessColor& to, double ratio, ClrBlendMode mode) {
    ProcessColor mixed{from.model, {}, Mix(from.alpha, to.alpha, ratio)};
    for (size_t i = 0; i < mixed.channels.size(); ++i)
        mixed.channels[i] = Mix(from.channels[i], to.channels[i], ratio);

    if (IsHueBlend(mode) && from.model == ColorModel::Rgb) {
        mixed.channels = MixThroughHue(from.channels, to.channels, ratio, mode);
    } else if (IsHueBlend(mode) && from.model == ColorModel::Cmyk) {
        Channels light = MixThroughHue(SwapInkAndLight(from.channels), SwapInkAndLight(to.channels), ratio, mode);
        // MixThroughHue returns three channels, so black is put back from the direct mix before
        // the swap, which carries it along.
        light[3] = mixed.channels[3];
        mixed.channels = SwapInkAndLight(light);
    }
    return mixed;
}

// The order of the tests matters. Equal colours need no mixing, unless they have inks that must
// become process colours. Then comes a blend between densities of one spot. Plates are used only
// for direct blends, since plates have no hue to turn through; the rest is mixed as process
// colours.
std::optional<ColorRamp> ColorRamp::Between(const CLR_COLORSPEC& from, const CLR_COLORSPEC& to, ClrBlendMode mode,
                                            const ColorContext& context, bool keepSpots) {
    if (from.IsInvalid() || to.IsInvalid())
        return std::nullopt;

    ColorRamp ramp(from, to, mode);
    const bool hasInks = NeedsOwnPlates(from) || NeedsOwnPlates(to);
    if (from == to && (keepSpots || !hasInks))
        ramp.m_kind = Kind::Constant;
    else if (keepSpots && from.IsSpot() && ColorsAreSimilar(from, to))
        ramp.m_kind = Kind::OneSpot;
    else if (!(keepSpots && hasInks && !IsHueBlend(mode) ? ramp.PrepareInks(context) : ramp.PrepareProcess(context)))
        return std::nullopt;
    return ramp;
}

bool ColorRamp::PrepareInks(const ColorContext& context) {
    // Two families mix in the blending model; a single one is picked up as the plates are added.
    const std::optional<DeviceN_Process_Type> fromFamily = WantedFamily(m_from);
    const std::optional<DeviceN_Process_Type> toFamily = WantedFamily(m_to);
    DeviceN_Process_Type family = DeviceN_Process_Type::None;
    if (fromFamily && toFamily && fromFamily != toFamily)
        family = context.BlendsInCmyk() ? DeviceN_Process_Type::Cmyk : DeviceN_Process_Type::Rgb;

    // Both colours add their plates to one space, so that a plate has the same index at both ends.
    // MixInks depends on this.
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate, family);
    space.AddColorPlate(m_from, context);
    space.AddColorPlate(m_to, context);
    m_kind = Kind::Inks;
    m_inksFrom = WClrColorDeviceN(std::move(space));
    // Copied while no component is set, so that each end holds its own colour only.
    m_inksTo = m_inksFrom;
    return m_inksFrom.SetColorComponent(m_from, context) && m_inksTo.SetColorComponent(m_to, context);
}

bool ColorRamp::PrepareProcess(const ColorContext& context) {
    const std::optional<ProcessColor> from = Resolve(m_from, context);
    const std::optional<ProcessColor> to = Resolve(m_to, context);
    if (!from || !to)
        return false;

    // Hue blends exist for RGB and CMYK, so two Lab ends leave their shared model when the hue has
    // to turn.
    const bool shareModel = from->model == to->model && !(IsHueBlend(m_mode) && from->model == ColorModel::Lab);
    const ColorModel model = shareModel ? from->model : BlendingModel(context);
    // Prepares one end: `process` gets the channels to mix, and `end` is what At returns at that
    // end. An end that already has the common model keeps its exact type and value.
    const auto bringOver = [&](CLR_COLORSPEC& end, ProcessColor& process) {
        const std::optional<ProcessColor> converted = ToModel(end, model, context);
        process = converted.value_or(process);
        // An end of another model would stand out from its neighbours.
        if (ModelOf(end.GetType()) != model)
            end = Encode(process);
        return converted.has_value();
    };
    return bringOver(m_from, m_processFrom) && bringOver(m_to, m_processTo);
}

CLR_COLORSPEC ColorRamp::At(double ratio) const {
    // The ends come back as stored and not through the mixing, so rounding cannot shift them.
    if (ratio <= 0 || m_kind == Kind::Constant)
        return m_from;
    if (ratio >= 1)
        return m_to;
    if (m_kind == Kind::Inks)
        return MixInks(ratio);
    // From density 20 to 80, a ratio of 0.25 gives the same ink at 35.
    if (m_kind == Kind::OneSpot)
        return InkAtDensity(m_from, Round(std::lerp(m_from.GetDensity(), m_to.GetDensity(), ratio)));

    const ProcessColor mixed = MixProcess(m_processFrom, m_processTo, ratio, m_mode);
    // Alpha is written out only if an end is not opaque and the mix is RGB; otherwise the plain
    // type of the model is enough.
    const bool keepsAlpha = m_from.GetAlpha() != kFull || m_to.GetAlpha() != kFull;
    return keepsAlpha && mixed.model == ColorModel::Rgb ? Encode(mixed, ClrColorType::Rgba) : Encode(mixed);
}

// Starts from a copy to get the common space, then replaces each plate's value. Every plate is
// mixed on its own, so an ink found at one end only fades towards that plate's value at the other.
CLR_COLORSPEC ColorRamp::MixInks(double ratio) const {
    WClrColorDeviceN mixed = m_inksFrom;
    for (int plate = 0; plate < mixed.GetColorSpace().GetNumPlates(); ++plate) {
        const double from = m_inksFrom.GetComponent(plate);
        const double to = m_inksTo.GetComponent(plate);
        mixed.SetComponent(plate, Round(std::lerp(from, to, ratio)));
    }
    return mixed.SimplifyColor();
}

}  // namespace vek::color
