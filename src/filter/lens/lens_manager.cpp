/*
 * Repaints each lens object that the chain must emulate, instead of passing it on. The manager
 * looks up the nodes of the object by key and, for each, links a painter and the node's layer
 * filters in below itself. The painter clips the end of the chain, lays the background and has the
 * bottom port ask the caller for everything below the lens; those objects enter at the top and
 * come down through manager, painter and filters. Meanwhile m_busy is above 0, so lens objects met
 * on the way reach the painter, which strips them. The painter must be linked before its filters
 * are inserted.
 */
#include "filter/lens/lens_manager.h"

#include <memory>
#include <optional>

#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/url.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace VekGfx;

// The key is the address of the lens object, as in the tracking pass, so both passes must be given
// the same object for its nodes to be found.
uintptr_t KeyOf(const TOV_LENS& lens) {
    return reinterpret_cast<uintptr_t>(lens.object);
}

/// Clip paths are kept under this many nodes, so that a back end can take them.
constexpr size_t kMaxClipNodes = 16000;
/// How far the background reaches beyond the lens, so that its edge never shows: an inch.
constexpr int32_t kBackgroundMargin = 254000;

// A clip that nobody handled is no refusal: PaintNode then paints without it.
bool IsRefusal(UDI_RC result) {
    return result != UDIRC_OK && result != UDIRC_NOTHANDLED;
}

}  // namespace

CLensMgr::~CLensMgr() {
    if (m_ownsList)
        delete m_pLensList;
}

UDI_RC CLensMgr::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (id == UDIMSG_POLYCURVE && payload) {
        const UDI_RC result = OnPolyCurve(*static_cast<UDI_POLYCURVE*>(payload));
        if (result != UDIRC_NOTHANDLED)
            return result;
    }
    return IUDI::ObjectConductor(id, payload);
}

UDI_RC CLensMgr::OnPolyCurve(const UDI_POLYCURVE& curve) {
    const TOV_LENS* lens = SimpleLensOrNull(curve.attrib);
    if (!IsEmulatedLens(*this, lens))
        return IUDI::ObjectConductor(UDIMSG_POLYCURVE, const_cast<UDI_POLYCURVE*>(&curve));
    // The link is a copy owned here, so each way out has to delete it; the hatch is kept by value.
    // Neither depends on the bundle staying unchanged while the caller's drawing code runs.
    TOV_URL* link = TOV_URL_Copy(curve.attrib->url);
    std::optional<TOV_OVERLAYHATCH> hatch;
    if (curve.attrib->overlayHatch)
        hatch = *curve.attrib->overlayHatch;
    UDI_RC result = UDIRC_OK;
    if (m_busy > 0) {
        // A lens object met while another lens is repainted lies below it: it is drawn as it is.
        ++m_busy;
        // The painter further down receives this curve, ends the layers that lie under it and
        // removes its fill and lens.
        result = IUDI::ObjectConductor(UDIMSG_POLYCURVE, const_cast<UDI_POLYCURVE*>(&curve));
        --m_busy;
        if (result != UDIRC_OK) {
            TOV_URL_Delete(link);
            return result;
        }
    } else {
        // Nothing comes back from the repaint: the result stays UDIRC_OK unless the link shape
        // below sets another.
        PaintNodes(curve, KeyOf(*lens));
    }
    IUDI* top = GetTopPort();
    const UDIPORT_TYPE topType = top ? top->GetPortType() : kPortTypeNone;
    if (link && (topType == UDIPORT_DISPLAY || topType == UDIPORT_GENERIC)) {
        // Only the link and the editor's hatch survive, so that the area still answers to the pointer and shows as
        // marked.
        DISPATTRIB linkOnly;
        linkOnly.url = link;
        linkOnly.overlayHatch = hatch ? &*hatch : nullptr;
        UDI_POLYCURVE shape(curve);
        shape.attrib = &linkOnly;
        result = IUDI::ObjectConductor(UDIMSG_POLYCURVE, &shape);
    }
    TOV_URL_Delete(link);
    return result;
}

void CLensMgr::PaintNodes(const UDI_POLYCURVE& curve, uintptr_t key) {
    if (!m_pLensList)
        return;
    // The loop runs on the list's own cursor. A lens object met during the repaint finds m_busy
    // above 0 and does not come here, so the cursor is not moved under the loop.
    auto& cursor = m_pLensList->Cursor();
    auto& nodes = m_pLensList->GetNodes();
    bool matched = false;
    for (cursor = nodes.begin(); cursor != nodes.end(); ++cursor) {
        CLensNode& node = **cursor;
        if (node.m_key != key) {
            // Nodes of one key are neighbours, so the first other key after a match ends the
            // search. With keys A, B, B, C and the key B, A is skipped, both B nodes are painted
            // in list order and C stops the loop.
            if (matched)
                break;
            continue;
        }
        matched = true;
        auto painter = std::make_unique<CLensPainter>(this, &node);
        ++m_busy;
        InsertChildPort(painter.get());
        // The painter has to be linked already, because its child at this moment is taken as the
        // end of the layer filters.
        painter->InsertLayerFilters();
        painter->PaintNode(curve);
        painter->RemovePort();
        --m_busy;
    }
}

