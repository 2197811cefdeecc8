// Taking whole images through a colour converter.
#include "raster/image/image.h"
#include "raster/image/palette.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/raster/image_colors.h"

using namespace vek;
using namespace vek::raster;
using ColorSystem::ColorConverter;

namespace {

// Picks the type for a caller that named none. A paletted source keeps its type because its
// colours can be converted in the palette, and so does one whose line format is already the
// converter's target. Otherwise the result is CMYK or BGR: a gray source with a CMYK converter
// becomes kRasterCMYK.
R_IMG_ENUM SuitableType(const _RIMAGE& source, const ColorConverter& converter) {
    const PixelFormat format = source.format();
    const ClrColorType target = converter.GetTargetType(format.lineFormat());
    if (format.palette || target == format.lineFormat())
        return source.type;
    return IsCmykType(target) ? kRasterCMYK : kRasterBGR;
}

bool ConvertPixels(const _RIMAGE& source, _RIMAGE& target, const ColorConverter& converter) {
    const PixelFormat from = source.format();
    const PixelFormat to = target.format();
    SpanConverter spans(from, to, converter);
    SpanBuffer unpacked;
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t* pixels =
            spans.Convert(ViewSpan(from, source.Row(y), 0, source.width, unpacked), 0, y, source.width);
        // A failure at row y leaves rows 0 to y - 1 of the target already converted.
        if (!pixels)
            return false;
        PackSpan(to, pixels, target.Row(y), 0, source.width);
    }
    return true;
}

bool ConvertEntries(const _RIMAGE& source, _RIMAGE& target, const ColorConverter& converter) {
    // The loop reads from this copy, so writing entries into a palette that source and target
    // share cannot change colours still to be read.
    const PalettePtr original(RIPDuplicatePalette(source.format().palette));
    if (!original)
        return false;
    // A palette that the source still needs as it is must not be converted under it.
    const bool inPlace = SharePixels(source, target);
    const bool sharesPalette = !inPlace && target.palette == source.palette;
    if (!target.palette || sharesPalette || target.palette->count() < original->count()) {
        RIPSetPalette(&target, RIPDuplicatePalette(original.get()));
        RIPSetPaletteOwnership(&target, true);
    }

    // The target's palette type decides the form of the result: colour specs are converted without
    // naming a colour type, while other palettes receive Cmyk255 or Rgb values.
    const bool isCmyk = RIPGetPaletteType(target.palette.get()) == kPaletteCMYK;
    for (int32_t index = 0; index < original->count(); ++index) {
        CLR_COLORSPEC color = original->SpecAt(index);
        const bool converted =
            RIPGetPaletteType(target.palette.get()) == kPaletteColorSpecs
                ? converter.Convert(color, color)
                : converter.Convert(color, isCmyk ? ClrColorType::Cmyk255 : ClrColorType::Rgb, color);
        if (!converted || !RIPSetPaletteEntry(target.palette.get(), index, color))
            return false;
    }
    // The indices keep their meaning, so they are copied unconverted, and images that share pixels
    // need no copy at all.
    return inPlace || RIPSetImageData(&target, 0, 0, source.width, source.height, source.stride, RasterBytes(&source));
}

}  // namespace

bool RIPIsImageTypeSupportColorConversion(R_IMG_ENUM type) {
    return FormatOfType(type) && type != kRasterMono && type != kRasterInk && type != kRasterCoverage;
}

_RIMAGE* RIPConvertImageColors(const _RIMAGE* source, const ColorConverter& converter, R_IMG_ENUM type) {
    if (!source)
        return nullptr;
    if (type == kRasterNone)
        type = SuitableType(*source, converter);
    // With an unchanged type the target is modelled on the source, which also carries over its
    // depth and palette; a type alone would not supply those.
    RasterPtr target(
        type == source->type
            ? RIPCreateCompatibleImageEx(source, source->width, source->height, source->memoryKind)
            : RIPCreateImageEx(type, source->width, source->height, source->hRes, source->vRes, source->memoryKind));
    if (!RIPConvertImageColors(source, target.get(), converter))
        return nullptr;
    // The flag survives only if the result still has a fourth channel to hold the alpha; a
    // conversion to BGR or CMYK drops it.
    target->usesAlphaChannel = source->usesAlphaChannel && (type == kRasterRGBA || type == kRasterBGRA);
    return target.release();
}

bool RIPConvertImageColors(const _RIMAGE* source, _RIMAGE* target, const ColorConverter& converter) {
    // Both images must have the same size, since rows are converted one to one without scaling.
    if (!source || RasterRect(target) != source->rect())
        return false;
    // Equal depth is required because ConvertEntries copies the stored indices as they are. Going
    // from eight to four bits therefore takes the ConvertPixels path, even with palettes on both
    // sides.
    const bool keepsIndices = source->format().palette && target->format().palette && source->bits == target->bits;
    return UnlessOutOfMemory([&] {
        return keepsIndices ? ConvertEntries(*source, *target, converter) : ConvertPixels(*source, *target, converter);
    });
}
