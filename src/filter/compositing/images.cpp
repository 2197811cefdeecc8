// Images on their way through the bitmap-compositing filter. The filter fetches the raster at the resolution at which
// the device will show it, decides whether it must be composited in raster, and otherwise adapts it one step for each
// capability that the port below lacks. What goes down is always a new handle, or the payload's with a reference
// more.
#include <optional>

#include "filter/compositing/bitmap_filter.h"
#include "filter/compositing/image_work.h"
#include "port/polygon_set.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

using namespace VekGfx;

namespace {

constexpr double kSkewTolerance = 1e-6;

bool IsSkewed(const MATRIX& matrix) {
    return matrix.IsSkewedOrRotatedOrMirrored(kSkewTolerance);
}

/// The mask of a linked image belongs to its preview, not to what will be printed.
bool DropsMask(const UDIIMG& image) {
    return image.epsId != 0 || (image.linkKind == ImageLink::Opi && image.linkPath[0] != 0);
}

bool IsOrdinary(const UDIIMG& image) {
    return !image.deviceN;
}

/// The payload with the defaults for what it leaves out: no crop is the image rectangle, no matrix the identity.
std::optional<RIPImagePlacement> PlacementOfPayload(const UDI_IMAGEDATA& image) {
    const tagRECT* whole = image.imageRect ? image.imageRect : image.cropRect;
    if (!whole)
        return std::nullopt;
    RIPImagePlacement placement{image.cropRect ? *image.cropRect : *whole, *whole,
                                image.matrix ? *image.matrix : MATRIX()};
    RIPMakeGoodRRect(placement.cropRect);
    RIPMakeGoodRRect(placement.imageRect);
    if (placement.cropRect.left != 0 || placement.cropRect.bottom != 0)
        RIPNormalizePlacement(placement);
    return placement;
}

/// Draws only `visible` of the crop, with the picture where it was. The matrix acts about the crop's corner, so it
/// takes along the corner's move, and the corner goes back to the origin.
void NarrowCrop(RIPImagePlacement& placement, const tagRECT& visible) {
    const int64_t x = visible.left;
    const int64_t y = visible.bottom;
    placement.cropRect = TamMath::Translated(visible, -x, -y);
    placement.imageRect = TamMath::Translated(placement.imageRect, -x, -y);
    placement.matrix = placement.matrix * MATRIX{1, 0, double(x), 0, 1, double(y)};
}

}  // namespace

UDI_RC CBitmapFilter::OnImage(const UDI_IMAGE& image) {
    return OnPolyCurveImage(UDI_POLYCURVEIMAGE(image));
}

bool CBitmapFilter::NeedsRasterImage(uint32_t kind, const MATRIX* matrix, uint32_t curveCount, uint32_t mergeMode) {
    IUDI* child = GetChildPort();
    if (!child)
        return false;
    if (kind == kKindTransparent && (!CanDraw(*child, kEffectSoftMask) || !CanMerge(*child, mergeMode)))
        return true;
    if (kind == kKindColoredMono && !CanDraw(*child, kEffectMaskedImage) && !AskFlag(*child, kReqTakesOneBitMasks))
        return true;
    if (curveCount != 0 && !CanDraw(*child, kEffectClippedImage) && !CanDraw(*child, kEffectMaskedImage) &&
        GetTopPort()->GetPortType() != kPortTypeHostClipping)
        return true;
    return matrix && IsSkewed(*matrix) && !CanDraw(*child, kEffectSkewedImage);
}

