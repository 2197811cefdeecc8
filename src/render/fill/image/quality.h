// Which resolution of an image goes to a device.
#pragma once

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct UDIIMG;

namespace VekGfx {

struct ScaledImage {
    _RIMAGE* raster = nullptr;  ///< The first plate of a level of the handle, or `grayCopy`. Null: draw nothing.
    _RIMAGE* mask = nullptr;    ///< The level's.
    vek::RasterPtr grayCopy;
};

/// What an `ImageQuality` shows of an image that covers the pixels of `deviceRect`, perhaps turned by a quarter.
ScaledImage ImageAtQuality(UDIIMG& image, const tagRECT& deviceRect, int32_t quality);

}  // namespace VekGfx
