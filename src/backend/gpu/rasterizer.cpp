/*
 * Records and runs the compute passes that paint a scene, one `Frame` for each scene with content.
 * Points become segments, segments become crossings, crossings are sorted and listed by tile, and
 * the tiles are painted, converted and copied to memory the host can read. The stages share
 * `m_work`, so its contents must be used up before the next counts go in. The object starts are
 * rewritten along with the data and have to match what a pass reads.
 */
#include "backend/gpu/rasterizer.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace VekGfx::gpu {
namespace {

// No pass is told this size, so the shaders must be built for the same one.
constexpr uint32_t kTileSize = 64;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kUnsetTile = 0xFFFFFFFF;
constexpr uint32_t kNoTotal = 0xFFFFFFFF;
constexpr VkDeviceSize kExtentSize = 8;

// Push constants are passed as uint32_t, so a float travels as its bits: 1.0 becomes 0x3F800000.
// The clamp comes first because converting a double beyond the float range is undefined; 1e300
// becomes the largest float.
uint32_t FloatBits(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    return std::bit_cast<uint32_t>(static_cast<float>(std::clamp(value, -kLargest, kLargest)));
}

}  // namespace

/// One run through the passes. The object starts follow the data: they index points, then segments, then crossings.
class Rasterizer::Frame {
public:
    // Members are initialised in the order of their declaration, and `m_commands` must exist
    // before `Upload` gets it. Tiles at the edge count whole, so a width of 130 gives 3 across.
    Frame(const Rasterizer& owner, Scene& scene)
        : m_owner(owner),
          m_passes(owner.m_pipelines),
          m_work(owner.m_work),
          m_commands(owner.m_context),
          m_scene(scene.Upload(m_commands)),
          m_objectCount(scene.objectCount()),
          m_pointCount(scene.pointCount()),
          m_tiles{DivideRoundingUp(owner.m_layout.width, kTileSize),
                  DivideRoundingUp(owner.m_layout.height, kTileSize)} {}

    /// False when nothing shows.
    bool Render(const MATRIX& transform) {
        const Crossings crossings = CutWithScanlines(Flatten(transform));
        if (crossings.count == 0)
            return false;
        const TileLists lists = ListByTile(SortAndMeasure(crossings));
        if (!lists.starts)
            return false;
        Paint(crossings, lists);
        return true;
    }

private:
    struct Polygons {
        const GpuBuffer& segments;
        const GpuBuffer& starts;
        uint32_t segmentCount;
    };
    // Pointers instead of references, so that an empty result can be returned; they are set
    // whenever `count` is above 0.
    struct Crossings {
        const GpuBuffer* x = nullptr;
        const GpuBuffer* y = nullptr;
        uint32_t count = 0;
    };
    struct Extents {
        const GpuBuffer& x;
        const GpuBuffer& y;
    };
    struct TileLists {
        const GpuBuffer* starts = nullptr;
        const GpuBuffer* objects = nullptr;
    };

    // Turns counts into running sums in `ends`, which may be the same buffer, and brings the total
    // back to the host. The limit is checked before a buffer is sized from that total.
    uint32_t ScanCounts(const GpuBuffer& counts, const GpuBuffer& ends, uint32_t count) {
        const uint32_t total = m_owner.m_scanner.ScanAndReadTotal(m_commands, counts, ends, count);
        if (total > kMaxElements)
            throw GpuFailure("The frame is too complex.");
        return total;
    }

    Polygons Flatten(const MATRIX& m) {
        const GpuBuffer& types = m_scene.nodeTypes;
        m_commands.Run(m_passes.expandNodeTypes, {types, m_work}, {m_pointCount});
        const uint32_t subpathCount = ScanCounts(m_work, m_work, m_pointCount);
        const GpuBuffer& subpaths = m_commands.Scratch(Words(subpathCount));
        // Has to run before `calcNumSegments` puts new counts into `m_work`, as it still reads the
        // subpath offsets there.
        m_commands.Run(m_passes.gatherSubpaths, {types, m_work, subpaths}, {m_pointCount});

        const GpuBuffer& points = m_owner.m_transformedPoints;
        m_commands.Run(m_passes.transformPoints, {m_scene.points, points},
                       {m_pointCount, FloatBits(m.m11), FloatBits(m.m12), FloatBits(m.dx), FloatBits(m.m21),
                        FloatBits(m.m22), FloatBits(m.dy)});

        m_commands.Run(m_passes.calcNumSegments, {points, types, m_work}, {m_pointCount});
        const uint32_t segmentCount = ScanCounts(m_work, m_work, m_pointCount);
        const GpuBuffer& segments = m_commands.AtLeast(m_owner.m_segments, segmentCount * kPointSize);
        m_commands.Run(m_passes.writeSegments, {points, types, segments, m_work}, {m_pointCount});
        // Both lists of starts index points up to here; with the offsets in `m_work` they are
        // turned into segment indexes, in place. Only the object starts are given the new total as
        // well.
        m_commands.Run(m_passes.reindex, {m_scene.objectStarts, m_work}, {m_objectCount, segmentCount});
        m_commands.Run(m_passes.reindex, {subpaths, m_work}, {subpathCount, kNoTotal});
        return {segments, subpaths, segmentCount};
    }

