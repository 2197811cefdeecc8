// Image handles for tests.
#pragma once

#include <initializer_list>
#include <memory>

#include "support/platform/picture.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/color/tint.h"

namespace support {

/// A handle that takes the rasters.
udi::ImagePtr ImageOf(vek::RasterPtr raster, vek::RasterPtr mask = nullptr);
udi::ImagePtr ImageOf(const Picture& picture, R_IMG_ENUM type = kRasterBGR);

/// An 8-bit raster that rises from left to right, from 0 to 255, and is the same in every row.
vek::RasterPtr RampRaster(R_IMG_ENUM type, int width, int height);

/// The picture as a process plate, RGB or CMYK, with a plate for each of the spot inks. The first of those is a ramp,
/// and each further one the mirror image of the one before.
udi::ImagePtr SpotImageOf(const Picture& picture, std::initializer_list<CLR_COLORSPEC> inks,
                          R_IMG_ENUM processType = kRasterBGR);

/// A ramp of greys printed in the inks, each through the identity curve.
udi::ImagePtr DuotoneRamp(int width, int height, std::initializer_list<CLR_COLORSPEC> inks);

/// The base level with its mask as alpha. Spot inks are printed over each other; tints are not applied.
Picture PictureOf(UDIIMG* image);
inline Picture PictureOf(const udi::ImagePtr& image) {
    return PictureOf(image.get());
}

TINT_LIST TintListOf(std::initializer_list<TINT> tints);

/// Takes the copy of a tint list out of a crop or a converted image.
std::unique_ptr<TINT_LIST> TakeTintList(const udi::ImagePtr& image);

}  // namespace support
