// From the arrays of a patch list to surfaces that can be drawn.
#pragma once

#include <functional>

#include "raster/patch/surface.h"

struct MATRIX;

namespace vek::raster {

/// The surfaces of a list, mapped by `toPixels` and coloured by `pixelOf`. Nothing for a malformed list and when
/// `pixelOf` has nothing for one of its colours.
std::optional<std::vector<Surface>> ColoredSurfaces(
    std::span<const tagPOINT> points, std::span<const PatchProperties> patches, std::span<const CLR_COLORSPEC> colors,
    const MATRIX& toPixels, const std::function<std::optional<Pixel>(const CLR_COLORSPEC&)>& pixelOf);

/// The soft mask of a DeviceN colour, else its alpha.
uint8_t OpacityOf(const CLR_COLORSPEC& color);

}  // namespace vek::raster
