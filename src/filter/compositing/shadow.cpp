// The shadow pass of a lens. The stream under the lens area is drawn into the device chain and, through a split
// filter, into an accumulation raster and a silhouette port. The silhouette marks where the accumulation raster holds
// pixels that the device has not shown yet; before vector content covers such a place, and at page end, they are
// flushed to the device, and the silhouette is cleared there.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backend/rip/shadow_glue.h"
#include "filter/compositing/bitmap_filter.h"
#include "filter/compositing/image_work.h"
#include "filter/lens/lens_manager.h"
#include "filter/split/split_filter.h"
#include "filter/zoom/zoom_filter.h"
#include "image/placement.h"
#include "port/brackets.h"
#include "port/polygon_set.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/crop.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

using namespace VekGfx;

namespace {

/// A flush takes a little more than the area, so that the soft edges of what is flushed come along.
constexpr int32_t kFlushMargin = 2540;
/// A cropped copy pays off once the whole image is this much larger than the part that is wanted.
constexpr double kCropGain = 1.5;

bool IsEmpty(const tagRECT& rect) {
    return rect.right <= rect.left || rect.top <= rect.bottom;
}

/// Pixels cut out of an accumulation raster, one raster for each plate, and the document rectangle they cover.
struct ExtractedPixels {
    std::vector<vek::RasterPtr> rasters;
    tagRECT rect{};
    tagSIZE size{};
};

/// Copies the pixels under `area` out of `accumulated`, whose raster covers `answered`; no rasters when `area` meets
/// no pixel. Nothing when a raster cannot be made.
std::optional<ExtractedPixels> ExtractPixels(const UDIIMG& accumulated, const tagRECT& answered, const tagRECT& area,
                                             const ColorSystem::ColorContext& context) {
    // Keeps rounding noise from adding a pixel at an edge that lies on the grid.
    constexpr double kNudge = 0.002;
    const _RIMAGE* base = UDIIMGGetBaseImage(&accumulated);
    const tagRECT whole = vek::RasterRect(base);
    const MATRIX toPixels = TamMath::ConstructRectTransformMatrix(CoveredBounds(answered), CoveredBounds(whole));
    const TamMath::Bounds box = TamMath::GetTransformedBBox(CoveredBounds(area), toPixels);
    const int32_t left = std::max(vek::Saturate(std::floor(box.left + kNudge)), whole.left);
    const int32_t bottom = std::max(vek::Saturate(std::floor(box.bottom + kNudge)), whole.bottom);
    const int32_t right = std::min(vek::Saturate(std::ceil(box.right - kNudge)), whole.right + 1);
    const int32_t top = std::min(vek::Saturate(std::ceil(box.top - kNudge)), whole.top + 1);
    ExtractedPixels extracted;
    if (right <= left || top <= bottom)
        return extracted;
    extracted.size = {right - left, top - bottom};
    const tagRECT pixels = vek::RRectAt(left, bottom, extracted.size.cx, extracted.size.cy);
    const tagRECT target = vek::RRectAt(0, 0, extracted.size.cx, extracted.size.cy);
    std::vector<const _RIMAGE*> sources;
    if (accumulated.deviceN) {
        for (const vek::RasterPtr& plate : accumulated.baseLevel()->plates)
            sources.push_back(plate.get());
    } else {
        sources.push_back(base);
    }
    const _RS state{.colorContext = context};
    for (const _RIMAGE* source : sources) {
        vek::RasterPtr copy(
            RIPCreateCompatibleImageEx(source, extracted.size.cx, extracted.size.cy, kRasterTiled, nullptr, &context));
        if (!copy || !RIPStretchBlitInContext(&state, copy.get(), target, source, pixels))
            return std::nullopt;
        extracted.rasters.push_back(std::move(copy));
    }
    extracted.rect = TamMath::ToRect(TamMath::GetTransformedBBox(
        CoveredBounds(pixels), TamMath::ConstructRectTransformMatrix(CoveredBounds(whole), CoveredBounds(answered))));
    // Back to the inclusive form of the document rectangles.
    --extracted.rect.right;
    --extracted.rect.top;
    return extracted;
}

/// Keeps a split filter on its first branch for as long as it lives.
class FirstBranchOnly {
public:
    explicit FirstBranchOnly(IUDI* port)
        : m_split(port ? dynamic_cast<CSplitFilter*>(port->GetFilter(UDIPORT_SPLIT)) : nullptr) {
        if (m_split && m_split->SelectedBranches() == CSplitFilter::kBothBranches)
            m_split->SelectBranches(CSplitFilter::kFirstBranch);
    }
    FirstBranchOnly(const FirstBranchOnly&) = delete;
    FirstBranchOnly& operator=(const FirstBranchOnly&) = delete;
    ~FirstBranchOnly() {
        if (m_split)
            m_split->SelectBranches(CSplitFilter::kBothBranches);
    }

private:
    CSplitFilter* m_split;
};

}  // namespace