UDI_RC CBitmapFilter::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& received) {
    IUDI* child = GetChildPort();
    // An image without pixels cannot be drawn.
    if (!received.image)
        return UDIRC_FAILED;
    if (!child)
        return UDIRC_NOTHANDLED;
    const std::optional<RIPImagePlacement> placement = PlacementOfPayload(received);
    if (!placement)
        return UDIRC_BADPARAM;

    ImageWork work;
    work.image = received;
    work.placement = work.wholePlacement = *placement;
    UDIIMG& handle = *received.image;

    // What of the image shows inside the clip box and the curve.
    const std::optional<tagRECT> clipBox = AskClipBox(*child);
    tagRECT visibleSource{};
    if (!GetVisibleSourceRect(&work.placement.cropRect, &work.placement.matrix, clipBox ? &*clipBox : nullptr,
                              received.count, received.points, &visibleSource, &work.visibleBox))
        return UDIRC_OK;

    work.space = handle.deviceN.get();
    _RIMAGE* mask = nullptr;
    std::vector<_RIMAGE*> plates;
    _RIMAGE* raster = GetImageRasterForDevice(&handle, &mask, child, &work.placement, work.space ? &plates : nullptr);
    if (!raster)
        return UDIRC_FAILED;
    if (DropsMask(handle))
        mask = nullptr;
    if (work.space)
        work.images.Borrow(plates);
    else
        work.images.Borrow({raster});
    if (mask)
        work.masks.Borrow({mask});

    work.mergeMode = handle.maskRop;
    if (IsOrdinary(handle) && RIPGetImageType(raster) == kRasterMono) {
        const TOV_FILL* fill = SimpleFillOrNull(received.attrib);
        const TOV_OUTLINE* outline = SimpleOutlineOrNull(received.attrib);
        const bool outlineOnly = TOVOutlineDraws(outline) && !fill;
        if (outlineOnly || (fill && !fill->IsNone() && fill->GetType() != TovFillType::Uniform))
            work.kind = kKindColoredMono;
    }
    if (mask)
        work.kind = RIPGetImageType(mask);
    const TOV_LENS* lens = SimpleLensOrNull(received.attrib);
    const bool bitmapLens = lens && lens->kind == LensKind::Bitmap;
    if (bitmapLens) {
        work.kind = kKindTransparent;
        work.mergeMode = lens->bitmap.mergeMode;
    }
    if (handle.opacity != UDIIMG::kOpaque)
        work.kind = kKindTransparent;

    if (GetBottomPort()->Request(kReqImageResolution, nullptr, &handle) && !work.images.DuplicateImages())
        return UDIRC_NOMEMORY;

    if (NeedsRasterImage(work.kind, &work.placement.matrix, received.count, work.mergeMode)) {
        if (!work.masks.DuplicateImages())
            return UDIRC_NOMEMORY;
        UDI_RC shadowResult = UDIRC_OK;
        if (CompositeImageFromShadow(work, shadowResult))
            return shadowResult;
    }

    // Once the accumulated pixels stand in for the image, its transparency is in them.
    if (bitmapLens && !work.placementFixed && !CanDrawBitmapLens(*child, lens))
        return CompositeImageUnderBitmapLens(received, work.visibleBox);
    if (!work.placementFixed)
        NarrowCrop(work.placement, visibleSource);

    if (IsSkewed(work.placement.matrix) && !CanDraw(*child, kEffectSkewedImage))
        ResampleImageAxisAligned(work);
    if (work.image.count != 0 && !CanDraw(*child, kEffectClippedImage))
        ClipImageToCurve(work);
    if (!work.IsSpotInk() && RIPGetImageType(work.images.First()) == kRasterMono &&
        AskFlag(*child, kReqWantsColoredMonoImages))
        ColorizeMonoImage(work);
    if (!CanDraw(*child, kEffectSoftMask))
        HardenMask(work);
    if (!work.IsSpotInk())
        if (const UDI_RC converted = ConvertImageType(work); converted != UDIRC_OK)
            return converted;

    // The handle to draw.
    udi::ImagePtr drawn;
    if (!work.images.OwnsImages() && !work.masks.OwnsImages()) {
        drawn.reset(UDIIMGDuplicateHandle(&handle));
        if (GetTopPort()->GetPortType() == UDIPORT_SKIA)
            work.placement = work.wholePlacement;
    } else {
        if (!work.images.OwnsImages() && !work.images.DuplicateImages())
            return UDIRC_NOMEMORY;
        if (!work.masks.OwnsImages() && !work.masks.DuplicateImages())
            return UDIRC_NOMEMORY;
        const ColorSystem::ColorContext* found = AskColorContext(*this);
        const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
        const std::vector<_RIMAGE*>& rasters = work.images.Images();
        drawn.reset(CreateImageHandleLike(work.buildsOnPayload ? &handle : nullptr, rasters.front(), work.masks.First(),
                                          work.IsSpotInk() ? &rasters : nullptr, work.space, context));
        if (!drawn)
            return UDIRC_NOMEMORY;
        work.images.Release();
        work.masks.Release();
    }

    // The frame clip of a turned image goes when the work does.
    return SendImage(work.image, drawn.get(), work.placement, work.image.kind);
}

UDI_RC CBitmapFilter::SendImage(const UDI_POLYCURVEIMAGE& image, UDIIMG* handle, const RIPImagePlacement& placement,
                                uint32_t kind) {
    IUDI* child = GetChildPort();
    if (!child)
        return UDIRC_NOTHANDLED;
    RIPImagePlacement sent = placement;
    if (image.count == 0) {
        if (UDIIMGGetMask(handle) && !CanDraw(*child, kEffectMaskedImage) && kind != kImageKindOneBitEps &&
            kind != kImageKindEps)
            return DrawMaskedImageAsRects(image.attrib, handle, kind, &sent.imageRect, &sent.matrix, &sent.cropRect);
        return UDIDrawImage(child, image.attrib, handle, kind, &sent.imageRect, &sent.matrix, &sent.cropRect,
                            image.bbox, image.fileId, nullptr);
    }
    UDI_POLYCURVEIMAGE clipped(
        UDI_IMAGE(image.attrib, {handle, kind, &sent.imageRect, &sent.matrix, &sent.cropRect, image.fileId}, nullptr),
        image.Path());
    return Send(*child, clipped);
}
