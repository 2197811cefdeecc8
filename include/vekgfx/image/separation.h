// Single printing plates of an image, as new 8-bit grey images. A failure answers null.
#pragma once

#include "vekgfx/image/handle.h"

/// One of the six inks of the image, 0 to 5 in the order of ClrColorType::SixInk. 0 is no ink.
VEKGFX_API _RIMAGE* UDIIMGGetHexachromeChannelFromRIMAGE(const _RIMAGE* raster, uint32_t channel,
                                                         const ColorSystem::ColorContext& context);
/// The same of the base image, in a handle without a mask.
VEKGFX_API UDIIMG* UDIIMGGetHexachromeChannel(const UDIIMG* image, uint32_t channel,
                                              const ColorSystem::ColorContext& context);

/// The plate of the duotone ink whose colour is `*ink`, with the image's mask. White is no ink. Null when the image has
/// no such ink.
VEKGFX_API UDIIMG* UDIIMGGetDuotoneSep(const UDIIMG* image, const CLR_COLORSPEC* ink,
                                       const ColorSystem::ColorContext& context);
