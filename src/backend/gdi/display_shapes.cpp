// The display port's shapes and outlines, and the one-colour primitives that the renderers send back to it.
#include <algorithm>
#include <cstdlib>

#include "backend/gdi/context_calls.h"
#include "backend/gdi/display_glue.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/device_drawing.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/math/rounding.h"

namespace {

// Draws curves, rectangles and ellipses on the port's device context in layers: an outline that
// lies behind, the fill or its replacement colour, an outline in front, then the hatch. Upright
// rectangles and whole ellipses with simple paint are drawn with one pen or brush call for each
// layer, and the others go to renderers that are given the bottom port. Those renderers send plain
// polygons and lines back here. Between OnBeginOutline and OnEndOutline the shared m_outlineMode
// says that a pen or brush is already selected for such pieces, so the two calls must come in
// pairs.
constexpr int32_t kFullTurn = 360'000'000;

/// A pen can draw it: solid, round, unstretched and with nothing that moves the stroke.
bool IsSimple(const TOV_OUTLINE* outline) {
    // The draw test has to come first, because callers pass a null outline when there is none and
    // the later tests read through the pointer. The pen matrix may differ from identity only by
    // about 2.2e-16, so any real skew or stretch sends the shape to the renderers.
    return TOVOutlineDraws(outline) && outline->GetType() == kOutlineSolid &&
           outline->strokePosition == StrokePosition::Centered && outline->nibAngle == 0 &&
           outline->stretch == TOV_OUTLINE::kRoundNib && outline->penMatrix.IsIdentity(2.220446049250313e-16);
}

/// The replacement fill colour of an editor's mark, or null.
const TOV_URL* FillOverride(const DISPATTRIB* bundle) {
    const TOV_URL* url = bundle ? bundle->FillOverride() : nullptr;
    // An override without a fill colour counts as no override, so callers may dereference
    // fillColor as soon as the result is non-null.
    return url && url->fillColor ? url : nullptr;
}

/// The hatch that lies over the object: the overlay's when its colour is valid, else the override's.
bool FindHatch(const DISPATTRIB* bundle, const CLR_COLORSPEC*& color, bool& followShape) {
    if (!bundle)
        return false;
    // An overlay with an invalid colour does not end the search; the override's hatch colour is
    // tried next. The colour handed back points into the bundle or what it refers to, so use it
    // only while the bundle lives. When neither applies the two outputs keep the caller's values.
    if (const TOV_OVERLAYHATCH* overlay = bundle->OutlineOverride(); overlay && !overlay->color.IsInvalid()) {
        color = &overlay->color;
        followShape = overlay->followShape != 0;
        return true;
    }
    if (const TOV_URL* url = bundle->FillOverride(); url && url->hatchColor) {
        color = url->hatchColor;
        followShape = url->followShape != 0;
        return true;
    }
    return false;
}

/// Selects a pen and a brush and puts back what they displaced.
class ScopedPenAndBrush {
public:
    ScopedPenAndBrush(__CGIDC* dc, HPEN pen, HBRUSH brush)
        : m_dc(dc), m_pen(CgiSelectPen(dc, pen)), m_brush(CgiSelectBrush(dc, brush)) {}
    // A copy would put the displaced objects back a second time, possibly after others had been
    // selected.
    ScopedPenAndBrush(const ScopedPenAndBrush&) = delete;
    ScopedPenAndBrush& operator=(const ScopedPenAndBrush&) = delete;
    // GDI does not free a pen or brush while it is selected, so this has to run before the caller
    // deletes its own. Callers get that order by closing an inner block around the object.
    ~ScopedPenAndBrush() {
        CgiSelectBrush(m_dc, m_brush);
        CgiSelectPen(m_dc, m_pen);
    }

private:
    __CGIDC* m_dc;
    // These are the handles that were selected before, not the ones passed in; this class deletes
    // neither.
    HPEN m_pen;
    HBRUSH m_brush;
};

}  // namespace

