#include "filter/compositing/bitmap_filter.h"

#include "filter/zoom/zoom_filter.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port/request_id.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

using namespace VekGfx;

namespace {

bool FillCounts(const TOV_FILL* fill) {
    return fill && !fill->IsNone();
}

/// Effects that a silhouette port has to see emulated: it takes clips only as the filters above it send them.
bool DeniedWithSilhouette(uint32_t effect) {
    return effect == kEffectClipRegion || effect == kEffectClipStack || effect == kEffectReplayedClip;
}

}  // namespace

CBitmapFilter::~CBitmapFilter() {
    SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
    for (GroupEntry& entry : m_groups) {
        if (entry.record)
            for (IUDI* port : {entry.record->subPortA, entry.record->subPortB})
                if (port)
                    SetParentOf(*port, nullptr);
    }
    m_groups.clear();
}

// Dispatch.

namespace {

bool HasBitmapLens(const DISPATTRIB* bundle) {
    const TOV_LENS* lens = SimpleLensOrNull(bundle);
    return lens && lens->kind == LensKind::Bitmap;
}

}  // namespace

UDI_RC CBitmapFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using F = CBitmapFilter;
    UDI_RC structural = UDIRC_NOTHANDLED;
    switch (id) {
        case UDIMSG_ENDPAGE: structural = OnEndPage(); break;
        case UDIMSG_BEGINGROUP: structural = Dispatch<UDIMSG_BEGINGROUP>(payload, this, &F::OnBeginGroup); break;
        case UDIMSG_ENDGROUP: {
            // A filter that came into the chain inside a group lets the end of that group through.
            if (m_groups.empty())
                return m_fromChainStart ? UDIRC_FAILED : PassOn(id, payload);
            const UDI_RC ended = EndGroupLens(true);
            if (ended == UDIRC_OK || ended == UDIRC_NOTHANDLED)
                break;
            // A group whose composition failed still ends below, and the failure is reported after that.
            PassOn(id, payload);
            return ended;
        }
        case UDIMSG_BEGINGROUPLENS:
            structural = Dispatch<UDIMSG_BEGINGROUPLENS>(payload, this, &F::OnBeginGroupLens);
            break;
        default: break;
    }
    if (structural != UDIRC_NOTHANDLED)
        return structural;

    if (m_pSubPortA || m_pSubPortB)
        return ToSubPorts(id, payload);

    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &F::OnPolyCurve);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &F::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &F::OnPolyCurveImage);
        // A port below turns these into curves for itself, past this filter, and would lose the transparency.
        case UDIMSG_RECTANGLE:
            if (const UDI_RECTANGLE* shape = PayloadOf<UDIMSG_RECTANGLE>(payload);
                shape && HasBitmapLens(shape->attrib))
                return SendAsPolyCurve(*this, *shape);
            break;
        case UDIMSG_ELLIPSE:
            if (const UDI_ELLIPSE* shape = PayloadOf<UDIMSG_ELLIPSE>(payload); shape && HasBitmapLens(shape->attrib))
                return SendAsPolyCurve(*this, *shape);
            break;
        case UDIMSG_BEGINTEXTGROUP:
            if (const UDI_TEXTGROUP* group = PayloadOf<UDIMSG_BEGINTEXTGROUP>(payload))
                FlushShadowRaster(group->bbox);
            break;
        case UDIMSG_SIMPLETEXT:
            if (const UDI_SIMPLETEXT* text = PayloadOf<UDIMSG_SIMPLETEXT>(payload))
                FlushShadowRaster(text->bbox);
            break;
        default: break;
    }
    return IUDI::ObjectConductor(id, payload);
}

UDI_RC CBitmapFilter::PassOn(UDIMSG_TYPE id, void* payload) {
    return m_pSubPortA || m_pSubPortB ? ToSubPorts(id, payload) : IUDI::ObjectConductor(id, payload);
}

UDI_RC CBitmapFilter::ToSubPorts(UDIMSG_TYPE id, void* payload) {
    if (UDI_RC refusal = UDIRC_OK; !PrepareForMessage(id, payload, refusal))
        return refusal;
    if (!m_pSubPortA) {
        // What the group alone sends back through the top of the chain while it draws this, such as the tile port of
        // a pattern, belongs to that drawing: it stays with the group alone.
        ++m_drawingAlone;
        const vek::ScopeExit drawn([this] { --m_drawingAlone; });
        return m_pSubPortB->ObjectConductor(id, payload);
    }
    const UDI_RC result = m_pSubPortA->ObjectConductor(id, payload);
    if (result != UDIRC_OK && result != UDIRC_NOTHANDLED)
        return result;
    return m_pSubPortB ? m_pSubPortB->ObjectConductor(id, payload) : result;
}

