// The arithmetic of tints. Every kind names a target for each pixel and mixes the pixel towards it.
#include <algorithm>
#include <cmath>

#include "color/color_ramp.h"
#include "color/route.h"
#include "vekplatform/color/tint.h"

using namespace vek::color;

namespace {

// Applies a list of tints to packed pixels or to a single colour value. PixelTint resolves the
// colours of a tint to RGB once, then mixes each channel towards a target worked out from that
// channel or from the gray level of the pixel. Each tint works on the output of the one before it,
// so their order in the list matters. For single colours, a context that blends in CMYK sends some
// tints past PixelTint and straight to MixProcess. The opacity of a single colour is put back
// once, after the last tint.
constexpr size_t kPixelSize = 3;
constexpr size_t kGrayLevels = 256;

bool DarkensWhenNegative(TintKind kind) {
    return kind == TintKind::Overlay || kind == TintKind::Brighten;
}

// Ramp and the kinds declared after it are told apart by comparison, so the order of the
// enumerators matters here and in PixelTint.
bool GoesByGray(TintKind kind) {
    return kind == TintKind::Monotone || kind == TintKind::Grayscale || kind >= TintKind::Ramp;
}

/// How far a tint mixes towards its target, 0 to 1.
double StrengthOf(const TINT& tint) {
    // An unknown kind gets strength 0, which leaves pixels and colours as they were.
    if (tint.kind > kLastTintKind)
        return 0;
    if (tint.kind == TintKind::Monotone)
        return 1;
    // Divided as double to keep the fraction. At minus half of kFullAmount, Overlay has strength
    // 0.5 because its sign only picks the target, while Multiply is clamped to 0.
    const double ratio = tint.amount / double{TINT::kFullAmount};
    return std::clamp(DarkensWhenNegative(tint.kind) ? std::abs(ratio) : ratio, 0.0, 1.0);
}

/// A tint with its colours in RGB.
class PixelTint {
public:
    PixelTint(const TINT& tint, const ColorContext& context)
        : m_kind(tint.kind), m_strength(StrengthOf(tint)), m_converter(context) {
        const ProcessColor black{ColorModel::Rgb, Solid(ColorModel::Rgb)};
        const ProcessColor white{ColorModel::Rgb, Paper(ColorModel::Rgb)};
        // A colour that does not convert is replaced by the fallback, so construction goes on with
        // a usable colour.
        const auto rgbOr = [&](const CLR_COLORSPEC& color, const ProcessColor& fallback) {
            return ToModel(color, ColorModel::Rgb, m_converter).value_or(fallback);
        };

        // A negative Overlay or Brighten heads for black whatever colour the tint holds.
        if (m_kind == TintKind::Grayscale || (DarkensWhenNegative(m_kind) && tint.amount < 0))
            m_color = black;
        else
            m_color = m_kind == TintKind::Brighten ? white : rgbOr(tint.color, black);
        // Must follow the choice of m_color, which is the fallback here: a ramp whose second
        // colour does not convert has the same colour at both ends.
        m_lightEnd = m_kind >= TintKind::Ramp ? rgbOr(tint.secondColor, m_color) : white;
    }

    /// `pixels` are packed B, G, R.
    void Apply(std::span<uint8_t> pixels) const {
        if (m_strength == 0)
            return;
        if (GoesByGray(m_kind))
            return ApplyByGray(pixels);
        // One or two bytes left over after the last full pixel stay untouched.
        for (size_t i = 0; i + kPixelSize <= pixels.size(); i += kPixelSize) {
            for (size_t channel = 0; channel < kPixelSize; ++channel) {
                uint8_t& value = pixels[i + channel];
                value = Mix(value, ChannelTarget(value, m_color.channels[channel]), m_strength);
            }
        }
    }

private:
    uint8_t ChannelTarget(uint8_t value, uint8_t tint) const {
        switch (m_kind) {
            case TintKind::Multiply: return Multiply(value, tint);
            // The sum is an int, so 200 + 100 is 300 and gets capped at kFull instead of wrapping
            // round to 44.
            case TintKind::Add: return static_cast<uint8_t>(std::min<int>(value + tint, kFull));
            case TintKind::Subtract: return static_cast<uint8_t>(std::max(value - tint, 0));
            case TintKind::Invert: return kFull - value;
            default: return tint;
        }
    }

    // The gray level is the position between the two ends: level 0 gives m_color and kFull gives
    // m_lightEnd.
    Channels GrayTarget(uint8_t gray) const {
        const ClrBlendMode mode = m_kind == TintKind::RisingHueRamp    ? ClrBlendMode::RisingHue
                                  : m_kind == TintKind::FallingHueRamp ? ClrBlendMode::FallingHue
                                                                       : ClrBlendMode::Direct;
        return MixProcess(m_color, m_lightEnd, gray / double{kFull}, mode).channels;
    }

    void ApplyByGray(std::span<uint8_t> pixels) const {
        // Each target is worked out when its level first occurs, which suits one colour and a whole row alike.
        std::array<std::optional<Channels>, kGrayLevels> targets;
        uint8_t grays[kChunkPixels];
        while (pixels.size() >= kPixelSize) {
            const size_t count = std::min(kChunkPixels, pixels.size() / kPixelSize);
            // A whole chunk is converted before any of its pixels is overwritten, so the grays
            // come from the pixels as they were before this tint. If the conversion fails, the
            // pixels not yet reached keep their values.
            if (!m_converter.ConvertPixels(pixels.data(), ClrColorType::Rgb, grays, ClrColorType::Gray, count))
                return;
            for (const uint8_t gray : std::span(grays, count)) {
                std::optional<Channels>& target = targets[gray];
                if (!target)
                    target = GrayTarget(gray);
                for (size_t channel = 0; channel < kPixelSize; ++channel)
                    pixels[channel] = Mix(pixels[channel], (*target)[channel], m_strength);
                // Moving on by one pixel per gray leaves the span at the start of the next chunk
                // when the inner loop ends.
                pixels = pixels.subspan(kPixelSize);
            }
        }
    }

