/*
 * Builds the Vulkan context from the loader up to a compute queue, and takes it down again.
 * `CreateVulkanContext` fills one object step by step, from the instance over the devices to the
 * command pool and the descriptor allocator, each made from what came before. Vulkan is called
 * through the shared table `vk`, so the loader, instance and device functions have to be loaded in
 * that order. `DescriptorAllocator` then serves sets from its pools until `Reset` frees them all.
 */
#include "backend/gpu/context.h"

#include <algorithm>

#include "vekplatform/host/debug_output.h"

namespace VekGfx::gpu {
namespace {

constexpr char kValidationLayer[] = "VK_LAYER_KHRONOS_validation";
// A pool has both limits, which comes to six storage buffers a set on average. With seven buffers
// in each set, 600 descriptors cover 85 sets, fewer than the 100 allowed.
constexpr uint32_t kSetsPerPool = 100;
constexpr uint32_t kDescriptorsPerPool = 600;

/// The answer of a Vulkan query that is called once for the count and once for the items.
template <typename Item, typename Query>
std::vector<Item> Enumerate(Query query) {
    uint32_t count = 0;
    query(&count, nullptr);
    std::vector<Item> items(count);
    query(&count, items.data());
    // The second call writes back how many items it filled in. If 3 were announced and 2 written,
    // the empty third one goes; a query that sets the count to 0 gets an empty list.
    items.resize(count);
    return items;
}

VkBool32 DebugMessageCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT,
                              const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        OutputDebugStringA(data->pMessage);
        OutputDebugStringA("\n");
    }
    // VK_TRUE would make the Vulkan call that set off the message fail.
    return VK_FALSE;
}

VkDebugUtilsMessengerEXT CreateMessenger(VkInstance instance, PFN_vkDebugUtilsMessengerCallbackEXT callback) {
    const VkDebugUtilsMessengerCreateInfoEXT description{
        .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
        .messageSeverity =
            VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
        .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT,
        .pfnUserCallback = callback ? callback : DebugMessageCallback};
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    const bool made = vk.CreateDebugUtilsMessengerEXT(instance, &description, nullptr, &messenger) == VK_SUCCESS;
    return made ? messenger : VK_NULL_HANDLE;
}

VkPhysicalDevice FirstPhysicalDevice(VkInstance instance) {
    const auto devices = Enumerate<VkPhysicalDevice>(
        [&](uint32_t* count, VkPhysicalDevice* items) { Check(vk.EnumeratePhysicalDevices(instance, count, items)); });
    if (devices.empty())
        throw GpuFailure("There is no Vulkan device.");
    return devices.front();
}

uint32_t FirstComputeFamily(VkPhysicalDevice device) {
    const auto families = Enumerate<VkQueueFamilyProperties>([&](uint32_t* count, VkQueueFamilyProperties* items) {
        vk.GetPhysicalDeviceQueueFamilyProperties(device, count, items);
    });
    const auto found =
        std::ranges::find_if(families, [](const auto& family) { return family.queueFlags & VK_QUEUE_COMPUTE_BIT; });
    if (found == families.end())
        throw GpuFailure("The device cannot compute.");
    // The position in the list is the family index that Vulkan expects. A family that can compute
    // can also copy, so one queue does for both shaders and buffer copies.
    return static_cast<uint32_t>(found - families.begin());
}

VkDevice CreateDevice(VkPhysicalDevice physicalDevice, uint32_t queueFamily) {
    // Every feature that the device reports is turned on, so nothing asked for here can be
    // unsupported.
    VkPhysicalDeviceFeatures features;
    vk.GetPhysicalDeviceFeatures(physicalDevice, &features);
    const float priority = 1.0f;
    const VkDeviceQueueCreateInfo queue{.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                        .queueFamilyIndex = queueFamily,
                                        .queueCount = 1,
                                        .pQueuePriorities = &priority};
    const VkDeviceCreateInfo description{.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                         .queueCreateInfoCount = 1,
                                         .pQueueCreateInfos = &queue,
                                         .pEnabledFeatures = &features};
    VkDevice device = VK_NULL_HANDLE;
    Check(vk.CreateDevice(physicalDevice, &description, nullptr, &device));
    LoadDeviceFunctions(device);
    return device;
}

}  // namespace

bool IsLayerAvailable(std::string_view name) {
    if (!LoadVulkanLoader())
        return false;
    const auto layers = Enumerate<VkLayerProperties>([](uint32_t* count, VkLayerProperties* items) {
        // Error codes are negative. VK_INCOMPLETE is positive and keeps the items that were
        // written, while an error leaves an empty list and so the answer false.
        if (vk.EnumerateInstanceLayerProperties(count, items) < VK_SUCCESS)
            *count = 0;
    });
    return std::ranges::any_of(layers, [&](const VkLayerProperties& layer) { return name == layer.layerName; });
}

