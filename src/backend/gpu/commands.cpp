/*
 * Records compute dispatches, copies and fills into one Vulkan command buffer, then submits them
 * and waits. Recording starts by itself with the first command and ends in `SubmitAndWait`, after
 * which the object can record anew. Each command is followed by a barrier, so the next one sees
 * its results.
 */
#include "backend/gpu/commands.h"

namespace VekGfx::gpu {

Commands::Commands(const VulkanContext& context) : m_context(context) {
    const VkCommandBufferAllocateInfo description{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
                                                  .commandPool = context.commandPool.get(),
                                                  .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
                                                  .commandBufferCount = 1};
    Check(vk.AllocateCommandBuffers(context.device, &description, &m_buffer));
}

// Vulkan forbids freeing a command buffer that is still executing, so submitted work must have
// finished by now; `SubmitAndWait` sees to that.
Commands::~Commands() {
    vk.FreeCommandBuffers(m_context.device, m_context.commandPool.get(), 1, &m_buffer);
    m_context.descriptors->Reset();
}

// The buffer is kept in `m_scratch` rather than handed over, because recorded commands refer to it
// until the device has run them.
const GpuBuffer& Commands::Scratch(VkDeviceSize size) {
    return m_scratch.emplace_back(CreateGpuBuffer(m_context, size));
}

// Returns the caller's own buffer when it is large enough. Otherwise the result is a new scratch
// buffer, and the old content is not copied into it.
const GpuBuffer& Commands::AtLeast(const GpuBuffer& buffer, VkDeviceSize size) {
    return buffer.size >= size ? buffer : Scratch(size);
}

void Commands::Run(const ComputePipeline& pipeline, std::initializer_list<Binding> buffers,
                   std::initializer_list<uint32_t> constants, Workgroups groups) {
    if (groups.across > limits().maxComputeWorkGroupCount[0] || groups.down > limits().maxComputeWorkGroupCount[1])
        throw GpuFailure("The device cannot run so many workgroups.");

    // Each run takes a set of its own, since a set that a recorded command uses must not be
    // rewritten before that command has run.
    const VkDescriptorSet set = m_context.descriptors->AllocateSet(pipeline.setLayout.get());
    WriteStorageBindings(set, buffers);
    // The size is in bytes: three constants make 12.
    vk.CmdPushConstants(Recording(), pipeline.layout.get(), VK_SHADER_STAGE_COMPUTE_BIT, 0,
                        static_cast<uint32_t>(Words(constants.size())), constants.begin());
    pipeline.Dispatch(Recording(), set, groups.across, groups.down);
    ComputeBarrier();
}

void Commands::Copy(const GpuBuffer& from, const GpuBuffer& to, VkDeviceSize size) {
    const VkBufferCopy region{.size = size};
    vk.CmdCopyBuffer(Recording(), from.buffer.get(), to.buffer.get(), 1, &region);
    ComputeBarrier();
}

void Commands::Fill(const GpuBuffer& buffer, uint32_t value) {
    vk.CmdFillBuffer(Recording(), buffer.buffer.get(), 0, VK_WHOLE_SIZE, value);
    ComputeBarrier();
}

void Commands::SubmitAndWait() {
    // Going through `Recording` makes this valid with no commands recorded too, as the buffer is
    // then begun first.
    Check(vk.EndCommandBuffer(Recording()));
    m_recording = false;
    const VkSubmitInfo submission{
        .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO, .commandBufferCount = 1, .pCommandBuffers = &m_buffer};
    Check(vk.QueueSubmit(m_context.queue, 1, &submission, VK_NULL_HANDLE));
    // There is no fence, so the wait is for the whole device. Afterwards host buffers can be read
    // and the command buffer begun again.
    Check(vk.DeviceWaitIdle(m_context.device));
}

VkCommandBuffer Commands::Recording() {
    if (!m_recording) {
        // Beginning also resets the buffer.
        const VkCommandBufferBeginInfo description{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                                   .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
        Check(vk.BeginCommandBuffer(m_buffer, &description));
        m_recording = true;
    }
    return m_buffer;
}

// Nearly every step needs the one before it, so one barrier for all kinds of access costs little and misses none.
void Commands::ComputeBarrier() {
    constexpr VkPipelineStageFlags kStages = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
    constexpr VkAccessFlags kWrites = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    constexpr VkAccessFlags kReads = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_HOST_READ_BIT;
    const VkMemoryBarrier barrier{
        .sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER, .srcAccessMask = kWrites, .dstAccessMask = kReads | kWrites};
    // The host stage is among the destinations so that mapped buffers show the results after the
    // wait. `m_buffer` is used directly because the callers have already begun it through
    // `Recording`.
    vk.CmdPipelineBarrier(m_buffer, kStages, kStages | VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr, 0,
                          nullptr);
}

void Commands::WriteStorageBindings(VkDescriptorSet set, std::initializer_list<Binding> buffers) const {
    std::vector<VkDescriptorBufferInfo> ranges;
    for (const Binding& binding : buffers)
        ranges.push_back({binding.buffer, binding.offset, VK_WHOLE_SIZE});
    // One write covers all buffers. It starts at binding 0 and Vulkan carries it on into the
    // following bindings, so the order of the list must match the binding numbers in the shader.
    const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                     .dstSet = set,
                                     .descriptorCount = static_cast<uint32_t>(ranges.size()),
                                     .descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                     .pBufferInfo = ranges.data()};
    vk.UpdateDescriptorSets(m_context.device, 1, &write, 0, nullptr);
}

}  // namespace VekGfx::gpu
