// Single plates of six-ink and duotone images.
#include "vekgfx/image/separation.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

#include "image/assembly.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::RasterPtr;

namespace {

// Extracts the plate of one ink as a grey raster in which 0 is full ink and 255 is bare paper.
// Six-ink plates come from converting the pixels and keeping one of six amounts; duotone plates
// come from sending the stored greys through a table built from the curves of the requested ink.
// The entry points that return a handle wrap the plate with MakeImage, and only the duotone one
// carries the mask along.
constexpr uint32_t kSixInks = 6;
constexpr uint8_t kWhite = 255;
/// Rows that are converted at a time.
constexpr int32_t kBandRows = 32;
/// Below this many pixels, waking other threads costs more than it saves.
constexpr int64_t kLeastParallelPixels = 1 << 20;

using GrayTable = std::array<uint8_t, 256>;

RasterPtr BlankGrayLike(const _RIMAGE* model, R_MEM_ENUM memoryKind) {
    return RasterPtr(RIPCreateImageEx(kRasterGray, RIPGetWidth(model), RIPGetHeight(model), RIPGetHRes(model),
                                      RIPGetVRes(model), memoryKind));
}

RasterPtr SixInkChannel(const _RIMAGE* raster, uint32_t channel, const ColorContext& context) {
    const int32_t width = RIPGetWidth(raster);
    RasterPtr plate = BlankGrayLike(raster, kRasterTiled);
    // The band is refilled every 32 rows, so the converter gets BGR pixels without a colour copy
    // of the whole raster.
    const RasterPtr band(RIPCreateImageEx(kRasterBGR, width, kBandRows, 0, 0, kRasterSingleTile));
    if (!plate || !band)
        return nullptr;

    const ColorSystem::ColorConverter converter(context);
    std::vector<uint8_t> inks(static_cast<size_t>(width) * kSixInks);
    for (int32_t y = 0; y < RIPGetHeight(raster); ++y) {
        if (y % kBandRows == 0 && !RIPFastBlit(band.get(), 0, 0, width, kBandRows, raster, 0, y))
            return nullptr;
        const uint8_t* colors = RIPGetImageDataPtr(band.get(), 0, y % kBandRows);
        if (!converter.ConvertPixels(colors, ClrColorType::Rgb, inks.data(), ClrColorType::SixInk, width))
            return nullptr;
        uint8_t* row = RIPGetImageDataPtr(plate.get(), 0, y);
        // The six amounts of a pixel lie side by side: for x = 3 and channel 2 the byte is 3 * 6 +
        // 2 = 20. An amount of 200 becomes grey 55.
        for (int32_t x = 0; x < width; ++x)
            row[x] = kWhite - inks[x * kSixInks + channel];
    }
    return plate;
}

/// What the curves of all inks of that colour, one after the other, make of each grey; nothing when there is none.
std::optional<GrayTable> TransferOf(const DUOTONEIUI& duotone, const CLR_COLORSPEC& color) {
    std::optional<GrayTable> table;
    for (const LINEINFODUO& ink : InksOf(duotone)) {
        if (ink.color != color)
            continue;
        // Starting from the identity lets the first matching curve act on the plain greys and each
        // later one on the result so far.
        if (!table) {
            table.emplace();
            std::iota(table->begin(), table->end(), 0);
        }
        // Curves are indexed by ink, not by grey: grey 55 reads curve[200], and if that holds 100,
        // the new grey is 155.
        for (uint8_t& gray : *table)
            gray = kWhite - static_cast<uint8_t>(ink.curve[kWhite - gray]);
    }
    return table;
}

RasterPtr MapGrays(const _RIMAGE* grays, const GrayTable& table) {
    RasterPtr plate = RIPGetBitsPerPlane(grays) == 8 ? BlankGrayLike(grays, RIPGetMemType(grays)) : nullptr;
    const int32_t width = RIPGetWidth(plate.get());
    const int32_t height = RIPGetHeight(plate.get());
    // The product is formed in 64 bits because two int32_t sides can overflow 32. 1024 by 1024
    // pixels just reach the threshold.
    const bool isLarge = int64_t{width} * height >= kLeastParallelPixels;
#pragma omp parallel for schedule(static) if (isLarge)
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = RIPGetImageDataPtr(grays, 0, y);
        std::transform(from, from + width, RIPGetImageDataPtr(plate.get(), 0, y),
                       [&table](uint8_t gray) { return table[gray]; });
    }
    return plate;
}

}  // namespace

_RIMAGE* UDIIMGGetHexachromeChannelFromRIMAGE(const _RIMAGE* raster, uint32_t channel, const ColorContext& context) {
    // The channel is an offset within a pixel's six bytes, so 6 or more would read another pixel's
    // ink or run past the row.
    return channel < kSixInks ? HandOut([&] { return SixInkChannel(raster, channel, context); }) : nullptr;
}

UDIIMG* UDIIMGGetHexachromeChannel(const UDIIMG* image, uint32_t channel, const ColorContext& context) {
    return MakeImage(RasterPtr(UDIIMGGetHexachromeChannelFromRIMAGE(UDIIMGGetBaseImage(image), channel, context)))
        .release();
}

UDIIMG* UDIIMGGetDuotoneSep(const UDIIMG* image, const CLR_COLORSPEC* ink, const ColorContext&) {
    const std::optional<GrayTable> transfer =
        image && image->duotone && ink ? TransferOf(*image->duotone, *ink) : std::nullopt;
    RasterPtr mask;
    if (!transfer || !CopyMask(UDIIMGGetMask(image), mask))
        return nullptr;
    return MakeImage(MapGrays(UDIIMGGetBaseImage(image), *transfer), std::move(mask)).release();
}
