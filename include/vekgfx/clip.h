// Clipping and welding of poly-curves.
#pragma once

#include "vekgfx/clip/accumulated_area.h"
#include "vekgfx/clip/break_up.h"
#include "vekgfx/clip/clip_object.h"
#include "vekgfx/clip/contour_weld.h"
#include "vekgfx/clip/result_arrays.h"
#include "vekgfx/clip/subpaths.h"
#include "vekgfx/clip/weld.h"
