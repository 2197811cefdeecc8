// Poly-curves and meshes on the Skia port: in which order their parts are painted, and through which transparency.
#include "backend/skia/mesh_patches.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPath.h"
#include "include/core/SkShader.h"
#include "port/editor_marks.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/url.h"
#include "vekgfx/mesh.h"
#include "vekplatform/curve/measure.h"

using namespace VekGfx;

namespace {

/// Null unless the bundle, which may be null, has an outline that draws something.
const TOV_OUTLINE* DrawnOutline(const DISPATTRIB* bundle) {
    // An outline that is present but set to none counts as absent, so callers need to test only
    // one pointer.
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    return outline && !outline->IsNone() ? outline : nullptr;
}

/// The box in which fills are laid out.
tagRECT FillBox(const tagRECT* given, vek::PathView curve) {
    // The given box wins even when it differs from the curve; otherwise the curve is measured,
    // without the width of its outline.
    return given ? *given : VekCrv::GetTightBBox(curve);
}

/// What a mark covers: the path, or nothing, which stands for the box.
vek::PathView MarkedCurve(const UDI_POLYCURVE& shape, uint32_t followShape) {
    return followShape ? shape.Path() : vek::PathView();
}

/// An overprint mark decides alone, even without a colour; only where there is none does a link's hatch show.
TOV_OVERLAYHATCH ShapeHatch(const DISPATTRIB& bundle) {
    // The overprint mark is returned even with an invalid colour. `OnPolyCurve` then draws no
    // hatch at all, and the link's hatch stays hidden as well.
    const TOV_OVERLAYHATCH* overprint = bundle.OutlineOverride();
    return overprint ? *overprint : FindOverlayHatch(&bundle);
}

bool HasGlassLens(const DISPATTRIB& bundle) {
    const TOV_LENS* lens = bundle.GetPrimaryLens();
    return lens && lens->kind == LensKind::Glass;
}

}  // namespace

// Paints from the bottom up: a link's replacement fill, then the shape, then the hatch. A shape
// without attributes draws nothing and still counts as handled.
UDI_RC CSkiaGlue::OnPolyCurve(const UDI_POLYCURVE& shape) {
    if (!shape.attrib)
        return UDIRC_OK;
    const DISPATTRIB& bundle = *shape.attrib;
    // The box is always passed along, because with `followShape` zero the curve is empty and
    // `PaintSolidOrHatch` falls back on the box.
    const auto mark = [&](uint32_t followShape, bool hatch, const CLR_COLORSPEC& color) {
        const tagRECT box = FillBox(shape.bbox, shape.Path());
        PaintSolidOrHatch(MarkedCurve(shape, followShape), &box, hatch, color);
    };

    const TOV_URL* replacement = FindReplacementFill(&bundle);
    // A glass lens or an overprint mark keeps the shape's own fill. Otherwise the replacement
    // takes its place, and `PaintShape` is told to leave the fill out, so that only the outline is
    // painted over it.
    const bool fillReplaced = replacement && !HasGlassLens(bundle) && !bundle.OutlineOverride();
    if (fillReplaced)
        mark(replacement->followShape, false, *replacement->fillColor);

    // The outline is passed because snapping aligns the path to the outline's width.
    const SkPath path = BuildPath(shape.Path(), bundle.GetPrimaryOutline());
    TransparencyContext context = ShapeTransparency(shape);
    // With the fill replaced, only the outline is left to fade, so nothing can overlap and no
    // layer is needed.
    if (fillReplaced || !NeedsLayer(bundle)) {
        PaintShape(path, shape, context, !fillReplaced);
    } else {
        // The layer must have room for the outline too, which reaches beyond the curve.
        const tagRECT box = OutlinedBox(shape.Path(), bundle.GetPrimaryOutline());
        const SkRect rect = LayerRect(box);
        skia::LayerGuard layer = OpenLayer(&rect);
        // Without a layer, each part takes the transparency by itself.
        PaintShape(path, shape, layer ? TransparencyContext() : context, true);
        // A lens may bring a box of its own that is smaller than the curve. The union makes the
        // box of the transparency hold the whole curve before the layer is laid down.
        TamMath::UnionRect(context.box, VekCrv::GetTightBBox(shape.Path()));
        // `MakeLayerShader` closes the layer before `DrawLayer` runs, so the result lands on the
        // canvas that was current before. Without a layer the shader is null and nothing is drawn
        // a second time.
        DrawLayer(MakeLayerShader(layer), rect, context, LensTarget::FillAndOutline);
    }

    if (const TOV_OVERLAYHATCH hatch = ShapeHatch(bundle); !hatch.color.IsInvalid())
        mark(hatch.followShape, true, hatch.color);
    return UDIRC_OK;
}

