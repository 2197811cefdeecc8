// Reduced copies of an image, so that drawing it small does not resample all its pixels.
//
// Half, quarter and eighth size can be built on a worker thread. They join the handle on its own thread, when a level
// is next asked for or the build is waited for. Drawing never waits: it builds the one level that it needs.
#pragma once

#include "vekgfx/image/handle.h"

/// Starts the background build, in place of one that is pending. Paletted images get none. Always true.
VEKGFX_API bool UDIIMGGenerateMultiRes(UDIIMG* image);
/// Waits for a pending build and gives its levels to the handle. Takes null.
VEKGFX_API void UDIIMGWaitGenerateMultiResTask(UDIIMG* image);

/// Cancels the build and frees every level but the base. False for null.
VEKGFX_API bool UDIIMGClearMultiResImages(UDIIMG* image);

/// To be called after the base pixels have changed: a handle that has reduced levels, or is about to get them, starts
/// over. Always true.
VEKGFX_API bool UDIIMGRegenerateImages(UDIIMG* image);

/// Sees to it that the handle has a level `width` wide, in the image's proportions, with sides of at least 10 pixels
/// and at most those of the base. The height plays no part.
VEKGFX_API bool UDIIMGGenerateImage(UDIIMG* image, int32_t width, int32_t height);

/// A level of exactly this size, or null. With `attach` it is the handle's, else the caller's (see UDIIMGFreeLevel).
VEKGFX_API UDIIMG_LEVEL* UDIIMGBuildLevel(UDIIMG* image, int32_t width, int32_t height, bool attach);

/// The level to draw at `width` pixels: the narrowest that is at least that wide, or else the widest. A half, quarter
/// or eighth that fits better and is over 32 pixels wide is built on the spot, except for one-bit, paletted and
/// fixed-resolution images. The level stays the handle's. Null without levels.
VEKGFX_API const UDIIMG_LEVEL* UDIIMGGetLevel(UDIIMG* image, int32_t width);

// The rasters of that level, handed out as those of the base level are. The height plays no part.

VEKGFX_API _RIMAGE* UDIIMGGetImage(UDIIMG* image, int32_t width, int32_t height);
VEKGFX_API _RIMAGE* UDIIMGGetImageWithMask(UDIIMG* image, int32_t width, int32_t height, _RIMAGE** mask);
VEKGFX_API bool UDIIMGGetDeviceNImage(UDIIMG* image, int32_t width, int32_t height, _RIMAGE** plates);
VEKGFX_API bool UDIIMGGetDeviceNImageWithMask(UDIIMG* image, int32_t width, int32_t height, _RIMAGE** plates,
                                              _RIMAGE** mask);
