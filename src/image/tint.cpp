// Tinting whole images. Overlays and monotones keep inks apart where they can; every other tint works in RGB.
#include "vekplatform/color/tint.h"

#include <algorithm>

#include "image/assembly.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/raster_operations.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/paint.h"
#include "vekplatform/raster/render_state.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::RasterPtr;

namespace {

// One constant plays three parts: full opacity, the white of RGB paper, and the divisor that
// scales gray levels.
constexpr int kFull = 255;

/// Replaces `step`, which was derived from `origin`, by `next`. A copy of the tint list that only `step` has goes too.
void Advance(ImagePtr& step, ImagePtr next, const UDIIMG& origin) {
    // A list that `origin` also holds belongs to the source image, and one that `next` holds goes
    // on with it, so neither may be destroyed here. The check has to come before the move below,
    // which lets go of the old `step`.
    if (step->tintList != origin.tintList && step->tintList != next->tintList)
        TNTDestroyTintList(UDIIMGSetTintList(step.get(), nullptr));
    step = std::move(next);
}

bool TintWhole(_RIMAGE* raster, const TINT_LIST* list, const ColorContext& context) {
    return RIMAGEApplyTintList(raster, list, 0, 0, RIPGetWidth(raster), RIPGetHeight(raster), context);
}

bool PaintWhole(const _RS& state, _RIMAGE* raster, const CLR_COLORSPEC& color) {
    return RIPSolidRectangle(&state, raster, vek::RasterRect(raster), color);
}

// Converts to the space in which the context blends, then lays the colour over every pixel at the
// opacity held in `state`.
ImagePtr OverlayPixels(UDIIMG& image, const CLR_COLORSPEC& color, const _RS& state) {
    const ColorContext& context = state.colorContext;
    ImagePtr result(UDIIMGConvert(&image, context.BlendsInCmyk() ? kRasterCMYK : kRasterBGR, context));
    PaintWhole(state, UDIIMGGetBaseImage(result.get()), color);
    return result;
}

// A spot colour needs a plate of its own; any other colour is content with the process plate.
bool HasPlateFor(const WClrColorSpaceDeviceN& space, const CLR_COLORSPEC& color) {
    return color.IsSpot() ? space.HasSpotColorPlate(color) : space.HasColorPlate(DeviceN_Plate_Type::Process);
}

// Tints plate by plate, so that the inks stay apart: the image becomes DeviceN, gains a plate if
// the colour brings an ink that it lacks, and each plate is then painted with its own share of the
// colour.
ImagePtr OverlayPlates(UDIIMG& image, const CLR_COLORSPEC& color, bool bringsInk, const _RS& state) {
    const ColorContext& context = state.colorContext;
    ImagePtr result(UDIIMGCreateDeviceNFromImage(&image, context));
    if (!result)
        return nullptr;
    // Brightening brings no ink, so it does not add a plate. If the plate cannot be added, the
    // DeviceN image goes back unpainted.
    if (bringsInk && !HasPlateFor(*result->deviceN, color)) {
        ImagePtr grown(UDIIMGAddTintPlate(result.get(), color, context));
        if (!UDIIMGIsDeviceN(grown.get()))
            return result;
        result = std::move(grown);
    }

    // This reference points into `result`, so it is taken after the step that may replace `result`
    // by the grown image.
    const WClrColorSpaceDeviceN& space = *result->deviceN;
    for (int index = 0; index < space.GetNumPlates(); ++index) {
        // A soft mask plate holds opacity and not ink; painting it would change how transparent
        // the image is.
        const bool isOpacity = space.GetColorPlates()[index].type == DeviceN_Plate_Type::SoftMask;
        CLR_COLORSPEC paint;
        bool hasInk = false;
        // The return value alone decides whether a plate is painted; `hasInk` is filled in but not
        // consulted.
        if (!isOpacity && space.GetPaintColor(paint, color, index, hasInk, context))
            PaintWhole(state, result->baseLevel()->plates[index].get(), paint);
    }
    return result;
}

ImagePtr Overlay(UDIIMG& image, const TINT& tint, const ColorContext& context) {
    const bool bringsInk = tint.kind == TintKind::Overlay;
    // Brightening is an overlay of bare paper: a CMYK colour with no ink in any channel.
    const CLR_COLORSPEC color = bringsInk ? tint.color : CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);
    // Amounts above the full one count as full, and the division rounds down: half of the full
    // amount gives 127 of 255. Negative amounts do not get here, because ApplyTint sends them to
    // the RGB path.
    const auto opacity = static_cast<uint8_t>(std::min(tint.amount, TINT::kFullAmount) * kFull / TINT::kFullAmount);
    const _RS state{.colorContext = context, .opacity = opacity};
    // Pixels in RGB or CMYK cannot keep a spot ink apart, so a spot colour takes the way through
    // plates, as does an image that already has plates or duotone inks.
    if (image.deviceN || UDIIMGIsDuotone(&image) || color.IsSpot())
        return OverlayPlates(image, color, bringsInk, state);
    return OverlayPixels(image, color, state);
}

