// Giving an image plates, and changing the set of plates that it has.
#include <array>
#include <optional>

#include "image/assembly.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/blit.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/separation.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::RasterPtr;

namespace {

using Family = DeviceN_Process_Type;
using PlateType = DeviceN_Plate_Type;

WClrColorSpaceDeviceN EmptySpace(Family family) {
    return WClrColorSpaceDeviceN(DeviceN_Process_Layout::Packed, family);
}

R_IMG_ENUM PlateTypeOf(Family family) {
    return family == Family::Rgb ? kRasterBGR : kRasterCMYK;
}

// Spot colours and others without a case of their own fall to CMYK.
R_IMG_ENUM PlateTypeOf(const CLR_COLORSPEC& processColor) {
    switch (processColor.GetType()) {
        case ClrColorType::Rgb: return kRasterBGR;
        case ClrColorType::Rgba: return kRasterRGBA;
        case ClrColorType::Bgra: return kRasterBGRA;
        default: return kRasterCMYK;
    }
}

/// How much of a duotone's ink each pixel gets.
RasterPtr InkAmounts(const UDIIMG& duotone, const CLR_COLORSPEC& ink, const ColorContext& context) {
    // The separation is a temporary image, so its one needed plate can be moved out. It is then
    // inverted in place, as source and destination of the same blit: in eight bits a value of 200
    // becomes 55.
    const ImagePtr separation(UDIIMGGetDuotoneSep(&duotone, &ink, context));
    RasterPtr amounts = separation ? std::move(separation->baseLevel()->plates.front()) : nullptr;
    return RIPStretchBlitInContext(nullptr, amounts.get(), amounts.get(), kRopNotSource) ? std::move(amounts) : nullptr;
}

// All process inks of a duotone share one CMYK plate. The first ink makes it in the size of its
// amounts and later ones fill another channel: black goes into channel 3, and cyan after it into
// channel 0 of the same raster.
bool AddProcessInk(RasterPtr& plate, const _RIMAGE* amounts, const CLR_COLORSPEC& ink) {
    if (!plate) {
        plate.reset(RIPCreateImageEx(kRasterCMYK, RIPGetWidth(amounts), RIPGetHeight(amounts), RIPGetHRes(amounts),
                                     RIPGetVRes(amounts), kRasterTiled));
    }
    return RIPCombineImage(nullptr, plate.get(), amounts, CmykChannelOf(ink));
}

ImagePtr SeparateDuotone(const UDIIMG& image, const ColorContext& context) {
    const std::span<const LINEINFODUO> inks = InksOf(*image.duotone);
    // Fewer inks than the duotone claims would lose colour silently, so that is a failure.
    if (std::ssize(inks) != image.duotone->inkCount)
        return nullptr;
    // All plates first: a later one can move the others.
    WClrColorSpaceDeviceN space = EmptySpace(Family::Cmyk);
    for (const LINEINFODUO& ink : inks) {
        if (space.AddColorPlate(ink.color, context) < 0)
            return nullptr;
    }

    // Counted from the space, not the inks: a spot ink with black and cyan makes three inks but
    // two plates.
    Plates plates(space.GetNumPlates());
    for (const LINEINFODUO& ink : inks) {
        const bool isSpot = ink.color.IsSpot();
        const int index =
            isSpot ? space.GetSpotColorPlateIndex(ink.color) : space.GetColorPlateIndex(PlateType::Process);
        RasterPtr amounts = InkAmounts(image, ink.color, context);
        if (index < 0 || !amounts)
            return nullptr;
        // The amounts of a spot ink are its plate as they stand; those of a process ink are merged
        // into the shared plate.
        if (isSpot)
            plates[index] = std::move(amounts);
        else if (!AddProcessInk(plates[index], amounts.get(), ink.color))
            return nullptr;
    }
    return MakeSpotImage(space, std::move(plates), LoneProcessPlate::Stays);
}

// Paletted images count as RGB. Types not listed, gray and one-bit among them, go to CMYK.
Family FamilyOf(R_IMG_ENUM type) {
    switch (type) {
        case kRasterBGR:
        case kRasterBGRAlias:
        case kRasterRGBA:
        case kRasterBGRA:
        case kRasterPaletted:
        case kRasterPaletted4:
        case kRasterPaletted8: return Family::Rgb;
        default: return Family::Cmyk;
    }
}

ImagePtr AsProcessPlate(const _RIMAGE* raster, const ColorContext& context) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    const Family family = FamilyOf(type);
    WClrColorSpaceDeviceN space = EmptySpace(family);
    space.AddColorPlate(PlateType::Process);

