// The life of an image handle: references, copies and its base level.
#include "vekgfx/image/handle.h"

#include <algorithm>

#include "core/fill/pattern_resources.h"
#include "image/assembly.h"
#include "image/level_task.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekgfx/image/plate_display_info.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

using namespace VekGfx::image;
using vek::RasterPtr;

namespace {

/// Takes the rasters only once nothing can fail any more.
LevelPtr LevelAround(std::span<_RIMAGE* const> plates, _RIMAGE* mask) {
    // Checked before anything is adopted: on null the caller still owns the plates and the mask.
    if (std::ranges::count(plates, nullptr) > 0)
        return nullptr;
    // The first plate gives the level its size, so there must be at least one; both callers see to
    // that.
    auto level = std::make_unique<UDIIMG_LEVEL>(nullptr, RIPGetWidth(plates[0]), RIPGetHeight(plates[0]));
    // Reserving is the last step that can throw. If the vector had to grow in the loop and failed,
    // the level would free plates that the caller still believes to be its own.
    level->plates.reserve(plates.size());
    for (_RIMAGE* plate : plates)
        level->plates.emplace_back(plate);
    level->mask.reset(mask);
    return level;
}

// Copies what belongs to the handle rather than to a level. The reference count is not taken over,
// as the copy begins a life of its own.
ImagePtr CopyWithoutLevels(const UDIIMG& source) {
    ImagePtr copy(new UDIIMG);
    copy->flags = source.flags;
    CopyMergeSettings(*copy, source);
    CopyLink(*copy, source);
    copy->tintList = source.tintList;
    copy->engineTintList = source.engineTintList;
    copy->duotoneContext = source.duotoneContext;
    copy->colorConverter = source.colorConverter;
    copy->epsColorInfo = source.epsColorInfo;
    // Duotone and ink space are cloned, not shared: UDIIMGAddPlate, for one, changes the space of
    // an image in place, which must not reach the source.
    if (source.duotone)
        copy->duotone = std::make_unique<DUOTONEIUI>(*source.duotone);
    if (source.deviceN)
        copy->deviceN = std::make_unique<WClrColorSpaceDeviceN>(*source.deviceN);
    copy->plateDisplayInfo.reset(UDIIMGDuplicatePlatesDisplayInfo(source.plateDisplayInfo.get()));

    // A base image on a palette of its own may have been recoloured since the handle copied that palette.
    const __RPALETTE* shown = RIPGetPalette(UDIIMGGetBaseImage(&source));
    const __RPALETTE* palette = shown ? shown : source.palette.get();
    copy->palette.reset(RIPDuplicatePalette(palette));
    // A null copy is a failure just where the source had something to copy; an image without
    // palette or display info is still whole.
    const bool isWhole = (copy->palette || !palette) && (copy->plateDisplayInfo || !source.plateDisplayInfo);
    return isWhole ? std::move(copy) : nullptr;
}

// On failure the target keeps the levels it had, since the copy is appended as the last step.
bool AppendCopyOf(const UDIIMG_LEVEL& level, UDIIMG& target) {
    Plates plates;
    for (const RasterPtr& plate : level.plates)
        plates.emplace_back(RIPDuplicateImage(plate.get()));
    RasterPtr mask;
    // CopyMask reports success apart from the mask itself, so a level without a mask is not taken
    // for a failed copy.
    LevelPtr copy = CopyMask(level.mask.get(), mask) ? MakeLevel(std::move(plates), std::move(mask)) : nullptr;
    if (!copy)
        return false;
    // A paletted copy is given the palette of the target handle, which CopyWithoutLevels must have
    // filled by now.
    if (RIPGetPalette(copy->image()))
        RIPSetPalette(copy->image(), target.palette.get());
    target.levels.push_back(std::move(copy));
    return true;
}

// With a positive width, levels that BestFit passes over are dropped: if it picks the second of
// three, the first is left out, the second copied and the search goes on in the third alone.
// Without a width, either each level is copied in turn or, when allLevels is false, just the
// first. Each round shortens the remaining span, so the loop ends.
ImagePtr Duplicate(const UDIIMG& source, bool allLevels, int32_t width) {
    ImagePtr copy = CopyWithoutLevels(source);
    std::span<const LevelPtr> remaining = source.levels;
    while (copy && !remaining.empty()) {
        const size_t next = width > 0 ? BestFit(remaining, width) : 0;
        if (!AppendCopyOf(*remaining[next], *copy))
            return nullptr;
        remaining = remaining.subspan(allLevels || width > 0 ? next + 1 : remaining.size());
    }
    return copy;
}

// Lets the exported getters below take a null image without a test of their own.
const UDIIMG_LEVEL* BaseLevelOf(const UDIIMG* image) {
    return image ? image->baseLevel() : nullptr;
}

}  // namespace

// Defaulted here, where the duotone and ink space types are included, because destroying an owned
// object needs its complete type.
UDIIMG::UDIIMG() = default;
UDIIMG& UDIIMG::operator=(UDIIMG&& other) noexcept = default;
UDIIMG::~UDIIMG() = default;

