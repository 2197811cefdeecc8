// Colour management of whole images, and the composite picture of printing plates.
#pragma once

#include <span>

#include "vekplatform/raster/types.h"

/// True for the types that hold colours or greys; false for one-bit, ink and coverage images.
VEKPLATFORM_API bool RIPIsImageTypeSupportColorConversion(R_IMG_ENUM type);

/// A new image with the colours of `source` taken through `converter`; null on failure. kRasterNone asks for the type
/// that suits the converter's destination, and then a paletted image keeps its pixels and owns a converted palette.
VEKPLATFORM_API _RIMAGE* RIPConvertImageColors(const _RIMAGE* source, const ColorSystem::ColorConverter& converter,
                                               R_IMG_ENUM type);

/// The same into `target`, which has the size of `source` and may be `source`. From a paletted image to one of the same
/// depth the pixels are copied and the entries converted: those of the target's palette, when it has enough of them.
VEKPLATFORM_API bool RIPConvertImageColors(const _RIMAGE* source, _RIMAGE* target,
                                           const ColorSystem::ColorConverter& converter);

/// Prints plates of one size over each other. The first is the process plate unless it is an ink or coverage image,
/// in which case the picture starts from paper. Coverage images add nothing; every other plate holds the amounts of
/// the ink of the same index in `colors`, and inks multiply.
/// A null `result` receives a new image of `type`. Otherwise it has that type and the plates' size, may be one of
/// them, and is overwritten whatever its clip. On failure it is as it was.
VEKPLATFORM_API RIPStatus RIPOverprint(R_IMG_ENUM type, _RIMAGE*& result, std::span<const CLR_COLORSPEC> colors,
                                       std::span<const _RIMAGE* const> plates,
                                       const ColorSystem::ColorContext* context);
