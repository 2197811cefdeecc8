// Raster images for tests, made from pictures or from bytes written by hand.
#pragma once

#include <vector>

#include "support/platform/picture.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/types.h"

namespace support {

/// Smooth colours that differ in every pixel and have no symmetry: red grows to the right and green upwards.
Picture GradientPicture(int width, int height);

/// The letter F, dark blue on white with a red mark at its foot. Every turn or flip of it looks different.
Picture LetterPicture(int width, int height);

/// A new single-tile image in its default background.
vek::RasterPtr BlankRaster(R_IMG_ENUM type, int width, int height);

/// The picture converted to `type`; kRasterPaletted gets a palette that suits it.
vek::RasterPtr RasterOf(const Picture& picture, R_IMG_ENUM type = kRasterBGR);

/// An image with these stored bytes: the bottom row first, and each row padded only to a whole byte.
vek::RasterPtr RasterFromBytes(R_IMG_ENUM type, int width, int height, const std::vector<uint8_t>& bytes);

/// The reverse.
std::vector<uint8_t> StoredBytes(const _RIMAGE* image);

/// A distortion that scales by (sx, sy), turns by `radians` and takes the point `from` of the source to `to`:
/// x' = m11 x + m12 y + dx, y' = m21 x + m22 y + dy.
MATRIX TurnedAbout(double sx, double sy, double radians, TamMath::Vector2d from, TamMath::Vector2d to);

}  // namespace support