// The order of the steps is the stacking order: what is drawn later covers what came before. A
// fill that fails ends the call, so neither the front outline nor the hatch is drawn.
UDI_RC CDisplayGlue::OnPolyCurve(const UDI_POLYCURVE& shape) {
    // The search for the clip manager runs once for each port object. A null result is remembered
    // too, so a port without one is not searched again for every curve.
    if (!m_clipManagerLooked) {
        m_clipManagerLooked = true;
        m_clipManager = GetTopPort() ? GetTopPort()->GetFilter(UDIPORT_CLIPMGR) : nullptr;
    }
    const DISPATTRIB* bundle = shape.attrib;
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    const vek::PathView path = shape.Path();
    const bool outlined = TOVOutlineDraws(outline);

    UDI_RC result = UDIRC_OK;
    bool outlineFailed = false;
    if (outlined && outline->IsBehindFill())
        outlineFailed = DrawOutline(path, *outline) != UDIRC_OK;

    if (const TOV_URL* replacement = FillOverride(bundle)) {
        // The replacement colour fills either the curve itself or the whole box round its points.
        // That box is taken from all points, control points included, so it can reach beyond the
        // visible curve.
        if (replacement->followShape)
            result = PolyCurveFill(shape.points, shape.nodeTypes, shape.count, replacement->fillColor);
        else
            result = RectFill(VekCrv::GetLooseBBox(path.points), *replacement->fillColor);
        if (result != UDIRC_OK)
            return result;
    } else {
        if (outlineFailed)
            return UDIRC_FAILED;
        // A missing or empty fill is no error: the result stays UDIRC_OK and the outline and hatch
        // still follow.
        if (fill && !fill->IsNone()) {
            result = PolyCurveFill(shape.points, shape.nodeTypes, shape.count, fill, shape.bbox);
            if (result != UDIRC_OK)
                return result;
        }
    }

    // This comes after the fill, which would otherwise cover the half of the stroke that lies
    // inside the shape.
    if (outlined && !outline->IsBehindFill() && DrawOutline(path, *outline) != UDIRC_OK)
        return UDIRC_FAILED;

    const CLR_COLORSPEC* hatch = nullptr;
    bool followShape = false;
    // The hatch lies over fill and outline and therefore comes last. The path describes the shape
    // here, so both rectangle arguments are null; SimplePrimitive does the reverse.
    if (FindHatch(bundle, hatch, followShape))
        return PolyCurveHatchFill(shape.points, shape.nodeTypes, shape.count, *hatch, followShape, nullptr, nullptr,
                                  false);
    return result;
}