void CBitmapFilter::FlushShadowRaster(const tagRECT* rect) {
    if (!m_pShadowPort || !m_pRasterPort || !m_pShadowParams)
        return;
    const tagRECT area = rect ? *rect : m_pShadowParams->mappingRect;
    tagRECT wide = area;
    RIPInflateRRect(wide, kFlushMargin, kFlushMargin);

    tagRECT extent{};
    udi::AreaImageRequest accumulated{&wide, &extent, udi::AreaImageRequest::Mode::AccumulatedColor, nullptr};
    {
        const FirstBranchOnly firstBranch(m_pRasterPort);
        m_pRasterPort->Request(kReqAreaImage, &accumulated, nullptr);
    }
    udi::ImagePtr image(accumulated.image);
    udi::AreaImageRequest silhouetteAsked{&wide, &extent, udi::AreaImageRequest::Mode::Plain, nullptr};
    vek::RasterPtr silhouette;
    if (m_pShadowPort->Request(kReqAreaImage, &silhouetteAsked, nullptr)) {
        const udi::ImagePtr answered(silhouetteAsked.image);
        if (_RIMAGE* first = answered ? UDIIMGGetBaseImage(answered.get()) : nullptr)
            silhouette.reset(RIPDuplicateImage(first));
    }
    if (!image || !silhouette)
        return;
    tagRECT flushed{};
    if (!RIPIntersectRRect(flushed, wide, extent) || !m_bDrawsAccumulated)
        return;
    if (!UDIIMGSetMaskFromHPEXIMG(image.get(), silhouette.get()))
        return;
    silhouette.reset();

    const MATRIX corner{1, 0, double(flushed.left), 0, 1, double(flushed.bottom)};
    tagRECT imageRect = TamMath::Translated(extent, -int64_t{flushed.left}, -int64_t{flushed.bottom});
    tagRECT cropRect = TamMath::Translated(flushed, -int64_t{flushed.left}, -int64_t{flushed.bottom});
    DISPATTRIB plain;
    MATRIX matrix = corner;
    IUDI* child = GetChildPort();
    if (child && !CanDraw(*child, kEffectMaskedImage))
        DrawMaskedImageAsRects(&plain, image.get(), kImageKindOrdinary, &imageRect, &matrix, &cropRect);
    else if (child)
        UDIDrawImage(child, &plain, image.get(), kImageKindOrdinary, &imageRect, &matrix, &cropRect, nullptr,
                     kCutPictureFileId, nullptr);
    image.reset();

    // What has reached the device leaves the silhouette.
    const TOV_FILL clearing(CLR_COLORSPEC::MakeGRAY(0));
    DISPATTRIB bundle(&clearing, nullptr);
    // A box from the caller's coordinates can span more than 32 bits.
    const tagPOINT center = TamMath::GetRectCenter(area);
    const UDI_RECTANGLE cleared(&bundle, center.x, center.y, vek::Saturate(TamMath::GetRectWidth(area)),
                                vek::Saturate(TamMath::GetRectHeight(area)), 0, 0, nullptr);
    Send(*m_pShadowPort->GetBottomPort(), cleared);
}

