// Images on the plates of the separation port, and the handle of plates that it delivers.
#include <algorithm>
#include <span>

#include "backend/rip/color_glue.h"
#include "backend/rip/destination.h"
#include "backend/rip/raster_image.h"
#include "backend/rip/separation_glue.h"
#include "image/assembly.h"
#include "image/engine_use.h"
#include "image/placement.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/crop.h"
#include "vekgfx/image/separation.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/paint.h"

using namespace VekGfx;
using namespace VekGfx::rip;
using Plate = DeviceN_Plate_Type;

namespace {

constexpr uint32_t kImageBlank = 8;

/// Gives `picture` the mask and the way of merging of `image`.
bool TakeAppearance(UDIIMG& picture, const UDIIMG& image) {
    picture.flags = image.flags;
    picture.opacity = image.opacity;
    const bool isCoverage = RIPGetImageType(UDIIMGGetBaseImage(&picture)) == kRasterCoverage;
    if (!isCoverage) {
        picture.maskRop = image.maskRop;
        picture.tintList = image.tintList;
    }
    const _RIMAGE* mask = UDIIMGGetMask(&image);
    return !mask || UDIIMGSetMaskFromHPEXIMG(&picture, mask);
}

/// A bit for each CMYK channel that the process inks of a duotone print in.
uint32_t ProcessChannelsOf(const DUOTONEIUI& duotone) {
    uint32_t channels = 0;
    for (const LINEINFODUO& ink : image::InksOf(duotone)) {
        if (!ink.color.IsSpot())
            channels |= 1U << image::CmykChannelOf(ink.color);
    }
    return channels;
}

}  // namespace

UDI_RC CRIPSepGlue::DrawImage(const UDI_IMAGE& payload) {
    const RIPImagePlacement placement = DrawnPlacement(payload);
    const VekCrv::RectanglePath frame = placement.Frame();
    UDI_RC result = UDIRC_OK;
    if (const std::optional<UDI_RC> replaced = DrawReplacementFill(payload.attrib, frame)) {
        result = *replaced;
    } else if (payload.image && UDIIMGGetBaseImage(payload.image)) {
        udi::ImagePtr image(UDIIMGDuplicate(payload.image));
        // Decided before the inks are separated, which would leave the tints of a duotone behind.
        const bool flattens = MergesWithWhatLiesBelow(*image);
        // Duotones and the previews of EPS files are separated into their inks.
        std::optional<uint32_t> duotoneChannels;
        if (m_params.overprintMode != kOverprintOff && !image->deviceN && !flattens) {
            const bool separates = UDIIMGIsDuotone(image.get()) || (image->epsId != 0 && m_params.separatesEpsPreviews);
            if (UDIIMGIsDuotone(image.get()))
                duotoneChannels = ProcessChannelsOf(*image->duotone);
            if (separates) {
                udi::ImagePtr inks(UDIIMGCreateDeviceNFromImage(image.get(), GetColorContext()));
                if (!inks)
                    return UDIRC_FAILED;
                // The inks overprint as the image does.
                inks->flags |= image->flags & kImageOverprint;
                image = std::move(inks);
            }
        }
        // On screen only what the clip shows is worth separating. A crop that fails leaves the whole image.
        RIPImagePlacement drawn = placement;
        if (m_params.forDisplay)
            if (udi::ImagePtr cropped = CropToClip(*image, drawn))
                image = std::move(cropped);
        if (flattens)
            result = FlattenUnder(payload, *image, drawn);
        else if (IsTranslucentOverprint(payload, *image))
            result = DrawTranslucentOverprint(payload, *image, drawn);
        else
            result = DrawImageOnPlates(payload, *image, drawn, duotoneChannels);
    }
    return result == UDIRC_OK ? DrawOverlayHatch(payload.attrib, frame) : result;
}

