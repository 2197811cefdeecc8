// Parts of an image: crops, tinted copies of a rectangle, and single pixels. Pixel rows count from the bottom.
#pragma once

#include "vekgfx/image/handle.h"
#include "vekplatform/math/geometry.h"

struct MATRIX;

/// Whether cropping pays: the image covers more than one and a half times the visible area. False for null.
VEKGFX_API bool UDIIMGShouldCrop(const tagRECT* imageRect, const tagRECT* visibleRect);

/// The pixels that show in `*cropRect` when the whole image lies in `*imageRect`, cut as by UDIIMGCropToRect.
/// `*cropRect` becomes the rectangle that they fill; when there are none, it becomes `*imageRect` and the handle itself
/// is answered. Equal rectangles, or a null one, give a duplicate. Null for an `imageRect` without width or height.
VEKGFX_API UDIIMG* UDIIMGCrop(UDIIMG* image, const tagRECT* imageRect, tagRECT* cropRect,
                              const ColorSystem::ColorContext& context, const tagSIZE* deviceSize = nullptr);

/// A new handle with these pixels, the source's mask, flags, merge settings, converter and duotone, and a copy of its
/// tint list. A negative origin becomes 0 and the size is then cut to the image; when nothing is left, the handle
/// itself is answered. With `deviceSize`, that of the whole image, a handle with reduced levels gives the pixels of
/// the one that fits, and the result has a fixed resolution. Null on failure.
VEKGFX_API UDIIMG* UDIIMGCropToRect(UDIIMG* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                    const ColorSystem::ColorContext& context, const tagSIZE* deviceSize = nullptr);

/// Stretches an area of `source` onto one of `target`, and applies the tint list of `image` there, as
/// RIMAGEApplyTintList does: a paletted target has its palette tinted by every call.
VEKGFX_API bool UDIIMGGetRectScale(const UDIIMG* image, _RIMAGE* target, int32_t x, int32_t y, int32_t width,
                                   int32_t height, const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                                   int32_t sourceWidth, int32_t sourceHeight, const ColorSystem::ColorContext& context);
/// The same at the area's own size.
VEKGFX_API bool UDIIMGGetRect(const UDIIMG* image, _RIMAGE* target, int32_t x, int32_t y, int32_t width, int32_t height,
                              const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                              const ColorSystem::ColorContext& context);

/// One pixel of the base level, without mask or tints; a DeviceN colour for a spot-ink image. `state` may be null.
/// False outside the image.
VEKGFX_API bool UDIIMGGetPixelAt(const UDIIMG* image, CLR_COLORSPEC* color, int32_t x, int32_t y, const _RS* state);

/// Cuts an image that lies in `*dest` down to `*clip`. When it is cut, the answer is a new handle without a mask, both
/// rectangles become their overlap, and `*matrix` first moves by the corner of the overlap less that of the clip.
/// Null when they do not meet. An image that need not or cannot be cut is answered itself, WITHOUT a new reference.
VEKGFX_API UDIIMG* UUTL_GetClippedImage(UDIIMG* image, tagRECT* dest, MATRIX* matrix, tagRECT* clip,
                                        const ColorSystem::ColorContext* context);
