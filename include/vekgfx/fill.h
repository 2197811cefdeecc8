// Fill and image rendering.
#pragma once

#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/fill/text_shapes.h"