// These modes mix the colours of the image with those below it as a whole, which plates of single inks cannot do;
// nor can they tint the colour that a set of inks makes together.
bool CRIPSepGlue::MergesWithWhatLiesBelow(const UDIIMG& image) const {
    constexpr RIPROP kFirstJointMode = kRopLighten;
    constexpr RIPROP kLastJointMode = 23;
    if (m_params.overprintMode == kOverprintOff)
        return false;
    // Tinted inks are printed with their tints whatever plates the port has so far.
    if (image.tintList && !image.tintList->tints.empty() && (image.deviceN || UDIIMGIsDuotone(&image)))
        return true;
    // Merge modes can work on the process plate itself until there is a spot plate.
    const bool translucent = image.opacity < UDIIMG::kOpaque || UDIIMGGetMask(&image);
    return m_space->HasColorPlate(Plate::Spot) && translucent && image.maskRop >= kFirstJointMode &&
           image.maskRop <= kLastJointMode;
}

// The plates under the image are printed into process colour, the image is merged into that, and the result goes
// back onto the plates where the image lies.
UDI_RC CRIPSepGlue::FlattenUnder(const UDI_IMAGE& payload, UDIIMG& image, const RIPImagePlacement& placement) {
    // A stencil takes its inks from the bundle, plate by plate.
    if (TakesBundleColors(payload) && !image.deviceN)
        return DrawImageOnPlates(payload, image, placement);
    if (const UDI_RC result = EnsurePlatesFor(image); result != UDIRC_OK)
        return result;
    const tagRECT box = VekCrv::GetLooseBBox(placement.Frame().points);
    tagRECT extent{};
    udi::AreaImageRequest asked{&box, &extent, udi::AreaImageRequest::Mode::Plain, nullptr};
    if (!AnswerAreaImage(&asked))
        return UDIRC_FAILED;
    const udi::ImagePtr plates(asked.image);
    if (!plates)
        return UDIRC_OK;
    const udi::ImagePtr below(plates->deviceN ? UDIIMGOverprintDeviceN(plates.get(), GetColorContext(), m_flatType)
                                              : UDIIMGDuplicate(plates.get()));
    _RIMAGE* raster = below ? UDIIMGGetBaseImage(below.get()) : nullptr;
    if (!raster)
        return UDIRC_FAILED;
    udi::ImagePtr picture(image.deviceN ? UDIIMGOverprintDeviceN(&image, GetColorContext(), m_flatType)
                                        : UDIIMGDuplicate(&image));
    if (!picture || (image.deviceN && !TakeAppearance(*picture, image)))
        return UDIRC_FAILED;

    UDI_RIP_PORT_PARAM params;
    params.Reset();
    switch (RIPGetImageType(raster)) {
        case kRasterCMYK: params.ripPortType = kRipTypeCmyk, params.compositingSpace = ClrColorType::Cmyk255; break;
        case kRasterBGR: params.ripPortType = kRipTypeRgb, params.compositingSpace = ClrColorType::Rgb; break;
        case kRasterRGBA: params.ripPortType = kRipTypeRgba, params.compositingSpace = ClrColorType::Rgba; break;
        case kRasterBGRA: params.ripPortType = kRipTypeBgra, params.compositingSpace = ClrColorType::Bgra; break;
        case kRasterGray: params.ripPortType = kRipTypeGray, params.compositingSpace = ClrColorType::Gray; break;
        default: return UDIRC_FAILED;
    }
    params.workingColorModel = params.compositingSpace;
    params.SetPortDestinationType(kRipDestinationRaster);
    params.SetImageDimensions(static_cast<uint32_t>(RIPGetWidth(raster)), static_cast<uint32_t>(RIPGetHeight(raster)));
    params.mappingRect = extent;
    params.exactMapping = true;
    params.antiAliasing = m_params.antiAliasing;
    params.colorContext = GetColorContext();
    RIPImagePlacement shown = placement;
    DISPATTRIB plain;
    const UDI_IMAGE merged(
        &plain, {picture.get(), kImageKindOrdinary, &shown.imageRect, &shown.matrix, &shown.cropRect}, nullptr);

    // Where the image lies: its own cover, opaque, drawn alone.
    UDI_RIP_PORT_PARAM coverParams = params;
    coverParams.createDestinationImage = true;
    coverParams.rasterizeWithTransparency = true;
    vek::RasterPtr cover;
    {
        const RIPROP rop = std::exchange(picture->maskRop, kRopCopy);
        const uint8_t opacity = std::exchange(picture->opacity, UDIIMG::kOpaque);
        CRIPGlue port(coverParams);
        if (port.IsPortValid())
            port.ObjectConductor(UDIMSG_IMAGE, const_cast<UDI_IMAGE*>(&merged));
        picture->maskRop = rop;
        picture->opacity = opacity;
    }
    const vek::RasterPtr coverColors(std::exchange(coverParams.workingImage, nullptr));
    if (coverColors)
        cover.reset(RIPSetAlpha(coverColors.get(), nullptr));
    if (!cover)
        return UDIRC_FAILED;

    // The image merged into the process colour below it, in place.
    params.createDestinationImage = false;
    params.workingImage = raster;
    {
        CRIPGlue port(params);
        if (!port.IsPortValid())
            return UDIRC_FAILED;
        if (const UDI_RC result = port.ObjectConductor(UDIMSG_IMAGE, const_cast<UDI_IMAGE*>(&merged));
            IsFailure(result))
            return result;
    }
    if (!UDIIMGSetMaskFromHPEXIMG(below.get(), cover.get()))
        return UDIRC_FAILED;

    RIPImagePlacement back{extent, extent, MATRIX()};
    RIPNormalizePlacement(back);
    const UDI_IMAGE backPayload(
        &plain, {below.get(), kImageKindOrdinary, &back.imageRect, &back.matrix, &back.cropRect}, nullptr);
    return DrawImageOnPlates(backPayload, *below, back);
}

