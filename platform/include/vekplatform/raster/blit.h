// Drawing one image into another. All positions are pixels, whatever the render state's mapping.
//
// The source is converted to the destination's type through the state's colour context and render type, and may be
// the destination itself. Drawing honours the destination's clip rectangle, mask and alpha (see clip.h). Areas are cut
// to both images; a call fails, drawing nothing, when its area is empty or misses one of them altogether.
#pragma once

#include <cstdint>

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/types.h"

/// Stretches an area of `source` onto an area of `destination`, with the state's stretch mode and opacity.
/// With `placement` the source lands on that rectangle instead, and the destination area only limits the drawing.
/// With `sourceRect` the four source numbers are not read. kRopNotDestination and kRopNotSource need no source.
/// Fails for a channel that its image lacks.
VEKPLATFORM_API bool RIPStretchBlitInContext(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y,
                                             int32_t width, int32_t height, const tagRECT* placement,
                                             const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                                             int32_t sourceWidth, int32_t sourceHeight, const tagRECT* sourceRect,
                                             RIPROP rop);

/// The same from one rectangle onto another.
VEKPLATFORM_API bool RIPStretchBlitInContext(const _RS* state, _RIMAGE* destination, const tagRECT& destinationRect,
                                             const _RIMAGE* source, const tagRECT& sourceRect, RIPROP rop = kRopCopy);

/// The same from the whole of one image onto the whole of the other.
VEKPLATFORM_API bool RIPStretchBlitInContext(const _RS* state, _RIMAGE* destination, const _RIMAGE* source,
                                             RIPROP rop = kRopCopy);

/// Shows `sourceRect` at `placement` in the part of a picture of the screen that starts at (x, y).
inline bool RIPDisplayToImage(const _RS* state, _RIMAGE* screen, int32_t x, int32_t y, int32_t width, int32_t height,
                              const tagRECT& placement, const _RIMAGE* source, const tagRECT& sourceRect, RIPROP rop) {
    return RIPStretchBlitInContext(state, screen, x, y, width, height, &placement, source, 0, 0, 0, 0, &sourceRect,
                                   rop);
}

/// Copies an area at its own size. Of the state only the colour context and the render type count.
VEKPLATFORM_API bool RIPConvertImageToImage(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width,
                                            int32_t height, const _RIMAGE* source, int32_t sourceX, int32_t sourceY);
/// The same for the whole source, with the left-bottom corners on each other.
VEKPLATFORM_API bool RIPConvertImageToImage(const _RS* state, _RIMAGE* destination, const _RIMAGE* source);

/// A plain copy of an area.
inline bool RIPFastBlit(_RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                        const _RIMAGE* source, int32_t sourceX, int32_t sourceY) {
    return RIPConvertImageToImage(nullptr, destination, x, y, width, height, source, sourceX, sourceY);
}

/// Lays an area of `source`, at its own size, over a destination whose own transparency is `transparency`; colours
/// are not premultiplied. `sourceAlpha` takes the place of the source's attached alpha, and applies whatever the
/// operation word says. Either may be null, and lies over its rectangle or, without one, over its own pixels.
/// The coverage drawn is added to `transparency` only with `updateTransparency`: when several plates share one, set
/// that for the last of them alone.
VEKPLATFORM_API bool RIPBlitTransEx(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width,
                                    int32_t height, _RIMAGE* transparency, const tagRECT* transparencyRect,
                                    const _RIMAGE* source, int32_t sourceX, int32_t sourceY, const _RIMAGE* sourceAlpha,
                                    const tagRECT* sourceAlphaRect, RIPROP rop, bool updateTransparency);

inline bool RIPBlitTrans(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                         _RIMAGE* transparency, const _RIMAGE* source, int32_t sourceX, int32_t sourceY, RIPROP rop,
                         bool updateTransparency = true) {
    return RIPBlitTransEx(state, destination, x, y, width, height, transparency, nullptr, source, sourceX, sourceY,
                          nullptr, nullptr, rop, updateTransparency);
}

/// Writes the grey values of `channelImage` into one channel of `destination`, counted from 0 in byte order.
VEKPLATFORM_API bool RIPCombineImage(const _RS* state, _RIMAGE* destination, const _RIMAGE* channelImage,
                                     int32_t channel);
