// The way into Vulkan. The library does not link the loader: it opens it at run time and looks every function up.
#pragma once

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan_core.h>

#include <stdexcept>
#include <utility>

// clang-format off
#define VEKGFX_VULKAN_GLOBAL_FUNCTIONS(F) F(CreateInstance) F(EnumerateInstanceLayerProperties)

#define VEKGFX_VULKAN_INSTANCE_FUNCTIONS(F) \
    F(DestroyInstance) F(EnumeratePhysicalDevices) F(GetPhysicalDeviceProperties) F(GetPhysicalDeviceFeatures) \
    F(GetPhysicalDeviceQueueFamilyProperties) F(GetPhysicalDeviceMemoryProperties) F(CreateDevice) \
    F(GetDeviceProcAddr) F(CreateDebugUtilsMessengerEXT) F(DestroyDebugUtilsMessengerEXT)

#define VEKGFX_VULKAN_DEVICE_FUNCTIONS(F) \
    F(GetDeviceQueue) F(DestroyDevice) F(DeviceWaitIdle) F(QueueSubmit) \
    F(CreateShaderModule) F(DestroyShaderModule) F(CreateComputePipelines) F(DestroyPipeline) \
    F(CreatePipelineLayout) F(DestroyPipelineLayout) F(CreateDescriptorSetLayout) F(DestroyDescriptorSetLayout) \
    F(CreateDescriptorPool) F(DestroyDescriptorPool) F(ResetDescriptorPool) F(AllocateDescriptorSets) \
    F(UpdateDescriptorSets) F(CreateBuffer) F(DestroyBuffer) F(GetBufferMemoryRequirements) \
    F(AllocateMemory) F(FreeMemory) F(BindBufferMemory) F(MapMemory) \
    F(CreateCommandPool) F(DestroyCommandPool) F(AllocateCommandBuffers) F(FreeCommandBuffers) \
    F(BeginCommandBuffer) F(EndCommandBuffer) F(CmdBindPipeline) F(CmdBindDescriptorSets) F(CmdPushConstants) \
    F(CmdDispatch) F(CmdPipelineBarrier) F(CmdCopyBuffer) F(CmdFillBuffer)
// clang-format on

namespace VekGfx::gpu {

struct VulkanFunctions {
#define VEKGFX_DECLARE(name) PFN_vk##name name = nullptr;
    VEKGFX_DECLARE(GetInstanceProcAddr)
    VEKGFX_VULKAN_GLOBAL_FUNCTIONS(VEKGFX_DECLARE)
    VEKGFX_VULKAN_INSTANCE_FUNCTIONS(VEKGFX_DECLARE)
    VEKGFX_VULKAN_DEVICE_FUNCTIONS(VEKGFX_DECLARE)
#undef VEKGFX_DECLARE
};

/// The functions of the one instance and device that exist at a time.
extern VulkanFunctions vk;

/// Opens the loader, which then stays for the life of the process. Returns false when there is none.
bool LoadVulkanLoader();
void LoadInstanceFunctions(VkInstance instance);
void LoadDeviceFunctions(VkDevice device);

/// Whatever keeps the device from doing the work. It ends at the exported functions.
struct GpuFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void Check(VkResult result) {
    if (result < VK_SUCCESS)
        throw GpuFailure("A Vulkan call failed.");
}

/// Owns an object of a device; `kDestroy` names its destructor among the `VulkanFunctions`.
template <typename Handle, auto kDestroy>
class DeviceObject {
public:
    DeviceObject() = default;

    /// Makes the object with a function of the usual form (device, description, allocator, result).
    template <typename Create, typename Description>
    DeviceObject(VkDevice device, Create create, const Description& description) : m_device(device) {
        Handle handle = VK_NULL_HANDLE;
        Check(create(device, &description, nullptr, &handle));
        m_handle = handle;
    }

    DeviceObject(DeviceObject&& other) noexcept { *this = std::move(other); }

    DeviceObject& operator=(DeviceObject&& other) noexcept {
        std::swap(m_device, other.m_device);
        std::swap(m_handle, other.m_handle);
        return *this;
    }

    ~DeviceObject() {
        if (m_handle)
            (vk.*kDestroy)(m_device, m_handle, nullptr);
    }

    const Handle& get() const { return m_handle; }

private:
    VkDevice m_device = VK_NULL_HANDLE;
    Handle m_handle = VK_NULL_HANDLE;
};

}  // namespace VekGfx::gpu
