// The colours between two colours.
#pragma once

#include <optional>

#include "color/process_color.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/fountain_colors.h"

namespace vek::color {

constexpr bool IsHueBlend(ClrBlendMode mode) {
    return mode == ClrBlendMode::RisingHue || mode == ClrBlendMode::FallingHue;
}

/// The colour at `ratio`, 0 to 1, between two colours of one model. Hue blends work on RGB, and on the C, M and Y of
/// CMYK; other channels mix directly.
ProcessColor MixProcess(const ProcessColor& from, const ProcessColor& to, double ratio, ClrBlendMode mode);

/// Two colours brought into one space once, so that any number of colours between them come cheaply.
class ColorRamp {
public:
    /// Nothing when a colour is invalid or cannot be converted. With `keepSpots`, a direct blend with spots in it
    /// mixes them as inks.
    static std::optional<ColorRamp> Between(const CLR_COLORSPEC& from, const CLR_COLORSPEC& to, ClrBlendMode mode,
                                            const ColorContext& context, bool keepSpots);

    /// `ratio` is 0 to 1.
    CLR_COLORSPEC At(double ratio) const;

private:
    enum class Kind { Process, OneSpot, Inks, Constant };

    ColorRamp(const CLR_COLORSPEC& from, const CLR_COLORSPEC& to, ClrBlendMode mode)
        : m_from(from), m_to(to), m_mode(mode) {}

    bool PrepareInks(const ColorContext& context);
    bool PrepareProcess(const ColorContext& context);
    CLR_COLORSPEC MixInks(double ratio) const;

    CLR_COLORSPEC m_from;
    CLR_COLORSPEC m_to;
    ClrBlendMode m_mode;
    Kind m_kind = Kind::Process;
    ProcessColor m_processFrom;
    ProcessColor m_processTo;
    WClrColorDeviceN m_inksFrom;
    WClrColorDeviceN m_inksTo;
};

}  // namespace vek::color