    const R_IMG_ENUM plateType = family == Family::Rgb ? RgbTypeLike(raster) : kRasterCMYK;
    Plates plates;
    // A raster that already has the plate's type is copied without a colour conversion. A gray one
    // differs from kRasterCMYK and is converted, as is a paletted one, whose plate takes an RGB
    // type.
    plates.push_back(type == plateType ? RasterPtr(RIPDuplicateImage(raster))
                                       : ConvertRaster(raster, plateType, context));
    // The lone process plate must stay a plate, since blits read the ink space of the result
    // straight away.
    return MakeSpotImage(space, std::move(plates), LoneProcessPlate::Stays);
}

ImagePtr Separate(const UDIIMG& source, const ColorContext& context) {
    // Tints are worked into the pixels first, because the separated image does not take over the
    // tint list.
    const ImagePtr tinted(source.tintList ? UDIIMGTintAndDuplicate(&source, context) : nullptr);
    if (source.tintList && !tinted)
        return nullptr;
    // The pixels come from the tinted copy if there is one, but mask, merge settings and link from
    // the source itself.
    const UDIIMG& picture = tinted ? *tinted : source;
    ImagePtr image = WithMask(UDIIMGIsDuotone(&picture) ? SeparateDuotone(picture, context)
                                                        : AsProcessPlate(UDIIMGGetBaseImage(&picture), context),
                              UDIIMGGetMask(&source));
    if (image) {
        CopyMergeSettings(*image, source);
        CopyLink(*image, source);
    }
    return image;
}

/// The same plates in `family`; nothing when a plate cannot be in it.
std::optional<WClrColorSpaceDeviceN> SpaceIn(Family family, const WClrColorSpaceDeviceN& original,
                                             const ColorContext& context) {
    // A space with no process type has nothing to convert and is returned unchanged, so the result
    // need not be of the family asked for; a caller that depends on it has to check.
    if (original.GetProcessType() == family || original.GetProcessType() == Family::None)
        return original;
    WClrColorSpaceDeviceN space = EmptySpace(family);
    space.EnableUniqueColorPlates(true);  // Similar inks that have a plate each keep it.
    for (const DeviceN_Plate& plate : original.GetColorPlates()) {
        const int index = plate.type == PlateType::Process ? space.AddColorPlate(plate.type)
                                                           : space.AddColorPlate(plate.type, plate.color, context);
        if (index < 0)
            return std::nullopt;
    }
    // Switched off again, so that plates added to this space later are matched by similar colour
    // as usual.
    space.EnableUniqueColorPlates(false);
    return space;
}

ImagePtr ConvertFamily(const UDIIMG& source, Family family, const ColorContext& context) {
    const std::optional<WClrColorSpaceDeviceN> space = SpaceIn(family, *source.deviceN, context);
    RasterPtr mask;
    if (!space || !CopyMask(UDIIMGGetMask(&source), mask))
        return nullptr;

    // Just the process plate changes its pixels; spot plates hold amounts of ink, which mean the
    // same in either family. The plates are gathered in the order in which SpaceIn built the new
    // space, which keeps index and raster together.
    const bool changes = source.deviceN->GetProcessType() != family;
    Plates plates;
    for (const udi::PlateEntry& plate : UDIIMGGetPlateEntries(&source, nullptr)) {
        if (changes && plate.type == PlateType::Process)
            plates.push_back(ConvertRaster(plate.raster, PlateTypeOf(family), context, RIPGetMemType(plate.raster)));
        else
            plates.emplace_back(RIPDuplicateImage(plate.raster));
    }
    ImagePtr image = MakeSpotImage(*space, std::move(plates), LoneProcessPlate::Stays, std::move(mask));
    if (image)
        CopyAppearance(*image, source);
    return image;
}

ImagePtr CopyWithPlatesFor(const UDIIMG& source, const CLR_COLORSPEC& color, const ColorContext& context) {
    WClrColorSpaceDeviceN space = *source.deviceN;
    // If the space already has the plate, no index comes out blank below and the result is a copy
    // with the same plates.
    space.AddColorPlate(color, context);

    const UDIIMG_LEVEL& base = *source.baseLevel();
    Plates plates;
    // MatchPlates gives for each new plate its old index, or a negative number if it is new. If a
    // spot plate is put between process and an older spot plate, the indices are 0, -1 and 1, and
    // the middle one gets a blank. The number of plates gathered so far is the index of the
    // current one.
    for (const int old : MatchPlates(space, *source.deviceN)) {
        const DeviceN_Plate& plate = space.GetColorPlates()[plates.size()];
        plates.push_back(old >= 0 ? RasterPtr(RIPDuplicateImage(base.plates[old].get()))
                                  : BlankPlate(plate, PlateTypeOf(space.GetProcessType()), base, kRasterTiled));
    }
    ImagePtr image =
        WithMask(MakeSpotImage(space, std::move(plates), LoneProcessPlate::BecomesOrdinary), base.mask.get());
    if (image)
        CopyMergeSettings(*image, source);
    return image;
}

