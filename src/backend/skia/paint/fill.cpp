// The fill of a path on the Skia port.
#include "vekgfx/core/fill.h"

#include "backend/skia/fountain/builder.h"
#include "backend/skia/paint/colors.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPath.h"
#include "include/core/SkShader.h"
#include "vekgfx/core/attribute_bundle.h"

using namespace VekGfx;

namespace {

/// Whether `path` is a rectangle whose edges lie on pixel boundaries through `toDevice`. Such a rectangle covers its
/// pixels wholly or not at all, whether it is drawn as a path or as a rectangle, and the second is far quicker.
bool IsPixelAlignedRect(const SkPath& path, const SkMatrix& toDevice, SkRect& rect) {
    if (path.isInverseFillType() || !path.isRect(&rect) || !toDevice.rectStaysRect())
        return false;
    const SkRect device = toDevice.mapRect(rect);
    return device.isFinite() && SkScalarIsInt(device.left()) && SkScalarIsInt(device.top()) &&
           SkScalarIsInt(device.right()) && SkScalarIsInt(device.bottom());
}

}  // namespace

void CSkiaGlue::PaintFill(const SkPath& path, const DISPATTRIB& bundle, const tagRECT& box,
                          const TransparencyContext& context) {
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    if (!fill)
        return;

    SkPaint paint;
    paint.setAntiAlias(m_params->antiAliasing);
    if (fill->GetType() == TovFillType::Uniform) {
        // A plain colour, unlike a shader of one, takes Skia's fastest way to the pixels.
        ApplyTransparency(paint, context, nullptr, LensTarget::Fill);
        skia::ColorCoverage(paint, ToSkColor(fill->GetUniform().color));
    } else if (sk_sp<SkShader> shader = CreateFillShader(*fill, bundle.fillMatrix, box, SkMatrix::I(), nullptr)) {
        ApplyTransparency(paint, context, std::move(shader), LensTarget::Fill);
    } else {
        return;
    }
    if (SkRect rect; IsPixelAlignedRect(path, m_canvas->getLocalToDeviceAs3x3(), rect))
        m_canvas->drawRect(rect, paint);
    else
        m_canvas->drawPath(path, paint);
}

sk_sp<SkShader> CSkiaGlue::CreateFillShader(const TOV_FILL& fill, const MATRIX* patternMatrix, const tagRECT& box,
                                            const SkMatrix& callerMatrix, const BITMAP_LENS* transparency) {
    if (fill.GetType() != TovFillType::Fountain)
        return CreatePatternShader(fill, patternMatrix, box, callerMatrix, transparency);
    sk_sp<SkShader> shader = CreateFountainShader(fill.GetFountain(), box, transparency != nullptr, callerMatrix);
    return transparency ? skia::MakeTransparencyShader(std::move(shader), *transparency, false) : shader;
}

sk_sp<SkShader> CSkiaGlue::CreateFountainShader(const TOV_FOUNTAINFILL& fountain, const tagRECT& box, bool transparency,
                                                const SkMatrix& callerMatrix) const {
    return SkFountainFill::MakeFountainShader(
        {fountain, m_mapping.logToDev, callerMatrix, transparency, *m_params, GetColorContext()}, box);
}