/// Where a fill and a wide outline overlap, fading each of them would leave a darker band.
bool CSkiaGlue::NeedsLayer(const DISPATTRIB& bundle) {
    // At half transparency, a fill and an outline faded separately would cover 1 - 0.5 * 0.5 =
    // 0.75 where they overlap, but 0.5 elsewhere. The layer fades both once. A lens for the fill
    // or the outline alone, a missing fill, or a hairline does without it.
    const TOV_LENS* lens = bundle.GetPrimaryLens();
    if (!lens || !lens->IsTransparency() || lens->bitmap.target != LensTarget::FillAndOutline)
        return false;
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    const TOV_OUTLINE* outline = DrawnOutline(&bundle);
    return fill && !fill->IsNone() && outline && !IsHairline(*outline);
}

// While an outline arrives in pieces, each piece takes the transparency of the whole object, box
// included, so that a fountain runs through all of them rather than starting anew in each.
skia::TransparencyContext CSkiaGlue::ShapeTransparency(const UDI_POLYCURVE& shape) {
    if (m_substituteTransparency)
        return *m_substituteTransparency;
    TransparencyContext context = TransparencyContext::Of(shape.attrib);
    const BITMAP_LENS* transparency = context.Transparency();
    // A uniform transparency is not laid out, which spares measuring the outline.
    if (!transparency || transparency->fill->GetType() == TovFillType::Uniform)
        return context;

    const TOV_OUTLINE* outline = DrawnOutline(shape.attrib);
    // The lens's own box comes first. Next comes the box of the outlined path, if the outline is
    // faded too, and last the box of the fill.
    if (transparency->hasBox) {
        context.box = transparency->box;
    } else if (outline && transparency->target != LensTarget::Fill) {
        context.box = OutlinedBox(shape.Path(), outline);
        if (shape.bbox)
            TamMath::UnionRect(context.box, *shape.bbox);
    } else {
        context.box = FillBox(shape.bbox, shape.Path());
    }
    return context;
}

// Needs a shape with attributes. The outline is painted once, before or after the fill; a missing
// outline counts as not being behind.
void CSkiaGlue::PaintShape(const SkPath& path, const UDI_POLYCURVE& shape, const TransparencyContext& context,
                           bool withFill) {
    const DISPATTRIB& bundle = *shape.attrib;
    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    const bool outlineFirst = outline && outline->IsBehindFill();
    if (outlineFirst)
        PaintOutline(path, bundle, shape.bbox, context);
    if (withFill && bundle.GetPrimaryFill())
        PaintFill(path, bundle, FillBox(shape.bbox, shape.Path()), context);
    if (!outlineFirst)
        PaintOutline(path, bundle, shape.bbox, context);
}

