// Storage buffers, each with memory of its own.
#pragma once

#include <span>

#include "backend/gpu/context.h"

namespace VekGfx::gpu {

enum class Memory {
    Device,
    Host,  ///< Coherent, and mapped for as long as the buffer lives.
};

struct GpuBuffer {
    DeviceObject<VkDeviceMemory, &VulkanFunctions::FreeMemory> memory;
    DeviceObject<VkBuffer, &VulkanFunctions::DestroyBuffer> buffer;
    VkDeviceSize size = 0;
    void* mapped = nullptr;

    /// The content of a buffer in host memory.
    template <typename Element>
    std::span<Element> As() const {
        return {static_cast<Element*>(mapped), size / sizeof(Element)};
    }
};

/// A buffer for shaders and copies. Throws `GpuFailure` when it is empty or more than a shader can address.
GpuBuffer CreateGpuBuffer(const VulkanContext& context, VkDeviceSize size, Memory memory = Memory::Device);

/// The size of `count` 32-bit values.
constexpr VkDeviceSize Words(VkDeviceSize count) {
    return count * sizeof(uint32_t);
}

}  // namespace VekGfx::gpu
