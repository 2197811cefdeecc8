// Small operations on rasters that the image code of several areas shares. A null context is the default one.
#pragma once

#include <cstdint>
#include <span>

#include "vekgfx/export.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct TINT_LIST;

/// A blank raster with the type, depth, resolutions and palette of `model`; null on failure. The short form is tiled.
VEKGFX_API _RIMAGE* RIMAGECreateCompatible(const _RIMAGE* model, int32_t width, int32_t height, R_MEM_ENUM memoryKind);
VEKGFX_API _RIMAGE* RIMAGECreateCompatible(const _RIMAGE* model, int32_t width, int32_t height);

/// Draws an area at its own size with `rop`.
VEKGFX_API bool RIMAGEStretchBlit(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width,
                                  int32_t height, const _RIMAGE* source, int32_t sourceX, int32_t sourceY, RIPROP rop);

/// Copies an area, dithering it when the destination has fewer bits. False when none of it lies in both images.
VEKGFX_API bool RIMAGECopyRect(_RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                               const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                               const ColorSystem::ColorContext* context);
/// The same, first preparing the palette of a paletted destination for a conversion.
VEKGFX_API bool RIMAGECopyRectWithLookup(_RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                                         const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                                         const ColorSystem::ColorContext* context);

/// Cuts the two areas of a copy to their images, so that they still correspond. False when nothing is left.
VEKGFX_API bool RIMAGEClipRects(const _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                                tagRECT* destinationRect, const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                                int32_t sourceWidth, int32_t sourceHeight, tagRECT* sourceRect);
/// The same; what is cut from one area is scaled for the other and truncated.
VEKGFX_API bool RIMAGEClipScaledRects(const _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                                      tagRECT* destinationRect, const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                                      int32_t sourceWidth, int32_t sourceHeight, tagRECT* sourceRect);

/// Stores `width` pixels of `sourceBits` each as the start of row `y`. Pixels of another depth are converted: indices
/// into the palette of a paletted raster, else one-bit, standard 16-colour, grey, RGB or CMYK pixels by their depth.
/// False when `pixels` does not hold them.
VEKGFX_API bool RIMAGESetRow(_RIMAGE* raster, int32_t sourceBits, int32_t sourceStride, int32_t y, int32_t width,
                             std::span<const uint8_t> pixels, const ColorSystem::ColorContext* context);

/// Tints the pixels from (left, bottom) up to but without (right, top) of a kRasterBGR image, or the whole palette of
/// a kRasterPaletted one, which then owns it. One-bit images stay as they are. False for other types, given a list.
VEKGFX_API bool RIMAGEApplyTintList(_RIMAGE* raster, const TINT_LIST* list, int32_t left, int32_t bottom, int32_t right,
                                    int32_t top, const ColorSystem::ColorContext& context);

/// A copy in the RGB of `context` for a device bitmap: paletted pixels on a converted palette, and RGB, CMYK, grey,
/// one-bit and Lab ones as kRasterBGR. Null for other types, and on failure.
VEKGFX_API _RIMAGE* RIMAGEToDeviceDIB(const _RIMAGE* raster, const ColorSystem::ColorContext* context);
