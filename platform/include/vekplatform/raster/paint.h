// Painting one colour into an image, plainly or through coverage. Rectangles are pixels.
//
// Painting honours the image's clip rectangle, mask and alpha (see clip.h). A call fails, painting nothing, for a
// colour that cannot be converted and for a rectangle that is empty or misses the image altogether.
// The Trans calls paint over an image whose own transparency is `transparency`, as RIPBlitTransEx does.
#pragma once

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/types.h"

/// Stores the colour. Of the state only the colour context counts.
VEKPLATFORM_API bool RIPFastSolidRect(const _RS* state, _RIMAGE* image, const tagRECT& rect,
                                      const CLR_COLORSPEC& color);
VEKPLATFORM_API bool RIPClearImage(const _RS* state, _RIMAGE* image, const CLR_COLORSPEC& color);

/// Paints with the state's operation and opacity.
VEKPLATFORM_API bool RIPSolidRectangle(const _RS* state, _RIMAGE* image, const tagRECT& rect,
                                       const CLR_COLORSPEC& color);

/// The same through `coverage`, whose pixels lie on those of the image with the same coordinates.
VEKPLATFORM_API bool RIPDrawSoftMaskTrans(const _RS* state, _RIMAGE* image, _RIMAGE* transparency, const tagRECT& rect,
                                          const _RIMAGE* coverage, const CLR_COLORSPEC& color,
                                          bool updateTransparency = true);
inline bool RIPDrawSoftMask(const _RS* state, _RIMAGE* image, const tagRECT& rect, const _RIMAGE* coverage,
                            const CLR_COLORSPEC& color) {
    return RIPDrawSoftMaskTrans(state, image, nullptr, rect, coverage, color);
}

/// Paints with `rop` and the state's opacity through a mask, or an 8-bit or one-bit image, whose pixel (0, 0) lies at
/// the left-bottom corner of `rect`.
VEKPLATFORM_API bool RIPScanTrans(const _RS* state, _RIMAGE* image, _RIMAGE* transparency, const tagRECT& rect,
                                  const _RIMAGE* mask, const CLR_COLORSPEC& color, RIPROP rop,
                                  bool updateTransparency = true);
VEKPLATFORM_API bool RIPScanTrans(const _RS* state, _RIMAGE* image, _RIMAGE* transparency, const tagRECT& rect,
                                  const _RMASK* mask, const CLR_COLORSPEC& color, RIPROP rop,
                                  bool updateTransparency = true);
inline bool RIPScanlineROP(const _RS* state, _RIMAGE* image, const tagRECT& rect, const _RIMAGE* mask,
                           const CLR_COLORSPEC& color, RIPROP rop) {
    return RIPScanTrans(state, image, nullptr, rect, mask, color, rop);
}
inline bool RIPScanlineROP(const _RS* state, _RIMAGE* image, const tagRECT& rect, const _RMASK* mask,
                           const CLR_COLORSPEC& color, RIPROP rop) {
    return RIPScanTrans(state, image, nullptr, rect, mask, color, rop);
}