bool AddPlate(UDIIMG& image, PlateType type, const CLR_COLORSPEC& color, const ColorContext& context) {
    WClrColorSpaceDeviceN space = *image.deviceN;
    // Works on a copy of the space and refuses in three cases: the plate exists, it cannot be
    // added, or adding it left the count unchanged because a similar ink took its place.
    if (space.GetColorPlateIndex(type, color) >= 0 || space.AddColorPlate(type, color, context) < 0 ||
        space.GetNumPlates() == image.deviceN->GetNumPlates())
        return false;

    // The blanks come first, so that a failure leaves the image as it was.
    UDIIMG_LEVEL& base = *image.baseLevel();
    const std::vector<int> oldIndices = MatchPlates(space, *image.deviceN);
    Plates plates(oldIndices.size());
    for (size_t i = 0; i < plates.size(); ++i) {
        if (oldIndices[i] >= 0)
            continue;
        // A new process plate takes its type from the colour that was passed, and its memory type
        // from the base image.
        plates[i] = BlankPlate(space.GetColorPlates()[i], PlateTypeOf(color), base, RIPGetMemType(base.image()));
        if (!plates[i])
            return false;
    }
    // Moves the old rasters to their new positions. Nothing in this loop can fail, so the image is
    // not left with half of its plates.
    for (size_t i = 0; i < plates.size(); ++i) {
        if (oldIndices[i] >= 0)
            plates[i] = std::move(base.plates[oldIndices[i]]);
    }
    base.plates = std::move(plates);
    *image.deviceN = std::move(space);
    // The smaller levels still have the old set of plates and must be made anew from the base.
    return UDIIMGRegenerateImages(&image);
}

bool HasPlates(const UDIIMG* image) {
    return UDIIMGIsDeviceN(image) && UDIIMGGetBaseImage(image);
}

}  // namespace

// The first channel with any ink counts: black alone gives 3, magenta with yellow gives 1, and a
// colour without ink gives 0.
int32_t VekGfx::image::CmykChannelOf(const CLR_COLORSPEC& ink) {
    const std::array amounts{ink.GetCyan(), ink.GetMagenta(), ink.GetYellow(), ink.GetBlack()};
    for (int32_t channel = 0; channel < std::ssize(amounts); ++channel) {
        if (amounts[channel] != 0)
            return channel;
    }
    return 0;
}

// An image that has plates is returned as the same handle with one more reference, so changing the
// result changes the argument. In both cases the caller owes one UDIIMGDestroy.
UDIIMG* UDIIMGCreateDeviceNFromImage(UDIIMG* image, const ColorContext& context) {
    if (UDIIMGIsDeviceN(image))
        return UDIIMGDuplicateHandle(image);
    return UDIIMGGetBaseImage(image) ? HandOut([&] { return Separate(*image, context); }) : nullptr;
}

// Makes a new image even if the family is already the right one.
UDIIMG* UDIIMGConvertDeviceNBaseType(const UDIIMG* image, DeviceN_Process_Type family, const ColorContext& context) {
    if (!HasPlates(image) || (family != Family::Rgb && family != Family::Cmyk))
        return nullptr;
    return HandOut([&] { return ConvertFamily(*image, family, context); });
}

// Leaves the image alone and returns a copy with the plate, where UDIIMGAddPlate changes the image
// itself.
UDIIMG* UDIIMGAddTintPlate(const UDIIMG* image, const CLR_COLORSPEC& color, const ColorContext& context) {
    return HasPlates(image) ? HandOut([&] { return CopyWithPlatesFor(*image, color, context); }) : nullptr;
}

// False does not have to mean an error, as it is also the answer for a plate that is already
// there.
bool UDIIMGAddPlate(UDIIMG* image, DeviceN_Plate_Type type, const CLR_COLORSPEC& color, const ColorContext& context) {
    return HasPlates(image) && type != PlateType::None &&
           VekGfx::GuardedOr(false, [&] { return AddPlate(*image, type, color, context); });
}
