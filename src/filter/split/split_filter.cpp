/*
 * Passes drawing calls to two chains of ports, the second before the first. The mask of selected
 * branches steers this: while one branch is served the mask names only that one, so the child port
 * that is read or replaced is the top of its chain. A shape whose outline can stand alone reaches
 * the second chain in two steps, with the first chain's turn between them. A chain that cannot
 * take a global transform or a 3D model gets a zoom filter or a preview picture instead, and a
 * symbol reference that the second cannot take is replayed there when it ends.
 */
#include "filter/split/split_filter.h"

#include <algorithm>
#include <type_traits>

#include "filter/zoom/zoom_filter.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/host/scope_exit.h"

using namespace VekGfx;

namespace {

/// Whether the first transparency of the bundle, wherever it stands in the list, acts on the outline.
bool OutlineIsFaded(const DISPATTRIB& bundle) {
    const auto& lenses = bundle.Lenses();
    const auto first =
        std::ranges::find_if(lenses, [](const TOV_LENS* lens) { return lens && lens->kind == LensKind::Bitmap; });
    // Adding one and testing the bit of value 2 picks the targets 1 and 2: they give 2 and 3,
    // which have the bit, while 0 gives 1 and 3 gives 4, which do not.
    return first != lenses.end() && ((static_cast<uint32_t>((*first)->bitmap.target) + 1) & 2) != 0;
}

/// The outline of a bundle that may be null, if it lies in front and no transparency acts on it.
const TOV_OUTLINE* SeparableOutline(const DISPATTRIB* bundle) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    // The lenses are looked at last, once an outline has been found and the bundle is therefore
    // known not to be null.
    return outline && !outline->IsType(kOutlineNone | kOutlineBehindFill) && !OutlineIsFaded(*bundle) ? outline
                                                                                                      : nullptr;
}

}  // namespace

CSplitFilter::~CSplitFilter() {
    for (IUDI* branch : {m_branches[1], m_branches[0]}) {
        // The parent is cleared first, so that the branch does not point back at this
        // half-destroyed filter while it is deleted.
        if (branch)
            SetParentOf(*branch, nullptr);
        delete branch;
    }
}

template <typename Action>
void CSplitFilter::InBranch(uint32_t branch, Action action) {
    if ((m_mask & branch) == 0)
        return;
    // Narrowing the mask makes `GetChildPort` and `SetChildPort` work on this branch until the
    // action is over. It also means that a nested call for the other branch does nothing. A
    // `branch` of 0 never gets this far.
    const vek::ScopedValue selection(m_mask, branch);
    if (IUDI* top = GetChildPort())
        action(*top);
}

template <typename Action>
UDI_RC CSplitFilter::InBothBranches(Action action) {
    // This stays the answer if neither branch is selected or has a port. Otherwise the first
    // branch, which comes last, overwrites what the second said.
    UDI_RC result = UDIRC_NOTHANDLED;
    for (const uint32_t branch : {kSecondBranch, kFirstBranch})
        InBranch(branch, [&](IUDI& top) { result = action(top); });
    return result;
}

int CSplitFilter::CanDoEffect(uint32_t effect, void* argument) {
    // While a symbol is being replayed the answer for references is no, without asking the base
    // class, so a symbol nested in it is not offered as a reference.
    const bool refused = effect == UDIEFFECT_TABLE || (effect == kEffectSymbolReference && m_replayingSymbol);
    return refused ? 0 : IUDI::CanDoEffect(effect, argument);
}

UDI_RC CSplitFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using S = CSplitFilter;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &S::OnPolyCurve);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &S::OnMeshObject);
        case UDIMSG_MODEL3D: return Dispatch<UDIMSG_MODEL3D>(payload, this, &S::OnModel3D);
        case UDIMSG_SETGLOBALTRANSFO:
        case UDIMSG_ADDGLOBALTRANSFO: return OnGlobalTransfo(id, PayloadOf<UDIMSG_ADDGLOBALTRANSFO>(payload));
        case UDIMSG_RESTORELASTGLOBALTRANSFO: return OnRestoreLastGlobalTransfo();
        default: return Forward(id, payload);
    }
}

UDI_RC CSplitFilter::Forward(UDIMSG_TYPE id, void* payload) {
    return InBothBranches([&](IUDI& top) {
        return m_mask == kSecondBranch ? ForwardToSecond(top, id, payload) : top.ObjectConductor(id, payload);
    });
}

