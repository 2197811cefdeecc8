// Regions and the clip.
#include "vekplatform/dc/region.h"

#include <array>

#include "dc/context.h"
#include "dc/ordered.h"

namespace vek::dc {
namespace {

HRGN CreateRegion(Area area) {
    auto region = std::make_shared<Region>();
    region->area = std::move(area);
    return Register(std::move(region));
}

// This range test relies on the region modes being consecutive numbers, from RGN_AND (1) to
// RGN_COPY (5).
bool IsCombineMode(int mode) {
    return mode >= RGN_AND && mode <= RGN_COPY;
}

/// A clip kept inside the meta region, when there is one; without a clip, the meta region itself.
std::shared_ptr<const Clip> WithinMetaRegion(const State& state, std::shared_ptr<Clip> clip) {
    // With no meta region the clip passes through as it is, and a null one still means no clip.
    if (!state.metaRegion)
        return clip;
    if (!clip)
        return std::make_shared<Clip>(Clip{.area = *state.metaRegion});
    // The curves no longer tell where the clip is.
    clip->area = Area::Combine(clip->area, *state.metaRegion, RGN_AND);
    clip->path.reset();
    return clip;
}

}  // namespace

// The meta region is not combined here, because WithinMetaRegion has already cut the clip that
// SelectClipRgn or SelectClipPath stored.
Area Context::VisibleArea() const {
    const Area whole(target->Bounds());
    return state.clip ? Area::Combine(whole, state.clip->area, RGN_AND) : whole;
}

// On RGN_ERROR, for no context or a mapping that cannot be inverted, `box` is left as it was.
int MappedContext::ClipBox(tagRECT& box) const {
    MATRIX toLogical = m_toDevice;
    if (!m_context || !toLogical.Invert(0))
        return RGN_ERROR;
    const Area visible = m_context->VisibleArea();
    // The two corners are mapped back separately and not put in order again. Under a mapping that
    // negates y, device rows 0 to 100 come back as top 0 and bottom -100.
    const tagPOINT first = toLogical.TransformPoint(tagPOINT{visible.box().left, visible.box().top});
    const tagPOINT second = toLogical.TransformPoint(tagPOINT{visible.box().right, visible.box().bottom});
    box = visible.kind() == NULLREGION ? tagRECT{} : tagRECT{first.x, first.y, second.x, second.y};
    return visible.kind();
}

bool MappedContext::IsVisible(const tagRECT& rect) const {
    if (!m_context)
        return false;
    const tagRECT box = Overlap(WithEdges(Map(rect)), m_context->target->Bounds());
    const Clip* clip = m_context->state.clip.get();
    // The clip's real shape decides, not its bounding box, so a rectangle wholly within a hole of
    // the clip is not visible.
    return !IsRectEmpty(box) && (!clip || Area::Combine(Area(box), clip->area, RGN_AND).kind() != NULLREGION);
}

}  // namespace vek::dc

using namespace vek::dc;

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return CreateRegion(Area(OrderedRect({left, top, right, bottom})));
}

HRGN CreatePolygonRgn(std::span<const tagPOINT> points, int fillMode) {
    return CreatePolyPolygonRgn(points, std::array{vek::Saturate(points.size())}, fillMode);
}

HRGN CreatePolyPolygonRgn(std::span<const tagPOINT> points, std::span<const int32_t> counts, int fillMode) {
    VekCrv::Polycurve path;
    return BuildPolygons(points, counts, path) ? CreateRegion(Area::Inside(path, fillMode)) : nullptr;
}

int CombineRgn(HRGN result, HRGN first, HRGN second, int mode) {
    const auto combined = Find<Region>(result);
    const auto a = Find<Region>(first);
    // A copy reads one operand, so the first stands in for the second and the caller may pass null
    // there.
    const auto b = mode == RGN_COPY ? a : Find<Region>(second);
    if (!combined || !a || !b || !IsCombineMode(mode))
        return RGN_ERROR;
    combined->area = Area::Combine(a->area, b->area, mode);
    return combined->area.kind();
}

int GetRgnBox(HRGN region, tagRECT& box) {
    const auto found = Find<Region>(region);
    if (!found)
        return RGN_ERROR;
    box = found->area.box();
    return found->area.kind();
}

int OffsetRgn(HRGN region, int32_t dx, int32_t dy) {
    const auto found = Find<Region>(region);
    if (!found)
        return RGN_ERROR;
    found->area = found->area.Offset(dx, dy);
    return found->area.kind();
}

int SelectClipRgn(HDC dc, HRGN region) {
    const auto context = Find<Context>(dc);
    const auto found = Find<Region>(region);
    if (!context || (region && !found))
        return RGN_ERROR;
    // The clip gets its own copy of the area, so a later OffsetRgn or CombineRgn on the region
    // does not move it. A null region drops the clip, but any meta region still applies and
    // becomes the clip itself.
    context->state.clip =
        WithinMetaRegion(context->state, found ? std::make_shared<Clip>(Clip{.area = found->area}) : nullptr);
    return context->VisibleArea().kind();
}

bool SelectClipPath(HDC dc, int mode) {
    const auto context = Find<Context>(dc);
    if (!context || context->pathStage != PathStage::Ended || !IsCombineMode(mode))
        return false;
    // The path is used up from here on: a second call fails until another path has ended. A bad
    // mode is refused earlier and leaves the path ready.
    context->pathStage = PathStage::None;

    State& state = context->state;
    Clip clip{.area = Area::Inside(context->path, state.fillMode), .fillMode = state.fillMode};
    // In these cases the area is exactly the path's inside, so the curves can be kept with it.
    if (mode == RGN_COPY || (mode == RGN_AND && !state.clip))
        clip.path = context->path;
    else
        clip.area = Area::Combine(state.clip ? state.clip->area : context->VisibleArea(), clip.area, mode);
    state.clip = WithinMetaRegion(state, std::make_shared<Clip>(std::move(clip)));
    return true;
}

int SetMetaRgn(HDC dc) {
    const auto context = Find<Context>(dc);
    if (!context)
        return RGN_ERROR;
    // The clip always lies within the meta region, so it is the two together.
    State& state = context->state;
    // The clip stays selected, so the visible area does not change now, but clips selected later
    // can no longer reach beyond it.
    if (state.clip)
        state.metaRegion = std::make_shared<const Area>(state.clip->area);
    return context->VisibleArea().kind();
}

int GetClipRgn(HDC dc, HRGN region) {
    const auto context = Find<Context>(dc);
    const auto found = Find<Region>(region);
    if (!context || !found)
        return -1;
    // No clip gives 0 and leaves the caller's region unchanged, unlike -1 for a bad handle.
    if (!context->state.clip)
        return 0;
    found->area = context->state.clip->area;
    return 1;
}

int GetClipBox(HDC dc, tagRECT& box) {
    return MappedContext(dc).ClipBox(box);
}

bool RectVisible(HDC dc, const tagRECT& rect) {
    return MappedContext(dc).IsVisible(rect);
}