UDI_RC CBitmapFilter::OnEndPage() {
    m_spareGroup.reset();
    // A page can end inside a lens's repaint, whose pixels are not all there yet.
    IUDI* top = GetTopPort();
    const auto* lenses = top ? dynamic_cast<const CLensMgr*>(top->GetFilter(UDIPORT_LENSMGR)) : nullptr;
    if (lenses && lenses->Busy() != 0)
        return UDIRC_NOTHANDLED;
    // The accumulated pixels were drawn before any open group, so they go below the groups. A group drawn alone so
    // far first takes the background on which it began, as it would have taken it then.
    if (UDI_RC refusal = UDIRC_OK; InGroupLens() && !PrepareForMessage(UDIMSG_ENDPAGE, nullptr, refusal))
        return refusal;
    IUDI* const subPortA = std::exchange(m_pSubPortA, nullptr);
    IUDI* const subPortB = std::exchange(m_pSubPortB, nullptr);
    const vek::ScopeExit restore([&] {
        m_pSubPortA = subPortA;
        m_pSubPortB = subPortB;
    });
    FlushShadowRaster(nullptr);
    return UDIRC_NOTHANDLED;
}

bool CBitmapFilter::DrawAccumulatedRaster() {
    const UDIPORT_TYPE type = GetPortType();
    if ((type != CBitmapFilter::kPortTypeHostCanvas && type != UDIPORT_SKIA) || !m_pRasterPort || m_shadowRects.empty())
        return true;
    IUDI* child = GetChildPort();
    tagRECT extent{};
    const auto mode = child && CanDraw(*child, kEffectSpotInks) ? udi::AreaImageRequest::Mode::AccumulatedColor
                                                                : udi::AreaImageRequest::Mode::Plain;
    udi::AreaImageRequest asked{nullptr, &extent, mode, nullptr};
    Request(kReqAreaImage, &asked, nullptr);
    udi::ImagePtr image(asked.image);
    if (!image)
        return true;

    tagRECT covered = m_shadowRects.front();
    for (const tagRECT& rect : m_shadowRects)
        RIPUnionRRect(covered, covered, rect);
    tagRECT area{};
    RIPIntersectRRect(area, extent, covered);
    if (const std::optional<tagRECT> clip = AskClipBox(*this))
        RIPIntersectRRect(area, area, *clip);
    if (IsEmpty(area))
        return true;

    DISPATTRIB plain;
    MATRIX identity;
    _RIMAGE* first = UDIIMGGetBaseImage(image.get());
    const UDIPORT_TYPE rasterType = m_pRasterPort->GetPortType();
    const R_IMG_ENUM firstType = first ? RIPGetImageType(first) : kRasterNone;
    const bool maskPath = AskFlag(*this, UDIREQ_ID56) &&
                          (rasterType == UDIPORT_RIP || rasterType == UDIPORT_RIPSEPARATION) &&
                          (firstType == kRasterRGBA || firstType == kRasterBGRA);
    if (maskPath) {
        // The canvas's own alpha becomes the mask, so that only what the back end drew is copied.
        const double whole = double(int64_t{extent.right} - extent.left) * (int64_t{extent.top} - extent.bottom);
        const double part = double(int64_t{area.right} - area.left) * (int64_t{area.top} - area.bottom);
        const ColorSystem::ColorContext* found = AskColorContext(*this);
        const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
        tagRECT cropped = area;
        // When the crop fails, the whole image serves.
        udi::ImagePtr used(whole > kCropGain * part ? UDIIMGCrop(image.get(), &extent, &cropped, context) : nullptr);
        const bool isCropped = used != nullptr;
        if (!used)
            used.reset(UDIIMGDuplicateHandle(image.get()));
        _RIMAGE* raster = used ? UDIIMGGetBaseImage(used.get()) : nullptr;
        const vek::RasterPtr alpha(raster ? RIPCreateImageEx(kRasterCoverage, RIPGetWidth(raster), RIPGetHeight(raster),
                                                             0, 0, kRasterSingleTile)
                                          : nullptr);
        if (alpha && RIPStretchBlitInContext(nullptr, alpha.get(), raster, kRopFourthByteToGray) &&
            UDIIMGSetMaskFromHPEXIMG(used.get(), alpha.get())) {
            // A cropped copy covers what the crop left of it; the whole image covers the extent.
            tagRECT imageRect = isCropped ? cropped : extent;
            tagRECT cropRect = area;
            tagRECT box = area;
            UDIDrawImage(m_pRasterPort, &plain, used.get(), kImageKindOrdinary, &imageRect, &identity, &cropRect, &box,
                         0, nullptr);
        }
        return true;
    }
    tagRECT imageRect = extent;
    tagRECT cropRect = area;
    tagRECT box = extent;
    UDIDrawImage(m_pRasterPort, &plain, image.get(), kImageKindOrdinary, &imageRect, &identity, &cropRect, &box, 0,
                 nullptr);
    return true;
}

