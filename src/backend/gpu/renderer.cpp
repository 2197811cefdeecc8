// The exported functions of the GPU rasterizer, around the one renderer of the process.
#include <algorithm>
#include <filesystem>

#include "backend/gpu/rasterizer.h"
#include "vekgfx/gpu.h"

namespace VulkanRenderer {
namespace {

using namespace VekGfx::gpu;

constexpr char kShaderFolder[] = "Shaders";
constexpr uint8_t kBlank = 0xFF;

struct Renderer {
    Renderer(const std::string& folder, ImageLayout imageLayout)
        : layout(imageLayout), rasterizer(*context, folder + kShaderFolder + "/", layout), scene(*context) {}

    std::unique_ptr<VulkanContext> context = CreateVulkanContext();
    ImageLayout layout;
    Rasterizer rasterizer;
    Scene scene;
    bool frameOpen = false;
    std::span<const uint8_t> image;  ///< Empty while it is blank.
};

// Only `ShutDown` deletes it: at the end of the process the driver may be gone before our destructors run.
Renderer* renderer = nullptr;

bool FrameIsOpen() {
    return renderer && renderer->frameOpen;
}

Renderer* MakeRenderer(const char* folder, int width, int height, int rowBytes) {
    if (!folder || width <= 0 || height <= 0 || rowBytes <= 0 || rowBytes % sizeof(uint32_t) != 0)
        return nullptr;
    try {
        return new Renderer(
            folder, {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(rowBytes)});
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

bool IsVulkanSupported(const char* folder) {
    return folder && LoadVulkanLoader() && std::filesystem::exists(std::string(folder) + kShaderFolder);
}

void Init(const char* folder, int width, int height, int rowBytes) {
    if (!renderer)
        renderer = MakeRenderer(folder, width, height, rowBytes);
    if (!renderer)
        return;
    renderer->scene.Clear();
    renderer->frameOpen = true;
}

bool BeginObject(int pointCount, int color, int fillRule, int reserved1, int reserved2) {
    return FrameIsOpen() && renderer->scene.BeginObject(pointCount, {color, fillRule, reserved1, reserved2});
}

void WritePoints(const int32_t* points, const unsigned char* nodeTypes, int count) {
    if (FrameIsOpen())
        renderer->scene.WritePoints(points, nodeTypes, count);
}

void Render(MATRIX transform) {
    if (!FrameIsOpen())
        return;
    renderer->frameOpen = false;
    try {
        renderer->image = renderer->rasterizer.Render(renderer->scene, transform);
    } catch (const std::exception&) {
        renderer->image = {};
    }
}

void CopyBack(unsigned char* destination, int) {
    if (!renderer || !destination)
        return;
    if (renderer->image.empty())
        std::fill_n(destination, renderer->layout.size(), kBlank);
    else
        std::ranges::copy(renderer->image, destination);
}

void ShutDown() {
    delete std::exchange(renderer, nullptr);
}

}  // namespace VulkanRenderer
