// Moving the pixels of an image: flips, resampling and affine distortion.
#pragma once

#include <cstdint>
#include <functional>

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct MATRIX;

/// Exchange top and bottom, or left and right, within `rect` or the whole image. The clip plays no part and what is
/// attached stays as it is. False, changing nothing, when `rect` is empty or leaves the image.
VEKPLATFORM_API bool RIPFlipImage(_RIMAGE* image, const tagRECT* rect = nullptr);
VEKPLATFORM_API bool RIPMirrorImage(_RIMAGE* image, const tagRECT* rect = nullptr);

/// Scales the whole of `source` onto the whole of `destination`, and the one mask onto the other when both are given.
/// The smooth filter averages when it reduces and interpolates when it enlarges; it keeps the colours that
/// `sourceMask` hides from bleeding into those that it shows.
VEKPLATFORM_API RIPStatus RIPResample(const _RS* state, const _RIMAGE* source, const _RIMAGE* sourceMask,
                                      _RIMAGE* destination, _RIMAGE* destinationMask, RIPStretchMode filter);

// Distortion. `matrix` maps the pixel coordinates of the source to those of the destination, of which only the pixels
// whose middles fall on the source change. The state gives the stretch mode and the colour conversion; one-bit and
// paletted sources are never smoothed. The destination's clip rectangle, mask and alpha are honoured.
// Fails, drawing nothing, for a matrix without an inverse.

/// An alpha attached to the source is its transparency. With smooth sampling it also fades out over the source's
/// edges, which anti-aliases them.
VEKPLATFORM_API bool RIPAffineDistort(const _RS* state, const _RIMAGE* source, _RIMAGE* destination,
                                      const MATRIX& matrix);

/// Distorts `sourceRect`, whose left-bottom corner is the origin for `matrix`, into `destinationRect`; null stands
/// for a whole image. Colours arrive at full strength, for the caller distorts the mask by itself: an alpha attached
/// to the source only keeps the colours that it hides from bleeding. Fails when a rectangle misses its image.
VEKPLATFORM_API bool RIPAffineDistortEx(const _RS* state, const _RIMAGE* source, _RIMAGE* destination,
                                        const tagRECT* destinationRect, const tagRECT* sourceRect,
                                        const MATRIX& matrix);

/// The rows that RIPAffineDistortEx of `sourceRect` into the whole of a fresh image of `size` would draw, each handed
/// to `visit` with its row number and its pixels in the source's own format, when every pixel of the image takes
/// the source pixel nearest to its middle. False, visiting nothing, when the distortion would smooth, read an alpha
/// or mask of the source, or leave a pixel of the image out, and for a matrix without an inverse.
VEKPLATFORM_API bool RIPAffineDistortRows(const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect,
                                          tagSIZE size, const MATRIX& matrix,
                                          const std::function<void(int32_t row, const uint8_t* pixels)>& visit);

/// What RIPAffineDistortEx of `sourceRect` into the whole of a fresh image of `size` would draw, handed to `visit`
/// row by row: the first and last column that the distortion draws in the row (first > last for none) and the row's
/// pixels in the source's own format, of which those columns hold what it would draw. False, visiting nothing, when
/// the distortion would smooth, read an alpha or mask of the source, or when the source rectangle misses the source,
/// and for a matrix without an inverse.
VEKPLATFORM_API bool RIPAffineDistortSpans(
    const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect, tagSIZE size, const MATRIX& matrix,
    const std::function<void(int32_t row, int32_t first, int32_t last, const uint8_t* pixels)>& visit);

/// What RIPAffineDistortEx of `sourceRect` into a fresh image of the destination's size gives, laid over the
/// destination at its own size with RIPDisplayToImage through its footprint (the pixels that the distortion draws) as
/// its alpha, with the state's opacity, the operation of `rop` and the destination's mask; drawn in one pass without
/// that image. False, with nothing drawn, when the distortion would smooth or read an alpha of the source, when it
/// shares pixels with the destination or misses it, and for a matrix without an inverse.
VEKPLATFORM_API bool RIPAffineDistortOnto(const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect,
                                          _RIMAGE* destination, const MATRIX& matrix, RIPROP rop);

/// RIPAffineDistortEx of an image of `size` whose every pixel is the one pixel of `pixel`, onto the whole of the
/// destination, without that image. False, drawing nothing, for a source of another size, one with an alpha or
/// smoothed, and for a matrix without an inverse.
VEKPLATFORM_API bool RIPAffineDistortUniform(const _RS* state, const _RIMAGE* pixel, tagSIZE size, _RIMAGE* destination,
                                             const MATRIX& matrix);
