// Where the picture of an image payload lies, for the filters that redraw or reshape its frame.
#pragma once

#include <optional>

#include "image/placement.h"
#include "vekgfx/core/payload/images.h"

namespace VekGfx {

/// Either rectangle stands in for the other; nothing when both are missing.
inline std::optional<RIPImagePlacement> PlacementOf(UDI_IMAGEDATA image) {
    if (!image.imageRect)
        image.imageRect = image.cropRect;
    if (!image.imageRect)
        return std::nullopt;
    return RIPImagePlacement::Of(image);
}

}  // namespace VekGfx
