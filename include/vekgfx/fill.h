// Fill and image rendering.
#pragma once

#include "vekgfx/fill/attribute_transforms.h"
#include "vekgfx/fill/fountain_bands.h"
#include "vekgfx/fill/fountain_dc.h"
#include "vekgfx/fill/fountain_port.h"
#include "vekgfx/fill/fountain_raster.h"
#include "vekgfx/fill/hatch.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/fill/postscript_fill.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/fill/user_functions.h"