// A stencil is left out: its plates are those of its bundle's colour, not of its picture.
bool CRIPSepGlue::IsTranslucentOverprint(const UDI_IMAGE& payload, const UDIIMG& image) const {
    const bool translucent = image.opacity < UDIIMG::kOpaque || UDIIMGGetMask(&image);
    return translucent && m_overprinting && m_params.honorsOverprint && !TakesBundleColors(payload);
}

// The image is drawn over paper where it lies, with overprinting off. Then the plates come back as they were, and the
// plates on which the image has ink take what it drew there as an overprinting picture, so that it keeps what lies
// below on its other plates and overprints on its own.
UDI_RC CRIPSepGlue::DrawTranslucentOverprint(const UDI_IMAGE& payload, UDIIMG& image,
                                             const RIPImagePlacement& placement) {
    ObjectConductor(kMsgSetOverprint, NumberToPointer(0));
    struct OverprintAgain {
        ~OverprintAgain() { port.ObjectConductor(kMsgSetOverprint, NumberToPointer(1)); }
        CRIPSepGlue& port;
    } again{*this};
    if (!HasInkPlates())
        return DrawImageOnPlates(payload, image, placement);
    // The plates keep their places from the first copy to the last.
    if (const UDI_RC result = EnsurePlatesFor(image); result != UDIRC_OK)
        return result;

    tagRECT area =
        TamMath::Inflated(LogRectToDevRect(TamMath::Upward(VekCrv::GetLooseBBox(placement.Frame().points))), 1, 1);
    if (!RIPIntersectRRect(area, area, m_pixels))
        return UDIRC_OK;
    std::vector<vek::RasterPtr> below;
    if (!CopyPlates(area, below))
        return UDIRC_NOMEMORY;
    if (const UDI_RC knocked = KnockOut(payload, image, placement); knocked != UDIRC_OK)
        return knocked;
    if (const UDI_RC drawn = DrawImageOnPlates(payload, image, placement); drawn != UDIRC_OK)
        return drawn;

    std::vector<vek::RasterPtr> drawn;
    if (!CopyPlates(area, drawn) || drawn.size() != below.size())
        return UDIRC_NOMEMORY;
    const tagRECT copied = AtOrigin(area);
    for (int index = 0; index < PlateCount(); ++index) {
        const auto at = static_cast<size_t>(index);
        _RIMAGE* plate = m_plates[at].get();
        if (below[at] && !RIPStretchBlitInContext(nullptr, plate, area, below[at].get(), copied))
            return UDIRC_FAILED;
        if (below[at] && HasInkOn(image, index) &&
            !RIPStretchBlitInContext(nullptr, plate, area, drawn[at].get(), copied, kRopOverprint))
            return UDIRC_FAILED;
    }
    return UDIRC_OK;
}