CLensPainter::~CLensPainter() {
    RemoveLayerFilters();
}

void CLensPainter::RemovePort() {
    // The filters go while the painter is still linked, since they are found through its child
    // port.
    RemoveLayerFilters();
    IUDI::RemovePort();
}

void CLensPainter::InsertLayerFilters() {
    // m_pEnd is the first port that is no layer filter. It tells the removal where to stop, and
    // clips, backgrounds and outlines are sent straight to it, past the filters.
    m_pEnd = GetChildPort();
    IUDI* current = this;
    for (const auto& layer : m_pNode->m_layers.Layers()) {
        // A layer may add no port, and then the next one is inserted at the same place. With two
        // layers that both add one, the order becomes painter, first filter, second filter,
        // m_pEnd.
        if (layer->InsertFilter(current, &m_pNode->m_bounds) && current->GetChildPort() != m_pEnd)
            current = current->GetChildPort();
    }
}

void CLensPainter::RemoveLayerFilters() {
    while (GetChildPort() && GetChildPort() != m_pEnd) {
        // The child is always the filter to take: once it is unlinked the next one moves up. The
        // painter owns the filters and deletes them here.
        IUDI* filter = GetChildPort();
        filter->RemovePort();
        delete filter;
    }
    m_pEnd = GetChildPort();
}

UDI_RC CLensPainter::PushClip(const UDIRGN& region) {
    // The depth rises even when no clip is sent or the chain refuses it, so a caller that skips
    // PopClip must lower it itself. Only the outermost push sends a clip, and a container node
    // sends none.
    if (m_clipDepth++ != 0 || m_pNode->m_isContainer || !m_pEnd)
        return UDIRC_OK;
    UDI_CLIPPINGREGION clip{const_cast<UDIRGN*>(&region), kClipModeIntersect, 1,
                            UDI_CLIPPINGREGION::kLensTag, m_pNode->m_level,   kClipAliasingPortDefault};
    return Send<UDIMSG_ADDCLIPPINGREGION>(*m_pEnd, clip);
}

void CLensPainter::PopClip() {
    // The conditions mirror those of PushClip, so that a node that sent no clip does not remove
    // one.
    if (--m_clipDepth == 0 && !m_pNode->m_isContainer && m_pEnd)
        Send<UDIMSG_REMOVELASTCLIPPINGREGION>(*m_pEnd);
}

void CLensPainter::DrawBelow() {
    // The caller draws everything below the lens object through the top port, and so through the layer filters.
    HMEM key = reinterpret_cast<HMEM>(m_pNode->m_key);
    if (IUDI* bottom = GetBottomPort())
        bottom->ObjectConductor(UDIMSG_DRAWITEMCALLBACK, static_cast<void*>(&key));
}

void CLensPainter::PaintNode(const UDI_POLYCURVE& lensObject) {
    if (!m_pEnd || !AskRectVisible(*m_pEnd, m_pNode->m_bounds))
        return;
    const UDIRGN& region = *m_pNode->m_region;
    // A region that is no path gives an empty span; no length is below 0, so it takes the branch
    // with a single clip.
    const auto types = std::span(region.path.nodeTypes, region.kind == UDIRGN::Kind::Path ? region.path.count : 0);
    // The area goes in pieces only where it holds letters; any other path keeps its holes in one clip.
    if (VekCrv::LetterPieceLength(types) < types.size()) {
        PaintSubpaths(lensObject);
    } else {
        const UDI_RC pushed = PushClip(region);
        if (IsRefusal(pushed)) {
            // Without its clip the repaint would cover the page, and the pop would take somebody else's clip.
            --m_clipDepth;
        } else {
            PaintBackground();
            DrawBelow();
            PopClip();
        }
    }
    // The outline comes after the clip is gone, so that the part of the stroke outside the area is
    // kept, and it is drawn even when the clip was refused.
    DrawLensOutline(lensObject);
}

