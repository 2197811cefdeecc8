/*
 * Turns a SPIR-V file into a compute pipeline and records its dispatch. `CreateComputePipeline`
 * makes the set layout, then the pipeline layout that refers to it, then the pipeline, whose
 * shader file is read and checked on the way. `Dispatch` later binds that pipeline and a
 * descriptor set in a command buffer.
 */
#include "backend/gpu/pipeline.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace VekGfx::gpu {
namespace {

constexpr uint32_t kSpirvMagic = 0x07230203;

std::string ReadBinaryFile(const std::string& path) {
    std::ostringstream bytes;
    // A file that cannot be opened puts nothing into `bytes`, so it comes back as an empty string,
    // which `ReadShader` turns into a failure.
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return std::move(bytes).str();
}

std::vector<uint32_t> ReadShader(const std::string& path) {
    const std::string bytes = ReadBinaryFile(path);
    // SPIR-V is a row of 32-bit words, so 10 bytes cannot be a whole module. Ruling out the empty
    // file also makes `words.front()` valid below.
    if (bytes.empty() || bytes.size() % sizeof(uint32_t) != 0)
        throw GpuFailure("A shader file is missing or cut off.");
    std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
    std::memcpy(words.data(), bytes.data(), bytes.size());
    if (words.front() != kSpirvMagic)
        throw GpuFailure("A shader file is no SPIR-V module.");
    return words;
}

decltype(ComputePipeline::setLayout) CreateStorageSetLayout(VkDevice device, uint32_t count) {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    bindings.reserve(count);
    // Binding numbers run from 0 to `count` - 1 without gaps, and the shader has to declare its
    // buffers with the same numbers.
    for (uint32_t binding = 0; binding < count; ++binding)
        bindings.push_back({binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT});
    return {device, vk.CreateDescriptorSetLayout,
            VkDescriptorSetLayoutCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                            .bindingCount = count,
                                            .pBindings = bindings.data()}};
}

// Leaves out the cache and the count, so that it takes the same four arguments as the other create
// functions handed to the device objects.
VkResult CreateOnePipeline(VkDevice device, const VkComputePipelineCreateInfo* description,
                           const VkAllocationCallbacks* allocator, VkPipeline* pipeline) {
    return vk.CreateComputePipelines(device, VK_NULL_HANDLE, 1, description, allocator, pipeline);
}

decltype(ComputePipeline::pipeline) CreatePipelineFromFile(const PipelineFactory& factory, std::string_view fileName,
                                                           VkPipelineLayout layout) {
    const std::vector<uint32_t> code = ReadShader(factory.shaderFolder + std::string(fileName));
    // Only needed while the pipeline is made; it is destroyed on return.
    const DeviceObject<VkShaderModule, &VulkanFunctions::DestroyShaderModule> shader(
        factory.device, vk.CreateShaderModule,
        VkShaderModuleCreateInfo{.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                 .codeSize = code.size() * sizeof(uint32_t),
                                 .pCode = code.data()});

    // The height is built into the pipeline, so another image height needs new pipelines.
    const VkSpecializationMapEntry height{.constantID = 0, .offset = 0, .size = sizeof factory.imageHeight};
    const VkSpecializationInfo constants{1, &height, sizeof factory.imageHeight, &factory.imageHeight};
    return {factory.device, CreateOnePipeline,
            VkComputePipelineCreateInfo{.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO,
                                        .stage = {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                                                  .stage = VK_SHADER_STAGE_COMPUTE_BIT,
                                                  .module = shader.get(),
                                                  .pName = "main",
                                                  .pSpecializationInfo = &constants},
                                        .layout = layout}};
}

}  // namespace

// Only records; the work starts when the command buffer is submitted. Push constants and barriers
// are left to the caller, and `set` must match `setLayout`.
void ComputePipeline::Dispatch(VkCommandBuffer commands, VkDescriptorSet set, uint32_t groupsAcross,
                               uint32_t groupsDown) const {
    vk.CmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.get());
    vk.CmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, layout.get(), 0, 1, &set, 0, nullptr);
    vk.CmdDispatch(commands, groupsAcross, groupsDown, 1);
}

ComputePipeline CreateComputePipeline(const PipelineFactory& factory, std::string_view fileName, uint32_t bindings,
                                      uint32_t pushBytes) {
    ComputePipeline made;
    made.setLayout = CreateStorageSetLayout(factory.device, bindings);
    // With `pushBytes` of 0 the range is not passed on, since Vulkan demands a size above 0.
    const VkPushConstantRange range{VK_SHADER_STAGE_COMPUTE_BIT, 0, pushBytes};
    made.layout = {factory.device, vk.CreatePipelineLayout,
                   VkPipelineLayoutCreateInfo{.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                              .setLayoutCount = 1,
                                              .pSetLayouts = &made.setLayout.get(),
                                              .pushConstantRangeCount = pushBytes > 0 ? 1u : 0u,
                                              .pPushConstantRanges = &range}};
    made.pipeline = CreatePipelineFromFile(factory, fileName, made.layout.get());
    return made;
}

}  // namespace VekGfx::gpu
