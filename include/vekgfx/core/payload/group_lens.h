// The payload of a lens that acts on a whole group.
#pragma once

#include "vekgfx/core/lens.h"

struct MATRIX;

/// Sent after the group's beginning and before its members.
struct UDIGROUPLENS {
    TOV_LENS lens;
    MATRIX* matrix = nullptr;  ///< Places the lens's fill; borrowed, and may be null.
};
