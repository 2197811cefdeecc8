// The small settings that a port keeps: drawing quality, fill rule, clip modes and the device mapping.
#pragma once

#include <cstdint>

#include "vekplatform/math/geometry.h"

enum UDIDRAWMODE : int32_t {
    kDrawModeDraft = 1,
    kDrawModeNormal = 2,
    kDrawModeAntiAliased = 3,
};

enum UDIFILLMODE : int32_t {
    kFillModeAlternate = 1,  ///< Even-odd.
    kFillModeWinding = 2,    ///< Non-zero.
    kFillModeHost = 3,       ///< A rule of the host's own, which the callback port reports with an event of its own.
};

/// How a new clipping region meets the clip in force.
enum UDICLIPMODE : uint32_t {
    kClipModeReplace = 0,
    kClipModeIntersect = 1,
};

/// Whether the edge of a clipping region is anti-aliased.
enum UDICLIPALIASING : uint32_t {
    kClipAliasingPortDefault = 0,
    kClipAliasingOff = 1,
    kClipAliasingOn = 2,
};

/// Maps a logical point p to deviceOrigin + (p - logicalOrigin) * deviceExtent / logicalExtent.
struct UDX_MAP_MODE {
    tagPOINT logicalOrigin{};
    tagSIZE logicalExtent{};
    tagPOINT deviceOrigin{};
    tagSIZE deviceExtent{};
};
