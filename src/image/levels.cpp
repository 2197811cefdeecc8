// Which reduced levels a handle gets, and which of them is drawn.
#include "vekgfx/image/levels.h"

#include <algorithm>

#include "image/level_task.h"
#include "image/scaling.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx::image;
using VekGfx::GuardedOr;

namespace {

/// A level that drawing builds for itself is wider than this.
constexpr int32_t kOnDemandWidthFloor = 32;
/// The shortest side of a level that a caller asks for by size.
constexpr int32_t kLeastRequestedSide = 10;

// Concerns only levels built while drawing. UDIIMGBuildLevel does not ask this, so a caller can
// still have a level of a fixed-resolution or one-bit image.
bool GetsLevelsOnDemand(const UDIIMG& image) {
    const _RIMAGE* base = UDIIMGGetBaseImage(&image);
    return !(image.flags & kImageFixedResolution) && RIPGetImageType(base) != kRasterPaletted &&
           RIPGetBitsPerPlane(base) > 1;
}

/// The largest of the usual reductions that leaves more than `width`, or 1.
int32_t ReductionFor(int32_t baseWidth, int32_t width) {
    int32_t reduction = 1;
    for (const int32_t factor : kReductionFactors) {
        // The last factor that passes wins, so the factors have to ascend. With a base 1000 wide
        // and a request for 100, a factor of 8 passes (125 > 100) but 10 does not, as 100 is not
        // more than 100.
        if (baseWidth / factor > std::max(width, kOnDemandWidthFloor))
            reduction = factor;
    }
    return reduction;
}

const UDIIMG_LEVEL* ChooseLevel(UDIIMG& image, int32_t width) {
    // Levels that a finished task still holds must be attached first, or the search below would
    // miss them and build a duplicate.
    DeliverLevelTask(image);
    const UDIIMG_LEVEL& base = *image.baseLevel();
    const UDIIMG_LEVEL* best = image.levels[BestFit(image.levels, width)].get();
    const int32_t reduction = GetsLevelsOnDemand(image) ? ReductionFor(base.width, width) : 1;
    // A level is built only if it would be narrower than the best one there is. Once a level 125
    // wide is the best fit, a reduction of 1000 by 8 returns it instead of building it again.
    if (reduction == 1 || base.width / reduction >= best->width)
        return best;
    // Attaching can reallocate the vector, but that moves only the owning pointers, so `base` and
    // `best` stay valid.
    const UDIIMG_LEVEL* built = UDIIMGBuildLevel(&image, base.width / reduction, base.height / reduction, true);
    return built ? built : best;
}

tagSIZE ProportionalSize(const UDIIMG_LEVEL& base, int32_t width) {
    const auto scaled = [](int32_t side, int32_t baseSide, int32_t otherBaseSide) {
        return vek::Round(static_cast<double>(side) / baseSide * otherBaseSide);
    };
    // Both sides are kept to at least 10, then capped at the base. For a base of 1000 by 20 and a
    // width of 100, the height would be 2, so the size becomes 500 by 10. A base of 8 by 8 stays 8
    // by 8.
    tagSIZE size{std::max(width, kLeastRequestedSide), 0};
    size.cy = scaled(size.cx, base.width, base.height);
    if (size.cy < kLeastRequestedSide)
        size = {scaled(kLeastRequestedSide, base.height, base.width), kLeastRequestedSide};
    return {std::min(size.cx, base.width), std::min(size.cy, base.height)};
}

}  // namespace

bool UDIIMGGenerateMultiRes(UDIIMG* image) {
    const _RIMAGE* base = UDIIMGGetBaseImage(image);
    if (!base || RIPGetImageType(base) == kRasterPaletted)
        return true;
    // With two tasks the count would never fall to 1, and nothing would cancel them.
    CancelLevelTask(image);
    // The fallback is true as well, so callers cannot learn from the result whether a task was
    // queued.
    return GuardedOr(true, [&] {
        PostLevelTask(*image);
        return true;
    });
}

void UDIIMGWaitGenerateMultiResTask(UDIIMG* image) {
    if (image)
        AwaitLevelTask(*image);
}

bool UDIIMGClearMultiResImages(UDIIMG* image) {
    if (!image)
        return false;
    // Cancelling comes first, or the task could attach its levels after the clearing. It also
    // drops the task's reference, so the caller must hold one of its own.
    CancelLevelTask(image);
    if (UDIIMGHasMultiResImages(image))
        image->levels.resize(1);
    return true;
}

bool UDIIMGRegenerateImages(UDIIMG* image) {
    // A pending task counts too: its private copy may predate a change to the base. A handle with
    // neither levels nor task gets none here.
    if (image && (UDIIMGHasMultiResImages(image) || HasLevelTask(*image))) {
        UDIIMGClearMultiResImages(image);
        UDIIMGGenerateMultiRes(image);
    }
    return true;
}

bool UDIIMGGenerateImage(UDIIMG* image, int32_t width, int32_t) {
    if (!UDIIMGGetBaseImage(image))
        return false;
    const tagSIZE size = ProportionalSize(*image->baseLevel(), width);
    // This lookup may itself attach a level, which is why the sizes are compared afterwards.
    const UDIIMG_LEVEL* nearest = UDIIMGGetLevel(image, size.cx);
    return size == tagSIZE{nearest->width, nearest->height} || UDIIMGBuildLevel(image, size.cx, size.cy, true);
}

UDIIMG_LEVEL* UDIIMGBuildLevel(UDIIMG* image, int32_t width, int32_t height, bool attach) {
    if (!UDIIMGGetBaseImage(image))
        return nullptr;
    return GuardedOr<UDIIMG_LEVEL*>(nullptr, [&] {
        LevelPtr level = ScaleLevel(*image->baseLevel(), {width, height}, ScalingMode(*image, {width, height}));
        // An attached level belongs to the handle and the result only points to it; otherwise the
        // caller owns the result.
        return level && attach ? image->levels.emplace_back(std::move(level)).get() : level.release();
    });
}

// The result belongs to the handle, and UDIIMGClearMultiResImages destroys every level but the
// first. If choosing fails, the base is returned.
const UDIIMG_LEVEL* UDIIMGGetLevel(UDIIMG* image, int32_t width) {
    const UDIIMG_LEVEL* base = image ? image->baseLevel() : nullptr;
    return base ? GuardedOr(base, [&] { return ChooseLevel(*image, width); }) : nullptr;
}

_RIMAGE* UDIIMGGetImage(UDIIMG* image, int32_t width, int32_t height) {
    return UDIIMGGetImageWithMask(image, width, height, nullptr);
}

_RIMAGE* UDIIMGGetImageWithMask(UDIIMG* image, int32_t width, int32_t, _RIMAGE** mask) {
    const UDIIMG_LEVEL* level = UDIIMGGetLevel(image, width);
    return ExposeLevel(level, nullptr, mask) ? level->image() : nullptr;
}

bool UDIIMGGetDeviceNImage(UDIIMG* image, int32_t width, int32_t height, _RIMAGE** plates) {
    return UDIIMGGetDeviceNImageWithMask(image, width, height, plates, nullptr);
}

bool UDIIMGGetDeviceNImageWithMask(UDIIMG* image, int32_t width, int32_t, _RIMAGE** plates, _RIMAGE** mask) {
    return ExposeLevel(UDIIMGGetLevel(image, width), plates, mask);
}
