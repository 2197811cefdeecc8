// Bitmap fills: a tile repeated over a device rectangle, which is delivered chunk by chunk.
#pragma once

#include <memory>

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct MATRIX;
struct RIPBitmapFill;

// The flags of a bitmap fill. Bits that are not named change nothing.

/// Each row of tiles lies further along x than the one below it, by a percentage of the tile's width.
inline constexpr uint32_t kBitmapFillShiftRows = 1;
/// Each column lies further along y than the one to its left. Shifted rows take precedence.
inline constexpr uint32_t kBitmapFillShiftColumns = 2;
/// The tiles of odd columns are mirrored in x, and those of odd rows in y.
inline constexpr uint32_t kBitmapFillMirrorX = 4;
inline constexpr uint32_t kBitmapFillMirrorY = 8;
/// Interpolates between the pixels of the tile, unless it is one-bit or paletted.
inline constexpr uint32_t kBitmapFillSmooth = 16;

/// Prepares a fill of `deviceRect`, in which `matrix` maps the pixels of the first tile to those of the device.
/// The tile is copied, with its alpha and mask as its transparency, and so is the state's colour context.
/// Null for a matrix without an inverse, a shift that is not finite and when memory runs out.
VEKPLATFORM_API RIPBitmapFill* RIPBitmapFillInit(const _RS* state, const _RIMAGE* tile, const tagRECT& deviceRect,
                                                 const MATRIX& matrix, uint32_t flags, double shiftPercent);

/// Stores the part of the fill that lies in `chunkRect`: its colours in `chunk`, converted when that differs from the
/// tile in type or palette, and its transparency in `alphaChunk`, which may be null. `origin` is the device position of
/// pixel (0, 0) of both. However the device rectangle is cut up, its pixels come out the same.
/// A null state stands for that of the fill. Fails when nothing of the part lies on `chunk`.
VEKPLATFORM_API bool RIPDrawBitmapFillChunk(const _RS* state, _RIMAGE* chunk, _RIMAGE* alphaChunk,
                                            const tagRECT& chunkRect, const RIPBitmapFill* fill, tagPOINT origin);

/// Null is harmless.
VEKPLATFORM_API void RIPBitmapFillCleanup(RIPBitmapFill* fill);

namespace vek {

struct BitmapFillDeleter {
    void operator()(RIPBitmapFill* fill) const { RIPBitmapFillCleanup(fill); }
};

using BitmapFillPtr = std::unique_ptr<RIPBitmapFill, BitmapFillDeleter>;

}  // namespace vek
