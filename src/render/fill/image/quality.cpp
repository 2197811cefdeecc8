// The level, and the pixel type, that each image quality stands for.
#include "render/fill/image/quality.h"

#include "vekgfx/core/graphic_state.h"
#include "vekgfx/image/levels.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

namespace VekGfx {
namespace {

/// An image that is wide on the device and tall in its pixels, or the reverse, has been turned.
int32_t DeviceWidthOf(const UDIIMG_LEVEL& base, const tagRECT& deviceRect) {
    // The level is chosen by width, so a turned image must be measured along its own width: a 400
    // by 200 image on a 100 by 200 area gives 200. A square on either side never counts as turned.
    const int32_t width = vek::RRectWidth(deviceRect);
    const int32_t height = vek::RRectHeight(deviceRect);
    const bool isTurned = (base.width > base.height && width < height) || (base.width < base.height && width > height);
    return isTurned ? height : width;
}

// An unknown quality gives null, for which ImageAtQuality returns an empty result. The quarter
// qualities ask for a fourth of the device width, 250 for 1000.
const UDIIMG_LEVEL* LevelFor(UDIIMG& image, int32_t deviceWidth, int32_t quality) {
    switch (quality) {
        case kImageQualityFull: return image.baseLevel();
        case kImageQualityDevice: return UDIIMGGetLevel(&image, deviceWidth);
        case kImageQualitySmallest: return UDIIMGGetLevel(&image, 1);
        case kImageQualityQuarter:
        case kImageQualityQuarterGray: return UDIIMGGetLevel(&image, deviceWidth / 4);
        default: return nullptr;
    }
}

}  // namespace

ScaledImage ImageAtQuality(UDIIMG& image, const tagRECT& deviceRect, int32_t quality) {
    const UDIIMG_LEVEL* base = image.baseLevel();
    const UDIIMG_LEVEL* level = base ? LevelFor(image, DeviceWidthOf(*base, deviceRect), quality) : nullptr;
    if (!level)
        return {};
    // The raster and the mask stay with the level, so the handle must outlive the result.
    _RIMAGE* raster = level->image();
    const R_IMG_ENUM type = RIPGetImageType(raster);
    // Already grey or one-bit pixels need no copy, even at the grey quality.
    if (quality != kImageQualityQuarterGray || type == kRasterGray || type == kRasterMono)
        return {raster, level->mask.get()};

    vek::RasterPtr gray(RIPCreateImageEx(kRasterGray, level->width, level->height, RIPGetHRes(raster),
                                         RIPGetVRes(raster), kRasterSingleTile));
    if (!RIPConvertImageToImage(nullptr, gray.get(), raster))
        return {};
    // Moving the owner leaves the raster in place, so `copy` stays valid for as long as the result
    // keeps `grayCopy`.
    _RIMAGE* const copy = gray.get();
    return {copy, level->mask.get(), std::move(gray)};
}

}  // namespace VekGfx