// The transparency plate is left out: under the image it keeps the cover of the knock-out and of the image.
bool CRIPSepGlue::CopyPlates(const tagRECT& area, std::vector<vek::RasterPtr>& copies) const {
    copies.clear();
    for (int index = 0; index < PlateCount(); ++index) {
        vek::RasterPtr& copy = copies.emplace_back();
        if (PlateType(index) == Plate::SoftMask)
            continue;
        const _RIMAGE* plate = m_plates[static_cast<size_t>(index)].get();
        copy.reset(RIPCreateImageEx(RIPGetImageType(plate), vek::RRectWidth(area), vek::RRectHeight(area),
                                    RIPGetHRes(plate), RIPGetVRes(plate), kRasterSingleTile));
        if (!copy || !RIPStretchBlitInContext(nullptr, copy.get(), AtOrigin(area), plate, area))
            return false;
    }
    return true;
}

// Paper on every plate where the image shows at least half: a blank picture on the first ink plate, as a spot-ink
// image of that plate alone, with the image's mask made one-bit.
UDI_RC CRIPSepGlue::KnockOut(const UDI_IMAGE& payload, const UDIIMG& image, const RIPImagePlacement& placement) {
    int first = 0;
    while (first < PlateCount() && (PlateType(first) == Plate::Registration || PlateType(first) == Plate::SoftMask))
        ++first;
    DeviceN_Plate_Type type = Plate::None;
    CLR_COLORSPEC color;
    const _RIMAGE* base = UDIIMGGetBaseImage(&image);
    if (first == PlateCount() || !base || !m_space->GetPlate(first, type, color))
        return UDIRC_FAILED;

    const bool isProcess = type == Plate::Process;
    const CLR_COLORSPEC paper = isProcess ? ProcessWhite() : CLR_COLORSPEC::MakeGRAY(0);
    vek::RasterPtr blank(RIPCreateImageEx2(isProcess ? ProcessImageType() : kRasterInk, RIPGetWidth(base),
                                           RIPGetHeight(base), RIPGetHRes(base), RIPGetVRes(base), MemoryKind(), &paper,
                                           nullptr, &GetColorContext()));
    vek::RasterPtr bits;
    if (const _RIMAGE* mask = UDIIMGGetMask(&image)) {
        constexpr uint8_t kHalf = 128;
        const int32_t width = RIPGetWidth(mask);
        const int32_t height = RIPGetHeight(mask);
        if (RIPGetImageType(mask) == kRasterMono) {
            bits.reset(RIPDuplicateImage(mask));
        } else {
            bits.reset(
                RIPCreateImageEx(kRasterMono, width, height, RIPGetHRes(mask), RIPGetVRes(mask), kRasterSingleTile));
            if (bits && !RIPSetBWImgFromGrayImg(bits.get(), 0, 0, mask, 0, 0, width, height, kHalf))
                bits.reset();
        }
        if (!bits)
            return UDIRC_NOMEMORY;
    }
    auto space = std::make_unique<WClrColorSpaceDeviceN>(m_space->GetProcessLayout(), m_space->GetProcessType());
    if (space->AddColorPlate(type, color, GetColorContext()) != 0)
        return UDIRC_NOMEMORY;
    _RIMAGE* raster = blank.get();
    udi::ImagePtr knockOut(blank ? VekGfx::WrapSpotPlates(space.get(), &raster, bits.get(), false) : nullptr);
    if (!knockOut)
        return UDIRC_NOMEMORY;
    (void)space.release();
    (void)blank.release();
    (void)bits.release();
    return DrawImageOnPlates(payload, *knockOut, placement);
}

// As the pictures of `PictureFor` have ink.
bool CRIPSepGlue::HasInkOn(const UDIIMG& image, int index) const {
    DeviceN_Plate_Type type = Plate::None;
    CLR_COLORSPEC color;
    if (!m_space->GetPlate(index, type, color) || type == Plate::SoftMask)
        return false;
    const WClrColorSpaceDeviceN* inks = image.deviceN.get();
    if (!inks)
        return type == Plate::Process || IsSixInkPlate(type);
    if ((type == Plate::Spot ? inks->GetSpotColorPlateIndex(color) : inks->GetColorPlateIndex(type)) >= 0)
        return true;
    if (IsSixInkPlate(type))
        return inks->HasColorPlate(Plate::Process);
    return type == Plate::Process && std::ranges::any_of(inks->GetColorPlates(), [](const DeviceN_Plate& plate) {
               return IsSixInkPlate(plate.type);
           });
}

