// Short names for the colours that the tests of this folder spell out.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>

#include "support/platform/colors.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"

namespace support {

using Color = CLR_COLORSPEC;
using Type = ClrColorType;
using Plate = DeviceN_Plate_Type;
using Family = DeviceN_Process_Type;
using Layout = DeviceN_Process_Layout;
using ColorSystem::ColorContext;
using ColorSystem::ColorModel;

inline constexpr auto Rgb = Color::MakeRGB;
inline constexpr auto Cmyk = Color::MakeCMYK;
inline constexpr auto Cmyk255 = Color::MakeCMYK255;
inline constexpr auto Gray = Color::MakeGRAY;

inline Color Orange(int density = 100) {
    return NamedInk(u"Orange", Cmyk255(0, 100, 200, 0), density);
}

inline Color Teal(int density = 100) {
    return NamedInk(u"Teal", Rgb(0, 155, 155), density);
}

/// `color` as `type`; invalid when the conversion fails.
inline Color As(Type type, const Color& color, const ColorContext& context = PlainCmykContext()) {
    Color result;
    WClrConvert::ConvertColorSpec(result, type, color, context);
    return result;
}

/// The DeviceN colour of `parts`, with a soft mask unless it is opaque.
inline Color Inks(std::initializer_list<Color> parts, int opacity = 255, Layout layout = Layout::Separate) {
    WClrColorSpaceDeviceN space(layout);
    for (const Color& part : parts)
        space.AddColorPlate(part, DefaultContext());
    if (opacity != 255)
        space.AddColorPlate(Plate::SoftMask);
    WClrColorDeviceN inks(space);
    for (const Color& part : parts)
        EXPECT_TRUE(inks.SetColorComponent(part, DefaultContext()));
    inks.SetOpacity(opacity);
    return Color::MakeDEVICEN(inks);
}

}  // namespace support
