// The back ends that draw into raster images.
#pragma once

#include "vekgfx/rip/params.h"
