// Scaling a level.
#include "image/scaling.h"

#include "vekplatform/raster/image.h"
#include "vekplatform/raster/transform.h"

namespace VekGfx::image {
namespace {

/// From this many source pixels for each of the result, they are picked: averaging would take too long.
constexpr int64_t kPickingAreaRatio = 100;

}  // namespace

RIPStretchMode ScalingMode(const UDIIMG& image, tagSIZE size) {
    const UDIIMG_LEVEL& base = *image.baseLevel();
    const bool hasOneBitPart =
        RIPGetImageType(base.image()) == kRasterMono || RIPGetImageType(base.mask.get()) == kRasterMono;
    const bool isTiny = int64_t{base.width} * base.height / kPickingAreaRatio >= int64_t{size.cx} * size.cy;
    const bool isScaled = size != tagSIZE{base.width, base.height};
    return image.flags & kImageSmooth && isScaled && !hasOneBitPart && !isTiny ? kStretchSmooth : kStretchNearest;
}

LevelPtr ScaleLevel(const UDIIMG_LEVEL& source, tagSIZE size, RIPStretchMode mode) {
    const auto blankLike = [size](const vek::RasterPtr& model) {
        return vek::RasterPtr(RIPCreateCompatibleImageEx(model.get(), size.cx, size.cy, kRasterTiled));
    };
    vek::RasterPtr mask = blankLike(source.mask);
    if (source.mask && !mask)
        return nullptr;

    Plates plates;
    for (const vek::RasterPtr& plate : source.plates) {
        // The mask weights the colours of every plate, but is itself scaled only once.
        _RIMAGE* maskTarget = plates.empty() ? mask.get() : nullptr;
        _RIMAGE* target = plates.emplace_back(blankLike(plate)).get();
        if (RIPResample(nullptr, plate.get(), source.mask.get(), target, maskTarget, mode) != kRipSucceeded)
            return nullptr;
    }
    return MakeLevel(std::move(plates), std::move(mask));
}

}  // namespace VekGfx::image
