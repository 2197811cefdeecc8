// Draws a rosette of translucent petals with the GPU rasterizer and saves it as a PNG.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "vekgfx/gpu.h"
#include "vekplatform/curve/polycurve.h"

namespace {

constexpr int kSize = 768;
constexpr int kPetals = 18;

// The channels follow one cosine, a third of a turn apart, and stay between 25 and 255, so each
// fits its byte. An angle of 0 gives red 255 and green and blue 82. The top byte is the alpha,
// 0x60 out of 0xFF.
int ColorOfHue(double angle) {
    const auto channel = [&](int third) {
        return static_cast<int>(140 + 115 * std::cos(angle + third * 2 * std::numbers::pi / 3));
    };
    return 0x60 << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
}

bool AddPetal(double angle, double length) {
    VekCrv::Polycurve petal;
    petal.MoveTo({0, 0});
    petal.CubicTo({20000, 25000}, {70000, 35000}, {100000, 0});
    petal.CubicTo({70000, -35000}, {20000, -25000}, {0, 0});
    const double cosine = length * std::cos(angle);
    const double sine = length * std::sin(angle);
    // This turns and scales about the origin, where the petal begins and ends. The tip at (100000,
    // 0) moves to 100000 * length in the direction of the angle.
    petal.TransformPoints({cosine, -sine, 0, sine, cosine, 0});

    // The object announces its number of points, and exactly that many must follow; if it is
    // refused, none are written.
    if (!VulkanRenderer::BeginObject(petal.GetNumPoints(), ColorOfHue(angle), VulkanRenderer::kNonZero, 0, 0))
        return false;
    VulkanRenderer::WritePoints(&petal.GetPoints()->x, petal.GetNodeTypes(), petal.GetNumPoints());
    return true;
}

bool DrawRosette(const char* folder, std::vector<unsigned char>& pixels) {
    VulkanRenderer::Init(folder, kSize, kSize, 4 * kSize);
    bool accepted = true;
    // The longest petals come first, so the shorter rings are drawn over them. The rings start at
    // 30, 19.8 and 9.9 degrees, which keeps their petals from lining up.
    for (const double length : {1.0, 0.66, 0.33}) {
        for (int i = 0; i < kPetals; ++i)
            accepted &= AddPetal(2 * std::numbers::pi * (i + 1.5 * length) / kPetals, length);
    }
    // A full petal reaches 368.64 pixels from the centre at 384, leaving a margin of about 15. The
    // negative scale turns y upwards in the picture.
    const double scale = 0.48 * kSize / 100000;
    VulkanRenderer::Render({scale, 0, kSize / 2.0, 0, -scale, kSize / 2.0});
    // The pixels have to be fetched before ShutDown ends the renderer.
    VulkanRenderer::CopyBack(pixels.data(), 0);
    VulkanRenderer::ShutDown();
    return accepted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vekgfx-gpu-rosette FOLDER/ OUTPUT.png   (FOLDER holds Shaders)\n", stderr);
        return 2;
    }
    // Four bytes for each pixel, matching the row length of 4 * kSize that DrawRosette gives to
    // Init.
    std::vector<unsigned char> pixels(4 * kSize * kSize);
    if (!VulkanRenderer::IsVulkanSupported(argv[1]) || !DrawRosette(argv[1], pixels)) {
        std::fputs("There is no Vulkan device, or the shaders are missing.\n", stderr);
        return 1;
    }
    png_image image{.version = PNG_IMAGE_VERSION, .width = kSize, .height = kSize, .format = PNG_FORMAT_BGRA};
    if (!png_image_write_to_file(&image, argv[2], 0, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], image.message);
        return 1;
    }
    return 0;
}
