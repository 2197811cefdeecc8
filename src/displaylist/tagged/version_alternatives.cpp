// Shapes for older readers: an outline that they cannot draw is recorded a second time as a filled shape, behind a
// jump on the reader's version, so that each reader plays one rendering of the shape.
#include <optional>

#include "displaylist/tagged/format.h"
#include "displaylist/tagged/shape_forms.h"
#include "displaylist/tagged/writer_port.h"
#include "port/polygon_set.h"
#include "render/outline/stroke.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/outline/render.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/curve/polycurve.h"

namespace udi::tagged {

namespace {

// The query is made through CanDoEffect with the outline as its argument. The value has to match
// the constant of the same name beside CanDoEffect, or the version rules there would not be
// applied.
constexpr uint32_t kEffectRenderOutline = 17;

/// The path of a shape that has a plain geometry; empty for the others.
VekCrv::Polycurve GeometryOf(UDIMSG_TYPE id, const UDI_SHAPE& shape) {
    VekCrv::Polycurve path;
    switch (id) {
        case UDIMSG_POLYCURVE: {
            const auto& curve = static_cast<const UDI_POLYCURVE&>(shape);
            // With either array missing the path stays empty, and WriteOutlineAsShape then records
            // no alternative.
            if (curve.points && curve.nodeTypes)
                path = VekCrv::Polycurve(curve.Path());
            break;
        }
        case UDIMSG_RECTANGLE: {
            const auto& r = static_cast<const UDI_RECTANGLE&>(shape);
            tagPOINT points[kMaxRectangleNodes];
            NODETYPE types[kMaxRectangleNodes];
            const int32_t count = UUTL_CreateRectangle(r.centerX, r.centerY, r.width, r.height, r.cornerRadius,
                                                       r.rotation, kMaxRectangleNodes, points, types);
            path = VekCrv::Polycurve(vek::PathView{points, types, static_cast<size_t>(count)});
            break;
        }
        case UDIMSG_ELLIPSE: {
            const auto& e = static_cast<const UDI_ELLIPSE&>(shape);
            tagPOINT points[kMaxPieNodes];
            NODETYPE types[kMaxPieNodes];
            const int32_t count = UUTL_CreateEllipse(e.centerX, e.centerY, e.width, e.height, 0, 0, e.startAngle,
                                                     e.endAngle, 0, e.pie, e.rotation, kMaxPieNodes, points, types);
            path = VekCrv::Polycurve(vek::PathView{points, types, static_cast<size_t>(count)});
            break;
        }
        case UDIMSG_BSPLINE: {
            const auto& spline = static_cast<const UDI_BSPLINE&>(shape);
            // Only a closed spline with control points is converted. An open one yields an empty
            // path and keeps its native record alone.
            if (spline.closed != 0 && spline.controlPoints)
                path = VekCrv::ConvertBSplineToBezier(static_cast<int>(spline.count), true, spline.controlPoints,
                                                      spline.knots);
            break;
        }
        default: break;
    }
    return path;
}

// Adds the stroked path to the set. An empty path counts as success, so a shape without open
// subpaths does not stop the alternative.
bool Stroke(CPolygonSet& set, const VekCrv::Polycurve& path, const TOV_OUTLINE& outline, bool asFilledShape) {
    if (path.empty())
        return true;
    DEVICE device = VekGfx::MakeCollectingDevice(set);
    return TOVRenderOutline(&device, path.GetNodeTypes(), path.GetPoints(), static_cast<uint32_t>(path.GetNumPoints()),
                            &outline, 1, 1, 0, 1, 0, 0, asFilledShape ? 1 : 0) != 0;
}

}  // namespace

// The lowest version that is sent to the native outline by the version jump. Variable widths are
// tested first, so they decide for an outline that also has adjusted dashes. A feature that
// CanDoEffect accepts is not counted, and the result is then kVersionOutlines.
uint32_t CBUDI64Glue::NeededVersion(const TOV_OUTLINE& outline) {
    const bool refused = CanDoEffect(kEffectRenderOutline, const_cast<TOV_OUTLINE*>(&outline)) == 0;
    if (refused && outline.HasVariableWidth())
        return kVersionVariableWidths;
    if (refused && outline.IsDashAdjusted())
        return kVersionDashAdjust;
    return kVersionOutlines;
}

// Returns nothing when no second rendering is needed or none can be made; WriteShape then writes a
// single draw record.
std::optional<CBUDI64Glue::OutlineShape> CBUDI64Glue::WriteOutlineAsShape(UDIMSG_TYPE id, const UDI_SHAPE& shape) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(shape.attrib);
    if (m_params.targetVersion == UDI_BUDI_PORT_PARAM::kCurrentVersion || !outline)
        return std::nullopt;
    const bool refused = CanDoEffect(kEffectRenderOutline, const_cast<TOV_OUTLINE*>(outline)) == 0;
    const bool dash = refused && outline->IsDashAdjusted();
    const bool widths = refused && outline->HasVariableWidth();
    // This case does not depend on CanDoEffect: a visible outline that is not centred needs the
    // alternative for any target below kVersionOutlines, even with plain dashes and a constant
    // width.
    const bool old = m_params.targetVersion < kVersionOutlines && !outline->IsNone() &&
                     outline->strokePosition != StrokePosition::Centered;
    if (!dash && !widths && !old)
        return std::nullopt;
    VekCrv::Polycurve closed = GeometryOf(id, shape);
    if (closed.empty())
        return std::nullopt;

    // Open subpaths are stroked centred, whatever position the outline asks for, while the rest
    // keeps the outline's own position. Both strokes collect in one polygon set.
    const VekCrv::Polycurve open = closed.ExtractOpenSubpaths();
    TOV_OUTLINE centred = *outline;
    centred.strokePosition = StrokePosition::Centered;
    CPolygonSet set(10, 10);
    // Nothing has been written up to here, so giving up leaves no stray records behind.
    if (!Stroke(set, open, centred, dash) || !Stroke(set, closed, *outline, dash) || set.polycurve().empty())
        return std::nullopt;

    // The stroke becomes a fill in the outline's colour and screen. The cleared outline keeps the
    // polygons from being outlined in their turn.
    TOV_FILL fill(outline->color, outline->screen);
    TOV_OUTLINE none;
    none.Clear();
    const TOV_LENS* lens = shape.attrib->GetPrimaryLens();
    // Adding one and testing bit 2 lets targets 1 and 2 through (2 & 2 and 3 & 2) and drops 0 and
    // 3 (1 & 2 and 4 & 2 are zero).
    const bool keepsLens =
        lens && lens->kind == LensKind::Bitmap && ((static_cast<uint32_t>(lens->bitmap.target) + 1) & 2) != 0;
    DISPATTRIB bundle(&fill, &none, keepsLens ? lens : nullptr);
    const VekCrv::Polycurve& polygons = set.polycurve();
    UDI_POLYCURVE stroked(&bundle, static_cast<uint32_t>(polygons.GetNumPoints()), polygons.GetPoints(),
                          polygons.GetNodeTypes(), shape.bbox, shape.bbox2 ? shape.bbox2 : shape.bbox);

    OutlineShape result;
    result.behindFill = outline->IsBehindFill();
    result.needed = NeededVersion(*outline);
    result.shape = WriteShapeResource(UDIMSG_POLYCURVE, stroked);
    result.attributes = WriteAttributeSet(&bundle);
    // WriteShapeResource puts its own record on the release list, but WriteAttributeSet leaves
    // that to its caller.
    m_archive->AddToReleaseList(result.attributes);
    return result;
}

}  // namespace udi::tagged
