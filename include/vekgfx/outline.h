// Outline rendering.
#pragma once

#include "vekgfx/outline/open_subpath.h"
#include "vekgfx/outline/pen.h"
