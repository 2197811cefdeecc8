// Clipping and welding of poly-curves.
#pragma once

#include "vekgfx/clip/clip_object.h"
#include "vekgfx/clip/result_arrays.h"
#include "vekgfx/clip/subpaths.h"
#include "vekgfx/clip/weld.h"
