// Mesh fills: a grid of curves with a colour at every crossing, its render form, and the payload that carries both.
#pragma once

#include "vekgfx/mesh/coons_mesh.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/mesh/patch_mesh.h"