UDI_RC CSplitFilter::ForwardToSecond(IUDI& branch, UDIMSG_TYPE id, void* payload) {
    if (id == UDIMSG_BEGINREFSYMBOL && !CanDraw(branch, kEffectSymbolReference)) {
        // Only the outermost symbol is collected, since its replay brings the nested ones along.
        // With B inside A, the begin of B raises the count to 1, the end of B takes it back to 0,
        // and the end of A then starts the replay.
        if (m_collectedSymbol) {
            ++m_refusedReferences;
            return UDIRC_BADPARAM;
        }
        // A reference without a symbol is nothing to collect: the branch gets it as it is.
        if (const UDIBEGINREFSYMBOL* reference = PayloadOf<UDIMSG_BEGINREFSYMBOL>(payload)) {
            m_collectedSymbol = {reference->libraryId, reference->symbolId};
            return UDIRC_OK;
        }
    }
    // The end of a refused reference belongs to the content that the host replays.
    if (id == UDIMSG_ENDREFSYMBOL && m_collectedSymbol && m_refusedReferences > 0) {
        --m_refusedReferences;
        return UDIRC_NOTHANDLED;
    }
    if (id == UDIMSG_ENDREFSYMBOL && m_collectedSymbol) {
        const auto symbol = *m_collectedSymbol;
        // This must be reset before the replay, whose messages come back through this filter and
        // would otherwise be kept from the branch like the content before them.
        m_collectedSymbol.reset();
        const UDI_RC replayed = ReplaySymbol(branch, symbol);
        // The child is asked for again because the replay may have put another port, such as a
        // zoom filter, on top of the branch.
        const UDI_RC ended = GetChildPort()->ObjectConductor(id, payload);
        return IsFailure(replayed) ? replayed : ended;
    }
    return m_collectedSymbol ? UDIRC_NOTHANDLED : branch.ObjectConductor(id, payload);
}

UDI_RC CSplitFilter::ReplaySymbol(IUDI& branch, SymbolIds ids) {
    const TOV_CALLBACK_DATA callbacks = AskCallbackData(branch);
    if (!callbacks.drawSymbol)
        return UDIRC_BADPARAM;
    // The content enters at the top port, but `InBranch` still has only the second branch
    // selected, so the first chain does not get it a second time.
    const vek::ScopedValue replaying(m_replayingSymbol, true);
    return callbacks.drawSymbol(GetTopPort(), ids.library, ids.symbol, callbacks.userData) ? UDIRC_OK : UDIRC_FAILED;
}

template <typename Shape>
UDI_RC CSplitFilter::OnShape(Shape& shape) {
    // While a symbol is collected, 0 keeps both second-branch steps below from running, and the
    // first branch alone gets the shape.
    const uint32_t second = m_collectedSymbol ? 0 : kSecondBranch;
    const TOV_OUTLINE* outline = SeparableOutline(shape.attrib);
    UDI_RC result = UDIRC_NOTHANDLED;

    // The second branch's poly-curves always carry a second box. A mesh goes to it as it came, and its outline
    // with the mesh's box as both boxes.
    constexpr bool kIsMesh = std::is_same_v<Shape, UDI_MESHOBJECTDATA>;
    tagRECT* const secondBox = shape.bbox2 && !kIsMesh ? shape.bbox2 : shape.bbox;

    InBranch(second, [&](IUDI& top) {
        // The copy is declared before the scoped values that refer to it, so the shape has its own
        // bundle back before the copy dies. `outline` still points into the original bundle, which
        // is left unchanged for the first branch.
        DISPATTRIB withoutOutline = outline ? *shape.attrib : DISPATTRIB();
        withoutOutline.SetSimpleOutline(nullptr);
        // A mesh payload may be of the host's own class, so it is changed for the call and not copied.
        const vek::ScopedValue bundle(shape.attrib, outline ? &withoutOutline : shape.attrib);
        const vek::ScopedValue box(shape.bbox2, kIsMesh ? shape.bbox2 : secondBox);
        result = Send(top, shape);
    });
    InBranch(kFirstBranch, [&](IUDI& top) { result = Send(top, shape); });
    // The outline goes out alone, without the fill. Its answer is dropped, so the result remains
    // that of the shape itself.
    InBranch(outline ? second : 0, [&](IUDI& top) {
        DISPATTRIB bundle(nullptr, outline);
        Send(top, UDI_POLYCURVE(&bundle, shape.Path(), shape.bbox, secondBox));
    });
    return result;
}

