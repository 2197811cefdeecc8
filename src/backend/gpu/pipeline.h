// Compute pipelines made from SPIR-V files.
#pragma once

#include <string>
#include <string_view>

#include "backend/gpu/context.h"

namespace VekGfx::gpu {

struct PipelineFactory {
    VkDevice device;
    std::string shaderFolder;  ///< Ends in a separator.
    uint32_t imageHeight = 1;  ///< The shaders' one specialisation constant.
};

struct ComputePipeline {
    DeviceObject<VkDescriptorSetLayout, &VulkanFunctions::DestroyDescriptorSetLayout> setLayout;
    DeviceObject<VkPipelineLayout, &VulkanFunctions::DestroyPipelineLayout> layout;
    DeviceObject<VkPipeline, &VulkanFunctions::DestroyPipeline> pipeline;

    void Dispatch(VkCommandBuffer commands, VkDescriptorSet set, uint32_t groupsAcross, uint32_t groupsDown) const;
};

/// A pipeline with `bindings` storage buffers and `pushBytes` of push constants.
/// Throws `GpuFailure` when the file is missing or is no SPIR-V module.
ComputePipeline CreateComputePipeline(const PipelineFactory& factory, std::string_view fileName, uint32_t bindings,
                                      uint32_t pushBytes);

}  // namespace VekGfx::gpu
