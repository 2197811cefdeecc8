// The creation records of the ports that draw on device contexts. Ports of types 1, 2, 5 and 6 take a
// TOV_GRAPHICSTATE (vekgfx/core/graphic_state.h).
#pragma once

#include <cstdint>

struct _RDISPLAY;
struct __CGIDC;

/// For `UDIPORT_WIREFRAME`, which draws every shape as its bare path, one pixel wide.
struct UDI_WIREFRAME_PORT_PARAM {
    __CGIDC* dc = nullptr;  ///< Required, and borrowed; without it the port is not made.
    int32_t mode = 0;       ///< Kept, and not read.
    /// Non-zero: each outline is drawn in its own colour. Zero: with the pen that the context has selected.
    int32_t colorOutlines = 0;
    int32_t greekingThreshold = 0;  ///< Text of this device size or less is drawn as bars.
    _RDISPLAY* rasterDisplay = nullptr;
};
