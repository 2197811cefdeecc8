// The outline of a path on the Skia port.
#include "vekgfx/core/outline.h"

#include "backend/skia/paint/colors.h"
#include "backend/skia/paint/stroke.h"
#include "backend/skia/paths.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPathEffect.h"
#include "include/core/SkShader.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/host/scope_exit.h"

using namespace VekGfx;

namespace {

bool IsOffCenter(const TOV_OUTLINE& outline) {
    return outline.strokePosition == StrokePosition::Inside || outline.strokePosition == StrokePosition::Outside;
}

/// Whether Skia's pen draws all that the outline asks for. Only plain solid and dashed pens are drawn directly; any
/// other kind, the older solid kind 0 among them, goes to the outline renderer.
bool IsSimple(const TOV_OUTLINE& outline) {
    // These features rule out the direct pen whatever the type is, so they are tested before it.
    if (outline.HasArrowheads() || IsOffCenter(outline) || outline.HasVariableWidth())
        return false;
    switch (outline.GetType()) {
        case kOutlineSolid: return true;
        case kOutlineDotDash: return !outline.IsDashAdjusted() && !TOVDotDashWithZeroDot(outline.dashes);
        default: return false;
    }
}

}  // namespace

void CSkiaGlue::PaintOutline(const SkPath& path, const DISPATTRIB& bundle, const tagRECT* box,
                             const TransparencyContext& context) {
    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    if (!outline || outline->IsNone())
        return;
    if (!IsSimple(*outline))
        return PaintOutlineAsShapes(path, *outline, context);
    SkPaint paint;
    // With no content given, the paint gets only coverage here. `StrokeOutline` adds the colour
    // later, and the order matters because `ColorCoverage` builds on the alpha and shader it
    // finds.
    ApplyTransparency(paint, context, nullptr, LensTarget::Outline);
    StrokeOutline(std::move(paint), path, *outline, box);
}

// The context is taken by value because its lens may be exchanged for the changed copy below,
// which leaves the caller's as it was.
void CSkiaGlue::PaintOutlineAsShapes(const SkPath& path, const TOV_OUTLINE& outline, TransparencyContext context) {
    // The pieces come back as fills and thin lines. All of them take the object's transparency, laid out in its box.
    std::optional<TOV_LENS> lens;
    if (const BITMAP_LENS* transparency = context.Transparency();
        transparency && transparency->target != LensTarget::Fill) {
        // The target is widened in a copy, because the pieces arrive as fills too and a lens for
        // outlines alone would miss them. A lens meant only for fills makes no copy, and then
        // nothing is substituted.
        lens.emplace(*context.lens).bitmap.target = LensTarget::FillAndOutline;
        context.lens = &*lens;
    }
    // The member points at locals of this call, so it must be reset before they go. It is declared
    // after `lens` and is therefore undone first.
    const vek::ScopedValue substitute(m_substituteTransparency, lens ? &context : nullptr);
    const VekCrv::Polycurve curve = skia::SkPathToPolycurve(path);
    COUTL_OutlineShape(this, curve.GetNodeTypes(), curve.GetPoints(), curve.size(), &outline, 1);
}

void CSkiaGlue::StrokeOutline(SkPaint paint, const SkPath& path, const TOV_OUTLINE& outline, const tagRECT* box) {
    const bool hairline = IsHairline(outline);
    ConfigureStrokePaint(paint, outline, hairline);
    skia::ColorCoverage(paint, ToSkColor(outline.color));

    // The clip and any change of space below last only for this stroke.
    const SkAutoCanvasRestore restore(m_canvas, true);
    if (IsOffCenter(outline)) {
        const bool inside = outline.strokePosition == StrokePosition::Inside;
        // The pen is centred on the path, so half of it falls on either side. A width of 10 is
        // drawn as 20, and the clip leaves the 10 on the wanted side. A hairline's zero stays
        // zero.
        paint.setStrokeWidth(2 * paint.getStrokeWidth());
        m_canvas->clipPath(path, inside ? SkClipOp::kIntersect : SkClipOp::kDifference, m_params->antiAliasing);
    }

    const MATRIX nib = skia::OutlineNibMatrix(&outline);
    SkPath stroked = path;
    if (hairline) {
        // It is a pixel wide in any space; only its dashes are measured in that of the device.
        if (paint.getPathEffect())
            skia::ChangeSpace(*m_canvas, stroked, paint, m_mapping.devToLog * nib);
        m_canvas->drawPath(stroked, paint);
    } else if (nib != MATRIX()) {
        // `ChangeSpace` may alter the canvas, the path and the paint, so the bounds are taken from
        // `stroked` afterwards. `box` belongs to the old space and is not used here, and the scale
        // includes the nib for the same reason.
        skia::ChangeSpace(*m_canvas, stroked, paint, nib);
        const double scale = (m_mapping.logToDev * nib).GetMaximumMatrixVectorScale();
        skia::DrawStroke(*m_canvas, stroked, paint, stroked.getBounds(), scale);
    } else {
        const SkRect bounds = box ? SkiaUtility::CRectToSkRect(*box) : path.getBounds();
        skia::DrawStroke(*m_canvas, path, paint, bounds, m_mapping.LargerScale());
    }
}

void CSkiaGlue::ConfigureStrokePaint(SkPaint& paint, const TOV_OUTLINE& outline, bool hairline) const {
    skia::SetPenStyle(paint, outline, hairline, m_mapping.pixelLength);
    paint.setAntiAlias(m_params->antiAliasing);

    float width = 0;
    // Snapping rounds the width to whole device pixels and converts it back: 1.3 at scale 2 is 2.6
    // pixels, rounded to 3, which gives 1.5. A hairline keeps zero, which Skia draws one pixel
    // wide.
    if (!hairline)
        width = static_cast<float>(IsSnapping() ? SnappedWidth(outline) / SnappingScale() : outline.width);
    // With hairlines allowed, a width of zero may stand. Otherwise thin pens are raised to the
    // minimum, including those that snapping has rounded to zero.
    paint.setStrokeWidth(m_params->hairlines ? width : std::max(width, m_mapping.minStrokeWidth));
}

bool CSkiaGlue::IsHairline(const TOV_OUTLINE& outline) {
    // This one return covers two cases: false when hairlines are switched off, and true for a
    // wireframe when they are on. Only a normal port asks the outline code whether the pen is
    // thin.
    if (!m_params->hairlines || IsWireframe())
        return m_params->hairlines;
    DEVICE device;
    int thin = 0;
    COUTL_InitDevice(&device, this, &outline, nullptr, &thin, nullptr);
    return thin != 0;
}

double CSkiaGlue::SnappingScale() const {
    // Under rotation `m11` is no measure of size: at 90 degrees it is 0, and
    // `ConfigureStrokePaint` divides by this value.
    return m_mapping.IsSkewedOrRotated() ? m_mapping.scaleX : m_mapping.logToDev.m11;
}

int32_t CSkiaGlue::SnappedWidth(const TOV_OUTLINE& outline) const {
    // The result is in device pixels and can be 0: a width of 0.2 at scale 2 is 0.4 pixels.
    return vek::Round(outline.width * SnappingScale());
}

tagRECT CSkiaGlue::OutlinedBox(vek::PathView curve, const TOV_OUTLINE* outline) {
    // The box starts out empty, so it has a defined value whatever the call below writes to it.
    tagRECT box = TamMath::kEmptyRect;
    GFXGetOutlineBBox(outline, curve.points.data(), curve.types.data(), curve.size(), 0, &box);
    return box;
}