UDI_RC CDisplayGlue::DrawOutline(vek::PathView path, const TOV_OUTLINE& outline) {
    // The stroke is worked out by the outline code and aimed at the bottom port, so it can return
    // as pieces through OnBeginOutline, PolyFill or PolyLine. A zero return is the failure case.
    const int drawn = COUTL_OutlineShape(GetBottomPort(), path.types.data(), path.points.data(),
                                         static_cast<uint32_t>(path.size()), &outline, 1);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CDisplayGlue::OnRectangle(const UDI_RECTANGLE& rectangle) {
    // Only square corners and no rotation can be drawn from four edges; all else goes to the
    // renderer with its radius and angle.
    if (rectangle.cornerRadius == 0 && rectangle.rotation == 0)
        return SimplePrimitive(rectangle.attrib, rectangle.centerX, rectangle.centerY, rectangle.width,
                               rectangle.height, rectangle.bbox, false);
    return CBEZ_RenderRectangle(GetBottomPort(), rectangle.attrib, rectangle.centerX, rectangle.centerY,
                                rectangle.width, rectangle.height, rectangle.cornerRadius, rectangle.rotation,
                                rectangle.bbox, rectangle.bbox2);
}

UDI_RC CDisplayGlue::OnEllipse(const UDI_ELLIPSE& ellipse) {
    // One degree is 1,000,000 units here. The sweep must run exactly from 0 to 360,000,000: one
    // from 90,000,000 to 450,000,000 goes to the renderer although it covers the same full turn.
    if (ellipse.startAngle == 0 && ellipse.endAngle == kFullTurn && ellipse.pie == 0 && ellipse.rotation == 0)
        return SimplePrimitive(ellipse.attrib, ellipse.centerX, ellipse.centerY, ellipse.width, ellipse.height,
                               ellipse.bbox, true);
    return CBEZ_RenderEllipse(GetBottomPort(), ellipse.attrib, ellipse.centerX, ellipse.centerY, ellipse.width,
                              ellipse.height, ellipse.startAngle, ellipse.endAngle, ellipse.pie, ellipse.rotation,
                              ellipse.bbox, ellipse.bbox2);
}

// Other message types yield UDIRC_NOTHANDLED, which lets a caller try elsewhere, while a payload
// that cannot be read yields UDIRC_BADPARAM.
UDI_RC CDisplayGlue::SendShapeAsCurve(UDIMSG_TYPE id, void* payload) {
    if (id == UDIMSG_RECTANGLE) {
        const auto* shape = VekGfx::PayloadOf<UDIMSG_RECTANGLE>(payload);
        return shape ? VekGfx::SendAsPolyCurve(*GetBottomPort(), *shape) : UDIRC_BADPARAM;
    }
    if (id == UDIMSG_ELLIPSE) {
        const auto* shape = VekGfx::PayloadOf<UDIMSG_ELLIPSE>(payload);
        return shape ? VekGfx::SendAsPolyCurve(*GetBottomPort(), *shape) : UDIRC_BADPARAM;
    }
    return UDIRC_NOTHANDLED;
}

UDI_RC CDisplayGlue::SimplePrimitive(DISPATTRIB* bundle, int32_t centerX, int32_t centerY, int32_t width,
                                     int32_t height, tagRECT* box, bool ellipse) {
    // Centre and size come from the caller, or from a file, so the edges may lie beyond 32 bits.
    const auto edge = [](int32_t center, int32_t half) { return vek::Saturate(int64_t{center} + half); };
    // Y grows upwards, so the top is the centre plus half the height. Centre (100, 50) with width
    // 40 and height 21 gives left 80, top 60, right 120 and bottom 40; halving drops the odd unit,
    // so the height becomes 20.
    const tagRECT shape{edge(centerX, -(width / 2)), edge(centerY, height / 2), edge(centerX, width / 2),
                        edge(centerY, -(height / 2))};
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    // No fill counts as plain because there is nothing to paint. The brush choice further down
    // relies on this test: a fill from the bundle that is neither empty nor uniform must be
    // PostScript there.
    const bool plainFill = !fill || fill->IsNone() || fill->GetType() == TovFillType::Uniform ||
                           fill->GetType() == TovFillType::PostScript;
    // The decision has to fall before the first layer is drawn, since the renderer gets the whole
    // bundle and draws every layer itself.
    if (!plainFill || (TOVOutlineDraws(outline) && !IsSimple(outline))) {
        if (ellipse)
            return CBEZ_RenderEllipse(GetBottomPort(), bundle, centerX, centerY, width, height, 0, kFullTurn, 0, 0, box,
                                      nullptr);
        return CBEZ_RenderRectangle(GetBottomPort(), bundle, centerX, centerY, width, height, 0, 0, box, nullptr);
    }
    // Whether this paints the inside or the edge depends only on the pen and brush selected at the
    // time, so one lambda serves both fill and stroke.
    const auto draw = [&] {
        return ellipse ? CgiEllipse(m_dc, shape.left, shape.top, shape.right, shape.bottom)
                       : CgiRectangle(m_dc, shape.left, shape.top, shape.right, shape.bottom);
    };
    // Reads the outline without a null test, so call it only when TOVOutlineDraws has said yes.
    const auto stroke = [&]() -> UDI_RC {
        const HPEN pen = CgiCreatePen(m_dc, PS_SOLID, outline->width, ToColorRef(outline->color));
        if (!pen)
            return UDIRC_FAILED;
        bool drawn = false;
        {
            // The hollow brush leaves the inside alone, so a stroke in front does not wipe out the
            // fill. The block ends before the pen is deleted, so that the old pen is back in the
            // context by then.
            const ScopedPenAndBrush selection(m_dc, pen, CgiGetStockBrush(HOLLOW_BRUSH));
            drawn = draw();
        }
        CgiDeletePen(pen);
        return drawn ? UDIRC_OK : UDIRC_FAILED;
    };

    UDI_RC result = UDIRC_OK;
    if (TOVOutlineDraws(outline) && outline->IsBehindFill())
        result = stroke();

    const TOV_URL* replacement = FillOverride(bundle);
    // Declared outside the branches because fill may point at it until the brush has been made.
    TOV_FILL replacementFill;
    // Without followShape the colour fills the full rectangle, also for an ellipse, whose corners
    // are then covered too.
    if (replacement && !replacement->followShape) {
        result = RectFill(shape, *replacement->fillColor);
    } else {
        if (replacement) {
            replacementFill = TOV_FILL(*replacement->fillColor);
            fill = &replacementFill;
        }
        if (fill && !fill->IsNone()) {
            const bool uniform = fill->GetType() == TovFillType::Uniform;
            // Only the uniform brush is created for this call and deleted after it. The pattern
            // brush is left alone here, so the delete below must keep its condition.
            const HBRUSH brush =
                uniform ? CreateColorBrush(fill->GetUniform().color) : PatternBrush(kPatternPostScript);
            if (!brush)
                return UDIRC_FAILED;
            bool drawn = false;
            {
                // With the null pen the fill gets no border of its own; a border is the outline's
                // business.
                const ScopedPenAndBrush selection(m_dc, CgiGetStockPen(NULL_PEN), brush);
                drawn = draw();
            }
            if (uniform)
                CgiDeleteBrush(brush);
            // A fill that succeeds leaves the result as it was, so a failed stroke behind it is
            // still reported.
            if (!drawn)
                result = UDIRC_FAILED;
        }
    }

    if (TOVOutlineDraws(outline) && !outline->IsBehindFill() && stroke() != UDIRC_OK)
        result = UDIRC_FAILED;

    const CLR_COLORSPEC* hatch = nullptr;
    bool followShape = false;
    // With no points to give, the hatch gets the rectangle and the ellipse flag. Both pointers
    // refer to a local and hold only during the call.
    if (FindHatch(bundle, hatch, followShape))
        return PolyCurveHatchFill(nullptr, nullptr, 0, *hatch, followShape, &shape, &shape, ellipse);
    return result;
}

// Outlines that come back as pieces.

UDI_RC CDisplayGlue::OnBeginOutline(const UDI_OUTLINE& outline) {
    // A second begin is refused while an outline is open, as it would overwrite the displaced
    // handles that OnEndOutline must put back.
    if (!outline.outline || m_outlineMode != 0)
        return UDIRC_BADPARAM;
    if (outline.thin) {
        // Width 0 gives a pen that is one pixel wide at any scale. In this mode PolyLine draws
        // with the selected pen and makes none of its own.
        m_outlinePen = CgiCreatePen(m_dc, PS_SOLID, 0, ToColorRef(outline.outline->color));
        if (!m_outlinePen)
            return UDIRC_FAILED;
        m_outlineMode = 2;
        m_displacedPen = CgiSelectPen(m_dc, m_outlinePen);
        return UDIRC_OK;
    }
    m_outlineBrush = CreateColorBrush(outline.outline->color);
    if (!m_outlineBrush)
        return UDIRC_FAILED;
    // The mode changes only once the brush exists. After a failed begin it is still 0, and an end
    // that follows has nothing to restore or delete.
    m_outlineMode = 1;
    m_displacedBrush = CgiSelectBrush(m_dc, m_outlineBrush);
    // The pieces are filled polygons, and a visible pen would make each of them wider by its edge.
    m_displacedPen = CgiSelectPen(m_dc, CgiGetStockPen(NULL_PEN));
    return UDIRC_OK;
}

UDI_RC CDisplayGlue::OnEndOutline(const UDI_OUTLINE& /*outline*/) {
    // Each mode undoes just what its begin selected, and puts the old objects back before deleting
    // the new ones.
    if (m_outlineMode == 2) {
        CgiSelectPen(m_dc, m_displacedPen);
        CgiDeletePen(m_outlinePen);
    } else if (m_outlineMode == 1) {
        CgiSelectBrush(m_dc, m_displacedBrush);
        CgiSelectPen(m_dc, m_displacedPen);
        CgiDeleteBrush(m_outlineBrush);
    }
    // Mode 0 is what lets the next OnBeginOutline through.
    m_outlineMode = 0;
    m_outlinePen = nullptr;
    m_outlineBrush = nullptr;
    m_displacedPen = nullptr;
    m_displacedBrush = nullptr;
    return UDIRC_OK;
}

UDI_RC CDisplayGlue::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    // Inside a filled outline the brush chosen at the begin is used and the colour argument is
    // ignored, so it may be null. In the other modes the overload below needs a colour.
    if (m_outlineMode == 1)
        return points && count > 0 && CgiPolygonNew(m_dc, std::span(points, count)) ? UDIRC_OK : UDIRC_FAILED;
    return PolyFill(points, count, color, 1);
}

