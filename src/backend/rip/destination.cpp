// The tables of pixel formats, and the conversion of a finished picture.
#include "backend/rip/destination.h"

#include <climits>

#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::rip {
namespace {

using Model = ClrColorType;

// Ties port numbers, raster image types and colour models together, and turns a finished picture
// into its delivered type. A port looks up its DestinationFormat, composes in the image type that
// CompositingImageType gives for the model, and ends with DeliveryState and Converted. Mono and
// paletted formats are thus composed in another type: kRipTypePaletted has the model Rgb, composes
// in kRasterBGR and becomes kRasterPaletted at the end. The functions share no state, and
// ownership moves through the smart pointers.
vek::RasterPtr WithPaletteFor(const _RIMAGE* image, R_MEM_ENUM memoryKind) {
    vek::PalettePtr palette(RIPGetOptimizedPaletteRImage(image, 1 << CHAR_BIT));
    if (!palette)
        return nullptr;
    vek::RasterPtr paletted(RIPCreatePalettedImageEx(palette.get(), RIPGetWidth(image), RIPGetHeight(image), CHAR_BIT,
                                                     1, RIPGetHRes(image), RIPGetVRes(image), memoryKind));
    if (paletted) {
        // Ownership passes to the image before the smart pointer lets go; if no image was created,
        // the palette is freed here.
        RIPSetPaletteOwnership(paletted.get(), true);
        (void)palette.release();
    }
    return paletted;
}

}  // namespace

std::optional<DestinationFormat> DestinationFormat::Of(RIPType type) {
    switch (type) {
        case kRipTypeMono: return {{kRasterMono, Model::Gray}};
        case kRipTypeGray: return {{kRasterGray, Model::Gray}};
        case kRipTypePaletted: return {{kRasterPaletted, Model::Rgb}};
        case kRipTypeRgb: return {{kRasterBGR, Model::Rgb}};
        case kRipTypeCmyk: return {{kRasterCMYK, Model::Cmyk255}};
        // Shares its raster type with kRipTypePaletted4, so the model is what tells the two apart.
        case kRipTypeGray4: return {{kRasterPaletted4, Model::Gray}};
        case kRipTypePaletted4: return {{kRasterPaletted4, Model::Rgb}};
        case kRipTypeLab: return {{kRasterLab, Model::LabOffset}};
        case kRipTypeRgba: return {{kRasterRGBA, Model::Rgba}};
        case kRipTypeBgra: return {{kRasterBGRA, Model::Bgra}};
        default: return std::nullopt;
    }
}

std::optional<DestinationFormat> DestinationFormat::Of(const _RIMAGE* image) {
    switch (const R_IMG_ENUM type = RIPGetImageType(image)) {
        // Coverage has no port number in GetPreferredPortForImage, so it is answered before that
        // detour.
        case kRasterCoverage: return {{type, Model::Gray}};
        case kRasterPaletted8:
        // These two do have port numbers, and the default branch would accept them; as existing
        // images they are refused.
        case kRasterPaletted4: return std::nullopt;
        default: return Of(UDI_RIP_PORT_PARAM::GetPreferredPortForImage(type));
    }
}

R_IMG_ENUM CompositingImageType(ClrColorType model) {
    switch (model) {
        case Model::Cmyk255:
        case Model::Cmyk255Alt: return kRasterCMYK;
        case Model::Rgb: return kRasterBGR;
        case Model::Gray: return kRasterGray;
        case Model::Lab:
        case Model::LabOffset: return kRasterLab;
        case Model::Rgba: return kRasterRGBA;
        case Model::Bgra: return kRasterBGRA;
        // Callers have to check for this value before they create an image.
        default: return kRasterNone;
    }
}

RIPType RipTypeForModel(ClrColorType model) {
    switch (model) {
        case Model::Cmyk:
        case Model::Cmyk255: return kRipTypeCmyk;
        case Model::Gray: return kRipTypeGray;
        case Model::Rgba: return kRipTypeRgba;
        case Model::Bgra: return kRipTypeBgra;
        // Models without a case, Lab among them, end up as RGB, so the result is a usable port
        // number for whatever model comes in.
        default: return kRipTypeRgb;
    }
}

_RS DeliveryState(const ColorSystem::ColorContext& context, int32_t ditheringType) {
    const auto renderType = [ditheringType] {
        switch (ditheringType) {
            case kDitherPattern:
            case kDitherOrdered: return kRenderOrderedDither;
            case kDitherFloydSteinberg: return kRenderFloydSteinberg;
            case kDitherStucki: return kRenderStucki;
            case kDitherJarvis: return kRenderJarvis;
            // Unlisted dithering numbers mean no dithering, just the nearest colour.
            default: return kRenderNearest;
        }
    };
    return {.colorContext = context, .renderType = renderType()};
}

vek::RasterPtr Converted(const _RIMAGE* image, R_IMG_ENUM type, const _RS& state, R_MEM_ENUM memoryKind) {
    // A palette is computed for kRasterPaletted alone; the other types, kRasterPaletted4 included,
    // are created without one.
    vek::RasterPtr result = type == kRasterPaletted
                                ? WithPaletteFor(image, memoryKind)
                                : vek::RasterPtr(RIPCreateImageEx(type, RIPGetWidth(image), RIPGetHeight(image),
                                                                  RIPGetHRes(image), RIPGetVRes(image), memoryKind));
    return RIPConvertImageToImage(&state, result.get(), image) ? std::move(result) : nullptr;
}

void GiveAlpha(_RIMAGE* image, vek::RasterPtr alpha) {
    // When there is no image, the alpha that was passed in is freed on return, as the function has
    // taken it over.
    if (!image || !alpha)
        return;
    RIPSetAlpha(image, alpha.release());
    RIPSetAlphaOwnership(image, true);
}

}  // namespace VekGfx::rip
