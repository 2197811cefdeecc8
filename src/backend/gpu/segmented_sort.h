// A stable merge sort of 32-bit keys and their values, rising by unsigned key, in which no element leaves its segment.
// Each block is sorted by one workgroup; then runs are merged in pairs until one is left.
#pragma once

#include "backend/gpu/commands.h"

namespace VekGfx::gpu {

/// Where the segments begin, in rising order. Without starts the whole array is one segment.
struct Segments {
    const GpuBuffer* starts = nullptr;
    uint32_t count = 0;
};

/// The scratch for sorting `count` elements, at least one. Sorts of that many may share it.
struct SortBuffers {
    SortBuffers(Commands& commands, uint32_t count);

    uint32_t count;
    uint32_t blocks;
    /// Where each merge pass leaves the borders of its runs in `schedule`, and last the end of them all.
    std::vector<VkDeviceSize> scheduleOffsets;
    const GpuBuffer& keys;
    const GpuBuffer& values;
    const GpuBuffer& blockCounts;
    const GpuBuffer* merges = nullptr;  ///< This and the next only for more than one block.
    const GpuBuffer* schedule = nullptr;
};

class Sorter {
public:
    explicit Sorter(const PipelineFactory& factory);

    /// Sorts the first `scratch.count` elements in place.
    void SegmentedSort(Commands& commands, const GpuBuffer& keys, const GpuBuffer& values, Segments segments,
                       const SortBuffers& scratch) const;

private:
    ComputePipeline m_partition;
    ComputePipeline m_sortBlocks;
    ComputePipeline m_schedule;
    ComputePipeline m_merge;
};

}  // namespace VekGfx::gpu
