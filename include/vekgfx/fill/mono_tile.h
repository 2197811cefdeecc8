// The tile of a two-colour bitmap fill as a raster image.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/memory/handle.h"
#include "vekplatform/raster/types.h"

/// A new image of `type`, which the caller destroys, with the tile's rows in reverse order. `bitmap` is a packed
/// one-bit bitmap whose rows are padded to 16 bits; a set bit is white, whatever its palette says.
/// Null when the block does not hold all that its header claims, or the image cannot be made.
VEKGFX_API _RIMAGE* CBMP_CopyMonoTilingBitmapToRImage(HMEM bitmap, R_IMG_ENUM type, R_MEM_ENUM memoryKind);
