// The arrays of a mesh's render form, as the raster library draws them.
#pragma once

#include "vekplatform/color/color_spec.h"
#include "vekplatform/raster/coons_patch.h"

namespace VekGfx::skia {

struct MeshPatches {
    std::span<const tagPOINT> points;
    std::span<const PatchProperties> properties;
    std::span<const CLR_COLORSPEC> colors;
};

}  // namespace VekGfx::skia
