// Other pixel types and colour spaces for an image, and the list of its colours.
#include <algorithm>

#include "image/assembly.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/palette.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using ColorSystem::ColorConverter;
using vek::PalettePtr;
using vek::RasterPtr;

namespace {

/// Inks are named, not measured, so colour management has nothing to say about them.
bool IsMadeOfInks(const UDIIMG* image) {
    return UDIIMGIsDeviceN(image) || UDIIMGIsDuotone(image);
}

bool IsColorManaged(const UDIIMG* image) {
    return !IsMadeOfInks(image) && !UDIIMGIsEPS(image) &&
           RIPIsImageTypeSupportColorConversion(RIPGetImageType(UDIIMGGetBaseImage(image)));
}

// The link is not carried over here; a caller that wants it copies it itself, as ConvertColors
// does.
ImagePtr WithPixels(const UDIIMG& source, RasterPtr pixels) {
    ImagePtr image = WithMask(MakeImage(std::move(pixels)), UDIIMGGetMask(&source));
    if (image)
        CopyAppearance(*image, source);
    return image;
}

// Works by cases, each of which leads to a simpler one. A duotone asked for as CMYK first becomes
// a spot-ink image, then its plates are overprinted to CMYK, and the third pass finds the type
// right and shares that handle. The order matters: the spot-ink test must come before the pixel
// conversion, which sees the base raster alone.
ImagePtr ConvertType(UDIIMG* image, R_IMG_ENUM type, const ColorContext& context) {
    const _RIMAGE* base = UDIIMGGetBaseImage(image);
    if (!base)
        return nullptr;
    if (type == kImageTypeDeviceN)
        return ImagePtr(UDIIMGCreateDeviceNFromImage(image, context));
    // The intermediate handle lives until the whole statement ends, so the inner call may use it
    // freely and share it as the result.
    if (image->deviceN)
        return ConvertType(ImagePtr(UDIIMGOverprintDeviceN(image, context, kRasterCMYK)).get(), type, context);
    if (UDIIMGIsDuotone(image) && type != kRasterBGR)
        return ConvertType(ImagePtr(UDIIMGCreateDeviceNFromImage(image, context)).get(), type, context);
    // The result is the same handle with one more reference, not a copy, so a later change to it
    // shows in the source too.
    if (RIPGetImageType(base) == type)
        return Share(image);

    RasterPtr pixels = ConvertRaster(base, type, context);
    RIPSetHRes(pixels.get(), 0);
    RIPSetVRes(pixels.get(), 0);
    return WithPixels(*image, std::move(pixels));
}

ImagePtr ConvertColors(UDIIMG* image, const ColorConverter& converter) {
    RasterPtr pixels(IsColorManaged(image) ? RIPConvertImageColors(UDIIMGGetBaseImage(image), converter, kRasterNone)
                                           : nullptr);
    // An image that is not colour managed and a conversion that gave no pixels both end here, so
    // an answer alone does not prove that colours changed.
    if (!pixels)
        return Share(image);
    ImagePtr converted = WithPixels(*image, std::move(pixels));
    // Only an OPI link follows the converted pixels; an external one is dropped.
    if (converted && UDIIMGIsOPI(image))
        CopyLink(*converted, *image);
    return converted;
}

/// The `color` members of `inks`.
template <typename Ink>
PalettePtr PaletteOfInks(std::span<const Ink> inks) {
    PalettePtr palette(RIPCreatePalette(kPaletteColorSpecs, static_cast<int32_t>(inks.size())));
    for (int32_t index = 0; index < std::ssize(inks); ++index)
        RIPSetPaletteEntry(palette.get(), index, inks[index].color);
    return palette;
}

// The space is taken by value because the steps below alter it, and the image must keep its
// plates.
PalettePtr PrintedInks(WClrColorSpaceDeviceN space) {
    space.SeparateProcess();
    space.RemoveRegistrationPlate();
    space.RemoveSoftMaskPlate();
    return PaletteOfInks(space.GetColorPlates());
}

PalettePtr RepresentativeColors(const _RIMAGE* raster, int32_t count, const ColorContext& context) {
    const PalettePtr optimized(RIPGetOptimizedPaletteRImage(raster, count));
    PalettePtr palette(RIPConvertPaletteToCS(optimized.get()));
    const ClrColorType model = RIPGetColorTypeForImageType(RIPGetImageType(raster));
    CLR_COLORSPEC color;
    // The loop ends when there is no entry at `index`. A colour that cannot be converted keeps its
    // former value.
    for (int32_t index = 0; RIPGetPaletteEntry(palette.get(), index, color); ++index) {
        if (WClrConvert::ConvertColorSpec(color, model, context))
            RIPSetPaletteEntry(palette.get(), index, color);
    }
    return palette;
}

// Goes from the exact answers to the approximate one: inks, then the raster's own palette, then an
// exact palette, then an optimized one. With a limit of 16, a raster with a palette of 256 entries
// skips its own palette and goes on to the exact one.
PalettePtr ColorsUsed(const UDIIMG& image, int32_t maxColors, const ColorContext& context) {
    if (image.deviceN)
        return PrintedInks(*image.deviceN);
    if (UDIIMGIsDuotone(&image))
        return PaletteOfInks(InksOf(*image.duotone));

    const _RIMAGE* base = UDIIMGGetBaseImage(&image);
    const __RPALETTE* own = RIPGetImageType(base) == kRasterPaletted ? RIPGetPalette(base) : nullptr;
    if (own && RIPGetPaletteEntryCount(own) <= maxColors)
        return PalettePtr(RIPConvertPaletteToCS(own));
    PalettePtr exact(RIPCreateExactPalette(base, maxColors));
    return exact ? std::move(exact) : RepresentativeColors(base, maxColors, context);
}

}  // namespace

