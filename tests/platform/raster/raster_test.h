// What the tests of the raster library share.
#pragma once

#include <random>

#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

namespace raster_test {

using namespace support;
using vek::RasterPtr;
using vek::RRectAt;
using Bytes = std::vector<uint8_t>;

// Gives the raster tests one table of image types to loop over, a one-row image made from bytes,
// and noise that is the same on each run.
inline constexpr R_IMG_ENUM kAllTypes[] = {
    kRasterBGR, kRasterCMYK,     kRasterGray,      kRasterMono, kRasterPaletted8, kRasterPaletted4, kRasterPaletted,
    kRasterLab, kRasterBGRAlias, kRasterGrayAlias, kRasterRGBA, kRasterInk,       kRasterBGRA,      kRasterCoverage};

/// An image of one row of one byte a pixel.
inline RasterPtr ByteRow(R_IMG_ENUM type, const Bytes& values) {
    return RasterFromBytes(type, static_cast<int>(values.size()), 1, values);
}

// The standard fixes the sequence of std::mt19937, so one seed gives the same bytes each time. A
// byte is the low eight bits of one draw.
inline Bytes RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

}  // namespace raster_test
