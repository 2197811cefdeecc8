// The quick paths of drawing give the very bytes of the general ones: mixing and reading coverage with the processor's
// wide vectors, span by span and shape by shape, and handing Skia a figure that its band holds without checking it.
#include "raster/draw/scanner.h"
#include "raster/span/arithmetic.h"
#include "raster_test.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/rasterizer.h"

namespace raster_test {
namespace {

constexpr int kChannels = 3;

bool HasWideVectors() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Turns the wide vectors off, however the test ends.
struct NarrowMixing {
    NarrowMixing() { vek::raster::AllowWideVectors(false); }
    ~NarrowMixing() { vek::raster::AllowWideVectors(true); }
};

// Coverage as shapes have it: runs of nothing and of full, with partial values and the ends of the range between.
Bytes RandomCoverage(size_t count, std::mt19937& random) {
    Bytes coverage(count);
    for (size_t i = 0; i < count;) {
        const size_t run = std::min<size_t>(count - i, 1 + random() % 40);
        const unsigned kind = random() % 4;
        for (size_t end = i + run; i < end; ++i) {
            constexpr uint8_t kEdges[] = {0, 1, 127, 128, 254, 255};
            coverage[i] = kind == 0   ? 0
                          : kind == 1 ? 255
                          : kind == 2 ? kEdges[random() % std::size(kEdges)]
                                      : static_cast<uint8_t>(random());
        }
    }
    return coverage;
}

template <typename Mix>
Bytes Mixed(const Bytes& start, bool wide, const Mix& mix) {
    Bytes target = start;
    const auto narrow = wide ? std::nullopt : std::make_optional<NarrowMixing>();
    mix(target.data());
    return target;
}

TEST(Mixing, WideSpansEqualTheGeneralPath) {
    if (!HasWideVectors())
        GTEST_SKIP() << "The processor has no 256-bit vectors.";
    std::mt19937 random(7);
    for (int trial = 0; trial < 400; ++trial) {
        const int32_t count = trial < 70 ? trial + 1 : 1 + static_cast<int32_t>(random() % 700);
        const Bytes start = RandomBytes(static_cast<size_t>(count) * kChannels, random());
        const Bytes source = RandomBytes(start.size(), random());
        const Bytes coverage = RandomCoverage(count, random);
        const vek::raster::Pixel color{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                       static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << count << " pixels");

        const auto withColor = [&](uint8_t* target) {
            vek::raster::MixColor(color, coverage.data(), target, count, kChannels);
        };
        EXPECT_EQ(Mixed(start, true, withColor), Mixed(start, false, withColor));
        const auto withSource = [&](uint8_t* target) {
            vek::raster::MixSpan(source.data(), coverage.data(), target, count, kChannels);
        };
        EXPECT_EQ(Mixed(start, true, withSource), Mixed(start, false, withSource));
        const auto ontoItself = [&](uint8_t* target) {
            vek::raster::MixSpan(target, coverage.data(), target, count, kChannels);
        };
        EXPECT_EQ(Mixed(start, true, ontoItself), start);
    }
}

// A span of no pixels touches none of its buffers, which may then be null.
TEST(Mixing, EmptySpansLeaveTheirBuffersAlone) {
    const vek::raster::Pixel color{1, 2, 3, 4};
    for (const bool wide : {true, false}) {
        const auto narrow = wide ? std::nullopt : std::make_optional<NarrowMixing>();
        for (const int channels : {1, 3, 4}) {
            vek::raster::MixSpan(nullptr, nullptr, nullptr, 0, channels);
            vek::raster::MixColor(color, nullptr, nullptr, 0, channels);
        }
    }
}

// Turns the scanner's shortcut for figures that its band holds off, however the test ends.
struct CheckedBands {
    CheckedBands() { vek::raster::AllowBandShortcuts(false); }
    ~CheckedBands() { vek::raster::AllowBandShortcuts(true); }
};

enum class Path { Wide, Narrow, CheckedBands };

struct Sheet {
    int width;
    int height;
    int largestRadius;
    int shapes;
};

constexpr Sheet kSmallSheet{301, 203, 120, 90};
// Its shapes take more than one band of coverage.
constexpr Sheet kLargeSheet{1500, 900, 700, 12};

// Curved blobs and straight polygons of every size, filled by either rule or drawn as hairlines, smoothed or not, in
// random colours, through clip rectangles, clip shapes and opacities.
Bytes DrawShapes(unsigned seed, Path path, const Sheet& sheet = kSmallSheet) {
    const int width = sheet.width;
    const int height = sheet.height;
    constexpr int kUnits = 16;
    std::mt19937 random(seed);
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    const RasterPtr page = RasterFromBytes(kRasterBGR, width, height, RandomBytes(width * height * 3, seed));
    const auto narrow = path == Path::Narrow ? std::make_optional<NarrowMixing>() : std::nullopt;
    const auto checked = path == Path::CheckedBands ? std::make_optional<CheckedBands>() : std::nullopt;

    for (int shape = 0; shape < sheet.shapes; ++shape) {
        const uint8_t opacity = below(3) == 0 ? static_cast<uint8_t>(random()) : uint8_t{255};
        const int smoothing = below(4) == 0 ? 0 : 2;
        CRasterizerContext rasterizer(*page,
                                      {.logExtent = {kUnits, kUnits}, .opacity = opacity, .smoothingLevel = smoothing});
        rasterizer.SetColor(CLR_COLORSPEC::MakeRGB(random(), random(), random()));
        rasterizer.SetWinding(below(2) == 0);
        const tagRECT clip = RRectAt(below(width), below(height), 1 + below(width), 1 + below(height));
        RIPSetClipRect(page.get(), below(2) == 0 ? &clip : nullptr);
        const double radius = kUnits * (0.3 + below(sheet.largestRadius));
        const tagPOINT centre{below(width * kUnits), below(height * kUnits)};
        const auto ring = VekCrv::BuildCircle({below(width * kUnits), below(height * kUnits)}, 40 * kUnits);
        if (below(4) == 0)
            rasterizer.SetClipShape(below(2) == 0 ? kClipShapeInside : kClipShapeOutside, ring, true);

        const int jitter = static_cast<int>(radius) + 1;
        const auto moved = [&](tagPOINT point) {
            return tagPOINT{point.x + below(jitter) - jitter / 2, point.y + below(jitter) - jitter / 2};
        };
        auto blob = VekCrv::BuildCircle(centre, radius);
        std::ranges::transform(blob.points, blob.points.begin(), moved);
        std::vector<tagPOINT> corners(3 + below(12), centre);
        std::ranges::transform(corners, corners.begin(), moved);
        switch (below(6)) {
            case 0:
            case 1: EXPECT_TRUE(rasterizer.PolyFill(blob)); break;
            case 2:
            case 3: EXPECT_TRUE(rasterizer.Polygon(corners)); break;
            case 4: EXPECT_TRUE(rasterizer.PolyDraw(blob, true, true)); break;
            default: EXPECT_TRUE(rasterizer.PolyLine(corners)); break;
        }
    }
    return StoredBytes(page.get());
}

// Where the first difference lies, or the size when there is none.
std::ptrdiff_t FirstDifference(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

TEST(Mixing, ShapesDrawnWithWideVectorsEqualTheGeneralPath) {
    if (!HasWideVectors())
        GTEST_SKIP() << "The processor has no 256-bit vectors.";
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        for (const Sheet& sheet : {kSmallSheet, kLargeSheet}) {
            const Bytes wide = DrawShapes(seed, Path::Wide, sheet);
            EXPECT_EQ(FirstDifference(wide, DrawShapes(seed, Path::Narrow, sheet)), std::ssize(wide))
                << "the pages of " << sheet.width << " pixels differ";
        }
    }
}

TEST(Mixing, ShapesThatTheirBandHoldsEqualThoseCheckedAgainstIt) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Bytes shortcut = DrawShapes(seed, Path::Wide);
        EXPECT_EQ(FirstDifference(shortcut, DrawShapes(seed, Path::CheckedBands)), std::ssize(shortcut))
            << "the pages differ";
    }
}

}  // namespace
}  // namespace raster_test