// A ready render mesh is preferred to building one from the model. One built here belongs to
// `made`, which must live until `DrawMesh` has returned. With neither, nothing is drawn and the
// message still counts as handled.
UDI_RC CSkiaGlue::OnMeshObject(const UDI_MESHOBJECTDATA& mesh) {
    const std::unique_ptr<WCoonsMesh> made(!mesh.renderMesh && mesh.model ? mesh.model->CreateCoonsMesh(false)
                                                                          : nullptr);
    if (const WCoonsMesh* form = made ? made.get() : mesh.renderMesh)
        DrawMesh(mesh, {form->GetPts(), form->GetFlags(), form->GetClrs()});
    return UDIRC_OK;
}

void CSkiaGlue::DrawMesh(const UDI_MESHOBJECTDATA& mesh, const skia::MeshPatches& patches) {
    const TOV_OUTLINE* outline = DrawnOutline(mesh.attrib);
    const SkPath path = BuildPath(mesh.Path(), outline);
    const tagRECT box = OutlinedBox(mesh.Path(), outline);
    const SkRect rect = LayerRect(box);
    TransparencyContext context = TransparencyContext::Of(mesh.attrib, box);
    context.TakeOwnBox();

    // Reads `m_canvas` when it is called, so the same lambda draws into the layer while that is
    // open and onto the target otherwise.
    const auto drawPatches = [&] {
        RIPDrawVertices(m_canvas, FillBox(mesh.bbox, mesh.Path()), m_mapping.pixelLength, patches.points,
                        patches.properties, patches.colors, GetColorContext());
    };
    // Dereferences `outline`, so call it only when there is one. An empty `through` strokes
    // without transparency.
    const auto stroke = [&](const TransparencyContext& through, SkBlendMode mode = SkBlendMode::kSrcOver) {
        SkPaint paint;
        paint.setBlendMode(mode);
        ApplyTransparency(paint, through, nullptr, LensTarget::Outline);
        StrokeOutline(std::move(paint), path, *outline, mesh.bbox);
    };

    // Patches overlap and reach beyond the contour, so they are always put together in the layer and trimmed there.
    skia::LayerGuard layer = OpenLayer(&rect);
    // Kept now, because `MakeLayerShader` closes the guard before the later tests need the answer.
    const bool layered = static_cast<bool>(layer);
    if (layered) {
        drawPatches();
        const ScopedState state(*this);
        // Clips to everything outside the contour, then clears it. With anti-aliasing, an edge
        // pixel that the path covers to 0.4 loses 0.6 of its content and keeps 0.4, which gives a
        // smooth edge. `ScopedState` ends the clip with the block, so the outline is not cut by
        // it.
        m_canvas->clipPath(path, SkClipOp::kDifference, m_params->antiAliasing);
        SkPaint eraser;
        eraser.setBlendMode(SkBlendMode::kClear);
        m_canvas->drawRect(rect, eraser);
    }

    const bool behind = outline && outline->IsBehindFill();
    if (layered && TransparencyScope(context).needsLayer) {
        // The patches are in the layer already, so an outline behind them must be slipped
        // underneath. With an opaque stroke, `kDstATop` turns an edge pixel filled to 0.4 into 0.4
        // patch and 0.6 outline.
        if (outline)
            stroke({}, behind ? SkBlendMode::kDstATop : SkBlendMode::kSrcOver);
        // Patches and outline are faded together here, as one picture, so the outline must not be
        // stroked again afterwards.
        DrawLayer(MakeLayerShader(layer), rect, context, LensTarget::FillAndOutline);
        return;
    }

    // The layer must be closed before the outline is stroked, or the stroke would go into the
    // layer instead of onto the target.
    sk_sp<SkShader> content = MakeLayerShader(layer);
    if (behind)
        stroke(context);
    if (layered) {
        DrawLayer(std::move(content), rect, context, LensTarget::Fill);
    } else {
        // Without a layer, the clip does the trimming on the target itself. It ends with the
        // block, since the outline stroked next also reaches outside the contour.
        const ScopedState state(*this);
        m_canvas->clipPath(path, m_params->antiAliasing);
        drawPatches();
    }
    if (outline && !behind)
        stroke(context);
}
