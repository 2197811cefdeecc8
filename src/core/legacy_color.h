// The one way in which the 16-bit form of a 12-byte colour differs from the 32-bit form.
#pragma once

#include "vekplatform/color/color_spec.h"

namespace VekGfx {

/// A black-and-white colour has a signed 16-bit value in the first and a 32-bit value in the second.
inline CLR_COLORSPEC_125X WidenLegacyColor(CLR_COLORSPEC_125X color) {
    if (color.type == ClrColorType::BlackWhite)
        color.value[2] = color.value[3] = (color.value[1] & 0x80) != 0 ? 0xFF : 0x00;
    return color;
}

}  // namespace VekGfx
