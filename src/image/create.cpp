// The constructors of image handles, and the exchange of their mask and picture.
#include "vekgfx/image/create.h"

#include "image/assembly.h"
#include "image/engine_use.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/plate_display_info.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

using namespace VekGfx::image;
using vek::RasterPtr;

namespace {

// Makes image handles from nothing, from given rasters or after the model of another handle, and
// exchanges the mask or the picture of an existing one. Blank handles pass through MakeImage or
// MakeSpotImage, which take smart pointers and consume them either way. Handles around a caller's
// plain rasters pass through HandleAround, which takes the rasters only on success. Throughout, a
// paletted base raster uses the palette that its handle owns, so whatever replaces a raster must
// move the palette with it.
constexpr int32_t kLeastSmoothBits = 24;

// Filled by position in the calls below. Both members of each pair have the same type, so a
// swapped width and height would compile.
struct Extent {
    int32_t width;
    int32_t height;
    uint32_t hRes;
    uint32_t vRes;
};

bool IsPalettedType(R_IMG_ENUM type) {
    return type == kRasterPaletted || type == kRasterPaletted8 || type == kRasterPaletted4;
}

/// A handle with the flags and palette that suit `first`, and the base level that `makeLevel` answers. That is the
/// last step, so that the rasters are taken only on success.
template <typename MakeBaseLevel>
ImagePtr HandleAround(const _RIMAGE* first, MakeBaseLevel makeLevel) {
    ImagePtr image(new UDIIMG);
    // Smoothness goes by the depth of the first raster: 24 bits per plane sets the flag, 8 do not.
    image->flags = kImageCreated | (RIPGetBitsPerPlane(first) >= kLeastSmoothBits ? kImageSmooth : 0);
    image->palette.reset(RIPDuplicatePalette(RIPGetPalette(first)));
    // A missing palette is a failure only when the raster has one.
    if (RIPGetPalette(first) && !image->palette)
        return nullptr;
    // The slot is made before the level. If growing the list threw after the level existed, the
    // level would take the caller's rasters down with it.
    LevelPtr& base = image->levels.emplace_back();
    base.reset(makeLevel());
    return base ? std::move(image) : nullptr;
}

ImagePtr BlankImage(R_IMG_ENUM type, const __RPALETTE* palette, const Extent& extent, R_MEM_ENUM memoryKind) {
    // The caller keeps its palette; the new image works with this copy.
    vek::PalettePtr ownPalette(RIPDuplicatePalette(palette));
    if (palette && !ownPalette)
        return nullptr;
    ImagePtr image = MakeImage(RasterPtr(UDIIMGCreateRIMAGEEx(type, ownPalette.get(), extent.width, extent.height,
                                                              extent.hRes, extent.vRes, memoryKind)));
    // A raster of a type without palette gives the handle none, and then the handle keeps the
    // copy. Otherwise the copy is released on return, which is harmless because MakeImage put the
    // raster on the handle's own palette.
    if (image && !image->palette)
        image->palette = std::move(ownPalette);
    return image;
}

ImagePtr BlankSpotImage(const WClrColorSpaceDeviceN* space, const R_IMG_ENUM* types, const Extent& extent,
                        R_MEM_ENUM memoryKind) {
    Plates plates;
    // `types` must have an entry for each plate of the space, in the same order. Without a space
    // just one entry is read.
    for (const R_IMG_ENUM type : std::span(types, space ? space->GetNumPlates() : 1)) {
        // A grey plate is made as kRasterInk; other types are used as given.
        plates.emplace_back(UDIIMGCreateRIMAGEEx(type == kRasterGray ? kRasterInk : type, nullptr, extent.width,
                                                 extent.height, extent.hRes, extent.vRes, memoryKind));
    }
    if (!space)
        return MakeImage(std::move(plates.front()));
    // A lone process plate stays a spot-ink image here, since UDIIMGCreateDeviceNEx afterwards
    // gives the handle its space.
    ImagePtr image = MakeSpotImage(*space, std::move(plates), LoneProcessPlate::Stays);
    // Set whatever the depth of the plates, unlike in HandleAround.
    if (image)
        image->flags |= kImageSmooth;
    return image;
}

ImagePtr BlankPlatesLike(const UDIIMG& source, R_IMG_ENUM type, const __RPALETTE* palette, const Extent& extent) {
    const _RIMAGE* base = UDIIMGGetBaseImage(&source);
    // For a spot-ink source `type` and `palette` have no effect: the new plates repeat the types
    // of the source's plates one by one.
    if (source.deviceN) {
        std::vector<R_IMG_ENUM> types;
        for (const RasterPtr& plate : source.baseLevel()->plates)
            types.push_back(RIPGetImageType(plate.get()));
        return BlankSpotImage(source.deviceN.get(), types.data(), extent, RIPGetMemType(base));
    }
    // kRasterNone asks for the type of the source.
    if (type == kRasterNone)
        type = RIPGetImageType(base);
    // The source's palette steps in only for a paletted result. It is merely borrowed, as
    // BlankImage makes a copy.
    if (!palette && IsPalettedType(type))
        palette = RIPGetPalette(base);
    return BlankImage(type, palette, extent, RIPGetMemType(base));
}

// Everything but the pixels follows the source: the mask scaled to the new size, plate display,
// merge settings, link and tints.
ImagePtr BlankImageLike(const UDIIMG& source, R_IMG_ENUM type, const __RPALETTE* palette, const Extent& extent,
                        const ColorSystem::ColorContext& context) {
    ImagePtr image = WithMask(BlankPlatesLike(source, type, palette, extent), UDIIMGGetMask(&source));
    if (!image)
        return nullptr;
    UDIIMGSetDeviceNPlateDisplayInfo(image.get(), source.plateDisplayInfo.get());
    CopyMergeSettings(*image, source);
    CopyLink(*image, source);
    // The pointer itself is passed on, so both handles refer to one tint list, whereas
    // CopyAppearance makes a copy.
    image->tintList = source.tintList;
    image->engineTintList = source.engineTintList;
    // Inks need a paletted base to show through, so they are dropped when another type was asked
    // for.
    if (UDIIMGIsDuotone(&source) && UDIIMGGetImageType(image.get()) == kRasterPaletted)
        image->duotone.reset(DUODuplicateDuotone(source.duotone.get(), context));
    return image;
}

RasterPtr CopyAtFullDepth(const _RIMAGE* raster) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    // A raster may be stored at another depth than its type stands for. Only then is it converted
    // into a new raster of the type; otherwise a duplicate will do.
    if (RIPGetBitsPerPlane(raster) == vek::RasterTypeBits(type))
        return RasterPtr(RIPDuplicateImage(raster));
    RasterPtr copy(UDIIMGCreateRIMAGEEx(type, RIPGetPalette(raster), RIPGetWidth(raster), RIPGetHeight(raster),
                                        RIPGetHRes(raster), RIPGetVRes(raster), RIPGetMemType(raster)));
    return RIPConvertImageToImage(nullptr, copy.get(), raster) ? std::move(copy) : nullptr;
}