UDI_RC CSplitFilter::OnPolyCurve(UDI_POLYCURVE& shape) {
    // `OnShape` swaps fields of the shape while it sends it. The copy keeps the sender's payload
    // out of that.
    UDI_POLYCURVE copy = shape;
    return OnShape(copy);
}

UDI_RC CSplitFilter::OnMeshObject(UDI_MESHOBJECTDATA& mesh) {
    return OnShape(mesh);
}

UDI_RC CSplitFilter::OnGlobalTransfo(UDIMSG_TYPE id, MATRIX* matrix) {
    return InBothBranches([&](IUDI& top) {
        if (CanDraw(top, UDIEFFECT_GLOBALTRANSFO))
            return top.ObjectConductor(id, matrix);
        if (!matrix)
            return UDIRC_BADPARAM;
        // The zoom filter goes on top of the branch being served, because the mask selects it.
        // From then on it stands between this filter and `top`.
        InsertChildPort(new CZoomFilter(*matrix));
        return UDIRC_OK;
    });
}

UDI_RC CSplitFilter::OnRestoreLastGlobalTransfo() {
    return InBothBranches([&](IUDI& top) {
        if (CanDraw(top, UDIEFFECT_GLOBALTRANSFO))
            return Send<UDIMSG_RESTORELASTGLOBALTRANSFO>(top);
        // The pointer takes the filter over, so it is unlinked first and deleted on return.
        // Without a zoom filter in the chain there is nothing to undo.
        const std::unique_ptr<IUDI> zoom(top.GetFilter(UDIPORT_ZOOM));
        if (!zoom)
            return UDIRC_BADPARAM;
        zoom->RemovePort();
        return UDIRC_OK;
    });
}

UDI_RC CSplitFilter::OnModel3D(const UDI_MODEL3D& model) {
    return InBothBranches([&](IUDI& top) {
        // The model belongs to the symbol being collected, and the second branch will get it with
        // the replay.
        if (m_collectedSymbol && m_mask == kSecondBranch)
            return UDIRC_NOTHANDLED;
        if (CanDraw(top, kEffectModel3D, model.format))
            return Send<UDIMSG_MODEL3D>(top, model);
        DISPATTRIB bundle;
        MATRIX identity;

        return UDIDrawImage(&top, &bundle, model.preview, kImageKindOrdinary, model.bounds, &identity, model.bounds,
                            model.bounds, 0, nullptr);
    });
}

/// A failure stops at once, and a branch that does not know the primitive decides over one that does.
template <typename Draw>
UDI_RC CSplitFilter::DrawPrimitive(Draw draw) {
    UDI_RC result = UDIRC_OK;
    // The answer of `InBothBranches` is ignored, as it would be that of the last branch alone. If
    // the second returns `UDIRC_NOTHANDLED` and the first `UDIRC_OK`, the result here is
    // `UDIRC_NOTHANDLED`.
    InBothBranches([&](IUDI& top) {
        if (const UDI_RC drawn = IsFailure(result) ? result : draw(top); drawn != UDIRC_OK)
            result = drawn;
        return result;
    });
    return result;
}

UDI_RC CSplitFilter::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return DrawPrimitive([&](IUDI& top) { return top.PolyFill(points, count, color); });
}

UDI_RC CSplitFilter::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return DrawPrimitive([&](IUDI& top) { return top.PolyLine(points, count, color); });
}

UDI_RC CSplitFilter::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                   const CLR_COLORSPEC* color) {
    return DrawPrimitive([&](IUDI& top) { return top.PolyCurveFill(points, types, count, color); });
}

UDI_RC CSplitFilter::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                   const CLR_COLORSPEC* color) {
    return DrawPrimitive([&](IUDI& top) { return top.PolyCurveLine(points, types, count, color); });
}

UDI_RC CSplitFilter::Destroy() {
    const auto [first, second] = m_branches;
    // The clip has to go while the second branch still exists as a target. Clearing the flag in
    // the same step keeps a repeated call from removing another one.
    if (second && std::exchange(m_clipPushed, false))
        Send<UDIMSG_REMOVELASTCLIPPINGREGION>(*second);
    // Both branches are destroyed whatever the mask says and even if one fails; the second's
    // failure is reported first. The ports themselves are deleted by the destructor.
    const UDI_RC secondResult = second ? second->Destroy() : UDIRC_OK;
    const UDI_RC firstResult = first ? first->Destroy() : UDIRC_OK;
    return secondResult != UDIRC_OK ? secondResult : firstResult;
}