// Null also stands for a refused instance, for example when an extension in the settings is not
// supported.
VkInstance CreateVulkanInstance(const VulkanInstanceSettings& settings) {
    if (!LoadVulkanLoader())
        return VK_NULL_HANDLE;

    const bool validate = settings.debugMessenger && IsLayerAvailable(kValidationLayer);
    std::vector<const char*> extensions;
    extensions.reserve(settings.extensions.size() + 1);
    for (const std::string& name : settings.extensions)
        extensions.push_back(name.c_str());
    if (validate)
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    const char* const layer = kValidationLayer;
    const VkApplicationInfo application{
        .sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
        .pApplicationName = settings.applicationName.c_str(),
        .applicationVersion = VK_MAKE_VERSION(settings.majorVersion, settings.minorVersion, 0),
        .apiVersion = VK_API_VERSION_1_1};
    const VkInstanceCreateInfo description{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                           .pApplicationInfo = &application,
                                           .enabledLayerCount = validate ? 1u : 0u,
                                           .ppEnabledLayerNames = &layer,
                                           .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
                                           .ppEnabledExtensionNames = extensions.data()};
    VkInstance instance = VK_NULL_HANDLE;
    if (vk.CreateInstance(&description, nullptr, &instance) != VK_SUCCESS)
        return VK_NULL_HANDLE;

    LoadInstanceFunctions(instance);
    // Needs the instance functions loaded just above. Without the layer nothing is written, so the
    // caller has to set the handle to null beforehand.
    if (validate)
        *settings.debugMessenger = CreateMessenger(instance, settings.debugCallback);
    return instance;
}

DescriptorAllocator::DescriptorAllocator(VkDevice device) : m_device(device) {
    NextPool();
}

// Sets are not freed one by one. A full pool is left behind for the next one and the request is
// repeated once; if that fails too, `Check` gets the error.
VkDescriptorSet DescriptorAllocator::AllocateSet(VkDescriptorSetLayout layout) {
    VkDescriptorSet set = VK_NULL_HANDLE;
    const auto allocate = [&] {
        const VkDescriptorSetAllocateInfo description{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
                                                      .descriptorPool = m_pools[m_current].get(),
                                                      .descriptorSetCount = 1,
                                                      .pSetLayouts = &layout};
        return vk.AllocateDescriptorSets(m_device, &description, &set);
    };
    VkResult result = allocate();
    if (result == VK_ERROR_OUT_OF_POOL_MEMORY) {
        NextPool();
        result = allocate();
    }
    Check(result);
    return set;
}

void DescriptorAllocator::NextPool() {
    // `m_current` starts at -1, so the first call finds 0 == 0 and makes a pool. With two pools
    // after `Reset`, 0 + 1 is not 2, and the second pool is used again instead of a third being
    // made.
    if (m_current + 1 == std::ssize(m_pools)) {
        const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kDescriptorsPerPool};
        m_pools.emplace_back(m_device, vk.CreateDescriptorPool,
                             VkDescriptorPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                                        .maxSets = kSetsPerPool,
                                                        .poolSizeCount = 1,
                                                        .pPoolSizes = &size});
    }
    // Moved on last, so that a pool that could not be made leaves the index as it was.
    ++m_current;
}

// All sets handed out so far become invalid, so the device must have finished the work that uses
// them. The pools stay for reuse.
void DescriptorAllocator::Reset() {
    for (const auto& pool : m_pools)
        vk.ResetDescriptorPool(m_device, pool.get(), 0);  // Cannot fail.
    m_current = 0;
}

// Both kinds of pool need the living device, and the members' own destructors would run only after
// this body, too late for them. The null checks let a partly built context be taken down as well.
VulkanContext::~VulkanContext() {
    descriptors.reset();
    commandPool = {};
    if (device)
        vk.DestroyDevice(device, nullptr);
    if (debugMessenger)
        vk.DestroyDebugUtilsMessengerEXT(instance, debugMessenger, nullptr);
    if (instance)
        vk.DestroyInstance(instance, nullptr);
}

std::unique_ptr<VulkanContext> CreateVulkanContext(bool validate) {
    // Made first, so that a failure in a later step destroys what the earlier ones created.
    auto context = std::make_unique<VulkanContext>();
    context->instance = CreateVulkanInstance({.debugMessenger = validate ? &context->debugMessenger : nullptr});
    if (!context->instance)
        throw GpuFailure("There is no Vulkan loader or driver.");

    context->physicalDevice = FirstPhysicalDevice(context->instance);
    VkPhysicalDeviceProperties properties;
    vk.GetPhysicalDeviceProperties(context->physicalDevice, &properties);
    context->limits = properties.limits;

    const uint32_t family = FirstComputeFamily(context->physicalDevice);
    context->device = CreateDevice(context->physicalDevice, family);
    vk.GetDeviceQueue(context->device, family, 0, &context->queue);

    const VkCommandPoolCreateInfo pool{
        .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
        .flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
        .queueFamilyIndex = family};
    context->commandPool = {context->device, vk.CreateCommandPool, pool};
    context->descriptors = std::make_unique<DescriptorAllocator>(context->device);
    return context;
}

}  // namespace VekGfx::gpu
