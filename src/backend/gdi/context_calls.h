// What the ports that draw on a device context do alike: its mapping as the stream sets and reads it, and plain fills.
#pragma once

#include <span>

#include "vekgfx/port/modes.h"
#include "vekgfx/port/result.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/math/geometry.h"

struct __CGIDC;

namespace VekGfx::gdi {

/// Window origin and extent, then viewport origin and extent.
void SetMapping(__CGIDC* dc, const UDX_MAP_MODE& mapping);
UDX_MAP_MODE GetMapping(const __CGIDC* dc);

/// Fills the polygon with `brush`, which it deletes, and no pen. 100 without a brush or when drawing fails.
UDI_RC FillPolygon(__CGIDC* dc, HBRUSH brush, std::span<const tagPOINT> points);

}  // namespace VekGfx::gdi
