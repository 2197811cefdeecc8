#include "backend/gpu/scan.h"

namespace VekGfx::gpu {

Scanner::Scanner(const VulkanContext& context, const PipelineFactory& factory)
    : m_reduce(CreateComputePipeline(factory, "Reduce.comp.spv", 2, 4)),
      m_scan(CreateComputePipeline(factory, "Scan.comp.spv", 4, 12)),
      m_total(CreateGpuBuffer(context, Words(1))),
      m_totalReadback(CreateGpuBuffer(context, Words(1), Memory::Host)) {}

void Scanner::ScanBuffer(Commands& commands, const GpuBuffer& input, const GpuBuffer& output, uint32_t count,
                         const GpuBuffer* total, ScanKind kind) const {
    const uint32_t blocks = DivideRoundingUp(count, kBlockSize);
    const GpuBuffer& sums = commands.Scratch(Words(blocks));
    commands.Run(m_reduce, {input, sums}, {count}, {blocks});

    if (blocks > kBlockSize)
        ScanBuffer(commands, sums, sums, blocks, std::exchange(total, nullptr), ScanKind::Exclusive);
    else
        commands.Run(m_scan, {sums, sums, sums, sums}, {blocks, 0, 0}, {1});

    commands.Run(m_scan, {input, output, sums, total ? *total : input},
                 {count, kind == ScanKind::Inclusive, total != nullptr}, {blocks});
}

uint32_t Scanner::ScanAndReadTotal(Commands& commands, const GpuBuffer& input, const GpuBuffer& output,
                                   uint32_t count) const {
    ScanBuffer(commands, input, output, count, &m_total, ScanKind::Inclusive);
    commands.Copy(m_total, m_totalReadback, Words(1));
    commands.SubmitAndWait();
    return m_totalReadback.As<uint32_t>()[0];
}

}  // namespace VekGfx::gpu
