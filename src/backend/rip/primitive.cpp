// Primitives on their way to the rasterizer, and an editor's marks, which are made of them.
#include <cstdlib>

#include "backend/rip/common_glue.h"
#include "backend/rip/raster_image.h"
#include "port/editor_marks.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/shapes.h"

using namespace VekGfx;
using Kind = rip::Primitive::Kind;

namespace {

// Brings polygons, curves and editor marks to the rasterizer. The public calls wrap their
// arguments in a Primitive and meet in Draw, which checks them and passes them to the virtual
// DrawPrimitive, where a derived port can step in. Rasterize does the pixel work: it sets up a
// CRasterizerContext from the port's state, through Configure for ordinary shapes and with the
// bare mapping for marks. Replacement fills, hatches and image frames are built from the same
// pieces.
std::span<const tagPOINT> PointsAt(const tagPOINT* points, uint32_t count) {
    // A null pointer gives an empty span whatever the count says, and Draw then treats it as
    // nothing to do.
    return {points, points ? count : 0};
}

/// Adds one pixel to an axis of a mapping.
void Widen(int32_t& units, int32_t& pixels) {
    // Taken in 64 bits because the absolute value of the smallest int32_t does not fit in 32.
    const int64_t count = std::abs(int64_t{pixels});
    if (count <= 1)
        return;
    // Keeps the scale: 1000 units on -100 pixels become 1010 on -101. Dividing pixels by its own
    // magnitude yields 1 with the right sign, so flipped axes grow outwards too.
    units = vek::Saturate(units + vek::Round<int64_t>(units / static_cast<double>(count)));
    pixels = vek::Saturate(pixels + pixels / count);
}

}  // namespace

UDI_RC CRIPCommonGlue::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return Draw({Kind::Polygon, PointsAt(points, count)}, color);
}

UDI_RC CRIPCommonGlue::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return Draw({Kind::Polyline, PointsAt(points, count)}, color);
}

UDI_RC CRIPCommonGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                     const CLR_COLORSPEC* color) {
    return Draw(Primitive::Over(Kind::CurveFill, {points, types, count}), color);
}

UDI_RC CRIPCommonGlue::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                     const CLR_COLORSPEC* color) {
    return Draw(Primitive::Over(Kind::CurveLine, {points, types, count}), color);
}

UDI_RC CRIPCommonGlue::Draw(const Primitive& primitive, const CLR_COLORSPEC* color) {
    // Tested first, so an empty primitive succeeds even without a colour or on an invalid port.
    if (primitive.points.empty())
        return UDIRC_OK;
    if (!color)
        return UDIRC_BADPARAM;
    return m_valid ? DrawPrimitive(primitive, *color) : UDIRC_FAILED;
}

// For an image that covers just part of the port, corner being the port pixel at which that image
// starts.
CRasterizerContext CRIPCommonGlue::CreateRasterizerContext(_RIMAGE& image, const _RS& state, tagPOINT corner) {
    CRasterizerContext rasterizer(image, state);
    Configure(rasterizer, corner);
    return rasterizer;
}

void CRIPCommonGlue::Configure(CRasterizerContext& rasterizer, tagPOINT corner) {
    constexpr double kPixelCenter = 0.5;
    const bool smooth = AskDrawMode(*this) == kDrawModeAntiAliased;
    tagSIZE units = m_state.logExtent;
    tagSIZE pixels = m_state.devExtent;
    // Only smooth drawing gets the extra pixel, and exactMapping turns it off. The copies are
    // widened, so m_state keeps the true mapping.
    if (smooth && !m_params.exactMapping) {
        Widen(units.cx, pixels.cx);
        Widen(units.cy, pixels.cy);
    }
    // With the origin at pixel 50 and a corner at 20, drawing starts at 30 in the partial image.
    // The subtraction is done in 64 bits and clamped.
    const tagPOINT origin{vek::Saturate(int64_t{m_state.devOrigin.x} - corner.x),
                          vek::Saturate(int64_t{m_state.devOrigin.y} - corner.y)};
    rasterizer.SetMappingMode(m_state.logOrigin, units, origin, pixels);
    rasterizer.SetAntiAliasing(smooth);
    rasterizer.SetWinding(m_fillMode != kFillModeAlternate);
    rasterizer.SetAlignToPixel(m_params.alignToPixel || IsSnapModeOn(), m_alignsToPixelCenters ? kPixelCenter : 0);
    if (m_lineOpacity < 1.0)
        rasterizer.SetLineOpacity(m_lineOpacity);
    // The top of the stack is the mode in force, so the stack must not be empty. Modes other than
    // kAAModeAlternate count as normal.
    rasterizer.SetAAMode(m_antiAliasModes.back() == kAAModeAlternate ? kAAModeAlternate : kAAModeNormal);
}

