// Fountain fills: a ramp of colours laid over an image along a line, in rings, round a centre or in squares.
#pragma once

#include <array>
#include <memory>

#include "vekplatform/color/fountain_colors.h"
#include "vekplatform/math/vector.h"
#include "vekplatform/raster/types.h"

class CRasterizerContext;

/// Where a fountain lies, in the pixels of the image.
///
/// A linear one is halfway through its colours at the first point and at their end at the second; the third is not
/// read. For the others the points are the centre and the ends of two axes. Radial and rectangular fountains have
/// their last colour in the centre and reach their first at those ends. A conical one starts on the first axis and
/// turns towards the second: once round when padded, else half.
/// A fountain without extent shows only the colour that lies beyond its end.
using RIPFountainVector = std::array<TamMath::Vector2d, 3>;

// The flags of a fountain. The low bits say how it goes on beyond its ends; 3 pads too.
inline constexpr uint32_t kFountainSpreadBits = 3;
inline constexpr uint32_t kFountainPad = 0;
inline constexpr uint32_t kFountainReflect = 1;
inline constexpr uint32_t kFountainRepeat = 2;
/// Anti-aliases the edges between steps, as a smoothing level in the state also does.
inline constexpr uint32_t kFountainSmooth = 4;

/// Stores a fountain of `steps` colours, or of 256 for a count below 1, in `rect` of the image. The opacities of the
/// stops and the state's mapping, operation and opacity play no part; the image's clip rectangle, mask and alpha do.
/// Fails, drawing nothing, for an unknown type, no stops, an invalid colour, points that are not finite and a rectangle
/// that misses the image.
VEKPLATFORM_API bool RIPVectorFountainFill(const _RS* state, ClrFountainFillType type,
                                           const CLR_FOUNTCOLOR_ARRAY& colors, int32_t steps, _RIMAGE* image,
                                           const tagRECT& rect, const RIPFountainVector& vector, uint32_t flags);

/// A rasterizer, as CreateRC gives it, that paints with this fountain and only within `rect`. Its mapping moves the
/// paths, not the fountain. Null where RIPVectorFountainFill fails.
VEKPLATFORM_API std::unique_ptr<CRasterizerContext> RIPGetFFRasterizer(const _RS* state, ClrFountainFillType type,
                                                                       const CLR_FOUNTCOLOR_ARRAY& colors,
                                                                       int32_t steps, _RIMAGE* image,
                                                                       const tagRECT& rect,
                                                                       const RIPFountainVector& vector, uint32_t flags);
