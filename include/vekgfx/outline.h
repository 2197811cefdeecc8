// Outline rendering.
#pragma once

#include "vekgfx/outline/arrow_placement.h"
#include "vekgfx/outline/device.h"
#include "vekgfx/outline/open_subpath.h"
#include "vekgfx/outline/pen.h"
#include "vekgfx/outline/port_outline.h"
#include "vekgfx/outline/postscript_pattern.h"
#include "vekgfx/outline/render.h"
#include "vekgfx/outline/var_render_type.h"
#include "vekgfx/outline/variable.h"