// A one-bit mask stays one-bit and any other becomes coverage. An eight-bit mask of 100 by 100 on
// a base of 400 by 300 gives a coverage raster of 400 by 300, tiled only if neither of the two is
// a single tile.
RasterPtr MaskFittedTo(const _RIMAGE* base, const _RIMAGE* mask) {
    const bool isOneBit = RIPGetBitsPerPlane(mask) == 1;
    const bool singleTile = isOneBit || RIPIsSingleTileImage(base) || RIPIsSingleTileImage(mask);
    RasterPtr fitted(RIPCreateImageEx(isOneBit ? kRasterMono : kRasterCoverage, RIPGetWidth(base), RIPGetHeight(base),
                                      0, 0, singleTile ? kRasterSingleTile : kRasterTiled));
    return RIPStretchBlitInContext(nullptr, fitted.get(), mask) ? std::move(fitted) : nullptr;
}

/// Whether the plates of `space` go to an ordinary handle: there is only the process plate, and `collapse` is asked.
bool BecomesOrdinary(const WClrColorSpaceDeviceN* space, bool collapse) {
    return collapse && space && space->GetNumPlates() == 1 && space->HasColorPlate(DeviceN_Plate_Type::Process);
}

/// The raster leaves the handle, and takes the handle's palette along if it is on it.
void HandPaletteTo(_RIMAGE* leaving, UDIIMG& image) {
    // Ownership moves in two steps, first to the raster and then away from the handle. Without the
    // release, the reset below would destroy the palette that the leaving raster still uses.
    if (image.palette && RIPGetPalette(leaving) == image.palette.get()) {
        RIPSetPaletteOwnership(leaving, true);
        static_cast<void>(image.palette.release());
    }
    image.palette.reset();
}

