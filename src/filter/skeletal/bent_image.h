// Resampling an image along a stroke.
#pragma once

#include "filter/skeletal/stroke_mapping.h"
#include "image/placement.h"
#include "vekgfx/image/handle.h"

namespace VekGfx {

/// An RGB image of `size` pixels that covers `area` and shows the placed image as `mapping` bends it. Its mask is 0
/// outside the bent frame. It borrows the tint list of `image`. Null on failure.
udi::ImagePtr BendImage(UDIIMG& image, const RIPImagePlacement& placement, const StrokeMapping& mapping,
                        const tagRECT& area, tagSIZE size, const ColorSystem::ColorContext& context);

}  // namespace VekGfx