UDIIMG* UDIIMGConvert(UDIIMG* image, R_IMG_ENUM type, const ColorContext& context) {
    return HandOut([&] { return ConvertType(image, type, context); });
}

UDIIMG* UDIIMGConvert(UDIIMG* image, const ColorConverter& converter) {
    return HandOut([&] { return ConvertColors(image, converter); });
}

bool UDIIMGConvertColors(const UDIIMG* source, UDIIMG* target, const ColorConverter& converter) {
    if (!source || !target)
        return false;
    // Inks count as done, not as failed, and the target stays as it was.
    if (IsMadeOfInks(source) || IsMadeOfInks(target))
        return true;
    _RIMAGE* pixels = UDIIMGGetBaseImage(target);
    if (!RIPConvertImageColors(UDIIMGGetBaseImage(source), pixels, converter))
        return false;
    // When the conversion left the raster on a palette other than the handle's, the handle gets a
    // copy, so that both hold the same colours.
    if (const __RPALETTE* shown = RIPGetPalette(pixels); shown && shown != target->palette.get())
        target->palette.reset(RIPDuplicatePalette(shown));
    // Without this the reduced levels would go on showing the colours from before.
    return UDIIMGRegenerateImages(target);
}

void UDIIMGAttachColorConverter(UDIIMG* image, std::shared_ptr<ColorConverter> converter) {
    // Nothing is converted here; the converter is only kept. Other images ignore the call.
    if (IsColorManaged(image))
        image->colorConverter = std::move(converter);
}

__RPALETTE* UDIIMGGetColorsUsed(const UDIIMG* image, uint32_t maxColors, const ColorContext& context) {
    // The limit is applied before the cast, so that 0xFFFFFFFF becomes kMaxPaletteEntries and not
    // -1.
    const auto limit = static_cast<int32_t>(std::min<uint32_t>(maxColors, kMaxPaletteEntries));
    return image ? HandOut([&] { return ColorsUsed(*image, limit, context); }) : nullptr;
}