/// The handle becomes the owner of the raster's palette, or of a copy when that is someone else's.
void TakePaletteFrom(_RIMAGE* arriving, UDIIMG& image) {
    __RPALETTE* palette = RIPGetPalette(arriving);
    // An owned palette is taken over as it is, so the raster must give up its ownership in the
    // next line, or both would destroy it.
    image.palette.reset(RIPDoesImageOwnPalette(arriving) ? palette : RIPDuplicatePalette(palette));
    RIPSetPaletteOwnership(arriving, false);
    if (image.palette)
        RIPSetPalette(arriving, image.palette.get());
}

}  // namespace

// A palette given with another type is ignored, so callers may pass one without checking.
_RIMAGE* UDIIMGCreateRIMAGEEx(R_IMG_ENUM type, __RPALETTE* palette, int32_t width, int32_t height, uint32_t hRes,
                              uint32_t vRes, R_MEM_ENUM memoryKind) {
    return RIPCreateImageEx2(type, width, height, hRes, vRes, memoryKind, nullptr,
                             IsPalettedType(type) ? palette : nullptr);
}

UDIIMG* UDIIMGCreateEx(R_IMG_ENUM type, const __RPALETTE* palette, int32_t width, int32_t height, uint32_t hRes,
                       uint32_t vRes, R_MEM_ENUM memoryKind) {
    return HandOut([&] { return BlankImage(type, palette, {width, height, hRes, vRes}, memoryKind); });
}

UDIIMG* UDIIMGCreate(R_IMG_ENUM type, const __RPALETTE* palette, int32_t width, int32_t height, uint32_t hRes,
                     uint32_t vRes) {
    return UDIIMGCreateEx(type, palette, width, height, hRes, vRes, kRasterTiled);
}

UDIIMG* UDIIMGCreateDeviceNEx(WClrColorSpaceDeviceN* space, const R_IMG_ENUM* types, int32_t width, int32_t height,
                              uint32_t hRes, uint32_t vRes, R_MEM_ENUM memoryKind) {
    // Taken before the first check, so that each failing return releases the space.
    std::unique_ptr<WClrColorSpaceDeviceN> taken(space);
    if (!types)
        return nullptr;
    UDIIMG* image = HandOut([&] { return BlankSpotImage(space, types, {width, height, hRes, vRes}, memoryKind); });
    if (image)
        image->deviceN = std::move(taken);  // Callers may go on using the space that they gave.
    return image;
}

UDIIMG* UDIIMGCreateDeviceN(WClrColorSpaceDeviceN* space, const R_IMG_ENUM* types, int32_t width, int32_t height,
                            uint32_t hRes, uint32_t vRes) {
    return UDIIMGCreateDeviceNEx(space, types, width, height, hRes, vRes, kRasterTiled);
}

