// Regions in device pixels from clip records and flattened curves, and the stack of clips that they replace.
#include "backend/gdi/clip_regions.h"

#include <algorithm>

#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/port/region.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/dc/region.h"

namespace VekGfx::gdi {

namespace {

bool IsEnhancedRecorder(HDC dc) {
    return GetObjectType(dc) == OBJ_ENHMETADC;
}

/// Printers print in finer pixels than their contexts count; a region must be made in the coarser ones.
tagPOINT PrinterScaling(const __CGIDC* dc) {
    if (CgiGetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER)
        return {1, 1};
    // The capabilities are exponents of two: a factor of 3 means 8 printer pixels to one of the
    // context's.
    return {1 << CgiGetDeviceCaps(dc, SCALINGFACTORX), 1 << CgiGetDeviceCaps(dc, SCALINGFACTORY)};
}

/// An enhanced metafile keeps the clip, but its readers show it only when the outline is drawn too.
void TraceClipInRecorder(__CGIDC* dc, std::span<const tagPOINT> points, std::span<const int32_t> counts) {
    // With no pen and a hollow brush the outline is recorded but leaves no mark. Both old objects
    // are selected back afterwards.
    const HPEN pen = CgiSelectPen(dc, CgiGetStockPen(NULL_PEN));
    const HBRUSH brush = CgiSelectBrush(dc, CgiGetStockBrush(HOLLOW_BRUSH));
    if (counts.size() == 1)
        CgiPolygon(dc, points);
    else
        CgiPolyPolygon(dc, points, counts);
    CgiSelectBrush(dc, brush);
    CgiSelectPen(dc, pen);
}

}  // namespace

bool SaveClipRegion(HDC dc, HRGN& saved) {
    // GetClipRgn fills a region that already exists, so an empty one is made for it first.
    saved = CreateRectRgn(0, 0, 0, 0);
    if (!saved)
        return false;
    // 1 means that the clip was copied, 0 that the context has none, and -1 an error. Only 1 keeps
    // the new region; 0 still counts as success, with a null handle.
    const int kind = GetClipRgn(dc, saved);
    if (kind == 1)
        return true;
    DeleteObject(saved);
    saved = nullptr;
    return kind == 0;
}

bool RestoreClipRegion(__CGIDC* dc, HRGN saved) {
    // Selecting a null region takes the clip away, which is right for a context that had none.
    // Selection works on a copy, so the handle is still ours to delete.
    const bool selected = CgiSelectClipRgn(dc, {saved}) != RGN_ERROR;
    if (saved)
        DeleteObject(saved);
    return selected;
}

bool GDISelectPolygonClipRegion(TOV_GRAPHICSTATE& state, std::span<const tagPOINT> points,
                                std::span<const int32_t> counts, HRGN intersectWith, int fillMode,
                                std::vector<tagPOINT>& scratch) {
    __CGIDC* dc = state.dc;
    // An empty region hides everything, whereas a null one would remove the clip. Cutting it to
    // `intersectWith` would change nothing, so that is not done.
    if (points.empty()) {
        const HRGN empty = CreateRectRgn(0, 0, 0, 0);
        const bool selected = empty && CgiSelectClipRgn(dc, {empty}) != RGN_ERROR;
        if (empty)
            DeleteObject(empty);
        return selected;
    }
    if (points.size() < 3)
        return false;
    const tagPOINT scaling = PrinterScaling(dc);
    // The caller's buffer is overwritten here, so `points` must not lie in it. The logical points
    // are left as they were, because the recorder's outline needs them later.
    scratch.assign(points.begin(), points.end());
    CgiLPtoDP(dc, std::span(scratch));
    if (scaling.x != 1 || scaling.y != 1) {
        // With a factor of 8, device coordinate 14 becomes 15 / 8 = 1 and 15 becomes 16 / 8 = 2.
        for (tagPOINT& point : scratch)
            point = {(point.x + 1) / scaling.x, (point.y + 1) / scaling.y};
    }
    const HRGN region =
        counts.size() == 1 ? CreatePolygonRgn(scratch, fillMode) : CreatePolyPolygonRgn(scratch, counts, fillMode);
    if (!region)
        return false;
    // The result replaces the contents of `region`; `intersectWith` is only read and stays the
    // caller's.
    if (intersectWith && CombineRgn(region, region, intersectWith, RGN_AND) == RGN_ERROR) {
        DeleteObject(region);
        return false;
    }
    const bool selected = CgiSelectClipRgn(dc, {region}) != RGN_ERROR;
    if (selected && IsEnhancedRecorder(vek::HandleOf(dc)))
        TraceClipInRecorder(dc, points, counts);
    DeleteObject(region);
    return selected;
}

bool GDIPolygonRegionFromPolycurve(TOV_GRAPHICSTATE& state, const VekCrv::Polycurve& flattened, HRGN intersectWith,
                                   int fillMode, std::vector<tagPOINT>& scratch) {
    // Passing an empty curve on would select an empty clip and hide everything, so it is refused
    // here.
    if (flattened.empty())
        return false;
    // One count for each subpath, in the order in which their points lie in the curve.
    std::vector<int32_t> counts;
    for (const vek::Subpath& subpath : vek::Subpaths(flattened.view()))
        counts.push_back(static_cast<int32_t>(subpath.size()));
    return GDISelectPolygonClipRegion(state, flattened.points(), counts, intersectWith, fillMode, scratch);
}

bool GDIClipRegionFromUDIClip(TOV_GRAPHICSTATE& state, const UDI_CLIPPINGREGION* clip, HRGN intersectWith,
                              const Flattening& flattening, std::vector<tagPOINT>& scratch) {
    if (!clip || !clip->region)
        return false;
    const UDIRGN& region = *clip->region;
    switch (region.kind) {
        case UDIRGN::Kind::Path: {
            const VekCrv::Polycurve curve(region.path.View());
            const VekCrv::Polycurve flattened = curve.GetPolyline(true, flattening.segmentLimit, flattening.tolerance);
            // A path that flattens to nothing is passed on as no points, so it clips everything
            // away and does not fail.
            if (flattened.empty())
                return GDISelectPolygonClipRegion(state, {}, {}, intersectWith, flattening.fillMode, scratch);
            return GDIPolygonRegionFromPolycurve(state, flattened, intersectWith, flattening.fillMode, scratch);
        }
        case UDIRGN::Kind::Rectangle: {
            // The rectangle goes through as a one-polygon path, so it gets the same mapping,
            // printer scaling and intersection as a curve.
            const VekCrv::RectanglePath rectangle = VekCrv::BuildRectangle(region.rect.ToRect());
            const int32_t count = static_cast<int32_t>(rectangle.size());
            return GDISelectPolygonClipRegion(state, rectangle.points, std::span(&count, 1), intersectWith,
                                              flattening.fillMode, scratch);
        }
        default: return false;
    }
}

ClipStack::~ClipStack() {
    for (HRGN region : m_saved) {
        if (region)
            DeleteObject(region);
    }
}

UDI_RC ClipStack::Push(TOV_GRAPHICSTATE& state, const UDI_CLIPPINGREGION* clip, bool intersect,
                       const Flattening& flattening, std::vector<tagPOINT>& scratch) {
    // Room first, so that once the new clip is selected nothing can fail before the saved one is kept.
    if (m_saved.size() == m_saved.capacity())
        m_saved.reserve(std::max<size_t>(8, 2 * m_saved.capacity()));
    HRGN saved = nullptr;
    if (!SaveClipRegion(vek::HandleOf(state.dc), saved))
        return UDIRC_CLIPFAILED;
    // A context without a clip has a null `saved`, so even with `intersect` the new region is then
    // used uncut. The call does not take `saved` over; until it is on the stack it must be deleted
    // here on failure.
    if (!GDIClipRegionFromUDIClip(state, clip, intersect ? saved : nullptr, flattening, scratch)) {
        if (saved)
            DeleteObject(saved);
        return UDIRC_CLIPFAILED;
    }
    // Null handles are pushed too, so that each successful push has its own entry for Pop.
    m_saved.push_back(saved);
    return UDIRC_OK;
}

UDI_RC ClipStack::Pop(__CGIDC* dc) {
    if (m_saved.empty())
        return UDIRC_OK;
    const HRGN saved = m_saved.back();
    // The handle leaves the stack before RestoreClipRegion deletes it, so the destructor cannot
    // delete it again. A failed selection is not reported.
    m_saved.pop_back();
    RestoreClipRegion(dc, saved);
    return UDIRC_OK;
}

}  // namespace VekGfx::gdi
