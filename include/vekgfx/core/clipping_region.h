// The payload that pushes a clipping region.
#pragma once

#include <cstdint>

#include "vekgfx/port/modes.h"

struct UDIRGN;

struct UDI_CLIPPINGREGION {
    static constexpr uint32_t kLensTag = 1;
    static constexpr uint32_t kContainerTag = 2;

    bool IsAntiAliasOn(bool portDefault) const {
        return aliasing == kClipAliasingOn || (aliasing != kClipAliasingOff && portDefault);
    }

    UDIRGN* region = nullptr;  ///< Borrowed.
    UDICLIPMODE mode = kClipModeReplace;
    int32_t allowEmulation = 0;  ///< Non-zero: a filter may clip in place of a back end that cannot.
    uint32_t tag = 0;            ///< Says that the painting of a lens or a container pushed the region; else 0.
    uint32_t level = 0;          ///< The nesting level of that lens.
    UDICLIPALIASING aliasing = kClipAliasingPortDefault;
};
