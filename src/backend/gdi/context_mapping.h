// The mapping of a device context as the stream sets and reads it, shared by the ports that draw on one.
#pragma once

#include "vekgfx/port/modes.h"

struct __CGIDC;

namespace VekGfx::gdi {

/// Window origin and extent, then viewport origin and extent.
void SetMapping(__CGIDC* dc, const UDX_MAP_MODE& mapping);
UDX_MAP_MODE GetMapping(const __CGIDC* dc);

}  // namespace VekGfx::gdi
