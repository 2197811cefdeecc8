// Outline rendering.
#pragma once

#include "vekgfx/outline/open_subpath.h"
