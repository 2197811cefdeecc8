// Clearing and setting the bits of a silhouette.
#include "backend/rip/shadow_glue.h"

#include "backend/rip/raster_image.h"
#include "image/device_raster.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"

using namespace VekGfx;
using namespace VekGfx::rip;

namespace {

// The silhouette's two values: 0 means that nothing of the composited image is left to show at a
// pixel, 1 that it still shows there.
CLR_COLORSPEC ClearBit() {
    return CLR_COLORSPEC::MakeBW(0);
}

CLR_COLORSPEC SetBit() {
    return CLR_COLORSPEC::MakeBW(1);
}

// Takes the size and resolution of `model` but none of its pixels; the whole raster starts in
// `color`.
vek::RasterPtr MonoLike(const _RIMAGE* model, const CLR_COLORSPEC& color) {
    return vek::RasterPtr(RIPCreateImageEx(kRasterMono, RIPGetWidth(model), RIPGetHeight(model), RIPGetHRes(model),
                                           RIPGetVRes(model), kRasterTiled, &color));
}

/// Set wherever `softMask` shows anything; null on failure.
vek::RasterPtr Hardened(const _RIMAGE* softMask) {
    vek::RasterPtr mask = MonoLike(softMask, ClearBit());
    const bool filled =
        RIPSetBWImgFromGrayImg(mask.get(), 0, 0, softMask, 0, 0, RIPGetWidth(softMask), RIPGetHeight(softMask), 1);
    return filled ? std::move(mask) : nullptr;
}

}  // namespace

int CShadowRIPGlue::CanDoEffect(uint32_t effect, void* argument) {
    return effect == kEffectBitmapLens || CRIPGlue::CanDoEffect(effect, argument);
}

// The colour asked for is ignored, as it is in the other overrides here: whatever the colour on
// the device, the bit becomes 0.
UDI_RC CShadowRIPGlue::ClearDestination(const CLR_COLORSPEC&) {
    return CRIPGlue::ClearDestination(ClearBit());
}

UDI_RC CShadowRIPGlue::DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC&) {
    const CLR_COLORSPEC clear = ClearBit();
    return Rasterize(primitive, *m_image, &clear) ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CShadowRIPGlue::PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL&) {
    return CRIPGlue::PaintTextMask(mask, pixels, TOV_FILL(ClearBit()));
}

UDI_RC CShadowRIPGlue::DrawShape(const UDI_POLYCURVE& shape) {
    // A bitmap lens changes no bits. Its clip is remembered, so that the later
    // `DrawRasterSilhouette` for its composited picture is limited to the same region.
    if (const TOV_LENS* lens = SimpleLensOrNull(shape.attrib); lens && lens->kind == LensKind::Bitmap)
        return TakeClipSnapshot() ? UDIRC_OK : UDIRC_FAILED;
    // Only the fill decides whether bits are cleared. A shape without one succeeds and leaves the
    // silhouette alone.
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    const CLR_COLORSPEC clear = ClearBit();
    return fill && !fill->IsNone() ? PolyCurveFill(shape.points, shape.nodeTypes, shape.count, &clear) : UDIRC_OK;
}

UDI_RC CShadowRIPGlue::DrawImage(const UDI_IMAGE& image) {
    const RIPImagePlacement placement = DrawnPlacement(image);
    _RIMAGE* mask = nullptr;
    const _RIMAGE* raster = GetImageRasterForDevice(image.image, &mask, this, &placement);
    // The snapshot comes before the early return below, so an image that clears nothing, because
    // its clip is empty or its mask is soft, still leaves its clip for the silhouette that may
    // follow.
    if (!TakeClipSnapshot())
        return UDIRC_FAILED;
    // What lies below a soft mask still shows.
    if (Clip().IsEmpty() || RIPGetImageType(mask) == kRasterCoverage)
        return UDIRC_OK;
    return DrawFootprint(raster, mask, placement, ClearBit());
}

UDI_RC CShadowRIPGlue::DrawRasterSilhouette(UDIIMG* image, tagRECT* imageRect, MATRIX* matrix, tagRECT* cropRect) {
    if (!imageRect || !IsPortValid())
        return UDIRC_FAILED;
    const RIPImagePlacement placement =
        DrawnPlacement({.imageRect = imageRect, .matrix = matrix, .cropRect = cropRect});
    // A spot-ink image counts with its first plate alone.
    const udi::ImagePtr ordinary(image && image->deviceN ? UDIIMGCreateHeaderFromRIMAGE(UDIIMGGetBaseImage(image))
                                                         : UDIIMGDuplicateHandle(image));
    _RIMAGE* mask = nullptr;
    const _RIMAGE* raster = GetImageRasterForDevice(ordinary.get(), &mask, this, &placement);
    const bool isSoft = RIPGetImageType(mask) == kRasterCoverage;
    // A one-bit image cannot hold partial coverage, so a soft mask is first reduced to set and
    // clear. Other masks are used as they come. `hardMask` owns the reduced one until the drawing
    // is done.
    const vek::RasterPtr hardMask = isSoft ? Hardened(mask) : nullptr;
    if (isSoft && !hardMask)
        return UDIRC_FAILED;

    // The snapshot is swapped in as the port's clip and the present clip is kept in `current`. On
    // the way out the guard swaps them back, so later drawing has its own clip again and the
    // snapshot can serve another silhouette.
    RasterClip current = ExchangeClip(std::move(m_clipSnapshot));
    const vek::ScopeExit restore([&] { m_clipSnapshot = ExchangeClip(std::move(current)); });
    return DrawFootprint(raster, isSoft ? hardMask.get() : mask, placement, SetBit());
}

UDI_RC CShadowRIPGlue::DrawFootprint(const _RIMAGE* raster, const _RIMAGE* mask, const RIPImagePlacement& placement,
                                     const CLR_COLORSPEC& color) {
    // The picture's pixels no longer matter, only its size: a plain raster in one colour is placed
    // where the image would go, and the mask cuts it to shape.
    const udi::ImagePtr footprint(UDIIMGCreateHeaderFromRIMAGE(MonoLike(raster, color).get()));
    if (!footprint || (mask && !UDIIMGSetMaskFromHPEXIMG(footprint.get(), mask)))
        return UDIRC_FAILED;
    // Nearest-pixel stretching keeps the edges free of in-between values. It is set on a copy, so
    // `m_state` keeps its own stretch mode.
    _RS hardEdged = m_state;
    hardEdged.stretchMode = kStretchNearest;
    return DrawRasterImage(*footprint, placement, {hardEdged, *m_image, m_alpha.get(), IsSnapModeOn()});
}

bool CShadowRIPGlue::TakeClipSnapshot() {
    // Emptied first, so that a failed copy leaves no clip from an earlier object behind. The mask
    // is duplicated because the port's own clip may change before the snapshot is used; a clip
    // without a mask is no failure.
    m_clipSnapshot = {};
    vek::RasterMaskPtr mask(Clip().mask ? RIPDuplicateMask(Clip().mask.get()) : nullptr);
    if (Clip().mask && !mask)
        return false;
    m_clipSnapshot = {.rect = Clip().rect, .mask = std::move(mask), .shapeRect = Clip().shapeRect};
    return true;
}
