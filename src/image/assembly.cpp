// Putting rasters, levels and handles together.
#include "image/assembly.h"

#include <algorithm>

#include "image/engine_use.h"
#include "vekgfx/image/create.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

using vek::RasterPtr;

namespace VekGfx::image {
namespace {

/// After a call of the interface has taken these over.
template <typename... Owners>
void Disown(Owners&... owners) {
    (static_cast<void>(owners.release()), ...);
}

}  // namespace

// The pixels are read straight into the bytes of the copy, so it has to be created compatible with
// the source. If reading fails, the copy is freed on return.
RasterPtr CopyArea(const _RIMAGE* raster, const tagRECT& area, R_MEM_ENUM memoryKind) {
    const int32_t width = vek::RRectWidth(area);
    const int32_t height = vek::RRectHeight(area);
    RasterPtr copy(RIPCreateCompatibleImageEx(raster, width, height, memoryKind));
    if (!copy || !RIPGetImageData(raster, area.left, area.bottom, width, height, vek::RasterBytes(copy.get())))
        return nullptr;
    return copy;
}

// Size and resolution are taken over from the source; only the type, and with it the pixel data,
// changes. A failed conversion gives null and frees the new raster.
RasterPtr ConvertRaster(const _RIMAGE* raster, R_IMG_ENUM type, const ColorSystem::ColorContext& context,
                        R_MEM_ENUM memoryKind) {
    RasterPtr converted(RIPCreateImageEx(type, RIPGetWidth(raster), RIPGetHeight(raster), RIPGetHRes(raster),
                                         RIPGetVRes(raster), memoryKind));
    const _RS state{.colorContext = context};
    return RIPConvertImageToImage(&state, converted.get(), raster) ? std::move(converted) : nullptr;
}

// No mask is a success with an empty copy. False means that there was a mask and it could not be
// duplicated.
bool CopyMask(const _RIMAGE* mask, RasterPtr& copy) {
    copy.reset(RIPDuplicateImage(mask));
    return copy || !mask;
}

// The pointers are borrowed, and hold only as long as `plates` keeps its rasters.
std::vector<_RIMAGE*> RastersOf(const Plates& plates) {
    std::vector<_RIMAGE*> rasters(plates.size());
    std::ranges::transform(plates, rasters.begin(), &RasterPtr::get);
    return rasters;
}

// Takes over the plates and the mask, and frees them if it has to refuse. One missing plate is
// enough for that. The size of the first plate stands for the whole level.
LevelPtr MakeLevel(Plates plates, RasterPtr mask) {
    if (plates.empty() || std::ranges::count(plates, RasterPtr()) > 0)
        return nullptr;
    // Fetched before the vector is moved from. The raster stays where it is when its owner moves,
    // so the pointer remains good.
    const _RIMAGE* first = plates.front().get();
    return std::make_unique<UDIIMG_LEVEL>(std::move(mask), RIPGetWidth(first), RIPGetHeight(first), std::move(plates));
}

// Picks the narrowest level that is at least `width` wide, or else the widest. For 100 and the
// widths 400, 200, 50 and 120, the choice goes from 400 to 200, skips 50 and ends at 120, index 3.
// An empty span gives 0 too, so callers must check before they index.
size_t BestFit(std::span<const LevelPtr> levels, int32_t width) {
    size_t best = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
        const int32_t held = levels[best]->width;
        const int32_t offered = levels[i]->width;
        if (held < width ? offered >= held : offered >= width && offered < held)
            best = i;
    }
    return best;
}

// `plates` needs room for each plate of the level. Without a level the mask is set to null, but
// `plates` is left untouched. The level keeps ownership of what is handed out.
bool ExposeLevel(const UDIIMG_LEVEL* level, _RIMAGE** plates, _RIMAGE** mask) {
    if (mask)
        *mask = level ? level->mask.get() : nullptr;
    if (level && plates)
        std::ranges::transform(level->plates, plates, &RasterPtr::get);
    return level != nullptr;
}

ImagePtr MakeImage(RasterPtr raster, RasterPtr mask) {
    ImagePtr image(UDIIMGCreateFromPEXIMG(raster.get(), mask.get()));
    if (!image)
        return nullptr;
    // The palette has to be set before Disown, which empties `raster`. Until then both rasters
    // still belong to this function, so the early return frees them.
    RIPSetPalette(raster.get(), image->palette.get());
    Disown(raster, mask);
    return image;
}