// The image is reduced to gray first. A colour that can serve as a duotone ink is attached as ink
// and the gray pixels stay; any other colour is printed into new pixels.
ImagePtr Monotone(UDIIMG& image, const CLR_COLORSPEC& color, const ColorContext& context) {
    ImagePtr result(UDIIMGConvert(&image, kRasterGray, context));
    if (!result)
        return nullptr;
    if (IsValidDuotoneColor(color)) {
        const std::unique_ptr<DUOTONEIUI> duotone(DUOCreateDuotone(context));
        duotone->inks.front().color = color;
        UDIIMGSetDuotoneInfo(result.get(), duotone.get(), context);
        return result;
    }
    // Every colour that is not RGB is printed in CMYK.
    const auto colorize = color.GetType() == ClrColorType::Rgb ? UDIIMGColorizeGrayRGB : UDIIMGColorizeGrayCMYK;
    // If colouring fails, the plain gray image is the result.
    if (ImagePtr colored{colorize(result.get(), color, context)})
        Advance(result, std::move(colored), image);
    return result;
}

// The list holds a copy of the tint and lives on the stack, so it serves for this one call and is
// not attached to the image.
ImagePtr TintInRgb(UDIIMG& image, const TINT& tint, const ColorContext& context) {
    TINT_LIST list;
    list.tints.push_back(std::make_unique<TINT>(tint));
    ImagePtr result(UDIIMGConvert(&image, kRasterBGR, context));
    TintWhole(UDIIMGGetBaseImage(result.get()), &list, context);
    return result;
}

ImagePtr ApplyTint(UDIIMG& image, const TINT& tint, const ColorContext& context) {
    const bool isOverlay = tint.kind == TintKind::Overlay || tint.kind == TintKind::Brighten;
    // An unknown kind, or an overlay of amount zero, changes nothing, but the caller still gets an
    // image of its own.
    if (tint.kind > kLastTintKind || (isOverlay && tint.amount == 0))
        return ImagePtr(UDIIMGDuplicate(&image));

    ImagePtr result;
    if (isOverlay && tint.amount > 0)
        result = Overlay(image, tint, context);
    else if (tint.kind == TintKind::Monotone)
        result = Monotone(image, tint.color, context);
    else
        result = TintInRgb(image, tint, context);
    // When the result is the image that came in, the tint went into its own pixels, and the images
    // made from them have to be made again.
    if (result.get() == &image)
        UDIIMGRegenerateImages(&image);
    return result;
}

/// Each pixel gets the share of the colour's distance from paper that its darkness says.
template <size_t kChannels>
void PrintGrays(const _RIMAGE* grays, _RIMAGE* result, const CLR_COLORSPEC& color, uint8_t paper) {
    // The output depends on the gray level alone, so all 256 answers are worked out once and the
    // pixel loop merely copies them.
    std::array<std::array<uint8_t, kChannels>, kFull + 1> pixelOf;
    for (int gray = 0; gray <= kFull; ++gray) {
        for (size_t c = 0; c < kChannels; ++c) {
            // Rounded to the nearest. On white paper, a channel of 55 at gray 128 gives (200 * 127
            // + 127) / 255 = 100, and the line below makes 255 - 100 = 155 of it. Gray 255 gives
            // 0, which is bare paper.
            const int ink = (std::abs(color.GetValue()[c] - paper) * (kFull - gray) + kFull / 2) / kFull;
            pixelOf[gray][c] = static_cast<uint8_t>(paper == 0 ? ink : paper - ink);
        }
    }
    const int32_t width = RIPGetWidth(result);
    for (int32_t y = 0; y < RIPGetHeight(result); ++y) {
        uint8_t* to = RIPGetImageDataPtr(result, 0, y);
        // The span stops at the width, so padding at the end of a row is not taken for pixels.
        // Both rasters must have the same size, which Colorize sees to.
        for (const uint8_t gray : std::span(RIPGetImageDataPtr(grays, 0, y), width))
            to = std::copy_n(pixelOf[gray].data(), kChannels, to);
    }
}

