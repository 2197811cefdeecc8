// Images: counted handles with reduced levels, spot inks and duotones, and the operations on their pixels.
#pragma once

#include "vekgfx/image/attributes.h"
#include "vekgfx/image/bitmap_view.h"
#include "vekgfx/image/blit.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/crop.h"
#include "vekgfx/image/drawing.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/plate_display_info.h"
#include "vekgfx/image/raster_operations.h"
#include "vekgfx/image/run_length.h"
#include "vekgfx/image/separation.h"
#include "vekgfx/image/spot_inks.h"