UDIIMG* UDIIMGCreateFromImage(const UDIIMG* source, R_IMG_ENUM type, const __RPALETTE* palette, int32_t width,
                              int32_t height, uint32_t hRes, uint32_t vRes, const ColorSystem::ColorContext& context) {
    const _RIMAGE* base = UDIIMGGetBaseImage(source);
    if (!base)
        return nullptr;
    // Each resolution falls back on its own: 300 and 0 for a source of 72 by 72 give 300 by 72.
    const Extent extent{width, height, hRes ? hRes : RIPGetHRes(base), vRes ? vRes : RIPGetVRes(base)};
    return HandOut([&] { return BlankImageLike(*source, type, palette, extent, context); });
}

_RIMAGE* UDIIMGCreateCompatibleRIMAGE_ex(const UDIIMG* image, int32_t width, int32_t height, R_MEM_ENUM memoryKind) {
    const _RIMAGE* base = UDIIMGGetBaseImage(image);
    const R_IMG_ENUM type = RIPGetImageType(base);
    // A tinted image needs room for colour, so a grey one with a tint list gets a BGR raster.
    // Paletted and one-bit images keep their type even with tints.
    if (base && image->tintList && type != kRasterPaletted && type != kRasterMono)
        return RIPCreateImageEx(kRasterBGR, width, height, RIPGetHRes(base), RIPGetVRes(base), memoryKind);
    return RIPCreateCompatibleImageEx(base, width, height, memoryKind);
}

_RIMAGE* UDIIMGCreateCompatibleRIMAGE(const UDIIMG* image, int32_t width, int32_t height) {
    return UDIIMGCreateCompatibleRIMAGE_ex(image, width, height, kRasterTiled);
}

_RIMAGE* UDIIMGCreateCompatibleRIMAGE1or24(const UDIIMG* image, int32_t width, int32_t height) {
    if (!image)
        return nullptr;
    const _RIMAGE* base = UDIIMGGetBaseImage(image);
    // Here tints count for one-bit images too: only an untinted one gets a one-bit raster.
    const R_IMG_ENUM type = !image->tintList && RIPGetImageType(base) == kRasterMono ? kRasterMono : kRasterBGR;
    return RIPCreateImageEx(type, width, height, RIPGetHRes(base), RIPGetVRes(base), kRasterTiled);
}

// On success the handle owns both rasters; on null they remain the caller's.
UDIIMG* UDIIMGCreateFromPEXIMG(_RIMAGE* raster, _RIMAGE* mask) {
    return HandOut([&] { return HandleAround(raster, [&] { return UDIIMGCreateLevel(raster, mask); }); });
}

// On success the handle owns the plates and the mask, and the space is owned or used up. On
// failure all of them are still the caller's.
UDIIMG* VekGfx::WrapSpotPlates(WClrColorSpaceDeviceN* space, _RIMAGE* const* plates, _RIMAGE* mask, bool collapse) {
    const int count = space ? space->GetNumPlates() : 0;
    // A space without plates is refused because `plates[0]` is read below.
    if (count == 0 || !plates)
        return nullptr;
    if (BecomesOrdinary(space, collapse)) {
        UDIIMG* ordinary = UDIIMGCreateFromPEXIMG(plates[0], mask);
        // An ordinary handle has no place for the space, so it ends here, but only once the handle
        // exists.
        if (ordinary)
            delete space;
        return ordinary;
    }
    const auto makeLevel = [&] { return UDIIMGCreateDeviceNLevel(count, plates, mask); };
    UDIIMG* image = HandOut([&] { return HandleAround(plates[0], makeLevel); });
    // The space is attached last, so a failure before this leaves it with the caller.
    if (image)
        image->deviceN.reset(space);
    return image;
}

UDIIMG* UDIIMGCreateDeviceNFromPEXIMG_Ex(WClrColorSpaceDeviceN* space, _RIMAGE* const* plates, _RIMAGE* mask,
                                         bool collapse) {
    // Success may already have released the space, so the test below must look at the handle first
    // and at the space only when there is none.
    UDIIMG* image = VekGfx::WrapSpotPlates(space, plates, mask, collapse);
    // Like the blank spot-ink handles, a failure releases the space too, unless the caller keeps it because its lone
    // process plate could not make an ordinary handle.
    if (!image && !(plates && BecomesOrdinary(space, collapse)))
        delete space;
    return image;
}