void CLensPainter::PaintSubpaths(const UDI_POLYCURVE& /*lensObject*/) {
    const UDIRGN& region = *m_pNode->m_region;
    const auto types = std::span(region.path.nodeTypes, region.path.count);
    size_t start = 0;
    while (start < types.size()) {
        size_t end = start + VekCrv::LetterPieceLength(types.subspan(start));
        while (end < types.size()) {
            const size_t next = end + VekCrv::LetterPieceLength(types.subspan(end));
            // Whole pieces are gathered while the group stays below the limit. Pieces of 9000,
            // 5000 and 4000 nodes give one group of 14000, as 18000 would be too many, and a
            // second of 4000. A single piece above the limit is not split.
            if (next - start >= kMaxClipNodes)
                break;
            end = next;
        }
        const size_t count = end - start;
        // Two nodes or fewer enclose no area.
        if (count > 2) {
            const UDIRGN group = UDIRGN::OverPath({region.path.points + start, region.path.nodeTypes + start, count});
            // A clip that the chain did not take, even one that nobody handled, ends the painting of the area.
            if (PushClip(group) != UDIRC_OK) {
                --m_clipDepth;
                return;
            }
            PaintBackground();
            DrawBelow();
            PopClip();
        }
        start = end;
        if (start < types.size()) {
            // Lower lenses met in DrawBelow make the painter send UDIMSG_REMOVELENSLAYER down the
            // filters, so the next group needs a fresh set with all layers acting.
            RemoveLayerFilters();
            InsertLayerFilters();
        }
    }
}

void CLensPainter::PaintBackground() {
    if (!m_pNode->m_paintBackground || !AskRectVisible(*m_pEnd, m_pNode->m_bounds))
        return;
    // The background starts as a CMYK colour without ink and takes the colour changes of the
    // layers, from the first one that paints a background onwards. With three layers of which only
    // the second paints one, the first is skipped, the second converts with the flag set and the
    // third without it.
    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0));
    const ColorSystem::ColorContext* asked = AskColorContext(*this);
    const ColorSystem::ColorContext& context =
        asked ? *asked : ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    bool first = true;
    bool started = false;
    for (const auto& layer : m_pNode->m_layers.Layers()) {
        started = started || layer->PaintsBackground();
        if (!started)
            continue;
        layer->ConvertColor(fill.GetUniform().color, first, context);
        first = false;
    }
    tagRECT area = m_pNode->m_bounds;
    IUDI* top = GetTopPort();
    if (!(top && top->GetFilterType() == UDIPORT_APPPORT && top->GetPortType() == UDIPORT_RIPLAYER)) {
        area = TamMath::Inflated(area, kBackgroundMargin, kBackgroundMargin);
    }
    const VekCrv::RectanglePath rectangle = VekCrv::BuildRectangle(area);
    DISPATTRIB fillOnly(&fill, nullptr);
    UDI_POLYCURVE shape(&fillOnly, rectangle, &area);
    // The colour has already been converted, so the shape goes to m_pEnd; through the filters it
    // would be converted twice.
    Send(*m_pEnd, shape);
}

void CLensPainter::DrawLensOutline(const UDI_POLYCURVE& lensObject) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(lensObject.attrib);
    if (!outline || !m_pEnd)
        return;
    const tagRECT* box = lensObject.bbox ? lensObject.bbox : &m_pNode->m_bounds;
    if (!AskRectVisible(*m_pEnd, *box))
        return;
    DISPATTRIB outlineOnly(nullptr, outline);
    UDI_POLYCURVE shape(lensObject);
    shape.attrib = &outlineOnly;
    // Sent past the layer filters, so that the lens does not change its own outline.
    Send(*m_pEnd, shape);
}

UDI_RC CLensPainter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (id == UDIMSG_POLYCURVE && payload)
        return OnPolyCurve(*static_cast<UDI_POLYCURVE*>(payload));
    return IUDI::ObjectConductor(id, payload);
}

UDI_RC CLensPainter::OnPolyCurve(const UDI_POLYCURVE& curve) {
    const TOV_LENS* lens = SimpleLensOrNull(curve.attrib);
    if (!IsEmulatedLens(*this, lens))
        return IUDI::ObjectConductor(UDIMSG_POLYCURVE, const_cast<UDI_POLYCURVE*>(&curve));
    // A lower lens: what comes after it lies above it, so its layers stop acting, and its own fill never shows.
    IUDI::ObjectConductor(UDIMSG_REMOVELENSLAYER, lens->object);
    DISPATTRIB bare(*curve.attrib);
    bare.SetSimpleFill(nullptr);
    bare.SetSimpleLens(nullptr);
    UDI_POLYCURVE shape(curve);
    shape.attrib = &bare;
    // The copied bundle keeps the outline, which passes after the layers were told to stop, as it
    // lies on top of the lower lens.
    return IUDI::ObjectConductor(UDIMSG_POLYCURVE, &shape);
}
