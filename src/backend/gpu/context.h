// The Vulkan instance and device with what belongs to them. Failures are thrown as `GpuFailure`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/gpu/vulkan_api.h"

namespace VekGfx::gpu {

struct VulkanInstanceSettings {
    std::vector<std::string> extensions;
    /// Asks for the validation layer and receives its messenger, which stays null when the layer is not installed.
    VkDebugUtilsMessengerEXT* debugMessenger = nullptr;
    /// Without one, warnings and errors go to the debugger output.
    PFN_vkDebugUtilsMessengerCallbackEXT debugCallback = nullptr;
    std::string applicationName;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
};

bool IsLayerAvailable(std::string_view name);

/// Null when there is no loader or no driver.
VkInstance CreateVulkanInstance(const VulkanInstanceSettings& settings);

/// Hands out descriptor sets from a growing list of pools, and takes them back all at once.
class DescriptorAllocator {
public:
    explicit DescriptorAllocator(VkDevice device);

    VkDescriptorSet AllocateSet(VkDescriptorSetLayout layout);
    void NextPool();
    void Reset();

private:
    VkDevice m_device;
    std::vector<DeviceObject<VkDescriptorPool, &VulkanFunctions::DestroyDescriptorPool>> m_pools;
    int32_t m_current = -1;
};

struct VulkanContext {
    VulkanContext() = default;
    VulkanContext(const VulkanContext&) = delete;
    VulkanContext& operator=(const VulkanContext&) = delete;
    ~VulkanContext();

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT debugMessenger = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceLimits limits{};
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    DeviceObject<VkCommandPool, &VulkanFunctions::DestroyCommandPool> commandPool;
    std::unique_ptr<DescriptorAllocator> descriptors;
};

/// A context on the first device, with one queue that can compute.
std::unique_ptr<VulkanContext> CreateVulkanContext(bool validate = false);

}  // namespace VekGfx::gpu
