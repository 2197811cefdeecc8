/*
 * Creates a Vulkan storage buffer, finds a memory type that suits it, and binds a fresh allocation
 * to it at offset 0. Host buffers are also mapped at once. Failures leave as exceptions, and the
 * handles made so far are released by their owning members.
 */
#include "backend/gpu/buffer.h"

namespace VekGfx::gpu {
namespace {

uint32_t FindMemoryType(VkPhysicalDevice device, uint32_t allowedTypes, Memory memory) {
    const VkMemoryPropertyFlags wanted =
        memory == Memory::Host ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                               : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    VkPhysicalDeviceMemoryProperties properties;
    vk.GetPhysicalDeviceMemoryProperties(device, &properties);
    // Bit n of `allowedTypes` permits type n. The first type that is permitted and has all wanted
    // properties wins: with a mask of 6, types 1 and 2 are looked at.
    for (uint32_t type = 0; type < properties.memoryTypeCount; ++type) {
        if ((allowedTypes >> type & 1) && (properties.memoryTypes[type].propertyFlags & wanted) == wanted)
            return type;
    }
    throw GpuFailure("The device has no such memory.");
}

}  // namespace

GpuBuffer CreateGpuBuffer(const VulkanContext& context, VkDeviceSize size, Memory memory) {
    if (size == 0 || size > context.limits.maxStorageBufferRange)
        throw GpuFailure("The device cannot hold a buffer of that size.");

    GpuBuffer made{.size = size};
    made.buffer = {context.device, vk.CreateBuffer,
                   VkBufferCreateInfo{.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
                                      .size = size,
                                      .usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                                               VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                      .sharingMode = VK_SHARING_MODE_EXCLUSIVE}};

    VkMemoryRequirements needs;
    vk.GetBufferMemoryRequirements(context.device, made.buffer.get(), &needs);
    // The driver may ask for more than `size`, so its own figure is allocated.
    const VkMemoryAllocateInfo allocation{
        .sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
        .allocationSize = needs.size,
        .memoryTypeIndex = FindMemoryType(context.physicalDevice, needs.memoryTypeBits, memory)};
    made.memory = {context.device, vk.AllocateMemory, allocation};
    Check(vk.BindBufferMemory(context.device, made.buffer.get(), made.memory.get(), 0));

    // For device memory `mapped` stays null, so `As` is of use only with host buffers.
    if (memory == Memory::Host)
        Check(vk.MapMemory(context.device, made.memory.get(), 0, VK_WHOLE_SIZE, 0, &made.mapped));
    return made;
}

}  // namespace VekGfx::gpu
