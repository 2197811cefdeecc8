// Raster images as Skia's images. Row 0 stays row 0, which the canvas's y-up coordinates put at the bottom.
#pragma once

#include "include/core/SkRefCnt.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/raster/types.h"

class SkImage;
struct UDIIMG;

namespace VekGfx::skia {

/// A picture and its mask, which may be null. Both are borrowed.
struct MaskedRaster {
    const _RIMAGE* image = nullptr;
    const _RIMAGE* mask = nullptr;
};

/// The level of `image` to draw at `width` pixels; nothing for a handle that is null or has none.
MaskedRaster LevelFor(UDIIMG* image, int32_t width);

struct BitmapOptions {
    UDI_SKIA_PARAM::ColorType colorType;       ///< For pixels that have to be converted,
    const ColorSystem::ColorContext& context;  ///< and what they are converted through.
    bool premultiply = true;                   ///< Whether a mask is multiplied into the colours.
    bool grayAsAlpha = false;                  ///< An unmasked grey image becomes coverage.
};

/// Whether the pixels are grey or RGB levels, which need at most to be put in another order.
bool HasDevicePixels(const _RIMAGE* raster);

/// A copy with pixels of `type`; null on failure.
vek::RasterPtr ConvertRaster(const _RIMAGE* source, R_IMG_ENUM type, const ColorSystem::ColorContext& context);

/// The mask becomes the alpha. Pixels that Skia can read as they are, without a mask, are shared and not copied; the
/// raster is never changed. Null on failure.
sk_sp<SkImage> RasterToBitmap(MaskedRaster source, const BitmapOptions& options);

/// The coverage of a monochrome image: its darkness, within its mask. Null on failure.
sk_sp<SkImage> InkCoverage(MaskedRaster source, const ColorSystem::ColorContext& context);

}  // namespace VekGfx::skia