udi::ImagePtr CRIPSepGlue::CropToClip(UDIIMG& image, RIPImagePlacement& placement) {
    const std::optional<tagRECT> clip = AskClipBox(*this);
    if (!clip)
        return nullptr;
    const MATRIX toDocument = placement.ToDocument();
    tagRECT part{};
    if (!RIPIntersectRRect(part, TamMath::GetUntransformedBBox(*clip, toDocument), placement.cropRect) ||
        !UDIIMGShouldCrop(&placement.imageRect, &part))
        return nullptr;
    udi::ImagePtr cropped(UDIIMGCrop(&image, &placement.imageRect, &part, GetColorContext()));
    if (!cropped || cropped.get() == &image)
        return nullptr;
    // The cropped pixels fill `part`; the matrix takes the new corner along, so that they stay where they were.
    const tagRECT shown = vek::RRectOverlap(placement.cropRect, part);
    const int32_t x = shown.left;
    const int32_t y = shown.bottom;
    placement = {TamMath::Translated(shown, -x, -y), TamMath::Translated(part, -x, -y),
                 toDocument * TamMath::ConstructTranslationMatrix(x, y)};
    return cropped;
}

UDI_RC CRIPSepGlue::DrawImageOnPlates(const UDI_IMAGE& payload, UDIIMG& image, const RIPImagePlacement& placement,
                                      std::optional<uint32_t> duotoneChannels) {
    const bool isStencil = TakesBundleColors(payload) && !image.deviceN;
    const CLR_COLORSPEC* ink = isStencil ? StencilColor(payload.attrib) : nullptr;
    // A stencil's bundle has its plates before the frame, so that they come in the order of its colours.
    if (isStencil) {
        if (const UDI_RC result = EnsurePlatesFor(payload.attrib); result != UDIRC_OK)
            return result;
        if (const UDI_RC framed = DrawImageFrame(payload, placement); framed != UDIRC_OK || !ink)
            return framed;
    }
    if (const UDI_RC result = ink ? EnsurePlates(*ink) : EnsurePlatesFor(image); result != UDIRC_OK)
        return result;

    // Without spot plates a spot-ink image is printed into one process-colour picture first.
    udi::ImagePtr flattened;
    UDIIMG* source = &image;
    if (image.deviceN && m_params.overprintMode == kOverprintOff) {
        flattened.reset(UDIIMGOverprintDeviceN(&image, GetColorContext(), m_flatType));
        if (!flattened)
            return UDIRC_FAILED;
        source = flattened.get();
    }

    // A stencil overprints as its outline does, and other images by their own flags.
    const TOV_OUTLINE* outline = isStencil ? SimpleOutlineOrNull(payload.attrib) : nullptr;
    const bool ownFlag = isStencil ? outline && outline->IsOverPrinted() != 0
                                   : image.maskRop == kRopOverprint || (image.flags & kImageOverprint) != 0;
    const OverprintScope overprint(*this, ownFlag, ink);
    // An image that overprints merges with its own operation only where the record honours it.
    const RIPROP maskRop = image.maskRop;
    if (maskRop == kRopOverprint && !m_params.honorsOverprint)
        image.maskRop = kRopCopy;

    UDI_RC result = UDIRC_OK;
    for (int index = 0; index < PlateCount() && result == UDIRC_OK; ++index) {
        _RIMAGE* plate = m_plates[static_cast<size_t>(index)].get();
        udi::ImagePtr picture;
        std::optional<CLR_COLORSPEC> paint;
        if (ink) {
            const std::optional<PlatePaint> split = PaintFor(*ink, index);
            if (!split) {
                result = UDIRC_FAILED;
                break;
            }
            if (Skips(*split))
                continue;
            paint = split->color;
            picture.reset(UDIIMGDuplicate(source));
        } else {
            picture = PictureFor(*source, index, m_overprinting);
            if (!picture) {
                if (m_overprinting)
                    continue;
                result = UDIRC_FAILED;
                break;
            }
        }
        const ImageTarget target{m_state, *plate, TransparencyFor(plate), IsSnapModeOn(), DrawsFromLevels(), false};
        if (duotoneChannels && m_overprinting && PlateType(index) == Plate::Process)
            result = OverprintDuotoneProcess(*picture, placement, target, *duotoneChannels);
        else
            result = DrawRasterImage(*picture, placement, target, paint ? &*paint : nullptr);
    }
    image.maskRop = maskRop;
    return result;
}