    Crossings CutWithScanlines(const Polygons& polygons) {
        const uint32_t segmentCount = polygons.segmentCount;
        const GpuBuffer& heights = m_commands.Scratch(Words(segmentCount));
        m_commands.Run(m_passes.calcHeights, {polygons.segments, heights}, {segmentCount});
        // The step from a polygon's last vertex to the next polygon is no edge.
        m_commands.Run(m_passes.poke, {heights, polygons.starts}, {segmentCount, 0});

        // `m_work` is free again, since `Flatten` has used up its offsets. The sums are kept apart
        // from `heights` because `writeCrossings` reads both.
        const GpuBuffer& ends = m_commands.AtLeast(m_work, Words(segmentCount));
        const uint32_t count = ScanCounts(heights, ends, segmentCount);
        if (count == 0)
            return {};

        const GpuBuffer& x = m_commands.Scratch(Words(count));
        const GpuBuffer& y = m_commands.Scratch(Words(count));
        m_commands.Run(m_passes.writeCrossings, {x, y, polygons.segments, heights, ends}, {segmentCount});
        m_commands.Run(m_passes.reindex, {m_scene.objectStarts, ends}, {m_objectCount, count});
        return {&x, &y, count};
    }

    Extents SortAndMeasure(const Crossings& crossings) {
        const SortBuffers scratch(m_commands, crossings.count);
        const auto sortBy = [&](const GpuBuffer& keys, const GpuBuffer& others, uint32_t size) -> const GpuBuffer& {
            m_owner.m_sorter.SegmentedSort(m_commands, keys, others, {&m_scene.objectStarts, m_objectCount}, scratch);
            const GpuBuffer& extents = m_commands.Scratch(m_objectCount * kExtentSize);
            m_commands.Run(m_passes.calcExtents, {keys, m_scene.objectStarts, extents}, {m_objectCount, size});
            return extents;
        };
        // The second sort keeps the x order among equal y. Crossings (5,2), (1,3), (3,2) become
        // (1,3), (3,2), (5,2) by x and then (3,2), (5,2), (1,3) by y. Each extent is taken while
        // its own coordinate is the sorted key.
        const GpuBuffer& across = sortBy(*crossings.x, *crossings.y, m_owner.m_layout.width);
        const GpuBuffer& down = sortBy(*crossings.y, *crossings.x, m_owner.m_layout.height);
        return {across, down};
    }

    TileLists ListByTile(const Extents& extents) {
        m_commands.Run(m_passes.calcNumBinsCovered, {extents.x, extents.y, m_work}, {m_objectCount});
        // An object whose box touches 2 by 3 tiles counts as 6, one entry for each tile. A total
        // of 0 means that no box touches the image.
        const uint32_t count = ScanCounts(m_work, m_work, m_objectCount);
        if (count == 0)
            return {};

        const GpuBuffer& tiles = m_commands.Scratch(Words(count));
        const GpuBuffer& objects = m_commands.Scratch(Words(count));
        m_commands.Run(m_passes.writeBinCoverage, {extents.x, extents.y, m_work, tiles, objects},
                       {m_objectCount, m_tiles.across});
        // The sort is stable, so each tile's objects stay in painting order.
        m_owner.m_sorter.SegmentedSort(m_commands, tiles, objects, {}, SortBuffers(m_commands, count));

        // One entry more than there are tiles: 3 by 2 tiles take 7 words. The fill comes first, so
        // that a tile without objects differs from one whose list starts at 0.
        const GpuBuffer& starts = m_commands.Scratch(Words(m_tiles.across * m_tiles.down + 1));
        m_commands.Fill(starts, kUnsetTile);
        m_commands.Run(m_passes.writeObjLists, {starts, tiles}, {count});
        return {&starts, &objects};
    }

