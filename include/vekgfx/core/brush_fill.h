// Filling a path with a brush on a device context.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/types.h"

/// Fills a flattened, closed path without a pen, and leaves the context's pen and brush as they were.
/// False when the drawing fails, and for an empty path.
VEKGFX_API bool TOVBrushFill(__CGIDC* dc, HBRUSH brush, const VekCrv::Polycurve& path);