// The process colours that a duotone's inks do not print in stay as they are below it; without a process ink the
// plate is left alone.
UDI_RC CRIPSepGlue::OverprintDuotoneProcess(UDIIMG& picture, const RIPImagePlacement& placement,
                                            const ImageTarget& target, uint32_t channels) {
    if (channels == 0)
        return UDIRC_OK;
    if (m_params.ripPortType != kRipTypeCmyk)
        return DrawRasterImage(picture, placement, target, nullptr);
    constexpr uint32_t kCmykChannels = 4;
    const RIPROP rop = picture.maskRop;
    UDI_RC result = UDIRC_OK;
    for (uint32_t channel = 0; channel < kCmykChannels && result == UDIRC_OK; ++channel) {
        if ((channels & 1U << channel) == 0)
            continue;
        picture.maskRop = rop | RopChannels(channel + 1, channel + 1);
        result = DrawRasterImage(picture, placement, target, nullptr);
    }
    picture.maskRop = rop;
    return result;
}

// A plate without ink of the image gets a blank picture, so that the image knocks it out under its mask.
udi::ImagePtr CRIPSepGlue::PictureFor(UDIIMG& image, int index, bool blankless) const {
    DeviceN_Plate_Type type = Plate::None;
    CLR_COLORSPEC color;
    m_space->GetPlate(index, type, color);
    if (type == Plate::SoftMask)
        return BlankPicture(image, type);
    if (m_params.overprintMode == kOverprintOff)
        return udi::ImagePtr(UDIIMGDuplicate(&image));

    if (const WClrColorSpaceDeviceN* inks = image.deviceN.get()) {
        const int own = type == Plate::Spot ? inks->GetSpotColorPlateIndex(color) : inks->GetColorPlateIndex(type);
        const UDIIMG_LEVEL* base = image.baseLevel();
        if (own >= 0 && base) {
            udi::ImagePtr picture(UDIIMGCreateHeaderFromRIMAGE(base->plates[static_cast<size_t>(own)].get()));
            return picture && TakeAppearance(*picture, image) ? std::move(picture) : nullptr;
        }
        // The process plate of an image on a port of six inks is separated into them, as other images are.
        const int process = inks->GetColorPlateIndex(Plate::Process);
        if (IsSixInkPlate(type) && process >= 0 && base)
            return ChannelPicture(image, base->plates[static_cast<size_t>(process)].get(), type);
        // Six inks on a port of process colour are printed over each other into it.
        if (type == Plate::Process && base &&
            std::ranges::any_of(inks->GetColorPlates(),
                                [](const DeviceN_Plate& plate) { return IsSixInkPlate(plate.type); }))
            return SixInksAsProcess(image);
        return blankless ? nullptr : BlankPicture(image, type);
    }

    if (type == Plate::Process)
        return udi::ImagePtr(UDIIMGDuplicate(&image));
    if (IsSixInkPlate(type)) {
        return ChannelPicture(image, UDIIMGGetBaseImage(&image), type);
    }
    return blankless ? nullptr : BlankPicture(image, type);
}

