// Where the raster library and the window-painting library meet device contexts.
#pragma once

#include <memory>

#include "vekplatform/dc/paint_bitmap.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct MATRIX;

/// A solid brush of the colour, since no device here needs dithering. The caller deletes it.
VEKPLATFORM_API HBRUSH RIPCreateDitherBrush(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);

/// Stretches `sourceRect` of the image over `placement`, its row 0 at the bottom, and shows what lies in `area`. Both
/// are in the units of the raw handle, include their edges and may have their corners in any order. The state gives
/// the colour context, the stretch mode and the bitwise operation. A one-bit image shows the text colour for 0 and
/// the background colour for 1.
VEKPLATFORM_API bool RIPDisplay(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& area,
                                const tagRECT& placement, const tagRECT& sourceRect);

namespace vek {

/// The blit operation for a bitwise one of the raster library; SRCCOPY for any other.
VEKPLATFORM_API uint32_t BlitOperationOf(RIPROP operation);

/// Whether RIPDisplay over `rect` on the context gives the pixels that a blit of the same image from a memory bitmap
/// compatible with it would give: the context draws on pixels of 24 bits or more of its own, without a mapping,
/// mirroring or a limit that such a blit would meet. A recorder answers false: it would see other calls.
VEKPLATFORM_API bool ShowsImagesOnItsOwnPixels(HDC dc, const tagRECT& rect);

/// RIPDisplay of the image over `placement` onto the pixels of `area` whose bits are set in a one-bit mask, its first
/// row at the top of `area`, drawn with `operation`: what a blit of each run of set bits would give from a memory
/// bitmap that the image was shown on. False, with nothing drawn, for a context that ShowsImagesOnItsOwnPixels
/// refuses, a one-bit image, a mask of more than one tile, and a placement that leaves part of `area` uncovered.
VEKPLATFORM_API bool RIPDisplayThroughMask(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& area,
                                           const tagRECT& placement, const tagRECT& sourceRect, const _RIMAGE* mask,
                                           uint32_t operation);

/// What RIPAffineDistortEx of `sourceRect` into a fresh image of the size of `band` gives, shown with RIPDisplay over
/// `band` and drawn with `operation`, in one pass straight onto the context's pixels. False, with nothing drawn,
/// for a context that ShowsImagesOnItsOwnPixels refuses, an image of any type but kRasterBGR, and a distortion of
/// which RIPAffineDistortRows cannot hand on every row.
VEKPLATFORM_API bool RIPDistortOntoPixels(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& sourceRect,
                                          const MATRIX& matrix, const tagRECT& band, uint32_t operation);

/// What RIPAffineDistortEx of `sourceRect` into a fresh image of the size of `band` gives, shown with
/// RIPDisplayThroughMask over `band` through a one-bit `mask` of that size and drawn with `operation`, in one pass
/// straight onto the context's pixels. False, with nothing drawn, where RIPDisplayThroughMask would refuse the image
/// or the mask, for an image of any type but kRasterBGR, and where RIPAffineDistortSpans refuses the distortion.
VEKPLATFORM_API bool RIPDistortOntoPixelsThroughMask(const _RS* state, HDC dc, const _RIMAGE* image,
                                                     const tagRECT& sourceRect, const MATRIX& matrix,
                                                     const tagRECT& band, const _RIMAGE* mask, uint32_t operation);

/// Reads `area` of the context into `target`, a single tile of type kRasterBGR of the same size, as a blit into a
/// fresh memory bitmap of its kind read back with GetDIBits would: pixels that lie off the context read as black.
/// False, reading nothing, for a context that ShowsImagesOnItsOwnPixels refuses and a target of another kind or size.
VEKPLATFORM_API bool ReadPixelsInto(HDC dc, const tagRECT& area, _RIMAGE* target);

/// A 24-bit copy of all that the context has drawn. Null for a recorder, and when there is no room.
VEKPLATFORM_API std::shared_ptr<PaintBitmap> CopyToPaintBitmap(HDC dc);

}  // namespace vek