// The colour is taken by value because the conversion below rewrites it in the channels of the
// target raster. A raster that is not gray, or a colour that will not convert, gives null.
ImagePtr Colorize(const UDIIMG* gray, CLR_COLORSPEC color, R_IMG_ENUM type, const ColorContext& context) {
    const _RIMAGE* grays = UDIIMGGetBaseImage(gray);
    const bool isRgb = type == kRasterBGR;
    if (RIPGetImageType(grays) != kRasterGray ||
        !WClrConvert::ConvertColorSpec(color, isRgb ? ClrColorType::Rgb : ClrColorType::Cmyk255, context))
        return nullptr;
    RasterPtr result(RIPCreateImageEx(type, RIPGetWidth(grays), RIPGetHeight(grays), RIPGetHRes(grays),
                                      RIPGetVRes(grays), kRasterTiled));
    if (isRgb)
        PrintGrays<3>(grays, result.get(), color, kFull);
    else
        PrintGrays<4>(grays, result.get(), color, 0);
    return WithMask(MakeImage(std::move(result)), UDIIMGGetMask(gray));
}

RasterPtr TintedPixels(const UDIIMG& image, const ColorContext& context) {
    const _RIMAGE* base = UDIIMGGetBaseImage(&image);
    RasterPtr pixels(UDIIMGCreateCompatibleRIMAGE(&image, RIPGetWidth(base), RIPGetHeight(base)));
    // The order matters: the tints work on the pixels that the conversion has just filled in. If
    // either step fails, the pixels are dropped and null goes back.
    const bool done =
        RIPConvertImageToImage(nullptr, pixels.get(), base) && TintWhole(pixels.get(), image.tintList, context);
    return done ? std::move(pixels) : nullptr;
}

}  // namespace

// Works the image's own tint list into the pixels of a copy. The list itself is not passed on
// here, since the copy would then be tinted twice.
UDIIMG* UDIIMGTintAndDuplicate(const UDIIMG* image, const ColorContext& context) {
    RasterPtr mask;
    if (!UDIIMGGetBaseImage(image) || !CopyMask(UDIIMGGetMask(image), mask))
        return nullptr;
    return HandOut([&] {
        ImagePtr copy = MakeImage(TintedPixels(*image, context), std::move(mask));
        if (copy) {
            copy->duotone.reset(DUODuplicateDuotone(image->duotone.get(), context));
            copy->duotoneContext = image->duotoneContext;
            CopyLink(*copy, *image);
        }
        return copy;
    });
}

// Tints build on each other in list order, starting from a duplicate so that the source keeps its
// pixels. A null list gives null, while an empty one gives the plain duplicate.
UDIIMG* UDIIMGApplyTintList(const UDIIMG* image, const TINT_LIST* list, const ColorContext& context) {
    ImagePtr result(list ? UDIIMGDuplicateBaseImage(image) : nullptr);
    if (!result)
        return nullptr;
    for (const std::unique_ptr<TINT>& tint : list->tints) {
        if (!tint)
            continue;
        ImagePtr tinted(UDIIMGApplyTint(result.get(), tint.get(), context));
        // A tint that fails ends the run, and the caller gets the image as the tints before it
        // left it, not null.
        if (!tinted)
            break;
        Advance(result, std::move(tinted), *image);
    }
    return result.release();
}

UDIIMG* UDIIMGApplyTint(UDIIMG* image, const TINT* tint, const ColorContext& context) {
    return UDIIMGGetBaseImage(image) && tint ? HandOut([&] { return ApplyTint(*image, *tint, context); }) : nullptr;
}

UDIIMG* UDIIMGColorizeGrayRGB(const UDIIMG* gray, const CLR_COLORSPEC& color, const ColorContext& context) {
    return HandOut([&] { return Colorize(gray, color, kRasterBGR, context); });
}

UDIIMG* UDIIMGColorizeGrayCMYK(const UDIIMG* gray, const CLR_COLORSPEC& color, const ColorContext& context) {
    return HandOut([&] { return Colorize(gray, color, kRasterCMYK, context); });
}