/// An error stops the sequence, and a port that does not know the call decides over one that does.
template <typename Call>
UDI_RC CBitmapFilter::ForwardCall(Call call) {
    if (!InGroupLens()) {
        IUDI* child = GetChildPort();
        return child ? call(*child) : UDIRC_OK;
    }
    UDI_RC result = UDIRC_OK;
    for (IUDI* port : {m_pSubPortA, m_pSubPortB}) {
        if (!port || (result != UDIRC_OK && result != UDIRC_NOTHANDLED))
            continue;
        const UDI_RC answer = call(*port);
        if (result != UDIRC_NOTHANDLED || (answer != UDIRC_OK && answer != UDIRC_NOTHANDLED))
            result = answer;
    }
    return result;
}

UDI_RC CBitmapFilter::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return ForwardCall([&](IUDI& port) { return port.PolyFill(points, count, color); });
}

UDI_RC CBitmapFilter::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return ForwardCall([&](IUDI& port) { return port.PolyLine(points, count, color); });
}

UDI_RC CBitmapFilter::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                    const CLR_COLORSPEC* color) {
    return ForwardCall([&](IUDI& port) { return port.PolyCurveFill(points, types, count, color); });
}

UDI_RC CBitmapFilter::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                    const CLR_COLORSPEC* color) {
    return ForwardCall([&](IUDI& port) { return port.PolyCurveLine(points, types, count, color); });
}

// Capabilities and links.

int CBitmapFilter::CanDoEffect(uint32_t effect, void* argument) {
    if (effect == kEffectBitmapLens || effect == kEffectGroupLens)
        return 1;
    if (m_pShadowPort && DeniedWithSilhouette(effect))
        return 0;
    IUDI* child = GetChildPort();
    return child ? child->CanDoEffect(effect, argument) : 0;
}

int64_t CBitmapFilter::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    if (!InGroupLens())
        return IUDI::Request(id, a, b);
    // The group drawn alone answers as the group over its background would, apart from what lies below it.
    if (GroupLensRecord* open = OpenGroupLens();
        open && !open->subPortA && m_drawingAlone == 0 && (id == kReqAreaImage || id == kReqHasTransparency))
        if (DrawGroupOverBackground(*open) != UDIRC_OK)
            return 0;
    return (m_pSubPortA ? m_pSubPortA : m_pSubPortB)->Request(id, a, b);
}

const IUDI* CBitmapFilter::GetChildPort() const {
    return InGroupLens() ? m_pSubPortB : IUDI::GetChildPort();
}

IUDI* CBitmapFilter::GetChildPort() {
    return InGroupLens() ? m_pSubPortB : IUDI::GetChildPort();
}

IUDI* CBitmapFilter::GetClipTarget() {
    IUDI* manager = GetTopPort()->GetFilter(UDIPORT_CLIPMGR);
    return manager ? manager : GetChildPort();
}

// Shapes.

UDI_RC CBitmapFilter::OnPolyCurve(const UDI_POLYCURVE& shape) {
    const DISPATTRIB* bundle = shape.attrib;
    const TOV_LENS* lens = SimpleLensOrNull(bundle);
    if (lens && lens->kind == LensKind::Bitmap) {
        const TOV_FILL* fill = bundle->GetPrimaryFill();
        const TOV_OUTLINE* outline = bundle->GetPrimaryOutline();
        if (!FillCounts(fill) && !TOVOutlineDraws(outline))
            return UDIRC_OK;
        IUDI* child = GetChildPort();
        const bool lensBelow = child && CanDrawBitmapLens(*child, lens);
        // The target word is read as bits, so that a value from a file that names no known target selects what
        // it selects everywhere else: an even word takes in the fill, and words 1 and 2 the outline.
        const auto target = static_cast<uint32_t>(lens->bitmap.target);
        const bool fillToRaster = (FillCounts(fill) && !CanDraw(*this, *fill)) || (!lensBelow && target % 2 == 0);
        const bool outlineToRaster = !lensBelow && ((target + 1) & 2) != 0;
        if (fillToRaster || outlineToRaster) {
            const bool softMask = child && CanDraw(*child, kEffectSoftMask) && CanMerge(*child, lens->bitmap.mergeMode);
            return CompositeShapeUnderBitmapLens(shape, softMask);
        }
    }
    // What goes down as it came lies over the accumulated pixels, which have to reach the device before it.
    if (m_pShadowPort) {
        const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
        tagRECT box = VekCrv::GetLooseBBox(shape.Path().points);
        if (TOVOutlineDraws(outline) && outline->GetWidth(1) != 0) {
            const vek::PathView path = shape.Path();
            GFXGetOutlineTightBBox(outline, path.points.data(), path.types.data(), static_cast<uint32_t>(path.size()),
                                   256, &box);
        }
        FlushShadowRaster(&box);
    }
    IUDI* child = GetChildPort();
    return child ? Send(*child, shape) : UDIRC_NOTHANDLED;
}

