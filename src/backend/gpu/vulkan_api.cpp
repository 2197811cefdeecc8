#include "backend/gpu/vulkan_api.h"

#include "vekplatform/host/library.h"

#define VEKGFX_LOOK_UP(name) vk.name = reinterpret_cast<PFN_vk##name>(lookUp("vk" #name));

namespace VekGfx::gpu {

VulkanFunctions vk;

bool LoadVulkanLoader() {
    // Never closed: a host may shut the renderer down from a static destructor of its own.
    static auto* const loader = new TamUtils::TamLibrary;
    if (loader->IsLoaded())
        return vk.CreateInstance != nullptr;
    if (!loader->Load(u"vulkan-1"))
        return false;

    vk.GetInstanceProcAddr = loader->GetFunction<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr");
    if (!vk.GetInstanceProcAddr)
        return false;
    const auto lookUp = [](const char* name) { return vk.GetInstanceProcAddr(nullptr, name); };
    VEKGFX_VULKAN_GLOBAL_FUNCTIONS(VEKGFX_LOOK_UP)
    return vk.CreateInstance != nullptr;
}

void LoadInstanceFunctions(VkInstance instance) {
    const auto lookUp = [&](const char* name) { return vk.GetInstanceProcAddr(instance, name); };
    VEKGFX_VULKAN_INSTANCE_FUNCTIONS(VEKGFX_LOOK_UP)
}

void LoadDeviceFunctions(VkDevice device) {
    const auto lookUp = [&](const char* name) { return vk.GetDeviceProcAddr(device, name); };
    VEKGFX_VULKAN_DEVICE_FUNCTIONS(VEKGFX_LOOK_UP)
}

}  // namespace VekGfx::gpu
