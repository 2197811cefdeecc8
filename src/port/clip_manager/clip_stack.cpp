// The clip manager's dispatch, and its stack of regions.
#include "clip/clip_object.h"
#include "port/brackets.h"
#include "port/clip_manager/clip_manager.h"
#include "port/queries.h"
#include "port/region_boundary.h"
#include "vekgfx/core/clipping_region.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

// Keeps the nested clip regions in a list and settles who applies them. A child that stacks
// regions itself gets the messages and no list is built here; otherwise the child gets a replay of
// the list or the one merged region, and failing that this port cuts in software. `m_clipper`
// records the outcome, and the drawing handlers and `ReleaseClip` act on it. A change to the list
// is followed by a new merge or replay, so `m_region`, `m_box` and `m_shape` are rebuilt and not
// patched. The destructor frees only the prepared shape; telling the child is left to `Destroy`.
CClipMgr::~CClipMgr() {
    CLPReleaseClip(&m_shape);
}

int CClipMgr::CanDoEffect(uint32_t effect, void* argument) {
    // The regions are in the coordinates that reach this port, so a transform cannot be left to the ports below.
    const bool clips = m_clipper != Clipper::Nobody || m_region->kind != UDIRGN::Kind::None;
    return effect == kEffectNeedsTransformedShapes && clips ? 1 : IUDI::CanDoEffect(effect, argument);
}

int64_t CClipMgr::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    const bool inSoftware = m_clipper == Clipper::Software;
    switch (id) {
        case kReqChildHoldsClip: return m_clipper == Clipper::Child;
        case kReqClipsInSoftware: return inSoftware;
        // The answer from below comes first; the software box serves only when that is zero.
        case UDIREQ_GETCLIPBOX: return IUDI::Request(id, a, b) != 0 || (inSoftware && AnswerWith(a, m_box));
        case UDIREQ_RECTVISIBLE:
            // Regions that do not meet leave a path without nodes, whose box of zeros is no place on the page.
            if (inSoftware)
                return a && !ShowsNothing() &&
                       TamMath::RectsMeet(m_box, TamMath::Upward(*static_cast<const tagRECT*>(a)));
            [[fallthrough]];
        default: return IUDI::Request(id, a, b);
    }
}

UDI_RC CClipMgr::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_ADDCLIPPINGREGION:
            return Dispatch<UDIMSG_ADDCLIPPINGREGION>(payload, this, &CClipMgr::OnAddClippingRegion);
        case UDIMSG_REMOVELASTCLIPPINGREGION: return OnRemoveLastClippingRegion();
        case UDIMSG_CLEARCLIPPING:
            OnClearClipping();
            // Forwarded only to a child that keeps the stack. Any other child that held a region
            // has already been told by `ReleaseClip`.
            return ChildCanDraw(*this, kEffectClipStack) ? IUDI::ObjectConductor(id, payload) : UDIRC_OK;
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &CClipMgr::OnPolyCurve);
        case UDIMSG_RECTANGLE: return Dispatch<UDIMSG_RECTANGLE>(payload, this, &CClipMgr::OnRectangle);
        case UDIMSG_ELLIPSE: return Dispatch<UDIMSG_ELLIPSE>(payload, this, &CClipMgr::OnEllipse);
        case UDIMSG_CLIPSHAPE: return Dispatch<UDIMSG_CLIPSHAPE>(payload, this, &CClipMgr::OnClipShape);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &CClipMgr::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &CClipMgr::OnPolyCurveImage);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &CClipMgr::OnBeginTextGroup);
        case UDIMSG_ENDTEXTGROUP: return OnEndTextGroup();
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &CClipMgr::OnSetTextStyle);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &CClipMgr::OnDrawChars);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, this, &CClipMgr::OnSimpleText);
        default: return IUDI::ObjectConductor(id, payload);
    }
}

UDI_RC CClipMgr::Destroy() {
    // Must come before the base call, because clearing may still send a message to the child.
    OnClearClipping();
    return IUDI::Destroy();
}

