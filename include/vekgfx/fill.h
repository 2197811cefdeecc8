// Fill and image rendering.
#pragma once

#include "vekgfx/fill/shape_curves.h"
