// Scenes of plain fills for the GPU rasterizer, and Skia's rendering of the same.
#pragma once

#include <span>
#include <vector>

#include "support/platform/picture.h"
#include "vekgfx/gpu.h"
#include "vekplatform/curve/polycurve.h"

namespace support {

struct GpuShape {
    VekCrv::Polycurve path;
    uint32_t color = 0xFF000000;
    int fillRule = VulkanRenderer::kEvenOdd;
};

/// `count` circles of random colours, spread over `area` from the origin.
std::vector<GpuShape> RandomCircles(int count, tagSIZE area, int smallestRadius, int largestRadius);

/// Renders a frame whose rows have two words of padding, and leaves the renderer initialised for that size.
/// Throws when a shape is refused or the padding is not 0xFF.
Picture RenderOnGpu(std::span<const GpuShape> shapes, tagSIZE size, const MATRIX& transform = {});

Picture RenderWithSkia(std::span<const GpuShape> shapes, tagSIZE size, const MATRIX& transform = {});

}  // namespace support