UDI_RC CClipMgr::OnAddClippingRegion(const UDI_CLIPPINGREGION& clip) {
    // Refused before anything changes: an intersection cannot end the software clipping that the
    // caller rules out.
    if (!clip.allowEmulation && m_clipper == Clipper::Software && clip.mode == kClipModeIntersect)
        return UDIRC_CLIPFAILED;
    if (ChildCanDraw(*this, kEffectClipStack))
        return SendDown<UDIMSG_ADDCLIPPINGREGION>(*this, clip);

    auto node = std::make_unique<CRgnList>(clip.mode, clip.region, clip.tag, clip.level);
    // `Append` gets the released pointer, so from then on the node belongs to the list.
    if (m_stack)
        m_stack->Append(node.release());
    else
        m_stack = std::move(node);

    if (ChildCanDraw(*this, kEffectReplayedClip)) {
        ReplayStack();
        return UDIRC_OK;
    }
    ReleaseClip();
    // Done if the merged region clips nothing or the child takes it.
    if (!MergeStack() || HandRegionToChild())
        return UDIRC_OK;
    if (!clip.allowEmulation) {
        // The new region had to be in the list for the merge. Removing it again also rebuilds the
        // clip that was in force before, so the refusal leaves the earlier regions working.
        OnRemoveLastClippingRegion();
        return UDIRC_CLIPFAILED;
    }
    ClipInSoftware();
    return UDIRC_OK;
}

UDI_RC CClipMgr::OnRemoveLastClippingRegion() {
    if (ChildCanDraw(*this, kEffectClipStack))
        return SendDown<UDIMSG_REMOVELASTCLIPPINGREGION>(*this);
    // The only node is the head, which `m_stack` owns. It goes through `OnClearClipping`; the
    // `delete` below would leave `m_stack` dangling.
    if (!m_stack || !m_stack->Next()) {
        OnClearClipping();
        return UDIRC_OK;
    }

    ReleaseClip();
    delete m_stack->GetLast();
    if (ChildCanDraw(*this, kEffectReplayedClip)) {
        SendDown<UDIMSG_REMOVELASTCLIPPINGREGION>(*this);
        ReplayStack();
    } else if (MergeStack() && !HandRegionToChild()) {
        ClipInSoftware();
    }
    return UDIRC_OK;
}

void CClipMgr::OnClearClipping() {
    ReleaseClip();
    m_region = {};
    m_stack.reset();
}

// Either way the replay takes the place of the region that the child held.
void CClipMgr::ReplayStack() {
    CLPReleaseClip(&m_shape);
    m_region = {};
    // When the child takes the replay, `m_region` stays empty and `m_clipper` alone shows that
    // clipping is on.
    m_clipper = m_stack->ReplayToPort(GetChildPort()) ? Clipper::Child : Clipper::Nobody;
    if (m_clipper == Clipper::Nobody && MergeStack())
        ClipInSoftware();
}

/// Works out the effective region, and answers whether that clips anything.
bool CClipMgr::MergeStack() {
    m_stack->Merge(m_region.put(), AskColorContext(*this));
    return m_region->kind != UDIRGN::Kind::None;
}

bool CClipMgr::HandRegionToChild() {
    if (!ChildCanDraw(*this, kEffectClipRegion) || PushClip(*GetChildPort(), *m_region, kClipModeReplace) != UDIRC_OK)
        return false;
    // Set only once the push has succeeded, so that `ReleaseClip` removes no region that the child
    // never got.
    m_clipper = Clipper::Child;
    return true;
}

void CClipMgr::ClipInSoftware() {
    const bool isPath = m_region->kind == UDIRGN::Kind::Path;
    // `boundary` is only a view, so the frame needs a name to outlive it.
    const VekCrv::RectanglePath frame = isPath ? VekCrv::RectanglePath() : RegionBoundary(*m_region);
    const vek::PathView boundary = isPath ? m_region->path.View() : frame;

    // Set even if the shape cannot be prepared below, so that drawing fails instead of going out
    // unclipped.
    m_clipper = Clipper::Software;
    m_box = VekCrv::GetLooseBBox(boundary.points);
    m_shape = CLPClipShape::OfPath(boundary);
    // Without a shape every cut fails, which is how the caller learns of it.
    if (!CLPPrepareClip(&m_shape))
        m_shape = {};
}

void CClipMgr::ReleaseClip() {
    // Resetting `m_clipper` at the end makes a second call send nothing.
    if (m_clipper == Clipper::Child)
        SendDown<UDIMSG_REMOVELASTCLIPPINGREGION>(*this);
    CLPReleaseClip(&m_shape);
    m_clipper = Clipper::Nobody;
}
