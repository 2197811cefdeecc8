// Making image handles, and replacing their mask or picture.
// A call that fails answers null and leaves what it was given with the caller, unless it says otherwise.
#pragma once

#include "vekgfx/image/handle.h"

// Blank images, in the background colour of their type. The calls without a memory kind take kRasterTiled.

/// A raster for the caller to destroy. The paletted types share `palette`, and kRasterPaletted has 8 bits.
VEKGFX_API _RIMAGE* UDIIMGCreateRIMAGEEx(R_IMG_ENUM type, __RPALETTE* palette, int32_t width, int32_t height,
                                         uint32_t hRes, uint32_t vRes, R_MEM_ENUM memoryKind);

/// A handle with such a raster, on its own copy of `palette`.
VEKGFX_API UDIIMG* UDIIMGCreateEx(R_IMG_ENUM type, const __RPALETTE* palette, int32_t width, int32_t height,
                                  uint32_t hRes, uint32_t vRes, R_MEM_ENUM memoryKind);
VEKGFX_API UDIIMG* UDIIMGCreate(R_IMG_ENUM type, const __RPALETTE* palette, int32_t width, int32_t height,
                                uint32_t hRes, uint32_t vRes);

/// A spot-ink handle whose plate i has `types[i]`. It takes `space`, which comes from `new`, even when it fails.
VEKGFX_API UDIIMG* UDIIMGCreateDeviceNEx(WClrColorSpaceDeviceN* space, const R_IMG_ENUM* types, int32_t width,
                                         int32_t height, uint32_t hRes, uint32_t vRes, R_MEM_ENUM memoryKind);
VEKGFX_API UDIIMG* UDIIMGCreateDeviceN(WClrColorSpaceDeviceN* space, const R_IMG_ENUM* types, int32_t width,
                                       int32_t height, uint32_t hRes, uint32_t vRes);

/// A blank handle of another size with the plates, scaled mask, merge settings, tint list, link and duotone of
/// `source`. A type, palette or resolution that is 0 is the source's; a spot-ink source keeps its plates' types.
VEKGFX_API UDIIMG* UDIIMGCreateFromImage(const UDIIMG* source, R_IMG_ENUM type, const __RPALETTE* palette,
                                         int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                                         const ColorSystem::ColorContext& context);

/// A raster for the caller to destroy that can receive the handle's pixels: like its base image, or RGB when tinting
/// will bring colour.
VEKGFX_API _RIMAGE* UDIIMGCreateCompatibleRIMAGE_ex(const UDIIMG* image, int32_t width, int32_t height,
                                                    R_MEM_ENUM memoryKind);
VEKGFX_API _RIMAGE* UDIIMGCreateCompatibleRIMAGE(const UDIIMG* image, int32_t width, int32_t height);
/// One bit for an untinted one-bit handle, RGB for any other.
VEKGFX_API _RIMAGE* UDIIMGCreateCompatibleRIMAGE1or24(const UDIIMG* image, int32_t width, int32_t height);

// Handles around rasters that exist.

/// Takes `raster` and `mask`, which may be null, as they are.
VEKGFX_API UDIIMG* UDIIMGCreateFromPEXIMG(_RIMAGE* raster, _RIMAGE* mask);

/// Takes one raster for each plate of `space`, and `mask`. With `collapse`, a space of only the process plate gives an
/// ordinary handle. It takes `space`, which comes from `new`, even when it fails, except when the process plate alone
/// could not make that ordinary handle: the caller then keeps the space.
VEKGFX_API UDIIMG* UDIIMGCreateDeviceNFromPEXIMG_Ex(WClrColorSpaceDeviceN* space, _RIMAGE* const* plates, _RIMAGE* mask,
                                                    bool collapse);
/// The same, collapsing.
VEKGFX_API UDIIMG* UDIIMGCreateDeviceNFromPEXIMG(WClrColorSpaceDeviceN* space, _RIMAGE* const* plates, _RIMAGE* mask);

/// Holds a copy of `raster`. One of type kRasterPaletted is widened to 8 bits.
VEKGFX_API UDIIMG* UDIIMGCreateFromRIMAGE(const _RIMAGE* raster);

/// Shares the pixels of `raster`, which stays the caller's.
VEKGFX_API UDIIMG* UDIIMGCreateHeaderFromRIMAGE(const _RIMAGE* raster);
/// With `takeRaster` the handle takes `raster` itself.
VEKGFX_API UDIIMG* UDIIMGCreateHeaderFromRIMAGE_Ex(_RIMAGE* raster, bool takeRaster);

// Replacing. Reduced levels that the handle has, or is about to get, are built anew.

/// Gives the handle a copy of `mask` at its own size, of type kRasterMono for one bit and kRasterCoverage otherwise,
/// or no mask for null. The old mask goes to `*previous`, or is destroyed without that. A failure, and setting the
/// mask that the handle has, change nothing and put null there.
VEKGFX_API bool UDIIMGSetMaskFromHPEXIMG(UDIIMG* image, const _RIMAGE* mask, _RIMAGE** previous = nullptr);
/// The same with the base image of `maskImage`, which may be null.
VEKGFX_API bool UDIIMGSetMask(UDIIMG* image, const UDIIMG* maskImage);

/// Takes `raster` and `mask` in place of the base level's first plate and mask, and answers that plate, which is now
/// the caller's together with its palette. The old mask goes to `*previousMask`, or is destroyed without that, unless
/// it is `mask`. With a null `raster` the handle is emptied, reduced levels and all. Null, taking nothing, for a handle
/// without levels.
VEKGFX_API _RIMAGE* UDIIMGSetBaseImageWithMask(UDIIMG* image, _RIMAGE* raster, _RIMAGE* mask, _RIMAGE** previousMask);
