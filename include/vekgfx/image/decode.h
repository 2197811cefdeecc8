// Compressed pictures in memory as image handles. Null for missing, damaged or cut data.
#pragma once

#include <cstdint>

#include "vekgfx/image/handle.h"

/// A grey, RGB or CMYK image, as the file has it.
VEKGFX_API UDIIMG* ConvertJPGToImage(const uint8_t* data, int32_t size);

/// An RGB image without a mask: transparency is flattened onto black.
VEKGFX_API UDIIMG* ConvertPNGToImage(const uint8_t* data, int32_t size);
