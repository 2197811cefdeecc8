// Masks, in which a pixel is drawn or not, and soft masks, which are 8-bit images of coverage.
// These calls go straight to the pixels, and cut their areas to the image that they change. Those on soft masks fail
// for an image of another depth. Those that make something answer null on failure.
#pragma once

#include <cstdint>

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

/// A mask in which nothing is drawn.
VEKPLATFORM_API _RMASK* RIPCreateMask(int32_t width, int32_t height);
/// A mask in which the set bits of a one-bit image are drawn. It does not depend on the image.
VEKPLATFORM_API _RMASK* RIPCreateMaskFromBWImage(const _RIMAGE* image);
VEKPLATFORM_API _RMASK* RIPDuplicateMask(const _RMASK* mask);
VEKPLATFORM_API _RIMAGE* RIPCreateBWImageFromMask(const _RMASK* mask);
/// A coverage image that holds `value` where the mask is drawn and 0 elsewhere.
VEKPLATFORM_API _RIMAGE* RIPCreateSoftMaskFromMask(const _RMASK* mask, uint8_t value);

/// Fills the mask from the pixels of `image` that start at (x, y): light ones are drawn, dark and missing ones not.
VEKPLATFORM_API bool RIPEncodeMask(_RMASK* mask, const _RIMAGE* image, int32_t x = 0, int32_t y = 0);
VEKPLATFORM_API bool RIPInvertMask(_RMASK* mask);

/// Merges `other` into `mask` with a bitwise operation (kRopAnd intersects them), each lying over its rectangle.
VEKPLATFORM_API bool RIPMergeMask(_RMASK* mask, const tagRECT& maskRect, const _RMASK* other, const tagRECT& otherRect,
                                  RIPROP operation);

VEKPLATFORM_API bool RIPSetValueToSoftMask(_RIMAGE* softMask, uint8_t value);
VEKPLATFORM_API bool RIPSetSoftMaskRect(_RIMAGE* softMask, const tagRECT& rect, uint8_t value);

/// Values of `level` and above become 255, the others 0, within `rect` or everywhere.
VEKPLATFORM_API bool RIPSoftMaskThreshold(_RIMAGE* softMask, uint8_t level, const tagRECT* rect = nullptr);

/// Multiplies the area of `softMask` at (x, y) by that of `factor` at (factorX, factorY): a * b / 255, rounded.
/// `factor` is read as an alpha is, and counts as 0 beyond its edges.
VEKPLATFORM_API bool RIPMultSoftMaskEx(_RIMAGE* softMask, int32_t x, int32_t y, const _RIMAGE* factor, int32_t factorX,
                                       int32_t factorY, int32_t width, int32_t height);

/// Sets the bits of the one-bit image `target` at (x, y) where `gray`, from (grayX, grayY) and read as a factor is,
/// reaches `level`, and clears the others.
VEKPLATFORM_API bool RIPSetBWImgFromGrayImg(_RIMAGE* target, int32_t x, int32_t y, const _RIMAGE* gray, int32_t grayX,
                                            int32_t grayY, int32_t width, int32_t height, uint8_t level);
