// The passes that turn a scene into pixels.
//
// Paths are flattened into polygons, whose edges are cut with the scanlines. Each object's crossings are sorted by x
// and then by y, which leaves them in reading order and shows the object's box on the way. Every tile of 64 x 64
// pixels then gets the list of the objects whose boxes touch it, and one workgroup paints it from their crossings.
// Wherever a pass makes several things of one, a count is scanned first and its total read back to size the buffer.
#pragma once

#include "backend/gpu/scan.h"
#include "backend/gpu/scene.h"
#include "backend/gpu/segmented_sort.h"
#include "vekplatform/math/matrix.h"

namespace VekGfx::gpu {

struct ImageLayout {
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;

    VkDeviceSize size() const { return VkDeviceSize{rowBytes} * height; }
};

class Rasterizer {
public:
    Rasterizer(const VulkanContext& context, const std::string& shaderFolder, ImageLayout layout);

    /// The image in the host's format, good until the next call; empty when nothing of the scene shows.
    /// Throws `GpuFailure` when the scene is more than the device can hold.
    std::span<const uint8_t> Render(Scene& scene, const MATRIX& transform) const;

private:
    struct Pipelines {
        explicit Pipelines(const PipelineFactory& factory);

        ComputePipeline fill, reindex, poke;
        ComputePipeline expandNodeTypes, gatherSubpaths, transformPoints, calcNumSegments, writeSegments;
        ComputePipeline calcHeights, writeCrossings, calcExtents;
        ComputePipeline calcNumBinsCovered, writeBinCoverage, writeObjLists;
        ComputePipeline rasterize, convertToHostFormat;
    };
    class Frame;

    const VulkanContext& m_context;
    ImageLayout m_layout;
    GpuBuffer m_image;
    GpuBuffer m_hostFormatImage;
    GpuBuffer m_hostImage;
    GpuBuffer m_transformedPoints;
    GpuBuffer m_segments;
    GpuBuffer m_work;  ///< Flags and counts, which the scans turn into offsets.
    PipelineFactory m_factory;
    Scanner m_scanner;
    Sorter m_sorter;
    Pipelines m_pipelines;
};

}  // namespace VekGfx::gpu