bool CRIPCommonGlue::Rasterize(const Primitive& primitive, _RIMAGE& image, const CLR_COLORSPEC* color) {
    static const _RS kCoverageState;
    // No colour means that coverage is drawn, with a default state in place of the port's colour
    // settings. The mapping below still comes from m_state, so a mask lands on the same pixels as
    // coloured drawing.
    CRasterizerContext rasterizer(image, color ? m_state : kCoverageState);
    if (color)
        rasterizer.SetColor(*color);
    // Marks skip Configure and with it the widening, pixel alignment, line opacity and smoothing.
    if (primitive.kind == Kind::MarkFill || primitive.kind == Kind::MarkHatch) {
        rasterizer.SetMappingMode(m_state);
        rasterizer.SetAntiAliasing(false);
    } else {
        Configure(rasterizer);
    }

    switch (primitive.kind) {
        case Kind::Polygon: return rasterizer.Polygon(primitive.points);
        case Kind::Polyline: return rasterizer.PolyLine(primitive.points);
        case Kind::CurveFill: return FillThroughClipShape(rasterizer, primitive.Path());
        case Kind::CurveLine: return rasterizer.PolyDraw(primitive.Path(), m_strokeCaps.atStart, m_strokeCaps.atEnd);
        case Kind::MarkFill: return rasterizer.PolyFill(primitive.Path());
        case Kind::MarkHatch: return rasterizer.HatchPolyFill(primitive.Path());
    }
    return false;
}

bool CRIPCommonGlue::FillThroughClipShape(CRasterizerContext& rasterizer, vek::PathView path) const {
    if (!m_clipShape.curve.empty()) {
        // A clip shape asks for anti-aliasing whatever the draw mode; where the call returns
        // false, the hard-edged mode replaces the one that Configure chose.
        if (!rasterizer.SetAntiAliasing(true))
            rasterizer.SetAAMode(kAAModeHardEdged);
        // The cast passes the number on unchanged, so stroke positions and RIPClipShapeMode must
        // keep matching values.
        rasterizer.SetClipShape(static_cast<RIPClipShapeMode>(m_clipShape.strokePosition), m_clipShape.curve,
                                m_clipShape.winding != 0);
    }
    return rasterizer.PolyFill(path);
}

std::optional<UDI_RC> CRIPCommonGlue::DrawReplacementFill(const DISPATTRIB* bundle, vek::PathView shape) {
    const TOV_URL* link = m_params.forDisplay ? FindReplacementFill(bundle) : nullptr;
    // No value means that nothing was replaced, which a caller can tell from a drawing attempt
    // that failed.
    if (!link)
        return std::nullopt;
    // A fill that follows the shape goes through Configure and any clip shape like an ordinary
    // curve; otherwise the bounding box is filled as a plain mark.
    return DrawMark(link->followShape ? Kind::CurveFill : Kind::MarkFill, shape, link->followShape, *link->fillColor);
}

UDI_RC CRIPCommonGlue::DrawImageFrame(const UDI_IMAGE& image, const RIPImagePlacement& placement) {
    const TOV_FILL* fill = SimpleFillOrNull(image.attrib);
    if (!fill || fill->IsNone())
        return UDIRC_OK;
    // The frame is made too large on purpose, so that rounding leaves no bare pixels along the
    // edge; the clip below cuts off the surplus.
    const VekCrv::RectanglePath frame = rip::WidenedFrame(placement, m_state);
    tagRECT box = VekCrv::GetLooseBBox(frame.points);
    const MATRIX toPixels = RIPGetLogToDevMatrix(&m_state) * placement.ToDocument();
    // Must stay a named object, as the clip has to last until DrawFill has returned.
    const ScopedClipRect clip(*this, rip::PixelsUnder(placement.cropRect, toPixels, IsSnapModeOn()));
    return DrawFill(UDI_POLYCURVE(image.attrib, frame, &box));
}

UDI_RC CRIPCommonGlue::DrawOverlayHatch(const DISPATTRIB* bundle, vek::PathView shape) {
    if (!m_params.forDisplay)
        return UDIRC_OK;
    const TOV_OVERLAYHATCH hatch = FindOverlayHatch(bundle);
    // An invalid colour stands for no hatch and counts as success.
    return hatch.color.IsInvalid() ? UDIRC_OK : DrawMark(Kind::MarkHatch, shape, hatch.followShape, hatch.color);
}

UDI_RC CRIPCommonGlue::DrawMark(Kind kind, vek::PathView shape, bool followShape, const CLR_COLORSPEC& color) {
    // An empty shape is passed on as it is, so that Draw ends quietly and no box is computed from
    // zero points.
    if (followShape || shape.empty())
        return Draw(Primitive::Over(kind, shape), &color);
    // The rectangle is a temporary that lives until Draw returns. Storing the primitive in a
    // variable first could leave it pointing at points that are gone.
    return Draw(Primitive::Over(kind, VekCrv::BuildRectangle(VekCrv::GetLooseBBox(shape.points))), &color);
}