UDIIMG* UDIIMGCreateDeviceNFromPEXIMG(WClrColorSpaceDeviceN* space, _RIMAGE* const* plates, _RIMAGE* mask) {
    return UDIIMGCreateDeviceNFromPEXIMG_Ex(space, plates, mask, true);
}

UDIIMG* UDIIMGCreateFromRIMAGE(const _RIMAGE* raster) {
    return MakeImage(CopyAtFullDepth(raster)).release();
}

UDIIMG* UDIIMGCreateHeaderFromRIMAGE(const _RIMAGE* raster) {
    return MakeImage(RasterPtr(RIPDuplicateImageHeader(raster))).release();
}

UDIIMG* UDIIMGCreateHeaderFromRIMAGE_Ex(_RIMAGE* raster, bool takeRaster) {
    // When taken, the raster itself goes into the handle, and stays the caller's if that fails.
    // Otherwise the handle gets a duplicate and the raster is left alone.
    return takeRaster ? UDIIMGCreateFromPEXIMG(raster, nullptr) : UDIIMGCreateHeaderFromRIMAGE(raster);
}

bool UDIIMGSetMaskFromHPEXIMG(UDIIMG* image, const _RIMAGE* mask, _RIMAGE** previous) {
    // Cleared first, so that the caller finds a defined value after each return.
    if (previous)
        *previous = nullptr;
    UDIIMG_LEVEL* base = image ? image->baseLevel() : nullptr;
    if (!base)
        return false;
    // Also covers taking the mask from an image that has none. Nothing left the handle, so
    // `previous` stays null.
    if (mask == base->mask.get())
        return true;

    // The fitted copy is made before the handle is touched, so a failure here leaves the old mask
    // in place. The caller keeps `mask`.
    RasterPtr exchanged = mask ? MaskFittedTo(base->image(), mask) : nullptr;
    if (mask && !exchanged)
        return false;
    // After the swap `exchanged` holds the old mask, which goes to the caller or is destroyed on
    // return.
    base->mask.swap(exchanged);
    if (previous)
        *previous = exchanged.release();
    // A false from here comes after the exchange: the new mask is already in place.
    return UDIIMGRegenerateImages(image);
}

bool UDIIMGSetMask(UDIIMG* image, const UDIIMG* maskImage) {
    return UDIIMGSetMaskFromHPEXIMG(image, UDIIMGGetBaseImage(maskImage));
}

// Takes `raster` and `mask` themselves, without copying or fitting them, and gives the former
// raster to the caller. Null is answered both without a base level and when there was no raster
// before.
_RIMAGE* UDIIMGSetBaseImageWithMask(UDIIMG* image, _RIMAGE* raster, _RIMAGE* mask, _RIMAGE** previousMask) {
    UDIIMG_LEVEL* base = image ? image->baseLevel() : nullptr;
    if (!base)
        return nullptr;

    // Released rather than reset, because the caller may pass the mask that is already there, and
    // a reset would destroy it.
    _RIMAGE* const oldMask = base->mask.release();
    if (previousMask)
        *previousMask = oldMask;
    else if (oldMask != mask)
        RIPDestroyImage(oldMask);
    base->mask.reset(mask);

    _RIMAGE* const oldRaster = base->plates.front().release();
    base->plates.front().reset(raster);
    // The old raster must take its palette along before TakePaletteFrom puts another in the
    // handle.
    if (oldRaster)
        HandPaletteTo(oldRaster, *image);
    if (!raster) {
        // Reduced levels of the picture that left would show it, on a palette that may have left with it.
        UDIIMGClearMultiResImages(image);
        return oldRaster;
    }
    base->width = RIPGetWidth(raster);
    base->height = RIPGetHeight(raster);
    // The palette must be in the handle before the reduced levels are made anew from this raster.
    TakePaletteFrom(raster, *image);
    UDIIMGRegenerateImages(image);
    return oldRaster;
}
