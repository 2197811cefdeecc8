// The Skia port's clips, transforms and snapping.
#include <cmath>

#include "backend/skia/paths.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/port/region.h"
#include "vekplatform/dc/skia_utility.h"

using namespace VekGfx;
using SkiaUtility::MATRIXToSkMatrix;

namespace {

/// The largest float that fits a 32-bit integer.
constexpr float kMaxPixelCoordinate = 2147483520.0f;

// Any mode other than the alternate one falls back to winding.
SkPathFillType FillTypeOf(UDIFILLMODE mode) {
    return mode == kFillModeAlternate ? SkPathFillType::kEvenOdd : SkPathFillType::kWinding;
}

// Each point is read and written at the same index, so `from` and `to` may be the same array. The
// count type is a parameter because the callers use both size_t and int; a count of zero writes
// nothing.
template <typename Point, typename Count>
void MapPoints(const MATRIX& matrix, Count count, const Point* from, Point* to) {
    for (Count i = 0; i < count; ++i)
        to[i] = matrix.TransformPoint(from[i]);
}

// A logical extent of zero gives 1, so a flat rectangle keeps its scale on that axis instead of
// causing a division by zero.
double Ratio(int64_t target, int64_t logical) {
    return logical != 0 ? static_cast<double>(target) / static_cast<double>(logical) : 1;
}

// Moves the left bottom corner of `logical` onto that of `target`, then stretches about that
// corner so that it stays put. With logical x from 0 to 100 and target x from 50 to 250, the point
// 100 first moves to 150 and then, at a ratio of 2, to 50 + 100 * 2 = 250.
MATRIX MappingMatrix(const tagRECT& logical, const tagRECT& target) {
    using namespace TamMath;
    // The conversion to double comes before the subtraction, so corners far apart cannot overflow
    // the integer type.
    MATRIX matrix = ConstructTranslationMatrix(static_cast<double>(target.left) - logical.left,
                                               static_cast<double>(target.bottom) - logical.bottom);
    UTLStretchMatrix(matrix, Ratio(GetRectWidth(target), GetRectWidth(logical)),
                     Ratio(GetRectHeight(target), GetRectHeight(logical)), target.left, target.bottom);
    return matrix;
}

}  // namespace

// SkCanvas::save returns the depth before the save, which is the depth the destructor goes back
// to. The mapping is copied because the canvas knows nothing of it.
CSkiaGlue::ScopedState::ScopedState(CSkiaGlue& port)
    : m_port(port), m_canvas(*port.m_canvas), m_saveCount(m_canvas.save()), m_mapping(port.m_mapping) {}

CSkiaGlue::ScopedState::~ScopedState() {
    // This also drops saves made since and left open. The port's own count of open saves is not
    // touched, so SaveState and RestoreState have to balance within the scope.
    m_canvas.restoreToCount(m_saveCount);
    m_port.m_mapping = m_mapping;
}

// The mapping is derived from the canvas and goes stale with it. It has to be refreshed after a
// change of matrix or clip, because snapping, culling and the point conversions read the mapping
// and not the canvas.
void CSkiaGlue::UpdateMapping() {
    m_mapping = skia::CanvasMapping::Of(*m_canvas, *m_params);
}

// The caller changes the matrix or the clip next and then calls UpdateMapping; the save by itself
// alters neither.
void CSkiaGlue::SaveState() {
    m_canvas->save();
    ++m_openSaves;
}

// Clips, clip shapes and transforms share this one stack, so they must be undone in the reverse of
// the order in which they were added. A restore without an open save is ignored and still reports
// success, which keeps it from popping a state that SaveState did not push.
UDI_RC CSkiaGlue::RestoreState() {
    if (m_openSaves > 0) {
        --m_openSaves;
        m_canvas->restore();
        UpdateMapping();
    }
    return UDIRC_OK;
}

// Everything that can be refused is refused before SaveState, so a failed call leaves no save
// behind for a later restore to match.
UDI_RC CSkiaGlue::OnAddClippingRegion(const UDI_CLIPPINGREGION& clip) {
    if (!clip.region)
        return UDIRC_BADPARAM;
    const UDIRGN& region = *clip.region;
    if (region.kind != UDIRGN::Kind::Path && region.kind != UDIRGN::Kind::Rectangle)
        return UDIRC_CLIPFAILED;

    const bool antiAlias = clip.IsAntiAliasOn(m_params->antiAliasing);
    SaveState();
    if (region.kind == UDIRGN::Kind::Path) {
        m_canvas->clipPath(BuildPath(region.path.View()), antiAlias);
    } else {
        const SkRect rect = SkiaUtility::CRectToSkRect(TamMath::Upward(region.rect.ToRect()));
        // Paths are snapped inside BuildPath, whereas a rectangle has to be snapped here.
        m_canvas->clipRect(IsSnapping() ? SnapRect(rect) : rect, antiAlias);
    }
    UpdateMapping();
    return UDIRC_OK;
}

