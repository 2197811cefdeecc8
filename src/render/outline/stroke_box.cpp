// The box of a stroke, found by stroking onto a device that only widens a rectangle.
#include "vekgfx/core/outline/stroke_box.h"

#include <algorithm>

#include "port/guarded.h"
#include "render/outline/outline_variants.h"
#include "render/outline/stroke.h"
#include "render/outline/wideline/wideline.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/outline/render.h"
#include "vekgfx/outline/variable.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

// The device's context is the rectangle itself, so whatever the stroker sends ends up in the box.
// It only ever grows here, which lets several strokes share one box as long as it was emptied
// beforehand.
int AddPolyline(DEVICE* device, const tagPOINT* points, int count) {
    for (int i = 0; i < count; ++i)
        TamMath::IncludePoint(*static_cast<tagRECT*>(device->context), points[i]);
    return 1;
}

// The winding rule does not matter, because no rule can make an area reach beyond its corner
// points.
int AddPolygon(DEVICE* device, const tagPOINT* points, int count, int /*winding*/) {
    return AddPolyline(device, points, count);
}

// Node types are ignored and control points count like nodes. A curve lies within the hull of its
// points, so the box is sure to hold it, though it may be a little larger.
int AddPolyCurve(DEVICE* device, const tagPOINT* points, const NODETYPE* /*types*/, int count) {
    return AddPolyline(device, points, count);
}

/// A welded stroke whose pattern is too fine is drawn solid, and its box must hold that.
TOV_OUTLINE AsWelded(TOV_OUTLINE outline, vek::PathView path) {
    // The type is tested first because IsWeldedSolid also answers true for an outline that has no
    // dash pattern. The outline came by value, so the caller's own keeps its type.
    if (outline.IsDotDashLine() && IsWeldedSolid(outline, path)) {
        outline.ModifyType(kOutlineDotDash, false);
        outline.ModifyType(kOutlineSolid, true);
    }
    return outline;
}

// Widens `box` and never resets it. A wideline goes first, even if the outline also has variable
// widths.
bool AddStroke(tagRECT& box, const TOV_OUTLINE& outline, vek::PathView path, int resolution) {
    DEVICE device{.PolyLine = AddPolyline,
                  .PolyFill = AddPolygon,
                  .PolyCurveLine = AddPolyCurve,
                  .context = &box,
                  .hairlinePixels = DEVICE::kDefaultHairlinePixels,
                  .maxCurvePoints = std::min(resolution, DEVICE::kFineCurvePoints)};
    if (outline.GetVaroWideline())
        return TOVRenderWidelineForBBox(device, outline, path);
    if (outline.HasVariableWidth()) {
        // The bundle is given the address of this copy, so the copy has to stay in scope until the
        // renderer returns. PieceOutput sends pieces of the OutlinedPieces type to PolyCurveLine,
        // which this device has.
        const TOV_OUTLINE welded = AsWelded(outline, path);
        const DISPATTRIB bundle(nullptr, &welded);
        return TOVRenderVariableOutline(nullptr, &bundle, &device, path.types.data(), path.points.data(),
                                        static_cast<uint32_t>(path.size()), /*curveLevel=*/1, true,
                                        VarRenderType::OutlinedPieces);
    }
    return TOVRenderOutline(&device, path.types.data(), path.points.data(), static_cast<uint32_t>(path.size()),
                            &outline, /*curveLevel=*/1, /*fullPen=*/!outline.IsNone(), /*thinLine=*/0,
                            /*drawArrowheads=*/1, /*solidThinDashes=*/0, /*plainStroke=*/0, /*asFilledShape=*/0);
}

/// An outside stroke reaches as far as a centred one of twice the width.
bool AddOutsideStroke(tagRECT& box, const TOV_OUTLINE& outline, vek::PathView rings, int resolution) {
    // The weld test must come before the doubling, since IsWeldedSolid itself doubles an outline
    // that has a side.
    TOV_OUTLINE doubled = stroke::Centered(stroke::Doubled(AsWelded(outline, rings)));
    // A nonzero dash unit is independent of the width, so the original one is put back after
    // doubling.
    if (outline.dashUnit != 0)
        doubled.dashUnit = outline.dashUnit;
    // Gaps may fall on the outermost points of the path, so its own box is added too.
    if (outline.IsDotDashLine())
        TamMath::UnionRect(box, VekCrv::GetTightBBox(rings));
    return AddStroke(box, doubled, rings, resolution);
}

bool AddOneSidedStroke(tagRECT& box, const TOV_OUTLINE& outline, vek::PathView path, int resolution) {
    VekCrv::Polycurve rings(path);
    // This takes the open subpaths out of `rings`, which holds just the closed ones from here on.
    const VekCrv::Polycurve open = rings.ExtractOpenSubpaths();
    // Open subpaths have no side and are stroked centred at their single width. Centring comes
    // before the weld test here, so that the pattern is judged at that width.
    const bool openStroked =
        !open.empty() && AddStroke(box, AsWelded(stroke::Centered(outline), open), open, resolution);
    if (rings.empty())
        return openStroked;
    if (outline.strokePosition != StrokePosition::Inside)
        return AddOutsideStroke(box, outline, rings, resolution);
    // An inside stroke is cut to the area of its path, so the path's own box bounds it without any
    // stroking.
    TamMath::UnionRect(box, VekCrv::GetTightBBox(rings));
    return true;
}

}  // namespace

uint32_t GFXGetOutlineTightBBox(const TOV_OUTLINE* outline, const tagPOINT* points, const NODETYPE* types,
                                uint32_t count, int resolution, tagRECT* result) {
    if (!result)
        return 0;
    const vek::PathView path(points, types, count);
    // Without an outline nothing is stroked, and nothing widens the box.
    TamMath::InitializeEmpty(*result);
    if (!outline)
        return 0;
    return GuardedOr(0u, [&] {
        // Variable widths are not doubled for a side, in line with IsWeldedSolid, so they take the
        // direct way.
        const bool oneSided = stroke::IsOneSided(*outline) && !outline->HasVariableWidth();
        return (oneSided ? AddOneSidedStroke : AddStroke)(*result, *outline, path, resolution);
    });
}

uint32_t GFXGetOutlineBBox(const TOV_OUTLINE* outline, const tagPOINT* points, const NODETYPE* types, uint32_t count,
                           int /*resolution*/, tagRECT* result) {
    // With nothing to stroke, the box is that of the bare points and the answer is 1, even for a
    // null outline. GFXGetOutlineTightBBox instead answers 0 there and leaves an empty box.
    if (outline && !outline->IsNone() && outline->GetWidth(true) != 0)
        return GFXGetOutlineTightBBox(outline, points, types, count, DEVICE::kFineCurvePoints, result);
    if (!result)
        return 0;
    *result = VekCrv::GetLooseBBox(vek::PathView(points, types, count).points);
    return 1;
}

void GFXTransformRect(tagRECT* result, const MATRIX* matrix, const tagRECT* source) {
    TransformRectInclusive(result, matrix, source);
}