// The shadow pass.

void CBitmapFilter::SetShadowRaster(IUDI* rasterPort, std::unique_ptr<UDI_RIP_PORT_PARAM> rasterParams,
                                    IUDI* shadowPort, std::unique_ptr<UDI_RIP_PORT_PARAM> shadowParams,
                                    bool drawsAccumulated, std::span<const tagRECT> shadowRects) {
    m_hAccumImage.reset();
    if (m_pRasterParams) {
        // A separation port leaves a handle, a plain raster port its raster.
        UDIIMGDestroy(std::exchange(m_pRasterParams->workingHandle, nullptr));
        RIPDestroyImage(std::exchange(m_pRasterParams->workingImage, nullptr));
        m_pRasterParams.reset();
    }
    if (m_pShadowParams) {
        RIPDestroyImage(std::exchange(m_pShadowParams->workingImage, nullptr));
        m_pShadowParams.reset();
    }
    m_bDrawsAccumulated = drawsAccumulated;
    m_pRasterPort = rasterPort;
    m_pRasterParams = std::move(rasterParams);
    m_pShadowPort = shadowPort;
    m_pShadowParams = std::move(shadowParams);
    m_shadowRects.assign(shadowRects.begin(), shadowRects.end());
    if (!drawsAccumulated && m_pRasterParams && m_pRasterParams->workingImage)
        m_hAccumImage.reset(UDIIMGCreateFromPEXIMG(RIPDuplicateImageHeader(m_pRasterParams->workingImage), nullptr));
}

namespace {

/// The rectangle through the matrices of the active zoom filters from `from` down to `to`, or up when `upwards`.
void MapThroughZooms(tagRECT& rect, IUDI* from, const IUDI* to, bool upwards) {
    for (IUDI* port = from; port && port != to; port = upwards ? port->GetParentPort() : port->GetChildPort()) {
        const auto* zoom = port->GetFilterType() == UDIPORT_ZOOM ? static_cast<const CZoomFilter*>(port) : nullptr;
        // Under a turn the box of all four corners still covers the area.
        if (const MATRIX* matrix = zoom ? (upwards ? zoom->ActiveInverse() : zoom->ActiveMatrix()) : nullptr)
            rect = TamMath::GetTransformedBBox(TamMath::Upward(rect), *matrix);
    }
}

/// The port directly below `split` on the way up from `port`; null when the way does not lead there.
IUDI* BranchBelow(IUDI* port, const IUDI* split) {
    for (; port; port = port->GetParentPort())
        if (port->GetParentPort() == split)
            return port;
    return nullptr;
}

}  // namespace

bool CBitmapFilter::IsInShadowRects(const tagRECT& rect) {
    IUDI* split = m_pRasterPort && !m_shadowRects.empty() ? GetTopPort()->GetFilter(UDIPORT_SPLIT) : nullptr;
    if (!split)
        return false;
    tagRECT mapped = rect;
    MapThroughZooms(mapped, this, split, true);
    IUDI* branch = BranchBelow(m_pRasterPort, split);
    if (!branch)
        return false;
    MapThroughZooms(mapped, branch, m_pRasterPort, false);
    for (const tagRECT& entry : m_shadowRects) {
        tagRECT common{};
        if (RIPIntersectRRect(common, mapped, entry) && RIPIsRRectEqual(common, mapped))
            return true;
    }
    return false;
}

bool CBitmapFilter::RequestMapRects(udi::AreaImageRequest& request, IUDI& target) {
    IUDI* split = GetTopPort()->GetFilter(UDIPORT_SPLIT);
    if (!split)
        return Request(kReqAreaImage, &request, nullptr) != 0;
    IUDI* ownBranch = BranchBelow(this, split);
    IUDI* targetBranch = BranchBelow(&target, split);
    if (!ownBranch || !targetBranch)
        return false;
    if (ownBranch == targetBranch)
        return Request(kReqAreaImage, &request, nullptr) != 0;

    tagRECT area = request.area ? *request.area : tagRECT{};
    if (request.area) {
        MapThroughZooms(area, this, split, true);
        MapThroughZooms(area, targetBranch, &target, false);
    }
    udi::AreaImageRequest asked{request.area ? &area : nullptr, request.extent, request.mode, nullptr};
    if (!target.Request(kReqAreaImage, &asked, nullptr))
        return false;
    if (request.extent) {
        MapThroughZooms(*request.extent, &target, split, true);
        MapThroughZooms(*request.extent, ownBranch, this, false);
    }
    request.image = asked.image;
    return true;
}