ImagePtr MakeSpotImage(const WClrColorSpaceDeviceN& space, Plates plates, LoneProcessPlate lonePlate, RasterPtr mask) {
    if (std::ssize(plates) != space.GetNumPlates())
        return nullptr;
    // The image takes over its colour space, and `space` belongs to the caller, so a copy is
    // handed in. It is released together with the plates and the mask, once the image exists.
    auto ownSpace = std::make_unique<WClrColorSpaceDeviceN>(space);
    ImagePtr image(VekGfx::WrapSpotPlates(ownSpace.get(), RastersOf(plates).data(), mask.get(),
                                          lonePlate == LoneProcessPlate::BecomesOrdinary));
    if (!image)
        return nullptr;
    Disown(ownSpace, mask);
    for (RasterPtr& plate : plates)
        Disown(plate);
    return image;
}

// Without a mask the image comes back as it was. If the mask cannot be set, the image is given up
// as well.
ImagePtr WithMask(ImagePtr image, const _RIMAGE* mask) {
    return !mask || UDIIMGSetMaskFromHPEXIMG(image.get(), mask) ? std::move(image) : nullptr;
}

void CopyMergeSettings(UDIIMG& to, const UDIIMG& from) {
    to.maskRop = from.maskRop;
    to.opacity = from.opacity;
}

void CopyLink(UDIIMG& to, const UDIIMG& from) {
    to.linkKind = from.linkKind;
    to.linkPath = from.linkPath;
    to.epsId = from.epsId;
}

void CopyAppearance(UDIIMG& to, const UDIIMG& from) {
    to.flags = from.flags;
    CopyMergeSettings(to, from);
    to.tintList = TNTCopyTintList(from.tintList);
}

// The stored count is forced into the range from 0 to kMaxInks, so the span cannot reach past the
// array.
std::span<const LINEINFODUO> InksOf(const DUOTONEIUI& duotone) {
    return std::span(duotone.inks).first(std::clamp(duotone.inkCount, 0, DUOTONEIUI::kMaxInks));
}

// The two types with alpha are kept; anything else becomes plain BGR.
R_IMG_ENUM RgbTypeLike(const _RIMAGE* raster) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    return type == kRasterRGBA || type == kRasterBGRA ? type : kRasterBGR;
}

// Gives, for each plate of `grown`, its index in `original`, or -1 if it is new. With A and B in
// the original and A, X, B in the grown space, the answer is 0, -1, 1.
std::vector<int> MatchPlates(const WClrColorSpaceDeviceN& grown, const WClrColorSpaceDeviceN& original) {
    // Adding plates keeps the order of the others.
    const std::span<const DeviceN_Plate> old = original.GetColorPlates();
    std::vector<int> indices;
    int next = 0;
    for (const DeviceN_Plate& plate : grown.GetColorPlates()) {
        const bool isOld = next < std::ssize(old) && old[next].type == plate.type && old[next].color == plate.color;
        indices.push_back(isOld ? next++ : -1);
    }
    return indices;
}

// The type follows the plate: `processType` for a process plate, coverage for a soft mask, ink for
// the rest. The size is that of the level, so the plate fits in beside the others.
RasterPtr BlankPlate(const DeviceN_Plate& plate, R_IMG_ENUM processType, const UDIIMG_LEVEL& level,
                     R_MEM_ENUM memoryKind) {
    const R_IMG_ENUM inkType = plate.type == DeviceN_Plate_Type::SoftMask ? kRasterCoverage : kRasterInk;
    const R_IMG_ENUM type = plate.type == DeviceN_Plate_Type::Process ? processType : inkType;
    return RasterPtr(RIPCreateImageEx(type, level.width, level.height, 0, 0, memoryKind));
}

}  // namespace VekGfx::image

udi::ImagePtr VekGfx::OwnDerivedImage(UDIIMG* derived, const UDIIMG* source) {
    udi::ImagePtr image(derived);
    // A tint list shared with the source is not the image's to free, so only a different one is
    // adopted. The second test keeps a list that `engineTintList` already owns from being
    // destroyed by the reset. A null `derived` passes through as an empty pointer.
    const bool hasCopy = image && image->tintList && image->tintList != source->tintList;
    if (hasCopy && image->tintList != image->engineTintList.get())
        image->engineTintList.reset(image->tintList, TNTDestroyTintList);
    return image;
}
