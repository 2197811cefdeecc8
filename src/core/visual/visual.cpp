// Walking trees of visual effects, and the registry of their classes.
#include "vekgfx/core/visual.h"

#include "core/visual/visual_support.h"
#include "port/send.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/halo_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/core/visual/outline_visual.h"
#include "vekplatform/io/class_registry.h"

namespace {

// Null lists and null entries are passed over here, so the walks below need no checks of their
// own.
template <class Function>
void ForEachEntry(const TOV_VISUAL::List* list, Function&& function) {
    if (!list)
        return;
    for (const TOV_VISUAL* visual : *list) {
        if (visual)
            function(*visual);
    }
}

/// Walks and updates follow the list that holders edit, in case a class shows another to its readers.
const TOV_VISUAL::List* ChildrenOf(const TOV_VISUAL& visual) {
    return const_cast<TOV_VISUAL&>(visual).GetChildrenWrite();
}

// The fold registers each class under its own serial id, in the order of the template arguments.
template <class... Classes>
TamUtils::Serialization::ClassMgr<TOV_VISUAL> RegistryOf() {
    TamUtils::Serialization::ClassMgr<TOV_VISUAL> registry;
    (registry.Register<Classes>(Classes::SerialIDForType()), ...);
    return registry;
}

}  // namespace

// The visual updates itself before its children, and a false answer from
// `UpdateAttributeCacheInternal` leaves its whole subtree untouched.
void TOV_VISUAL::UpdateAttributeCache(const DISPATTRIB* bundle) const {
    if (UpdateAttributeCacheInternal(bundle))
        ForEachEntry(ChildrenOf(*this), [&](const TOV_VISUAL& child) { child.UpdateAttributeCache(bundle); });
}

void TOV_VISUAL::UpdateRenderCache(IUDI* port, const DISPATTRIB* bundle, tagRECT* bbox, tagRECT* bbox2) const {
    if (!UpdateRenderCacheInternal(port, bundle, bbox, bbox2))
        return;
    ForEachEntry(ChildrenOf(*this),
                 [&](const TOV_VISUAL& child) { child.UpdateRenderCache(port, bundle, bbox, bbox2); });
}

// The cast is needed because the port's query does not take a pointer to const. A null port gives
// 0.
int TOV_VISUAL::CanDoEffect(IUDI* port) const {
    return port ? port->CanDoEffect(UDIEFFECT_VISUAL, const_cast<TOV_VISUAL*>(this)) : 0;
}

void TOV_VISUAL::ForEachVisualInTree(const List* list, const Visitor& visit) {
    ForEachEntry(list, [&](const TOV_VISUAL& visual) { visual.ForEachVisualInTree(visit); });
}

// Children are visited before their parent, through the list overload that calls back into this
// one. For A with children B and D, where B holds C, the order is C, B, D, A.
void TOV_VISUAL::ForEachVisualInTree(const Visitor& visit) const {
    ForEachVisualInTree(ChildrenOf(*this), visit);
    visit(this);
}

TamUtils::Serialization::ClassMgr<TOV_VISUAL>& TOV_VISUAL::SerialMgr() {
    // Built on the first call and shared by reference from then on. A new class of visual must be
    // added to this list to be registered here.
    static auto registry = RegistryOf<TOV_VISUAL_OUTLINE, TOV_VISUAL_FILL, TOV_VISUAL_LENS, TOV_VISUAL_HALO>();
    return registry;
}

UDI_RC VekGfx::GetStrokeBox(const TOV_OUTLINE& outline, vek::PathView path, tagRECT& box) {
    constexpr int kLinesPerCurve = 32;
    // The points and types are passed as bare arrays with this one count, so both must hold at
    // least that many entries.
    const auto count = static_cast<uint32_t>(path.size());
    const bool found =
        GFXGetOutlineTightBBox(&outline, path.points.data(), path.types.data(), count, kLinesPerCurve, &box);
    return found ? UDIRC_OK : UDIRC_FAILED;
}

// The shape is a temporary that is given the address of `layer`, so the layer must live until the
// send returns.
UDI_RC VekGfx::SendLayerDown(IUDI& port, DISPATTRIB& layer, vek::PathView path, tagRECT* bbox, tagRECT* bbox2) {
    return SendDown(port, UDI_POLYCURVE(&layer, path, bbox, bbox2));
}
