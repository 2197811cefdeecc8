// The clip of a raster port. Each region is rendered once, cut by the clip around it, and attached to the images.
#include <utility>

#include "backend/rip/common_glue.h"
#include "port/region_boundary.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/payload/images.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/merge_mode.h"

using namespace VekGfx;
using rip::RasterClip;

namespace {

/// Cuts the shape of `inner` by that of `outer`, if both have one of the same kind.
bool IntersectShapes(RasterClip& inner, const RasterClip& outer) {
    const tagRECT& rect = inner.shapeRect;
    if (inner.alpha && outer.alpha) {
        return RIPMultSoftMaskEx(inner.alpha.get(), 0, 0, outer.alpha.get(), rect.left - outer.shapeRect.left,
                                 rect.bottom - outer.shapeRect.bottom, vek::RRectWidth(rect), vek::RRectHeight(rect));
    }
    return !inner.mask || !outer.mask ||
           RIPMergeMask(inner.mask.get(), rect, outer.mask.get(), outer.shapeRect, kRopAnd);
}

}  // namespace

RasterClip CRIPCommonGlue::ExchangeClip(RasterClip clip) {
    std::swap(m_clip, clip);
    AttachClip();
    return clip;
}

std::optional<RasterClip> CRIPCommonGlue::ApplyClipRegion(const UDIRGN& region, UDICLIPMODE mode) {
    const bool isPath = region.kind == UDIRGN::Kind::Path;
    if ((!isPath && region.kind != UDIRGN::Kind::Rectangle) || !PrepareClipTargets())
        return std::nullopt;
    std::optional<RasterClip> clip =
        isPath ? RenderClip(region.path.View(), mode) : RenderClip(RegionBoundary(region), mode);
    if (clip)
        clip = ExchangeClip(std::move(*clip));
    return clip;
}

// Even a region that replaces the clip stays within the clip's rectangle.
std::optional<RasterClip> CRIPCommonGlue::RenderClip(vek::PathView path, UDICLIPMODE mode) {
    if (path.empty())
        return RasterClip();
    const tagRECT reach = TamMath::Inflated(RIPLogRectToLargestDevRect(&m_state, VekCrv::GetTightBBox(path)), 1, 1);
    const tagRECT rect = vek::RRectOverlap(reach, m_clip.rect);
    if (RIPIsRRectEmpty(rect))
        return RasterClip();

    vek::RasterPtr shape = CreateImage(GetClipImageType(), {vek::RRectWidth(rect), vek::RRectHeight(rect)});
    if (!shape || !CreateRasterizerContext(*shape, _RS(), {rect.left, rect.bottom}).PolyFill(path))
        return std::nullopt;

    RasterClip clip{.rect = rect, .shapeRect = rect};
    if (GetClipImageType() == kRasterCoverage)
        clip.alpha = std::move(shape);
    else
        clip.mask.reset(RIPCreateMaskFromBWImage(shape.get()));
    if ((!clip.alpha && !clip.mask) || (mode == kClipModeIntersect && !IntersectShapes(clip, m_clip)))
        return std::nullopt;
    return clip;
}

UDI_RC CRIPCommonGlue::OnAddClippingRegion(const UDI_CLIPPINGREGION& clip) {
    std::optional<RasterClip> outer = clip.region ? ApplyClipRegion(*clip.region, clip.mode) : std::nullopt;
    if (!outer)
        return UDIRC_CLIPFAILED;
    m_outerClips.push_back(std::move(*outer));
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnRemoveLastClippingRegion() {
    if (m_outerClips.empty()) {
        ExchangeClip(NoClip());
    } else {
        ExchangeClip(std::move(m_outerClips.back()));
        m_outerClips.pop_back();
    }
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image) {
    std::optional<RasterClip> outer = ApplyClipRegion(UDIRGN::OverPath(image.Path()), kClipModeIntersect);
    if (!outer)
        return UDIRC_CLIPFAILED;
    const ClipRestorer restorer(*this, std::move(*outer));
    return OnImage(image);
}

CRIPCommonGlue::ScopedClipRect::ScopedClipRect(CRIPCommonGlue& port, const tagRECT& pixels)
    : m_port(port), m_outer(port.m_clip.rect) {
    port.m_clip.rect = vek::RRectOverlap(pixels, m_outer);
    port.AttachClip();
}

CRIPCommonGlue::ScopedClipRect::~ScopedClipRect() {
    m_port.m_clip.rect = m_outer;
    m_port.AttachClip();
}