udi::ImagePtr CRIPSepGlue::SixInksAsProcess(const UDIIMG& image) const {
    auto space =
        std::make_unique<WClrColorSpaceDeviceN>(DeviceN_Process_Layout::Separate, DeviceN_Process_Type::SixInk);
    std::vector<vek::RasterPtr> plates;
    const std::span<const DeviceN_Plate> own = image.deviceN->GetColorPlates();
    for (size_t index = 0; index < own.size(); ++index) {
        if (!IsSixInkPlate(own[index].type))
            continue;
        if (space->AddColorPlate(own[index].type) < 0)
            return nullptr;
        plates.emplace_back(RIPDuplicateImageHeader(image.baseLevel()->plates.at(index).get()));
        if (!plates.back())
            return nullptr;
    }
    // The plates were added in their own order, which is that of the space.
    std::vector<_RIMAGE*> rasters;
    rasters.reserve(plates.size());
    for (const vek::RasterPtr& plate : plates)
        rasters.push_back(plate.get());
    udi::ImagePtr inks(VekGfx::WrapSpotPlates(space.get(), rasters.data(), nullptr, false));
    if (!inks)
        return nullptr;
    (void)space.release();
    for (vek::RasterPtr& plate : plates)
        (void)plate.release();
    const R_IMG_ENUM type = ProcessImageType() == kRasterGray ? kRasterBGR : ProcessImageType();
    udi::ImagePtr process(UDIIMGOverprintDeviceN(inks.get(), GetColorContext(), type));
    return process && TakeAppearance(*process, image) ? std::move(process) : nullptr;
}

udi::ImagePtr CRIPSepGlue::ChannelPicture(const UDIIMG& image, const _RIMAGE* colors, DeviceN_Plate_Type type) const {
    const auto channel = static_cast<uint32_t>(type) - static_cast<uint32_t>(Plate::SixInkYellow);
    vek::RasterPtr ink(colors ? UDIIMGGetHexachromeChannelFromRIMAGE(colors, channel, GetColorContext()) : nullptr);
    udi::ImagePtr picture(ink ? UDIIMGCreateFromPEXIMG(ink.get(), nullptr) : nullptr);
    if (!picture)
        return nullptr;
    (void)ink.release();
    return TakeAppearance(*picture, image) ? std::move(picture) : nullptr;
}

udi::ImagePtr CRIPSepGlue::BlankPicture(const UDIIMG& image, DeviceN_Plate_Type type) const {
    const _RIMAGE* base = UDIIMGGetBaseImage(&image);
    if (!base)
        return nullptr;
    // Blank is full cover on the transparency, paper on the process plate, and no ink on any other.
    R_IMG_ENUM blankType = kRasterInk;
    CLR_COLORSPEC background = CLR_COLORSPEC::MakeGRAY(0);
    if (type == Plate::SoftMask) {
        blankType = kRasterCoverage;
        background = CLR_COLORSPEC::MakeGRAY(255);
    } else if (type == Plate::Process) {
        blankType = ProcessImageType();
        background = ProcessWhite();
    }
    vek::RasterPtr blank(RIPCreateImageEx2(blankType, RIPGetWidth(base), RIPGetHeight(base), RIPGetHRes(base),
                                           RIPGetVRes(base), MemoryKind(), &background, nullptr, &GetColorContext()));
    udi::ImagePtr picture(blank ? UDIIMGCreateFromPEXIMG(blank.get(), nullptr) : nullptr);
    if (!picture)
        return nullptr;
    (void)blank.release();
    if (!TakeAppearance(*picture, image))
        return nullptr;
    picture->flags |= kImageBlank;
    return picture;
}

UDI_RC CRIPSepGlue::EnsurePlatesFor(const UDIIMG& image) {
    if (const WClrColorSpaceDeviceN* inks = image.deviceN.get()) {
        std::vector<CLR_COLORSPEC> colors;
        for (const DeviceN_Plate& plate : inks->GetColorPlates()) {
            if (plate.type == Plate::Spot || plate.type == Plate::Registration)
                colors.push_back(plate.color);
            else if (plate.type != Plate::SoftMask)
                colors.push_back(ProcessWhite());
        }
        return EnsurePlates(colors);
    }
    // A duotone that is drawn whole, not ink by ink, still has plates for its inks.
    if (UDIIMGIsDuotone(&image)) {
        const int inkCount = std::clamp(image.duotone->inkCount, 0, DUOTONEIUI::kMaxInks);
        std::vector<CLR_COLORSPEC> colors;
        for (const LINEINFODUO& ink : std::span(image.duotone->inks).first(static_cast<size_t>(inkCount)))
            colors.push_back(ink.color);
        return EnsurePlates(colors);
    }
    return EnsurePlates(ProcessWhite());
}
