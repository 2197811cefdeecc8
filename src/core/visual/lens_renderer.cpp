// Drawing a lens over child visuals: as one shape with simple attributes where they can say the same, else as a group.
#include <algorithm>
#include <optional>

#include "core/visual/visual_support.h"
#include "port/brackets.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/core/visual/outline_visual.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

/// The changed copies that a collapsed bundle may point at.
struct ResourcePool {
    // Each is filled only if the visual's own resource has to be changed. The bundle may point in
    // here, so the pool must last until the bundle has been sent.
    std::optional<TOV_FILL> fill;
    std::optional<TOV_OUTLINE> outline;
};

/// False when the bundle already lays its fills out in another matrix.
bool AdoptFill(const TOV_VISUAL_FILL& visual, DISPATTRIB& bundle, ResourcePool& pool) {
    // A bundle without a matrix takes the visual's. One that has a matrix must match it byte for
    // byte, as a single shape can lay out its fills in one matrix only.
    if (!bundle.fillMatrix)
        bundle.fillMatrix = const_cast<MATRIX*>(&visual.GetFillMatrix());
    else if (CompareBytes(*bundle.fillMatrix, visual.GetFillMatrix()) != 0)
        return false;

    // The lens carries the transparency, which must not apply twice.
    if (TOV_VISUAL_LENS::HasTransparency(&visual.GetFill()))
        TOV_VISUAL_LENS::StripTransparency(&pool.fill.emplace(visual.GetFill()));
    // An unchanged fill is used straight from the visual, without a copy.
    bundle.SetSimpleFill(pool.fill ? &*pool.fill : &visual.GetFill());
    return true;
}

void AdoptOutline(const TOV_OUTLINE& outline, bool behindFill, DISPATTRIB& bundle, ResourcePool& pool) {
    // The outline is copied only if its place relative to the fill has to be switched, since the
    // visual's own must stay as it is.
    if (outline.IsBehindFill() != behindFill)
        pool.outline.emplace(outline).SetBehindFill(behindFill);
    bundle.SetSimpleOutline(pool.outline ? &*pool.outline : &outline);
}

/// Makes the simple attributes of `bundle` draw what `children` do, if these are a fill, an outline or one of each.
bool TOVSimplifyVisualList(const TOV_VISUAL::List& children, DISPATTRIB& bundle, ResourcePool& pool) {
    // Each child is tried as the fill until one is found, and after that as the outline. A fill
    // and an outline pass in either order. Two fills fail because the second is no outline, and a
    // null child fails because both casts give null.
    const TOV_VISUAL_FILL* fill = nullptr;
    const TOV_VISUAL_OUTLINE* outline = nullptr;
    for (const TOV_VISUAL* child : children) {
        if (!fill) {
            fill = dynamic_cast<const TOV_VISUAL_FILL*>(child);
            if (fill)
                continue;
        }
        // This child is not the first fill, and the place for an outline is taken, so one shape
        // cannot show it.
        if (outline)
            return false;
        outline = dynamic_cast<const TOV_VISUAL_OUTLINE*>(child);
        if (!outline)
            return false;
    }
    if (fill && !AdoptFill(*fill, bundle, pool))
        return false;
    if (outline) {
        // Children are drawn in list order, so an outline that comes first lies under the fill. An
        // outline on its own keeps its setting.
        const bool behindFill = fill ? children.front() == outline : outline->GetOutline().IsBehindFill();
        AdoptOutline(outline->GetOutline(), behindFill, bundle, pool);
    }
    // An empty list has nothing to collapse and is left to the other ways of drawing.
    return !children.empty();
}

/// The arguments of one call of Render.
struct RenderCall {
    IUDI& port;
    DISPATTRIB* bundle;
    const VekCrv::Polycurve& path;
    tagRECT* bbox;
    tagRECT* bbox2;
};

/// Nothing when the children cannot be collapsed.
std::optional<UDI_RC> RenderAsOneShape(const TOV_VISUAL_LENS_RENDERER& visual, const RenderCall& call) {
    // The children's attributes go into a new bundle, so the caller's stays unchanged even if
    // collapsing stops halfway.
    DISPATTRIB collapsed;
    if (call.bundle)
        collapsed.CopyDAContextFrom(*call.bundle);
    collapsed.lensMatrix = const_cast<MATRIX*>(&visual.GetLensMatrix());
    collapsed.SetPrimaryLens(&visual.GetLens());
    // Declared outside the helper, because the collapsed bundle may still point into it during the
    // send below.
    ResourcePool pool;
    // Nothing has been sent at this point, so the caller can still draw the children another way.
    if (!TOVSimplifyVisualList(*visual.GetChildren(), collapsed, pool))
        return std::nullopt;
    return SendLayerDown(call.port, collapsed, call.path, call.bbox, call.bbox2);
}