// A shape with points opens the clip and one without points ends it, so each opening call needs
// its closing one. The shape is remembered meanwhile, because BuildPath asks for its stroke
// position.
UDI_RC CSkiaGlue::OnClipShape(const UDI_CLIP_SHAPE& shape) {
    if (shape.count == 0) {
        m_clipShape = {};
        return RestoreState();
    }
    m_clipShape = {VekCrv::Polycurve(shape.Path()), shape.strokePosition, shape.winding != 0};
    // An outside stroke may only show beyond the shape, so the shape is cut out of the clip. For
    // other positions the clip is narrowed to the shape.
    const bool outside = StrokePosition{shape.strokePosition} == StrokePosition::Outside;
    SaveState();
    m_canvas->clipPath(BuildPath(m_clipShape.curve), outside ? SkClipOp::kDifference : SkClipOp::kIntersect,
                       m_params->antiAliasing);
    UpdateMapping();
    return UDIRC_OK;
}

// The mapping becomes an ordinary transform with one save of its own, so a single RestoreState
// undoes it.
UDI_RC CSkiaGlue::OnPushMappingMode(const UDI_MAPPINGMODE& mapping) {
    if (!mapping.logical || !mapping.target)
        return UDIRC_BADPARAM;
    return OnAddGlobalTransform(MappingMatrix(*mapping.logical, *mapping.target));
}

UDI_RC CSkiaGlue::OnAddGlobalTransform(const MATRIX& matrix) {
    SaveState();
    // The new matrix is applied to coordinates first, and the transforms already on the canvas
    // after it.
    m_canvas->concat(MATRIXToSkMatrix(matrix));
    UpdateMapping();
    return UDIRC_OK;
}

// Snap modes have a stack of their own and are not undone by RestoreState.
UDI_RC CSkiaGlue::OnPushSnapMode(int32_t mode) {
    m_snapModes.push_back(mode);
    return UDIRC_OK;
}

UDI_RC CSkiaGlue::OnPopSnapMode() {
    if (!m_snapModes.empty())
        m_snapModes.pop_back();
    return UDIRC_OK;
}

SkPath CSkiaGlue::BuildPlainPath(vek::PathView curve) const {
    return skia::MakePath(curve, FillTypeOf(m_fillMode));
}

// Snapping works through m_mapping, which must therefore match the canvas when the path is built.
// Without an outline the path goes to pixel corners, as suits the edge of a fill or a clip.
SkPath CSkiaGlue::BuildPath(vek::PathView curve, const TOV_OUTLINE* outline) {
    if (!IsSnapping())
        return BuildPlainPath(curve);
    // The edge of an inside or outside stroke lies on the path itself, whatever its width.
    const bool centered = outline && !outline->IsNone() && m_clipShape.strokePosition == 0;
    // A centred stroke spreads half its width to either side. At 3 pixels wide and centred on 10.5
    // it covers 9 to 12, which are whole pixels; at 2 pixels it needs a centre on a corner, such
    // as 10, to cover 9 to 11. A hairline counts as odd.
    const bool oddWidth = centered && (IsHairline(*outline) || SnappedWidth(*outline) % 2 != 0);
    return skia::MakeSnappedPath(curve, FillTypeOf(m_fillMode), m_mapping,
                                 oddWidth ? skia::SnapTo::PixelCenters : skia::SnapTo::PixelCorners);
}

// Rounds the edges in device space and maps the result back, so the caller can go on drawing in
// logical units under the same canvas matrix.
SkRect CSkiaGlue::SnapRect(const SkRect& logical) const {
    const auto snap = [](float v) {
        return std::clamp(std::floor(v + 0.5f), -kMaxPixelCoordinate, kMaxPixelCoordinate);
    };
    // A turned rectangle has no edge that could lie on the grid, and its box would be a larger one.
    const SkMatrix toDevice = MATRIXToSkMatrix(m_mapping.logToDev);
    if (!toDevice.rectStaysRect())
        return logical;
    // mapRect returns sorted edges, so a mirroring matrix still gives left before right and top
    // before bottom.
    const SkRect device = toDevice.mapRect(logical);
    // Each edge is rounded by itself, so neighbours that share an edge still share it afterwards.
    // An extent from 10.2 to 12.6 becomes 10 to 13, while one from 10.1 to 10.4 shrinks to
    // nothing.
    const SkRect snapped{snap(device.left()), snap(device.top()), snap(device.right()), snap(device.bottom())};
    return MATRIXToSkMatrix(m_mapping.devToLog).mapRect(snapped);
}

void CSkiaGlue::LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    MapPoints(m_mapping.logToDev, count, from, to);
}

void CSkiaGlue::LogToDev(int count, const tagPOINT* from, tagPOINT* to) const {
    MapPoints(m_mapping.logToDev, count, from, to);
}

void CSkiaGlue::DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    MapPoints(m_mapping.devToLog, count, from, to);
}

void CSkiaGlue::DevToLog(int count, const tagPOINT* from, tagPOINT* to) const {
    MapPoints(m_mapping.devToLog, count, from, to);
}
