// The base of the GPU tests: they run under the validation layer with its synchronisation checks, which must be silent.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/gpu/context.h"
#include "vekgfx/gpu.h"

class ValidatedTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 1);
        // The global data of the driver and the layer would look leaked once the last instance had unloaded them.
        [[maybe_unused]] static volatile VkInstance kept = VekGfx::gpu::CreateVulkanInstance({});
    }

    void SetUp() override {
        // The layer reports on standard output.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(VekGfx::gpu::IsLayerAvailable("VK_LAYER_KHRONOS_validation"));
    }

    void TearDown() override {
        VulkanRenderer::ShutDown();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
};
