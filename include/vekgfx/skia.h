// The back end that draws on a Skia canvas. Hosts that hold ready glyph runs also include skia/glyph_record.h, which
// needs Skia's own headers.
#pragma once

#include "vekgfx/skia/params.h"
