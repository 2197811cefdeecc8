#include "backend/gpu/segmented_sort.h"

#include "backend/gpu/scan.h"

namespace VekGfx::gpu {
namespace {

constexpr uint32_t kSegmentsPerWorkgroup = 128;
constexpr uint32_t kBlocksPerWorkgroup = 63;
constexpr VkDeviceSize kRecordSize = 16;  // Of a run's borders and of a block's merge.

struct Pairs {
    const GpuBuffer* keys;
    const GpuBuffer* values;
};

std::vector<VkDeviceSize> ScheduleOffsets(uint32_t blocks, VkDeviceSize alignment) {
    std::vector<VkDeviceSize> offsets{0};
    for (uint32_t runs = blocks; runs > 1;) {
        runs = DivideRoundingUp(runs, 2);
        offsets.push_back(offsets.back() + (runs * kRecordSize + alignment - 1) / alignment * alignment);
    }
    return offsets;
}

}  // namespace

SortBuffers::SortBuffers(Commands& commands, uint32_t count)
    : count(count),
      blocks(DivideRoundingUp(count, kBlockSize)),
      scheduleOffsets(ScheduleOffsets(blocks, commands.limits().minStorageBufferOffsetAlignment)),
      keys(commands.Scratch(Words(count))),
      values(commands.Scratch(Words(count))),
      blockCounts(commands.Scratch(Words(blocks + 1))) {
    if (blocks > 1) {
        merges = &commands.Scratch(blocks * kRecordSize);
        schedule = &commands.Scratch(scheduleOffsets.back());
    }
}

Sorter::Sorter(const PipelineFactory& factory)
    : m_partition(CreateComputePipeline(factory, "Partition.comp.spv", 2, 8)),
      m_sortBlocks(CreateComputePipeline(factory, "SegSortWorkgroups.comp.spv", 6, 8)),
      m_schedule(CreateComputePipeline(factory, "SegSortGlobalSchedule.comp.spv", 5, 16)),
      m_merge(CreateComputePipeline(factory, "SegSortGlobalMerge.comp.spv", 6, 8)) {}

void Sorter::SegmentedSort(Commands& commands, const GpuBuffer& keys, const GpuBuffer& values, Segments segments,
                           const SortBuffers& scratch) const {
    const uint32_t count = scratch.count;
    const auto passes = static_cast<uint32_t>(scratch.scheduleOffsets.size() - 1);
    const GpuBuffer& blockCounts = scratch.blockCounts;

    if (segments.starts) {
        commands.Run(m_partition, {*segments.starts, blockCounts}, {segments.count, kBlockSize},
                     {DivideRoundingUp(segments.count, kSegmentsPerWorkgroup) + 1});
    }

    // The passes go to and fro, so the blocks start on the side from which the last pass ends in the caller's buffers.
    Pairs source{&keys, &values};
    Pairs target{&scratch.keys, &scratch.values};
    if (passes % 2 == 1)
        std::swap(source, target);
    commands.Run(m_sortBlocks,
                 {keys, values, *source.keys, *source.values, segments.starts ? *segments.starts : keys, blockCounts},
                 {count, segments.starts != nullptr}, {scratch.blocks});

    for (uint32_t pass = 0; pass < passes; ++pass) {
        const Binding earlierRuns(*scratch.schedule, scratch.scheduleOffsets[pass > 0 ? pass - 1 : 0]);
        const Binding mergedRuns(*scratch.schedule, scratch.scheduleOffsets[pass]);
        commands.Run(m_schedule, {*source.keys, blockCounts, *scratch.merges, earlierRuns, mergedRuns},
                     {count, DivideRoundingUp(scratch.blocks, 1u << pass), pass, 2u << pass},
                     {DivideRoundingUp(scratch.blocks, kBlocksPerWorkgroup)});
        commands.Run(m_merge,
                     {*source.keys, *target.keys, *source.values, *target.values, blockCounts, *scratch.merges},
                     {count, pass}, {scratch.blocks});
        std::swap(source, target);
    }
}

}  // namespace VekGfx::gpu