// Assigns over the handle, which frees what it held. The memory must therefore already contain a
// constructed UDIIMG.
UDIIMG* UDIIMGInitHandle(UDIIMG* image) {
    if (image)
        *image = UDIIMG();
    return image;
}

// Returns the same handle with one more reference, not a copy: changes show through both, and each
// reference needs its own UDIIMGDestroy. UDIIMGDuplicate makes an independent image.
UDIIMG* UDIIMGDuplicateHandle(UDIIMG* image) {
    if (image)
        ++image->refCount;
    return image;
}

int32_t UDIIMGGetRefCount(const UDIIMG* image) {
    return image ? image->refCount : -1;
}

void UDIIMGDestroy(UDIIMG* image) {
    if (!image || image->refCount < 1)
        return;
    // Kept in a local because the handle may be gone after the cancel below and must not be read
    // again.
    const int32_t remaining = --image->refCount;
    if (remaining == 0)
        delete image;
    else if (remaining == 1)
        CancelLevelTask(image);  // If that last reference is a task's, the handle goes with it.
}

// The handle is found through the file's private data, so it is released before the file is
// deleted.
void VekGfx::DeleteImageFile(TMPFILEID id) {
    UDIIMGDestroy(AnyGetImageHandle(TMPGetPrivateData(id)));
    TMPDeleteTmpFile(id);
}

UDIIMG* UDIIMGDuplicateImpl(const UDIIMG* image, bool allLevels, int32_t width) {
    return image ? HandOut([&] { return Duplicate(*image, allLevels, width); }) : nullptr;
}

UDIIMG* UDIIMGDuplicate(const UDIIMG* image) {
    return UDIIMGDuplicateImpl(image, true, 0);
}

// Refuses an image without a base, whereas UDIIMGDuplicate copies the settings even if there are
// no levels.
UDIIMG* UDIIMGDuplicateBaseImage(const UDIIMG* image) {
    return UDIIMGGetBaseImage(image) ? UDIIMGDuplicateImpl(image, false, 0) : nullptr;
}

// The height is ignored, and a width of 0 or less gives a full duplicate.
UDIIMG* UDIIMGDuplicateBestImage(const UDIIMG* image, int32_t width, int32_t) {
    return UDIIMGDuplicateImpl(image, true, width);
}

// The level owns both rasters once it is returned; on null they are still the caller's.
UDIIMG_LEVEL* UDIIMGCreateLevel(_RIMAGE* image, _RIMAGE* mask) {
    return HandOut([&] { return LevelAround({&image, 1}, mask); });
}

UDIIMG_LEVEL* UDIIMGCreateDeviceNLevel(int32_t plateCount, _RIMAGE* const* plates, _RIMAGE* mask) {
    if (plateCount < 1 || !plates)
        return nullptr;
    UDIIMG_LEVEL* level = HandOut([&] { return LevelAround({plates, plates + plateCount}, mask); });
    // Gray plates are retyped after the level exists, so a failed call leaves the caller's rasters
    // as they were. The pointers are still good, as the level adopted these very rasters.
    for (int32_t i = 0; level && i < plateCount; ++i) {
        if (RIPGetImageType(plates[i]) == kRasterGray)
            RIPSetImageType(plates[i], kRasterInk);
    }
    return level;
}

// Also frees the plates and the mask. A level that is still in a handle must not come here,
// because the handle deletes its own.
void UDIIMGFreeLevel(UDIIMG_LEVEL* level, const UDIIMG*) {
    delete level;
}

bool UDIIMGHasMultiResImages(const UDIIMG* image) {
    return image && image->levels.size() > 1;
}

_RIMAGE* UDIIMGGetBaseImage(const UDIIMG* image) {
    return UDIIMGGetBaseImageWithMask(image, nullptr);
}

_RIMAGE* UDIIMGGetMask(const UDIIMG* image) {
    const UDIIMG_LEVEL* base = BaseLevelOf(image);
    return base ? base->mask.get() : nullptr;
}

// Both rasters are borrowed from the base level and live no longer than it does. The last
// parameter is ignored.
_RIMAGE* UDIIMGGetBaseImageWithMask(const UDIIMG* image, _RIMAGE** mask, int) {
    const UDIIMG_LEVEL* base = BaseLevelOf(image);
    return ExposeLevel(base, nullptr, mask) ? base->image() : nullptr;
}

// The array comes without a size, so the caller must make room for all plates of the base level.
bool UDIIMGGetBaseDeviceNImage(const UDIIMG* image, _RIMAGE** plates) {
    return UDIIMGGetBaseDeviceNImageWithMask(image, plates, nullptr);
}

bool UDIIMGGetBaseDeviceNImageWithMask(const UDIIMG* image, _RIMAGE** plates, _RIMAGE** mask) {
    return ExposeLevel(BaseLevelOf(image), plates, mask);
}
