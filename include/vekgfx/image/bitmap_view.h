// Rasters as device-independent bitmaps, for device contexts and metafiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vekgfx/export.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/bitmap_info.h"

/// Whether a bitmap can hold pixels of the raster's type: RGB, grey, coverage, one-bit and paletted ones.
VEKGFX_API bool RIMAGEIsDIBCompatibleType(const _RIMAGE* raster);

/// Header and colour table for such pixels, for the caller to `free`; null for other types. `raster`, which may be
/// null, gives the resolutions, and the depth and palette of the paletted types.
VEKGFX_API BITMAPINFO* RIMAGECreateBitmapInfo(R_IMG_ENUM type, int32_t width, int32_t height, const _RIMAGE* raster);

/// Writes `count` colours: the sixteen standard ones for kRasterPaletted4, else the raster's palette; black follows
/// both. Grey and one-bit types without a palette get a ramp. False for the other paletted types without one, and for
/// types that have no table.
VEKGFX_API bool RIMAGEFillColorTable(R_IMG_ENUM type, RGBQUAD* table, int32_t count, const _RIMAGE* raster);

/// The bytes of colour table that a header announces, and the bits behind them in a packed bitmap. Neither checks
/// anything: bitmaps from outside go through vek::ReadDibLayout.
VEKGFX_API size_t DIBColorTableSize(const BITMAPINFOHEADER* header);
VEKGFX_API const uint8_t* DIBFindBits(const BITMAPINFOHEADER* header);

/// A rectangle of a raster, seen as part of a bitmap.
struct RIMAGEDIB {
    const _RIMAGE* source = nullptr;  ///< Must outlive the view.
    const _RIMAGE* image = nullptr;   ///< The bitmap: the source, or `converted`.
    tagRECT rect{};                   ///< The part of `image` that was asked for.
    BITMAPINFO info;                  ///< Describes the whole of `image`.
    vek::RasterPtr converted;         ///< The rectangle alone, when no bitmap can hold the source's pixels.
    std::vector<uint8_t> bits;        ///< The rows of `image`, when they do not lie as a bitmap's do.
};

/// A view of the pixels in `*rect`, all four edges included, for the caller to destroy with UDIIMGDestroyRIMAGEDIB;
/// null on failure and for a null argument.
VEKGFX_API RIMAGEDIB* UDIIMGCreateRIMAGEDIB(const _RIMAGE* raster, const tagRECT* rect);
/// The rows that the view's info describes, valid as long as the view; empty on failure.
VEKGFX_API std::span<const uint8_t> UDIIMGGetBitsRIMAGEDIB(RIMAGEDIB* view);
/// Takes null.
VEKGFX_API void UDIIMGDestroyRIMAGEDIB(RIMAGEDIB* view);

namespace udi {

struct DestroyBitmapView {
    void operator()(RIMAGEDIB* view) const { UDIIMGDestroyRIMAGEDIB(view); }
};
using BitmapViewPtr = std::unique_ptr<RIMAGEDIB, DestroyBitmapView>;

}  // namespace udi