void CBitmapFilter::AddCoveredRect(std::vector<tagRECT>& list, const tagRECT& rect, IUDI* port) {
    if (rect.left == rect.right || rect.top == rect.bottom)
        return;
    tagRECT mapped = rect;
    for (IUDI* zoom = port ? port->GetFilter(UDIPORT_ZOOM) : nullptr; zoom;
         zoom = zoom->GetChildPort() ? zoom->GetChildPort()->GetFilter(UDIPORT_ZOOM) : nullptr) {
        if (const MATRIX* matrix = static_cast<const CZoomFilter*>(zoom)->ActiveMatrix())
            mapped = TamMath::GetTransformedBBox(TamMath::Upward(mapped), *matrix);
    }
    for (const tagRECT& entry : list) {
        tagRECT common{};
        if (RIPIntersectRRect(common, entry, mapped) && RIPIsRRectEqual(common, mapped))
            return;
    }
    list.push_back(mapped);
}

bool CBitmapFilter::CompositeImageFromShadow(ImageWork& work, UDI_RC& result) {
    UDI_POLYCURVEIMAGE& image = work.image;
    if (auto* silhouette = dynamic_cast<CShadowRIPGlue*>(m_pShadowPort)) {
        RIPImagePlacement placement = work.placement;
        result =
            silhouette->DrawRasterSilhouette(image.image, &placement.imageRect, &placement.matrix, &placement.cropRect);
        return true;
    }
    if (!m_pRasterPort)
        return false;

    tagRECT answered{};
    udi::AreaImageRequest asked{&work.visibleBox, &answered, udi::AreaImageRequest::Mode::AccumulatedColor, nullptr};
    if (!RequestMapRects(asked, *m_pRasterPort))
        return false;
    const udi::ImagePtr accumulated(asked.image);
    if (!accumulated || !UDIIMGGetBaseImage(accumulated.get()))
        return false;
    tagRECT area{};
    if (!RIPIntersectRRect(area, work.visibleBox, answered) || IsEmpty(area)) {
        result = UDIRC_OK;
        return true;
    }

    // The accumulated pixels of the area stand in for the image, and the clip of the image cuts them out.
    DISPATTRIB bundle = image.attrib ? *image.attrib : DISPATTRIB();
    bundle.SetSimpleFill(nullptr);

    // A port that asks for them gets the area's own pixels, cut out of the accumulation raster.
    IUDI* child = GetChildPort();
    const bool limitsResolution = child && AskFlag(*child, kReqLimitsEffectResolution);
    const bool takesMasks = child && AskFlag(*child, kReqTakesOneBitMasks);
    std::optional<ExtractedPixels> extracted;
    const ColorSystem::ColorContext* found = AskColorContext(*this);
    const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
    if (child && (AskFlag(*child, kReqWantsExtractedPixels) || limitsResolution || (image.count != 0 && takesMasks))) {
        extracted = ExtractPixels(*accumulated, answered, area, context);
        if (!extracted || extracted->rasters.empty()) {
            result = extracted ? UDIRC_OK : UDIRC_NOMEMORY;
            return true;
        }
    }
    // With a curve, the image's mask goes onto the same pixels, and the image path cuts the curve out as for any
    // image.
    if (extracted && image.count != 0 && (takesMasks || limitsResolution)) {
        const tagSIZE size = extracted->size;
        if (ResampleImageToRaster(work.masks, work.placement, extracted->rect, vek::RRectAt(0, 0, size.cx, size.cy),
                                  size.cx, size.cy, context)) {
            work.images.Adopt(std::move(extracted->rasters));
            work.placement = {area, extracted->rect, MATRIX()};
            RIPNormalizePlacement(work.placement);
            work.wholePlacement = work.placement;
            work.placementFixed = true;
            work.buildsOnPayload = false;
            work.bundle = bundle;
            work.image.attrib = &*work.bundle;
            work.image.kind = kImageKindOrdinary;
            work.ownSpace =
                accumulated->deviceN ? std::make_unique<WClrColorSpaceDeviceN>(*accumulated->deviceN) : nullptr;
            work.space = work.ownSpace.get();
            return false;
        }
    }
    IUDI* target = GetClipTarget();
    std::optional<ScopedClip> clip;
    CPolygonSet outline(10, 10);
    const bool skewed = work.placement.matrix.IsSkewedOrRotatedOrMirrored(1e-6);
    if (image.count != 0 || skewed) {
        if (skewed) {
            VekCrv::RectanglePath corners = VekCrv::BuildRectangle(work.placement.cropRect);
            work.placement.matrix.TransformPoints(std::span<tagPOINT>(corners.points));
            outline.AddPolygon(4, corners.points.data());
        }
        if (image.count != 0)
            outline.AddPolyline(image.Path());
        outline.Weld(0);
        if (target) {
            UDIRGN region = outline.region();
            clip.emplace(*target, UDI_CLIPPINGREGION{&region, kClipModeIntersect});
        }
    }
    const bool clipped = clip && clip->pushed();
    udi::ImagePtr drawn;
    if (extracted) {
        std::vector<_RIMAGE*> rasters;
        for (const vek::RasterPtr& raster : extracted->rasters)
            rasters.push_back(raster.get());
        const WClrColorSpaceDeviceN* space = accumulated->deviceN.get();
        drawn.reset(
            CreateImageHandleLike(nullptr, rasters.front(), nullptr, space ? &rasters : nullptr, space, context));
        if (!drawn) {
            result = UDIRC_NOMEMORY;
            return true;
        }
        for (vek::RasterPtr& raster : extracted->rasters)
            (void)raster.release();
        // The image's own mask goes with its pixels for a port that limits the resolution of effects, laid on the
        // same pixel grid.
        if (work.masks.First() && limitsResolution) {
            const tagSIZE size = extracted->size;
            if (!ResampleImageToRaster(work.masks, work.placement, extracted->rect,
                                       vek::RRectAt(0, 0, size.cx, size.cy), size.cx, size.cy, context) ||
                !UDIIMGSetMaskFromHPEXIMG(drawn.get(), work.masks.First())) {
                result = UDIRC_NOMEMORY;
                return true;
            }
            if (child && !CanDraw(*child, kEffectSoftMask))
                RIPSoftMaskThreshold(UDIIMGGetMask(drawn.get()), 1);
        }
    } else {
        drawn.reset(UDIIMGDuplicateHandle(accumulated.get()));
    }
    if (drawn && child) {
        if (child->GetPortType() == UDIPORT_SKIA)
            drawn->maskRop = 0x200000;
        tagRECT imageRect = extracted ? extracted->rect : answered;
        tagRECT cropRect = area;
        MATRIX identity;
        if (image.count != 0 && !clipped && CanDraw(*child, kEffectClippedImage)) {
            UDI_POLYCURVEIMAGE sent(
                UDI_IMAGE(&bundle, {drawn.get(), kImageKindOrdinary, &imageRect, &identity, &cropRect}, nullptr),
                image.Path());
            result = Send(*child, sent);
        } else {
            result = UDIDrawImage(child, &bundle, drawn.get(), kImageKindOrdinary, &imageRect, &identity, &cropRect,
                                  nullptr, 0, nullptr);
        }
    }
    return true;
}
