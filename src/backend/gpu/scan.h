// Prefix sums of 32-bit values, which turn the counts of one pass into the places where the next one writes.
// Sums stop at the largest value instead of wrapping.
#pragma once

#include "backend/gpu/commands.h"

namespace VekGfx::gpu {

/// The elements that one workgroup scans or sorts.
inline constexpr uint32_t kBlockSize = 1024;

/// The longest array that the shaders can scan, sort and search.
inline constexpr uint32_t kMaxElements = 65535 * kBlockSize;

enum class ScanKind { Exclusive, Inclusive };

class Scanner {
public:
    Scanner(const VulkanContext& context, const PipelineFactory& factory);

    /// Scans `count` values, at least one; `output` may be `input`. Their sum goes to `total` unless that is null.
    void ScanBuffer(Commands& commands, const GpuBuffer& input, const GpuBuffer& output, uint32_t count,
                    const GpuBuffer* total, ScanKind kind) const;

    /// Scans inclusively, carries out the commands so far, and answers the sum.
    uint32_t ScanAndReadTotal(Commands& commands, const GpuBuffer& input, const GpuBuffer& output,
                              uint32_t count) const;

private:
    ComputePipeline m_reduce;
    ComputePipeline m_scan;
    GpuBuffer m_total;
    GpuBuffer m_totalReadback;
};

}  // namespace VekGfx::gpu
