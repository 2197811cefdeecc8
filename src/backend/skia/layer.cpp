// The Skia port's layer. One surface, as large as the canvas and with its matrix, serves every object in turn; only the
// part that an object needs is cleared and drawn.
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkColorSpace.h"
#include "include/core/SkImage.h"
#include "include/core/SkShader.h"
#include "include/core/SkSurface.h"
#include "vekplatform/dc/skia_utility.h"

using namespace VekGfx;

namespace {

/// How far anti-aliasing and snapping can carry an edge.
constexpr double kLayerMarginPixels = 2;

/// A layer has transparent parts even where its canvas cannot.
SkImageInfo LayerInfo(const SkCanvas& canvas) {
    const SkImageInfo info = canvas.imageInfo();
    return info.isOpaque() ? info.makeAlphaType(kPremul_SkAlphaType) : info;
}

}  // namespace

skia::LayerGuard CSkiaGlue::OpenLayer(const SkRect* clearRect) {
    if (m_layerSurface && m_layerSurface->getCanvas() == m_canvas)
        return {};
    const SkImageInfo info = LayerInfo(*m_canvas);
    if (!m_layerSurface || m_layerSurface->imageInfo() != info) {
        SkSurface* below = m_canvas->getSurface();
        m_layerSurface = below ? below->makeSurface(info) : SkSurfaces::Raster(info);
    }
    if (!m_layerSurface)
        return {};

    SkCanvas& layer = *m_layerSurface->getCanvas();
    layer.restoreToCount(0);
    layer.save();
    layer.clipIRect(m_canvas->getDeviceClipBounds());
    layer.setMatrix(m_canvas->getLocalToDevice());
    if (clearRect) {
        SkPaint eraser;
        eraser.setBlendMode(SkBlendMode::kClear);
        layer.drawRect(*clearRect, eraser);
    } else {
        layer.clear(SK_ColorTRANSPARENT);
    }
    return {m_canvas, layer};
}

sk_sp<SkShader> CSkiaGlue::MakeLayerShader(skia::LayerGuard& layer) {
    if (!layer)
        return nullptr;
    layer.Close();
    const std::optional<SkMatrix> toLogical = m_canvas->getLocalToDeviceAs3x3().invert();
    if (!toLogical)
        return nullptr;
    // The snapshot shares the pixels, and is gone before the layer is drawn on again.
    const sk_sp<SkImage> content = m_layerSurface->makeImageSnapshot();
    return content ? content->makeShader(SkSamplingOptions(), *toLogical) : nullptr;
}

SkRect CSkiaGlue::LayerRect(const tagRECT& box) const {
    const auto margin = [](double scale) { return scale > 0 ? static_cast<float>(kLayerMarginPixels / scale) : 0; };
    return SkiaUtility::CRectToSkRect(box).makeSorted().makeOutset(margin(m_mapping.scaleX), margin(m_mapping.scaleY));
}

void CSkiaGlue::DrawLayer(sk_sp<SkShader> content, const SkRect& rect, const TransparencyContext& context,
                          LensTarget target) {
    if (!content)
        return;
    SkPaint paint;
    ApplyTransparency(paint, context, std::move(content), target);
    m_canvas->drawRect(rect, paint);
}
