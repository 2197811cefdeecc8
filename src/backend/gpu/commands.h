// A chain of steps on the device. Each step sees all that the earlier ones wrote.
#pragma once

#include <deque>
#include <initializer_list>

#include "backend/gpu/buffer.h"
#include "backend/gpu/pipeline.h"

namespace VekGfx::gpu {

/// The part of a buffer that a shader sees: from `offset` to the end.
struct Binding {
    Binding(const GpuBuffer& whole, VkDeviceSize from = 0) : buffer(whole.buffer.get()), offset(from) {}

    VkBuffer buffer;
    VkDeviceSize offset;
};

struct Workgroups {
    uint32_t across;
    uint32_t down = 1;
};

/// For the shaders that stride over their input.
inline constexpr Workgroups kFixedGrid{34};

constexpr uint32_t DivideRoundingUp(uint32_t value, uint32_t divisor) {
    return value / divisor + (value % divisor != 0);
}

/// Owns the command buffer, the descriptor sets and the scratch buffers of one frame; one exists at a time.
class Commands {
public:
    explicit Commands(const VulkanContext& context);
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;
    ~Commands();

    const VkPhysicalDeviceLimits& limits() const { return m_context.limits; }

    /// A buffer on the device that lasts as long as this object.
    const GpuBuffer& Scratch(VkDeviceSize size);
    /// `buffer` if it has `size` bytes, else a scratch buffer that has.
    const GpuBuffer& AtLeast(const GpuBuffer& buffer, VkDeviceSize size);

    void Run(const ComputePipeline& pipeline, std::initializer_list<Binding> buffers,
             std::initializer_list<uint32_t> constants, Workgroups groups = kFixedGrid);
    void Copy(const GpuBuffer& from, const GpuBuffer& to, VkDeviceSize size);
    void Fill(const GpuBuffer& buffer, uint32_t value);

    /// Carries out the steps so far. The host may then read what they wrote, and add further steps.
    void SubmitAndWait();

private:
    VkCommandBuffer Recording();
    void ComputeBarrier();
    void WriteStorageBindings(VkDescriptorSet set, std::initializer_list<Binding> buffers) const;

    const VulkanContext& m_context;
    VkCommandBuffer m_buffer = VK_NULL_HANDLE;
    bool m_recording = false;
    std::deque<GpuBuffer> m_scratch;
};

}  // namespace VekGfx::gpu