    TintKind m_kind;
    double m_strength;
    ColorSystem::ColorConverter m_converter;
    ProcessColor m_color;  // also the dark end of a ramp
    ProcessColor m_lightEnd;
};

/// The ink that a tint lays over a colour, for the tints that do no more than that. Images get those painted on in
/// the blending model, and the shapes beside them must match.
std::optional<ProcessColor> OverlaidInk(const TINT& tint, const ColorContext& context) {
    // Negative amounts are left to the RGB route, where they mix towards black.
    if (!context.BlendsInCmyk() || !DarkensWhenNegative(tint.kind) || tint.amount < 0)
        return std::nullopt;
    if (tint.kind == TintKind::Brighten)
        return ProcessColor{ColorModel::Cmyk, Paper(ColorModel::Cmyk)};
    // A tint colour that does not convert gives no ink either, and ApplyTint then falls back to
    // RGB.
    return ToModel(tint.color, ColorModel::Cmyk, context);
}

std::optional<CLR_COLORSPEC> ApplyTint(const TINT& tint, const CLR_COLORSPEC& color, const ColorContext& context) {
    const std::optional<ProcessColor> ink = OverlaidInk(tint, context);
    // The colour has to be in the model of what it is mixed with: CMYK for an ink, RGB for
    // PixelTint.
    std::optional<ProcessColor> process = ToModel(color, ink ? ColorModel::Cmyk : ColorModel::Rgb, context);
    if (!process)
        return std::nullopt;
    if (ink)
        return Encode(MixProcess(*process, *ink, StrengthOf(tint), ClrBlendMode::Direct));
    // The channels are handed over as if they were one pixel, which relies on the RGB model
    // storing them as blue, green, red. Taking only the first three keeps any further channel out
    // of the tint.
    PixelTint(tint, context).Apply(std::span(process->channels).first(kPixelSize));
    return Encode(*process);
}

/// The opaque colour `tinted` with the opacity of `original`, held in the same way.
CLR_COLORSPEC WithOpacityOf(const CLR_COLORSPEC& original, const CLR_COLORSPEC& tinted, const ColorContext& context) {
    const ClrColorType type = original.GetType();
    if (type == ClrColorType::Rgba || type == ClrColorType::Bgra) {
        ProcessColor rgb = ToModel(tinted, ColorModel::Rgb, context).value_or(ProcessColor());
        rgb.alpha = original.GetAlpha();
        return Encode(rgb, type);
    }

    // Without a soft mask plate there is no opacity to carry over, so the tinted colour is
    // returned as it is.
    const WClrColorDeviceN* inks = original.GetDeviceN();
    if (!inks || !inks->GetColorSpace().HasSoftMaskPlate())
        return tinted;
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate);
    space.AddColorPlate(tinted, context);
    space.AddColorPlate(DeviceN_Plate_Type::SoftMask);
    // The space is moved into the colour here, so all its plates have to be added before this
    // line.
    WClrColorDeviceN translucent(std::move(space));
    translucent.SetColorComponent(tinted, context);
    translucent.SetOpacity(inks->GetOpacity());
    return CLR_COLORSPEC::MakeDEVICEN(std::move(translucent));
}

// A null list becomes an empty span, which spares the loops a test of their own.
std::span<const std::unique_ptr<TINT>> TintsOf(const TINT_LIST* list) {
    return list ? std::span(list->tints) : std::span<const std::unique_ptr<TINT>>();
}

}  // namespace

bool TNTApplyTintListToCS(const TINT_LIST* list, const CLR_COLORSPEC& color, CLR_COLORSPEC& result,
                          const ColorContext& context) {
    std::optional<CLR_COLORSPEC> tinted;
    for (const std::unique_ptr<TINT>& tint : TintsOf(list)) {
        // An invalid colour skips every tint, so it comes back unchanged and the call still
        // succeeds.
        if (!tint || StrengthOf(*tint) == 0 || color.IsInvalid())
            continue;
        tinted = ApplyTint(*tint, tinted ? *tinted : color, context);
        if (!tinted)
            return false;
    }
    // Assigned only at the end, after the last use of `color`: both may be the same object, and a
    // failure above leaves `result` as it was.
    result = tinted ? WithOpacityOf(color, *tinted, context) : color;
    return true;
}

void TNTApplyTintListToRGB(const TINT_LIST* list, uint8_t& red, uint8_t& green, uint8_t& blue,
                           const ColorContext& context) {
    uint8_t pixel[] = {blue, green, red};
    TNTApplyTintListToPixels(list, pixel, context);
    blue = pixel[0];
    green = pixel[1];
    red = pixel[2];
}

void TNTApplyTintListToPixels(const TINT_LIST* list, std::span<uint8_t> pixels, const ColorContext& context) {
    for (const std::unique_ptr<TINT>& tint : TintsOf(list)) {
        if (tint)
            PixelTint(*tint, context).Apply(pixels);
    }
}
