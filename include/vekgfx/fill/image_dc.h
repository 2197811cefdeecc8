// Images on device contexts.
//
// An image is placed as image_geometry.h says: `dest` holds the whole image, `part` is the piece that is drawn and
// `transform` acts about the left-bottom corner of `part`. The context's mapping, colours and brush are as they were
// when a call returns.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct MATRIX;
struct TOV_FILL;
struct TOV_GRAPHICSTATE;
struct UDIIMG;
struct __CGIDC;

/// Draws the image on the graphic state's context. The fills colour a one-bit image: the foreground its 0 pixels, and
/// a uniform background its 1 pixels, which otherwise stay transparent. `clipImage` is a one-bit image over the device
/// pixels of `part`, its row 0 along the lower edge as the device shows it, whose set bits may be drawn; `clipPoints`
/// an outline in document units to which the image is cut, and which draws nothing when it misses the image. Answers 1
/// when nothing of the context can be drawn on, else 0, also after drawing and on failure. The reserved arguments are
/// not read.
VEKGFX_API int TOVIMGDrawImageGeneral(TOV_GRAPHICSTATE* state, UDIIMG* image, const tagRECT* dest,
                                      const MATRIX* transform, const tagRECT* part, void* reserved1,
                                      TOV_FILL* backgroundFill, TOV_FILL* foregroundFill, _RIMAGE* clipImage,
                                      const tagPOINT* clipPoints, const NODETYPE* clipTypes, int clipCount,
                                      int reserved2, const ColorSystem::ColorContext* colorContext);

/// The same without a clip outline.
VEKGFX_API int TOVIMGDrawImageWithMask(TOV_GRAPHICSTATE* state, UDIIMG* image, const tagRECT* dest,
                                       const MATRIX* transform, const tagRECT* part, void* reserved1,
                                       TOV_FILL* backgroundFill, TOV_FILL* foregroundFill, _RIMAGE* clipImage,
                                       void* reserved2, void* reserved3, const ColorSystem::ColorContext* colorContext);

/// Writes the rectangle of device pixels that TOVIMGDrawImageGeneral would draw into; nothing when `out`, `image` or
/// `dest` is null. Always 0.
VEKGFX_API int TOVIMGCalcDestRect(__CGIDC* dc, UDIIMG* image, const tagRECT* dest, const MATRIX* transform,
                                  const tagRECT* part, tagRECT* out);

/// The raster that goes to a device for an image that covers `deviceRect`, and its mask when `mask` is not null.
/// Printers get the level that fits, metafiles the full image, other devices what `quality` (an ImageQuality) asks.
/// The raster is the handle's, except a grey copy for kImageQualityQuarterGray, which the caller destroys. Null for
/// an unknown quality and on failure.
VEKGFX_API _RIMAGE* TOVIMGGetScaledImage(__CGIDC* dc, const tagRECT* deviceRect, int quality, UDIIMG* image,
                                         _RIMAGE** mask);