UDI_RC CDisplayGlue::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color, int /*reserved*/) {
    if (!points || count == 0 || !color)
        return UDIRC_BADPARAM;
    return VekGfx::gdi::FillPolygon(m_dc, CreateColorBrush(*color), std::span(points, count));
}

UDI_RC CDisplayGlue::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    // Too few points for a line is a success with nothing drawn, so PolyCurveLine does not fail
    // over a subpath of one node.
    if (!points || count < 2)
        return UDIRC_OK;
    if (m_outlineMode == 0 && !color)
        return UDIRC_BADPARAM;
    // While an outline is open its pen is already selected, so this colour matters only for the
    // single pixel below, and black serves when none was given.
    const COLORREF colorRef = color ? ToColorRef(*color) : vek::kBlackColorRef;
    HPEN pen = nullptr;
    HPEN displaced = nullptr;
    if (m_outlineMode == 0) {
        pen = CgiCreatePen(m_dc, PS_SOLID, 0, colorRef);
        if (!pen)
            return UDIRC_FAILED;
        displaced = CgiSelectPen(m_dc, pen);
    }
    tagPOINT scaling{};
    // If the device does not answer, the exponents are 0 and a step is one device unit.
    if (!CgiEscape(m_dc, GETSCALINGFACTOR, scaling))
        scaling = {0, 0};
    // The device reports powers of two: an exponent of 2 gives a step of 4 units. The clamp keeps
    // the shift valid, with 65,536 as the largest step.
    const int32_t stepX = 1 << std::clamp(scaling.x, 0, 16);
    const int32_t stepY = 1 << std::clamp(scaling.y, 0, 16);

    tagPOINT first = points[0];
    // The conversion works on copies, because the drawing calls below need the points in document
    // units.
    CgiLPtoDP(m_dc, std::span(&first, 1));
    bool apart = false;
    // Looks for one point at least a step from the first. With a step of 4 and device x of 10, 12
    // and 13 the line counts as collapsed; 14 in place of 13 makes it a real line.
    for (uint32_t i = 1; i < count && !apart; ++i) {
        tagPOINT device = points[i];
        CgiLPtoDP(m_dc, std::span(&device, 1));
        apart = std::abs(device.x - first.x) >= stepX || std::abs(device.y - first.y) >= stepY;
    }
    // A line within one step could leave no mark at all, so it becomes a pixel at its first point.
    const bool drawn =
        apart ? CgiPolylineNew(m_dc, std::span(points, count)) : CgiSetPixel(m_dc, points[0].x, points[0].y, colorRef);
    if (pen) {
        CgiSelectPen(m_dc, displaced);
        CgiDeletePen(pen);
    }
    // A pixel that cannot be set, such as one outside the clip, is not reported as a failure; a
    // polyline that cannot be drawn is.
    return drawn || !apart ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CDisplayGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                   const CLR_COLORSPEC* color) {
    if (!color)
        return UDIRC_BADPARAM;
    const VekCrv::Polycurve& flattened = Flatten({points, types, count}, true);
    if (flattened.empty())
        return UDIRC_FAILED;
    const HBRUSH brush = CreateColorBrush(*color);
    if (!brush)
        return UDIRC_FAILED;
    const bool drawn = TOVBrushFill(m_dc, brush, flattened);
    CgiDeleteBrush(brush);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CDisplayGlue::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                   const CLR_COLORSPEC* color) {
    // Held by value, so that the subpath spans point into storage this function owns while
    // PolyLine runs.
    const VekCrv::Polycurve flattened = Flatten({points, types, count}, false);
    UDI_RC result = UDIRC_OK;
    for (const vek::Subpath& subpath : vek::Subpaths(flattened.view())) {
        // One failed subpath does not stop the others; the last failure is what the caller gets.
        const UDI_RC line = PolyLine(subpath.points.data(), static_cast<uint32_t>(subpath.size()), color);
        if (line != UDIRC_OK)
            result = line;
    }
    return result;
}

// Paints the mesh object's outline path with a fixed pattern instead of its mesh colours, between
// the same two outline steps as OnPolyCurve. Without the pattern brush nothing is drawn, not even
// the outline, and the call still succeeds.
UDI_RC CDisplayGlue::OnMeshObjectDraft(const UDI_MESHOBJECTDATA& mesh) {
    const HBRUSH brush = PatternBrush(kPatternMesh);
    if (!brush)
        return UDIRC_OK;
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(mesh.attrib);
    const vek::PathView path = mesh.Path();
    if (TOVOutlineDraws(outline) && outline->IsBehindFill() && DrawOutline(path, *outline) != UDIRC_OK)
        return UDIRC_FAILED;
    const VekCrv::Polycurve& flattened = Flatten(path, true);
    if (flattened.empty() || !TOVBrushFill(m_dc, brush, flattened))
        return UDIRC_FAILED;
    if (TOVOutlineDraws(outline) && !outline->IsBehindFill() && DrawOutline(path, *outline) != UDIRC_OK)
        return UDIRC_FAILED;
    return UDIRC_OK;
}
