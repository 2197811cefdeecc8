// Where an image lands, and what it shows at a point.
//
// An image is placed by three things: `dest`, the rectangle of the whole image; `part`, the piece of that which is
// drawn, null for all; and `transform`, which acts about the left-bottom corner of `part`, null for the identity.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct MATRIX;
struct UDIIMG;

/// The upward box round the mapped corners of `*in`, which may be `*out`. With `inclusive` both are rectangles of
/// pixels, which reach one unit beyond their right and top edges. A null matrix is the identity.
VEKGFX_API void TOVIMGTransformRect(tagRECT* out, const MATRIX* matrix, const tagRECT* in, bool inclusive);
/// The same with `inclusive`.
VEKGFX_API void TransformRectInclusive(tagRECT* out, const MATRIX* matrix, const tagRECT* in);
/// Takes null.
VEKGFX_API void SetIdentityMatrix(MATRIX* matrix);

/// Writes the pixel of `raster` under `*point`, and answers whether the raster has that pixel. The edges of `dest` fall
/// on the outermost pixels.
VEKGFX_API bool TOVIMGBitmapCoordinates(const _RIMAGE* raster, const tagRECT* dest, const MATRIX* transform,
                                        const tagRECT* part, const tagPOINT* point, tagPOINT* pixel);

/// The colour of the base image under `*point`; black where the mask hides it altogether. False outside the image.
VEKGFX_API bool TOVIMGGetColorFromBitmap(const UDIIMG* image, const tagRECT* dest, const MATRIX* transform,
                                         const tagRECT* part, CLR_COLORSPEC* color, const tagPOINT* point);

/// Whether no bit of the mask's pixels is set, and whether every one is. Both are false for null.
VEKGFX_API bool TOVIMGIsMaskEmpty(const _RIMAGE* mask);
VEKGFX_API bool TOVIMGIsMaskFull(const _RIMAGE* mask);
