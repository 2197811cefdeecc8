// The GPU rasterizer: whole frames, from the first point written to the last pixel copied back.
#include "harness.h"
#include "support/gpu_scene.h"
#include "vekplatform/host/scope_exit.h"

namespace {

using namespace support;

// Draws circles on the GPU and with Skia at one size and transform and measures the first against
// the second, then the GPU's 20,000 circles against its own 2,000. Skia provides the reference
// picture in both benchmarks, outside the timed part in the second.
constexpr tagSIZE kSize{2048, 2048};
constexpr MATRIX kHundredths{0.01, 0, 0, 0, 0.01, 0};
constexpr int kRounds = 3;

std::vector<GpuShape> Circles(int count) {
    // Shapes are given in hundredths of a pixel: the bounds of 204,800 units come to 2048 pixels,
    // and the sizes 800 to 6400 to 8 to 64.
    return RandomCircles(count, {100 * kSize.cx, 100 * kSize.cy}, 800, 6400);
}

void RequireSameAsSkia(const Picture& picture, std::span<const GpuShape> shapes) {
    const std::string complaint = ComparePictures(picture, RenderWithSkia(shapes, kSize, kHundredths),
                                                  {.levels = 8, .radius = 1, .outliers = 0.01}, "gpu");
    bench::Require(complaint.empty(), complaint);
}

const bench::Registration kShapes("gpu/shapes", [] {
    // Declared first, so the renderer shuts down last, even when a failed comparison leaves by an
    // exception.
    const vek::ScopeExit shutDown(VulkanRenderer::ShutDown);
    const std::vector<GpuShape> shapes = Circles(20000);
    Picture picture;
    const bench::Times times = bench::Compare([&] { picture = RenderOnGpu(shapes, kSize, kHundredths); },
                                              [&] { RenderWithSkia(shapes, kSize, kHundredths); }, kRounds);
    RequireSameAsSkia(picture, shapes);
    return times;
});

const bench::Registration kGrowth("gpu/growth", [] {
    const vek::ScopeExit shutDown(VulkanRenderer::ShutDown);
    const std::vector<GpuShape> many = Circles(20000);
    const std::vector<GpuShape> few = Circles(2000);
    Picture large;
    Picture small;
    const bench::Times times = bench::Compare([&] { large = RenderOnGpu(many, kSize, kHundredths); },
                                              [&] { small = RenderOnGpu(few, kSize, kHundredths); }, kRounds);
    RequireSameAsSkia(large, many);
    RequireSameAsSkia(small, few);
    return times;
});

}  // namespace
