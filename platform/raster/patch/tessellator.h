// Cuts surfaces into triangles that are small enough to be shaded linearly.
#pragma once

#include <functional>

#include "raster/patch/surface.h"

namespace vek::raster {

struct Triangles {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> corners;  ///< Three for each triangle.
};

/// Hands `draw` the triangles that can touch `window`, in batches and in the order in which they must be drawn.
/// Positions are in pixels. Triangles overlap, so each must replace what lies under it.
void Tessellate(std::span<const Surface> surfaces, const TamMath::Bounds& window,
                const std::function<void(const Triangles&)>& draw);

}  // namespace vek::raster
