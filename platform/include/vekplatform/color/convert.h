// Conversions of single colours within one colour context.
#pragma once

#include <cstdint>

#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

class WClrColorSpaceDeviceN;

/// Every call that answers false leaves its result as it was.
struct VEKPLATFORM_API WClrConvert {
    /// Converts `color` in place to the process type `type`; a colour of that type is not touched. False for an
    /// invalid colour and for a spot, Index, Registration or DeviceN type other than the colour's own.
    static bool ConvertColorSpec(CLR_COLORSPEC& color, ClrColorType type, const ColorSystem::ColorContext& context);
    /// The same from `source` into `result`, which may be one object.
    static bool ConvertColorSpec(CLR_COLORSPEC& result, ClrColorType type, const CLR_COLORSPEC& source,
                                 const ColorSystem::ColorContext& context);

    /// The device colour (red in the low byte); black for an invalid colour.
    static uint32_t ConvertColorSpecToCOLORREF(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);

    /// Rescales a CMYK colour of any of the three types to Cmyk255. False for other colours.
    static bool ConvertCMYKToCMYK255(CLR_COLORSPEC& color);

    /// Brings a DeviceN, spot or Index colour to the process colour that it looks like: its inks are printed over each
    /// other and its opacity is dropped. Other colours stay. False for an invalid colour.
    static bool ConvertToBasicType(CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);

    /// Brings any valid colour to one of the nine classic types, PaletteSpot to Gray.
    static bool ConvertToZULColor(CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);

    /// Makes `color` a DeviceN colour of `space`; a spot without a plate there goes into the process plates.
    /// False for an invalid colour and for one with ink that the space has no plate for.
    static bool ConvertToDeviceN(CLR_COLORSPEC& color, const WClrColorSpaceDeviceN& space,
                                 const ColorSystem::ColorContext& context);

    /// A spot gets the density `percent` (clamped to 0..100). A process colour is mixed with paper in that ratio and
    /// becomes Rgb, Cmyk255, Gray or LabOffset. False for an invalid or DeviceN colour.
    static bool ApplyDensity(CLR_COLORSPEC& color, int percent);

    /// The black ink that `color` prints with, in percent: that of a CMYK, grey or six-ink colour or of the process
    /// part of a DeviceN colour, 0 for spots. Pure RGB black counts as 100; other colours are separated first.
    static int GetBlackLevelForOverprintPurposes(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);
};
