// The fill of a path on the Skia port.
#include "vekgfx/core/fill.h"

#include "backend/skia/paint/colors.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkShader.h"
#include "vekgfx/core/attribute_bundle.h"

using namespace VekGfx;

void CSkiaGlue::PaintFill(const SkPath& path, const DISPATTRIB& bundle, const tagRECT&,
                          const TransparencyContext& context) {
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    if (!fill || fill->GetType() != TovFillType::Uniform)
        return;

    SkPaint paint;
    paint.setAntiAlias(m_params->antiAliasing);
    // A plain colour, unlike a shader of one, takes Skia's fastest way to the pixels.
    ApplyTransparency(paint, context, nullptr, LensTarget::Fill);
    skia::ColorCoverage(paint, ToSkColor(fill->GetUniform().color));
    m_canvas->drawPath(path, paint);
}
