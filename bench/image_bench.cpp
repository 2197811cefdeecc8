// Image handles at 16 megapixels.
#include "include/core/SkBitmap.h"
#include "include/core/SkSamplingOptions.h"

#include <algorithm>
#include <array>
#include <vector>

#include "harness.h"
#include "support/images.h"
#include "support/platform/rasters.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/stream.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/transform.h"

namespace {

// Measures two operations on a 4096 by 4096 image: making its smaller levels, beside Skia scaling
// the same pixels, and a round trip through a memory stream, beside two plain copies. Preparation
// stays outside the timed closures. What the last round leaves behind is checked afterwards, the
// levels within a small tolerance and the stream's copy byte for byte.
constexpr int kSide = 4096;

// From posting the task, with its copy of the pixels, until the levels are attached. Skia averages as well, through
// its mipmaps.
const bench::Registration kLevels("image/levels", [] {
    const support::Picture picture = support::GradientPicture(kSide, kSide);
    const udi::ImagePtr image = support::ImageOf(picture);
    const vek::RasterPtr peerPixels = support::RasterOf(picture, kRasterRGBA);
    RIPFlipImage(peerPixels.get());
    const SkPixmap peerSource(SkImageInfo::Make(kSide, kSide, kRGBA_8888_SkColorType, kOpaque_SkAlphaType),
                              RIPGetImageDataPtr(peerPixels.get()), RIPGetBytesPerLine(peerPixels.get()));
    std::array<SkBitmap, 3> peerLevels;

    const bench::Times times = bench::Compare(
        [&] {
            // The levels of the round before are dropped so that each round makes them anew, and
            // the wait keeps the task's work within the timed span.
            UDIIMGClearMultiResImages(image.get());
            UDIIMGGenerateMultiRes(image.get());
            UDIIMGWaitGenerateMultiResTask(image.get());
        },
        [&] {
            int side = kSide;
            for (SkBitmap& level : peerLevels) {
                // Sides of 2048, 1024 and 512, each scaled from the full-size source and not from
                // the level before.
                side /= 2;
                level.allocPixels(peerSource.info().makeWH(side, side));
                peerSource.scalePixels(level.pixmap(), {SkFilterMode::kLinear, SkMipmapMode::kNearest});
            }
        });
    bench::Require(image->levels.size() == 4, "a level is missing");
    // The last of our four levels is held against Skia's third, the one of 512 pixels.
    const std::string complaint =
        support::ComparePictures(support::PictureOf(image->levels.back()->image()),
                                 support::PictureOf(peerLevels.back().pixmap()), {.levels = 3}, "levels");
    bench::Require(complaint.empty(), complaint);
    return times;
});

// Into new memory and back into a new image, beside two copies of the pixels into new memory.
const bench::Registration kStream("image/stream", [] {
    const udi::ImagePtr image = support::ImageOf(support::GradientPicture(kSide, kSide));
    const std::span<const uint8_t> pixels = vek::RasterBytes(UDIIMGGetBaseImage(image.get()));
    const ColorSystem::ColorContext context;
    udi::ImagePtr copy;
    std::vector<uint8_t> peerCopy;

    const bench::Times times = bench::Compare(
        [&] {
            const TamUtils::Stream stream = TamUtils::MemStream::Create();
            UDII_WriteImage(stream, image.get(), kImageStreamComplete, context);
            // Writing leaves the position at the end, so the stream has to go back to its start
            // before the read.
            stream.Rewind();
            copy.reset(UDII_ReadImage(stream, nullptr, context, nullptr, nullptr));
        },
        [&] {
            const std::vector<uint8_t> stored(pixels.begin(), pixels.end());
            // `stored` is an lvalue, so this is a real second copy, matching the write and the
            // read on our side.
            peerCopy = std::vector<uint8_t>(stored);
        });
    bench::Require(std::ranges::equal(vek::RasterBytes(UDIIMGGetBaseImage(copy.get())), peerCopy), "the pixels differ");
    return times;
});

}  // namespace
