// Fountain fills on raster images.
//
// `rect` is the object's box in the image's pixels, and may reach beyond the image; `imageRect` holds the pixels that
// are drawn. `flags` are the raster library's, to which the fountain adds its spread method.
#pragma once

#include <cstdint>
#include <memory>

#include "vekgfx/export.h"
#include "vekplatform/raster/fountain.h"

struct TOV_FOUNTAINFILL;

/// The three points by which the raster library places the fountain, and its spread method added to `flags`.
VEKGFX_API void GetFountainFillRasterVector(const TOV_FOUNTAINFILL& fountain, const tagRECT* rect, uint32_t& flags,
                                            RIPFountainVector& vector);

/// Stores the fountain's colours, without their opacities. False for a missing argument and when nothing is drawn.
VEKGFX_API bool TOVFastFountainFill(const _RS* state, const TOV_FOUNTAINFILL* fountain, _RIMAGE* image,
                                    const tagRECT* rect, const tagRECT* imageRect, uint32_t flags);

/// A rasterizer that paints paths with the fountain; null where TOVFastFountainFill fails.
VEKGFX_API std::unique_ptr<CRasterizerContext> GetFFRasterizer(const _RS* state, const TOV_FOUNTAINFILL* fountain,
                                                               _RIMAGE* image, const tagRECT* rect,
                                                               const tagRECT* imageRect, uint32_t flags);

/// Whether a fountain can be stored straight into an image of this type.
VEKGFX_API bool IsFastFountainImageType(const _RIMAGE* image);

/// Fills an image of any type. Through `opacity`, a coverage image of the same size that may be null, and through the
/// image's own mask or alpha, the fountain is merged with its raster operation.
VEKGFX_API bool FillImageWithFountain(const _RS* state, _RIMAGE* image, const _RIMAGE* opacity,
                                      const TOV_FOUNTAINFILL& fountain, const tagRECT& rect, const tagRECT& imageRect,
                                      uint32_t flags);

namespace VekGfx {

/// The same, whatever opacity and operation the state has. With `withOpacity` the stops' opacities count, multiplied
/// by `opacity`, 0 to 1.
VEKGFX_API bool RenderFountainFill(const _RS* state, const TOV_FOUNTAINFILL& fountain, _RIMAGE* image,
                                   const tagRECT& rect, const tagRECT& imageRect, uint32_t flags, bool withOpacity,
                                   double opacity);

}  // namespace VekGfx