UDI_RC RenderChildren(const TOV_VISUAL::List& children, const RenderCall& call) {
    // A failing child does not stop the ones after it, and its result is kept for the end.
    FirstFailure outcome;
    for (const TOV_VISUAL* child : children) {
        if (child)
            outcome.Note(
                const_cast<TOV_VISUAL*>(child)->Render(&call.port, call.bundle, call.path, call.bbox, call.bbox2));
    }
    // A result that is neither success nor failure is answered as success, which lets the lens
    // group go on to its close.
    return IsFailure(outcome.result()) ? outcome.result() : UDIRC_OK;
}

UDI_RC RenderAsLensGroup(TOV_VISUAL_LENS_RENDERER& visual, const RenderCall& call) {
    tagRECT box{};
    // The group's properties need the box, so it is measured before anything reaches the port.
    if (const UDI_RC measured = visual.GetBBox(call.path, box); measured != UDIRC_OK)
        return measured;

    // A port may hold on to both records until the group ends.
    const OBJECT_PROP properties{.bbox = &box};
    const UDIGROUPLENS groupLens{visual.GetLens(), const_cast<MATRIX*>(&visual.GetLensMatrix())};
    ScopedGroup group(call.port, properties, CloseIf::Accepted);
    if (!group.pushed())
        return group.result();
    // The lens follows the opening of the group and comes before the children, which are to be
    // drawn under it.
    if (const UDI_RC begun = Send<UDIMSG_BEGINGROUPLENS>(call.port, groupLens); begun != UDIRC_OK)
        return begun;
    const UDI_RC drawn = RenderChildren(*visual.GetChildren(), call);
    // Closing explicitly lets its result reach the caller. A result from drawing the children
    // takes precedence.
    return drawn != UDIRC_OK ? drawn : group.Close();
}

}  // namespace

TOV_VISUAL_LENS_RENDERER::TOV_VISUAL_LENS_RENDERER(const TOV_VISUAL_LENS_RENDERER& other)
    : TOV_VISUAL(other), m_lens(other.m_lens), m_children(other.m_children) {}

// The lens and the children are moved, while the base part starts out by default.
TOV_VISUAL_LENS_RENDERER::TOV_VISUAL_LENS_RENDERER(TOV_VISUAL_LENS_RENDERER&& other) noexcept
    : m_lens(std::move(other.m_lens)), m_children(std::move(other.m_children)) {}

TOV_VISUAL_LENS_RENDERER& TOV_VISUAL_LENS_RENDERER::operator=(const TOV_VISUAL_LENS_RENDERER& other) {
    m_lens = other.m_lens;
    m_children = other.m_children;
    return *this;
}

TOV_VISUAL_LENS_RENDERER& TOV_VISUAL_LENS_RENDERER::operator=(TOV_VISUAL_LENS_RENDERER&& other) noexcept {
    m_lens = std::move(other.m_lens);
    m_children = std::move(other.m_children);
    return *this;
}

UDI_RC TOV_VISUAL_LENS_RENDERER::Render(IUDI* port, DISPATTRIB* bundle, const VekCrv::Polycurve& path, tagRECT* bbox,
                                        tagRECT* bbox2) {
    // The port is dereferenced here, so it must not be null.
    const RenderCall call{*port, bundle, path, bbox, bbox2};
    if (const std::optional<UDI_RC> result = RenderAsOneShape(*this, call))
        return *result;
    // Children that do not collapse are grouped for a bitmap lens. For other kinds they are drawn
    // one by one without the lens.
    return m_lens.kind == LensKind::Bitmap ? RenderAsLensGroup(*this, call) : RenderChildren(m_children, call);
}

UDI_RC TOV_VISUAL_LENS_RENDERER::GetBBox(const VekCrv::Polycurve& path, tagRECT& box) {
    // Starting from the empty rectangle keeps the origin out of the union. With no children the
    // box stays empty and the call still succeeds.
    box = TamMath::kEmptyRect;
    for (const TOV_VISUAL* child : m_children) {
        if (!child)
            continue;
        tagRECT childBox{};
        const_cast<TOV_VISUAL*>(child)->GetBBox(path, childBox);
        TamMath::UnionRect(box, childBox);
    }
    return UDIRC_OK;
}

void TOV_VISUAL_LENS_RENDERER::ForEachFillResource(const TamUtils::Delegate<void(TOV_FILL*)>& edit) const {
    if (!m_lens.IsTransparency())
        return;
    // The lens gets a fill of its own before the edit, so that the change does not reach others
    // that use the old one. The edit has to come second, to be given the new fill.
    m_lens.bitmap.SetFill(std::make_shared<TOV_FILL>(*m_lens.bitmap.fill));
    edit(m_lens.bitmap.fill);
}

bool TOV_VISUAL_LENS_RENDERER::BlockSimpleRendering() const {
    // One blocking child is enough. Null children are passed over, and an empty list does not
    // block.
    return std::ranges::any_of(m_children,
                               [](const TOV_VISUAL* child) { return child && child->BlockSimpleRendering(); });
}