    void Paint(const Crossings& crossings, const TileLists& lists) {
        const auto [width, height, rowBytes] = m_owner.m_layout;
        m_commands.Fill(m_owner.m_image, kWhite);
        m_commands.Run(m_passes.rasterize,
                       {m_owner.m_image, *crossings.x, *crossings.y, *lists.starts, *lists.objects,
                        m_scene.objectStarts, m_scene.objectRecords},
                       {width, height, m_tiles.across, m_objectCount}, m_tiles);
        m_commands.Run(m_passes.convertToHostFormat, {m_owner.m_image, m_owner.m_hostFormatImage},
                       {width, height, rowBytes / uint32_t{sizeof(uint32_t)}});
        // The shaders write to device memory; this copy brings the result to the host's buffer,
        // which may be read once `SubmitAndWait` has returned.
        m_commands.Copy(m_owner.m_hostFormatImage, m_owner.m_hostImage, m_owner.m_layout.size());
        m_commands.SubmitAndWait();
    }

    const Rasterizer& m_owner;
    const Pipelines& m_passes;
    const GpuBuffer& m_work;
    Commands m_commands;
    const SceneBuffers& m_scene;
    uint32_t m_objectCount;
    uint32_t m_pointCount;
    Workgroups m_tiles;
};

// The two numbers are the storage buffers and the push constant bytes of a pass: `transformPoints`
// binds 2 buffers and gets 7 words, 28 bytes. A `Run` that needs more of either has to have them
// raised here.
Rasterizer::Pipelines::Pipelines(const PipelineFactory& factory)
    : fill(CreateComputePipeline(factory, "Fill.comp.spv", 1, 8)),
      reindex(CreateComputePipeline(factory, "Reindex.comp.spv", 2, 8)),
      poke(CreateComputePipeline(factory, "Poke.comp.spv", 2, 8)),
      expandNodeTypes(CreateComputePipeline(factory, "ExpandNodeTypes.comp.spv", 2, 4)),
      gatherSubpaths(CreateComputePipeline(factory, "GatherSubpaths.comp.spv", 3, 4)),
      transformPoints(CreateComputePipeline(factory, "TransformPoints.comp.spv", 2, 28)),
      calcNumSegments(CreateComputePipeline(factory, "CalcNumSegments.comp.spv", 3, 4)),
      writeSegments(CreateComputePipeline(factory, "WriteSegments.comp.spv", 4, 4)),
      calcHeights(CreateComputePipeline(factory, "CalcHeights.comp.spv", 2, 4)),
      writeCrossings(CreateComputePipeline(factory, "WriteCrossings.comp.spv", 5, 4)),
      calcExtents(CreateComputePipeline(factory, "CalcExtents.comp.spv", 3, 8)),
      calcNumBinsCovered(CreateComputePipeline(factory, "CalcNumBinsCovered.comp.spv", 3, 4)),
      writeBinCoverage(CreateComputePipeline(factory, "WriteBinCoverage.comp.spv", 5, 8)),
      writeObjLists(CreateComputePipeline(factory, "WriteObjLists.comp.spv", 2, 4)),
      rasterize(CreateComputePipeline(factory, "Rasterize.comp.spv", 7, 20)),
      convertToHostFormat(CreateComputePipeline(factory, "ConvertToHostFormat.comp.spv", 2, 12)) {}

// `m_factory` is declared before the scanner, the sorter and the pipelines, which are built from
// it. It carries the image height into the shaders, so a rasterizer serves one layout only.
Rasterizer::Rasterizer(const VulkanContext& context, const std::string& shaderFolder, ImageLayout layout)
    : m_context(context),
      m_layout(layout),
      m_image(CreateGpuBuffer(context, Words(layout.width) * layout.height)),
      m_hostFormatImage(CreateGpuBuffer(context, layout.size())),
      m_hostImage(CreateGpuBuffer(context, layout.size(), Memory::Host)),
      m_transformedPoints(CreateGpuBuffer(context, kPointCapacity * kPointSize)),
      m_segments(CreateGpuBuffer(context, kPointCapacity * kPointSize)),
      m_work(CreateGpuBuffer(context, Words(kPointCapacity))),
      m_factory{context.device, shaderFolder, layout.height},
      m_scanner(context, m_factory),
      m_sorter(m_factory),
      m_pipelines(m_factory) {}

// Although const, the call writes into the buffers of this object, so two calls must not overlap.
// The counts are checked before a `Frame` is built, so nothing is recorded for an empty scene.
std::span<const uint8_t> Rasterizer::Render(Scene& scene, const MATRIX& transform) const {
    if (scene.objectCount() == 0 || scene.pointCount() == 0 || !Frame(*this, scene).Render(transform))
        return {};
    return m_hostImage.As<const uint8_t>();
}

}  // namespace VekGfx::gpu
