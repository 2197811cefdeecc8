// Drawing an image into a rectangle of a port, upright and with default attributes: one-bit images are black on white.
// The calls answer as UDIDrawImage does; UDIRC_NOMEMORY when no handle could be made of the picture.
#pragma once

#include "vekgfx/image/handle.h"
#include "vekgfx/port/result.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/memory/handle.h"

/// `crop`, when given, is the part of `dest` that is drawn. UDIRC_FAILED for a handle without a base image.
VEKGFX_API UDI_RC UDIUTLDrawImageFromUDIIMG(void* port, UDIIMG* image, const tagRECT* dest, const tagRECT* crop);

/// An attached alpha or mask that covers the whole raster is its transparency.
VEKGFX_API UDI_RC UDIUTLDrawImageFromRIMAGE(void* port, const _RIMAGE* raster, const tagRECT* dest);

/// UDIRC_FAILED for a null argument, and when the raster cannot be a duotone.
VEKGFX_API UDI_RC UDIUTLDrawImageFromDuotone(void* port, const _RIMAGE* gray, const tagRECT* dest,
                                             const DUOTONEIUI* duotone, const ColorSystem::ColorContext& context);

/// `bitmap` holds a packed device-independent bitmap, which is not trusted.
VEKGFX_API UDI_RC UDIUTLDrawImageFromGlobalHDIB(void* port, HGLOBAL bitmap, const tagRECT* dest);

/// Gives in `*base` a raster of the image that any back end can draw. For a spot-ink image that is the CMYK composite,
/// held by a new handle in `*flattened`; otherwise `*flattened` is null. UDIRC_BADPARAM for a null argument, and
/// UDIRC_NOMEMORY, with both null, when there is no such raster.
VEKGFX_API UDI_RC UDIUTLGetDeviceNSafeBaseRIMAGE(const ColorSystem::ColorContext& context, UDIIMG* image,
                                                 UDIIMG** flattened, _RIMAGE** base);
