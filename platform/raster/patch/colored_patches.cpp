// Colours are converted once, at the control points, and mixed as the channels of the destination.
#include "raster/patch/colored_patches.h"

#include "vekplatform/color/device_n.h"
#include "vekplatform/math/matrix.h"

namespace vek::raster {

std::optional<std::vector<Surface>> ColoredSurfaces(
    std::span<const tagPOINT> points, std::span<const PatchProperties> patches, std::span<const CLR_COLORSPEC> colors,
    const MATRIX& toPixels, const std::function<std::optional<Pixel>(const CLR_COLORSPEC&)>& pixelOf) {
    // The shorter array sets the limit, because each index must find both a point and a colour.
    const auto list = ReadPatchList(patches, std::min(points.size(), colors.size()));
    if (!list)
        return std::nullopt;

    // Sized by the last index of the last patch, which must be the highest in the list. Points
    // beyond it are neither mapped nor converted, and a control point that patches share is
    // converted once.
    std::vector<Vertex> vertices(list->empty() ? 0 : list->back().back() + 1);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // One colour without a pixel fails the whole list, so callers never draw a part of it.
        const std::optional<Pixel> pixel = colors[i].IsInvalid() ? std::nullopt : pixelOf(colors[i]);
        if (!pixel)
            return std::nullopt;
        vertices[i].position = toPixels.TransformPoint(TamMath::ToVector(points[i]));
        for (int c = 0; c < kMaxChannels; ++c)
            vertices[i].color[c] = (*pixel)[c];
    }

    std::vector<Surface> surfaces;
    surfaces.reserve(list->size());
    for (const PatchIndices& indices : *list)
        surfaces.push_back(Surface::Of(indices, [&](size_t index) { return vertices[index]; }));
    return surfaces;
}

// Saturate brings the DeviceN opacity into the range of a byte.
uint8_t OpacityOf(const CLR_COLORSPEC& color) {
    return color.IsDeviceN() ? Saturate<uint8_t>(color.GetDeviceN()->GetOpacity()) : color.GetAlpha();
}

}  // namespace vek::raster
