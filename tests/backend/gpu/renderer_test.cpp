/*
 * Draws lists of shapes through the Vulkan renderer and compares the images with ones worked out
 * by hand, or with what Skia draws of the same shapes. Most tests go through RenderOnGpu; the
 * later ones also call Init, BeginObject, WritePoints, Render and CopyBack themselves, to check
 * limits and order. The renderer is global, so a call may meet one that an earlier call started.
 * The fixture shuts it down after each test and fails the test if anything was printed meanwhile.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "backend/gpu/validated_test.h"
#include "support/gpu_scene.h"
#include "support/platform/paths.h"
#include "support/platform/picture_match.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/rounding.h"

namespace {

using namespace support;
using namespace VulkanRenderer;
using VekGfx::gpu::vk;
using Shapes = std::vector<GpuShape>;

using GpuRenderer = ValidatedTest;

// Neither side is a multiple of 4, so tiles whose side is a larger power of two do not fit evenly
// and the image cuts the last ones.
constexpr tagSIZE kSize{203, 150};
constexpr Tolerance kApartFromEdges{.levels = 2, .radius = 1, .outliers = 0.002};
// The third and sixth numbers are the shift. A coordinate of 150 lands at 1.5 pixels, so whole
// numbers can describe partly covered pixels.
constexpr MATRIX kHundredths{0.01, 0, 0, 0, 0.01, 0};

GpuShape Rectangle(int left, int bottom, int right, int top, uint32_t color = 0xFF000000) {
    GpuShape shape{.color = color};
    shape.path.CreateRectangleSubpath({left, top, right, bottom});
    return shape;
}

/// An open polygon that goes `turns` times round its centre.
GpuShape Star(tagPOINT centre, double radius, int corners, int turns, uint32_t color, int fillRule = kEvenOdd) {
    GpuShape shape{.color = color, .fillRule = fillRule};
    for (int i = 0; i < corners; ++i) {
        // Five corners in two turns lie 144 degrees apart and make a pentagram, whose middle is
        // wound twice: a hole under kEvenOdd, filled under kNonZero.
        const double angle = 2 * std::numbers::pi * i * turns / corners;
        shape.path.PushBack(
            {centre.x + vek::Round(radius * std::cos(angle)), centre.y + vek::Round(radius * std::sin(angle))},
            i == 0 ? vek::kOpenStartNode : vek::kLineNode);
    }
    return shape;
}

Picture Blank(tagSIZE size = kSize) {
    return {size.cx, size.cy};
}

TEST_F(GpuRenderer, RectanglesAreExactAndInOrder) {
    // Thousands of them, over tile borders and every side of the image, and some wholly outside.
    Shapes shapes;
    Picture expected = Blank();
    for (int i = 0; i < 3000; ++i) {
        // Left runs from -60 to 239 and bottom from -60 to 190. For i = 1 the rectangle spans -23
        // to -21 and -7 to -5, wholly outside; for i = 2 it spans 14 to 17 and 46 to 49.
        const int left = i * 37 % 300 - 60;
        const int bottom = i * 53 % 251 - 60;
        const int right = left + 1 + i % 47;
        const int top = bottom + 1 + i % 41;
        // The product is unsigned and may wrap; the OR keeps the colour opaque, so a later
        // rectangle simply replaces what lies below.
        const uint32_t color = 0xFF000000 | i * 0x9E3779u;
        shapes.push_back(Rectangle(left, bottom, right, top, color));
        for (int y = std::max(bottom, 0); y < std::min(top, kSize.cy); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, kSize.cx); ++x)
                expected.At(x, y) = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
        }
    }
    // Anything left over from one frame would show in the next.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(PicturesMatch(RenderOnGpu(shapes, kSize), expected));
}

TEST_F(GpuRenderer, PartCoverageAndAlphaBlend) {
    const Shapes shapes = {Rectangle(150, 100, 300, 225), Rectangle(500, 100, 600, 200, 0x400000FF)};
    const Picture picture = RenderOnGpu(shapes, kSize, kHundredths);
    // The first rectangle spans 1.5 to 3 across and 1 to 2.25 up: half of pixel (1, 1), the whole
    // of (2, 1) and a quarter of (2, 2).
    EXPECT_NEAR(picture.At(1, 1).red, 255 / 2.0, 1);
    EXPECT_EQ(picture.At(2, 1).red, 0);
    EXPECT_NEAR(picture.At(2, 2).red, 255 * 3 / 4.0, 1);
    // An alpha of 0x40 is 64 of 255, so blue over white leaves 255 - 64 = 191 in red and green.
    EXPECT_EQ(picture.At(5, 1), (Rgba{191, 191, 255}));
}

TEST_F(GpuRenderer, PathsAgreeWithSkiaUnderTransforms) {
    GpuShape rings{.color = 0xFF2060C0};
    for (const double radius : {6000, 4000, 1500})
        rings.path.CreateCircleSubpath({7000, 7000}, radius);
    GpuShape loop{.color = 0xFF20A040, .fillRule = kNonZero};
    loop.path.MoveTo({9000, 500});
    loop.path.CubicTo({30000, 16000}, {0, 16000}, {19000, 1500});
    const Shapes shapes = {rings, loop, Star({15000, 10000}, 6000, 5, 2, 0xFFD02020),
                           Star({3000, 3000}, 4500, 7, 3, 0xFFE0A000, kNonZero),
                           Star({18000, 3000}, 2500, 301, 1, 0xFF800080)};

    // In turn: plain scaling, unequal scales with a shift, a turn of about 32 degrees, and a
    // mirror. The mirror reverses the direction of the outlines, so windings change sign and
    // kNonZero must accept negative ones.
    const MATRIX transforms[] = {kHundredths,
                                 {0.025, 0, -120.3, 0, 0.015, -40.7},
                                 {0.008, -0.005, 60, 0.005, 0.008, -30},
                                 {-0.01, 0, 200, 0, 0.01, 0}};
    for (const MATRIX& transform : transforms) {
        EXPECT_TRUE(PicturesMatch(RenderOnGpu(shapes, kSize, transform), RenderWithSkia(shapes, kSize, transform),
                                  kApartFromEdges));
    }
}

TEST_F(GpuRenderer, FramesWithNothingToShowAreWhite) {
    GpuShape controlsOnly;
    for (int i = 0; i < 5; ++i)
        controlsOnly.path.PushBack({i * 20, i * i * 5}, vek::kNodeControl);
    // No shape, an empty path, control nodes without a start, a rectangle of no height, and one to
    // the right of the image.
    const Shapes frames[] = {{}, {GpuShape()}, {controlsOnly}, {Rectangle(5, 9, 90, 9)}, {Rectangle(300, 0, 400, 90)}};
    for (const Shapes& shapes : frames) {
        // A black square is drawn first, so that an image left from the frame before cannot pass
        // for a white one.
        ASSERT_FALSE(RenderOnGpu(Shapes{Rectangle(0, 0, 9, 9)}, kSize).At(1, 1).red);
        EXPECT_TRUE(PicturesMatch(RenderOnGpu(shapes, kSize), Blank()));
    }
    EXPECT_TRUE(PicturesMatch(RenderOnGpu(Shapes{Rectangle(0, 0, 9, 9)}, kSize, {NAN, 0, 0, 0, 1e300, 0}), Blank()));
}

TEST_F(GpuRenderer, AnObjectNeverJoinsTheOneBefore) {
    Shapes shapes = {Rectangle(10, 10, 40, 40), Rectangle(100, 100, 140, 140)};
    // The expected picture is taken before the first node of the second square loses its start
    // type. The square must still begin an outline of its own, with no edge from the first square.
    const Picture expected = RenderWithSkia(shapes, kSize);
    shapes[1].path.types().front() = vek::kCurveNode;
    EXPECT_TRUE(PicturesMatch(RenderOnGpu(shapes, kSize), expected));
}

TEST_F(GpuRenderer, MoreTileEntriesThanCrossings) {
    constexpr tagSIZE kWide{4000, 50};
    Shapes shapes;
    // Each rectangle is one row high and has two crossings there, yet it runs over nearly 4000
    // columns of tiles. Room reckoned from crossings alone would be too small.
    for (int y = 0; y < kWide.cy; ++y)
        shapes.push_back(Rectangle(y, y, kWide.cx - y, y + 1));
    EXPECT_TRUE(PicturesMatch(RenderOnGpu(shapes, kWide), RenderWithSkia(shapes, kWide)));
}

TEST_F(GpuRenderer, TheMostObjects) {
    constexpr tagSIZE kLarge{600, 450};
    Shapes shapes;
    for (int i = 0; i < kMaxObjects; ++i) {
        const tagPOINT at{i % 200 * 3, i / 200 * 3};
        // The squares are 2 pixels wide at a pitch of 3, so they do not overlap. The product i *
        // 559 stays below 2^24 up to i = 30012, and so gives distinct colours without touching the
        // alpha.
        shapes.push_back(Rectangle(at.x, at.y, at.x + 2, at.y + 2, 0xFF000000 | i * 559));
    }
    EXPECT_TRUE(PicturesMatch(RenderOnGpu(shapes, kLarge), RenderWithSkia(shapes, kLarge)));
    // One object too many is an exception, unlike too many crossings, which give a white image.
    shapes.push_back(shapes.back());
    EXPECT_THROW(RenderOnGpu(shapes, kLarge), std::runtime_error);
}

TEST_F(GpuRenderer, TheMostObjectsInOneTile) {
    // A software device leaves a long loop early, which would lose the objects on top.
    constexpr tagSIZE kTile{64, 64};
    Shapes shapes;
    for (int i = 0; i < kMaxObjects; ++i) {
        // 61 and 3 have no common factor, so the places repeat after 183 objects. The last 183
        // cover them all again and decide the picture.
        const tagPOINT at{i % 61, i % 3};
        shapes.push_back(Rectangle(at.x, at.y, at.x + 2, at.y + 1, 0xFF000000 | i * 559));
    }
    EXPECT_TRUE(PicturesMatch(RenderOnGpu(shapes, kTile), RenderWithSkia(shapes, kTile)));
}

TEST_F(GpuRenderer, TensOfThousandsOfCrossingsOnOneScanline) {
    constexpr tagSIZE kStrip{100, 1};
    GpuShape comb;
    // The copies put 80000 crossings on the row, more than 16 bits can count. Their number is
    // even, so they cancel out, and only the rectangle at 90, which comes after them, may show.
    for (int i = 0; i < 40000; ++i)
        comb.path.CreateRectangleSubpath({1, 1, 2, 0});
    comb.path.CreateRectangleSubpath({90, 1, 95, 0});
    EXPECT_TRUE(
        PicturesMatch(RenderOnGpu(Shapes{comb}, kStrip), RenderWithSkia(Shapes{Rectangle(90, 0, 95, 1)}, kStrip)));
}

TEST_F(GpuRenderer, TheMostPointsAndMoreSegmentsThanThat) {
    // Each polygon gains a closing segment. Coarser ones have the same picture and are quicker for Skia.
    constexpr MATRIX kFine{1e-5, 0, 0, 0, 1e-5, 0};
    Shapes fine;
    Shapes coarse;
    for (int i = 0; i < 12; ++i) {
        const tagPOINT centre{2500000 + i % 4 * 5000000, 2500000 + i / 4 * 5000000};
        // The division rounds down, so the twelve stars together stay below kPointLimit. At this
        // scale each has a radius of 22 pixels.
        fine.push_back(Star(centre, 2200000, (kPointLimit - 1) / 12, 1, 0xFF000000 | i * 0x112233));
        coarse.push_back(Star(centre, 2200000, 100, 1, fine.back().color));
    }
    EXPECT_TRUE(PicturesMatch(RenderOnGpu(fine, kSize, kFine), RenderWithSkia(coarse, kSize, kFine), kApartFromEdges));

    Init("", 0, 0, 0);
    // The limit itself is already too many, and the refusal must not use up any of the room for
    // the next object.
    EXPECT_FALSE(BeginObject(kPointLimit, 0, kEvenOdd, 0, 0));
    EXPECT_TRUE(BeginObject(kPointLimit - 1, 0, kEvenOdd, 0, 0));
}

TEST_F(GpuRenderer, TooManyCrossingsEndInAWhiteImage) {
    constexpr tagSIZE kTall{8, 30000};
    // The second count is a little over 2^32, and must not pass for a small one.
    for (const int edges : {1000, 35792}) {
        GpuShape zigzag;
        // Each edge, the closing one included, crosses all 30000 rows. For 35792 edges that makes
        // 1,073,760,000, and four times that would wrap to 72,704 in 32 bits.
        for (int i = 0; i < edges; ++i)
            zigzag.path.PushBack({i % 8, i % 2 * kTall.cy}, i == 0 ? vek::kOpenStartNode : vek::kLineNode);
        EXPECT_TRUE(PicturesMatch(RenderOnGpu(Shapes{zigzag}, kTall), Blank(kTall)));
    }
    // The renderer must still draw after giving up on a frame.
    EXPECT_EQ(RenderOnGpu(Shapes{Rectangle(0, 0, 4, 4)}, kTall).At(1, 1), Rgba());
}

/// Stands between the renderer and the device: counts the blocks of memory that are held, and refuses one of them.
struct MemoryWatch {
    static VkResult Allocate(VkDevice device, const VkMemoryAllocateInfo* wanted,
                             const VkAllocationCallbacks* allocator, VkDeviceMemory* memory) {
        // Requests count from 1, so a refusedRequest of 0 refuses none. A refused block is not
        // counted as held.
        if (++requests == refusedRequest)
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        ++held;
        return real.AllocateMemory(device, wanted, allocator, memory);
    }

    static void Free(VkDevice device, VkDeviceMemory memory, const VkAllocationCallbacks* allocator) {
        --held;
        real.FreeMemory(device, memory, allocator);
    }

    static inline VekGfx::gpu::VulkanFunctions real;
    static inline int held = 0;
    static inline int requests = 0;
    static inline int refusedRequest = 0;
};

TEST_F(GpuRenderer, FramesKeepNoMemoryAndSurviveARefusalOfAny) {
    const Shapes shapes = RandomCircles(20, kSize, 5, 40);
    const Picture first = RenderOnGpu(shapes, kSize);

    // The table is copied before its entries are replaced; otherwise Allocate and Free would call
    // themselves.
    MemoryWatch::real = vk;
    const vek::ScopedValue allocate(vk.AllocateMemory, MemoryWatch::Allocate);
    const vek::ScopedValue release(vk.FreeMemory, MemoryWatch::Free);
    const auto frameRefusing = [&](int request) {
        // The count of held blocks is not reset, so a block leaked by one frame also fails the
        // frames after it.
        MemoryWatch::requests = 0;
        MemoryWatch::refusedRequest = request;
        Picture picture = RenderOnGpu(shapes, kSize);
        EXPECT_EQ(MemoryWatch::held, 0) << request;
        return picture;
    };

    EXPECT_TRUE(PicturesMatch(frameRefusing(0), first));
    const int requestsPerFrame = MemoryWatch::requests;
    ASSERT_GT(requestsPerFrame, 0);
    // Each request of a frame is refused once. That frame must be white and hold nothing, and the
    // next one must be complete again.
    for (int request = 1; request <= requestsPerFrame; ++request) {
        EXPECT_TRUE(PicturesMatch(frameRefusing(request), Blank())) << request;
        EXPECT_TRUE(PicturesMatch(frameRefusing(0), first)) << request;
    }
}

TEST_F(GpuRenderer, CallsOutOfOrderDoNoHarm) {
    const GpuShape square = Rectangle(0, 0, 2, 2);
    const auto write = [&](int count) { WritePoints(&square.path.GetPoints()->x, square.path.GetNodeTypes(), count); };
    std::vector<uint8_t> bytes(4 * 4 * 4, 7);
    // No renderer exists yet, so these calls must do nothing and leave the sevens in the buffer.
    write(5);
    Render({});
    CopyBack(bytes.data(), 0);
    ShutDown();
    EXPECT_EQ(bytes.front(), 7);

    Init(BuildPath("").c_str(), 4, 4, 16);
    // A second Init must not change the running renderer: an image of 900 by 900 would overrun the
    // 64 bytes at CopyBack.
    Init("elsewhere", 900, 900, 3600);
    EXPECT_FALSE(BeginObject(-1, 0, kEvenOdd, 0, 0));
    EXPECT_FALSE(BeginObject(INT32_MAX, 0, kEvenOdd, 0, 0));
    EXPECT_TRUE(BeginObject(5, static_cast<int>(square.color), kEvenOdd, 0, 0));
    write(-1);
    write(INT32_MAX);
    write(5);
    Render({});
    EXPECT_FALSE(BeginObject(5, 0, kEvenOdd, 0, 0));
    // A second Render before CopyBack must have no effect. The square covers 4 pixels with three
    // zero bytes each, 12 in all; at twice the size it would fill the image and give 48.
    Render({2, 0, 0, 0, 2, 0});
    CopyBack(bytes.data(), 1);
    EXPECT_EQ(std::ranges::count(bytes, 0), 4 * 3);

    ShutDown();
    EXPECT_TRUE(PicturesMatch(RenderOnGpu(Shapes{square}, kSize), RenderWithSkia(Shapes{square}, kSize)));
}

TEST_F(GpuRenderer, AFailedInitLeavesNoRenderer) {
    const auto starts = [](const std::string& folder, int width, int height, int rowBytes) {
        Init(folder.c_str(), width, height, rowBytes);
        // An object without points is accepted only if a renderer is there. As a running renderer
        // ignores Init, the starts that must fail come before the one that succeeds.
        return BeginObject(0, 0, kEvenOdd, 0, 0);
    };
    const std::string good = BuildPath("");
    EXPECT_TRUE(IsVulkanSupported(good.c_str()));
    EXPECT_FALSE(IsVulkanSupported(SourcePath("").c_str()));
    // A name too long for the file system is an error that is thrown, whereas a folder without
    // shaders just answers false.
    EXPECT_THROW(IsVulkanSupported((std::string(300, 'n') + "/").c_str()), std::filesystem::filesystem_error);
    EXPECT_FALSE(starts(SourcePath(""), 4, 4, 16));
    EXPECT_FALSE(starts(good, 0, 4, 16));
    EXPECT_FALSE(starts(good, 4, 4, -16));
    EXPECT_FALSE(starts(good, 4, 4, 18)) << "Rows hold whole pixels.";
    EXPECT_FALSE(starts(good, INT32_MAX, INT32_MAX, 16));

    const std::string damaged = OutputPath("damaged/");
    // The copy below would fail on files that an earlier run has left.
    std::filesystem::remove_all(damaged);
    std::filesystem::create_directories(damaged);
    std::filesystem::copy(good + "Shaders", damaged + "Shaders");
    std::filesystem::resize_file(damaged + "Shaders/Poke.comp.spv", 0);
    EXPECT_FALSE(starts(damaged, 4, 4, 16));

    setenv("VK_ICD_FILENAMES", "no-such-driver.json", 1);
    EXPECT_FALSE(starts(good, 4, 4, 16));
    unsetenv("VK_ICD_FILENAMES");
    {
        const vek::ScopedValue noLoader(vk.CreateInstance, nullptr);
        EXPECT_FALSE(IsVulkanSupported(good.c_str()));
        EXPECT_FALSE(starts(good, 4, 4, 16));
    }
    EXPECT_TRUE(starts(good, 4, 4, 16));
}

}  // namespace
