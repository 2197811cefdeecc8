// The two older layouts of a lens, byte for byte, and their conversions.
#pragma once

#include <cstdint>

#include "vekgfx/core/lens.h"
#include "vekgfx/export.h"

namespace udi {
class PtrRemapper;
}

#pragma pack(push, 1)
/// Knows only glass and magnifying lenses. Its fields are not aligned: take no reference to one.
struct TOV_LENS_5 {
    struct Glass {
        TintKind mode;
        int16_t rate;
        CLR_COLORSPEC_125X::Bytes color;  ///< A black-and-white colour has a signed 16-bit value here.
    };

    LensKind kind;
    uint32_t object;
    union {
        Glass glass;
        int16_t magnification;
    };
};
#pragma pack(pop)

/// Knows every kind but the bitmap lens.
struct TOV_LENS_6 {
    struct Glass {
        TintKind mode;
        int16_t rate;
        CLR_COLORSPEC_125X::Bytes color;
        CLR_COLORSPEC_125X::Bytes secondColor;
    };
    struct Wireframe {
        WIREFRAME::Mode outlineMode;
        CLR_COLORSPEC_125X::Bytes outlineColor;
        WIREFRAME::Mode fillMode;
        CLR_COLORSPEC_125X::Bytes fillColor;
    };

    LensKind kind;
    uint32_t object;
    union {
        Wireframe wireframe;
        Glass glass;
        int16_t magnification;
        int16_t fisheyeRate;
    };
    uint32_t hostFlags;
    LENS_VIEWPOINT viewpoint;
};

static_assert(sizeof(TOV_LENS_5) == 20 && sizeof(TOV_LENS_6) == 56);

/// Set the kind, the object (as a number), the live part, the host's flags and the viewpoint, and turn on the painting
/// of the background. The other parts of `lens` stay as they are.
VEKGFX_API void CNVTOV_Lens5ToXX(const TOV_LENS_5* legacy, TOV_LENS* lens);
VEKGFX_API void CNVTOV_Lens6ToXX(const TOV_LENS_6* legacy, TOV_LENS* lens);

/// The object becomes its id from `remapper`, and a magnification is at least actual size. A lens that the layout
/// cannot hold becomes a glass of half black.
VEKGFX_API void CNVTOV_LensXXTo5(const TOV_LENS* lens, TOV_LENS_5* legacy, udi::PtrRemapper& remapper);
