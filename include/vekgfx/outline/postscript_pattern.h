// The pattern that stands in for a PostScript fill where it is not interpreted.
#pragma once

#include <optional>

#include "vekgfx/export.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx {

/// The pattern is a square of this many pixels.
inline constexpr int32_t kPostScriptPatternSide = 8;

}  // namespace VekGfx

/// A fill mode that repeats it, black on white; nothing when memory runs out.
VEKGFX_API std::optional<RIPFillMode> TOVCreatePostscriptFillMode();
