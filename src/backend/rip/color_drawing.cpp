// Shapes and images on the colour raster port.
#include "backend/rip/color_glue.h"
#include "backend/rip/raster_image.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/outline/postscript_pattern.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/shapes.h"

using namespace VekGfx;
using namespace VekGfx::rip;

namespace {

bool IsRamp(TintKind kind) {
    return kind == TintKind::Ramp || kind == TintKind::RisingHueRamp || kind == TintKind::FallingHueRamp;
}

}  // namespace

UDI_RC CRIPGlue::DrawShape(const UDI_POLYCURVE& shape) {
    if (shape.Path().empty())
        return UDIRC_OK;
    const UDI_RC result = DrawFill(shape);
    return result == UDIRC_OK ? DrawOverlayHatch(shape.attrib, shape.Path()) : result;
}

UDI_RC CRIPGlue::DrawFill(const UDI_POLYCURVE& shape) {
    const vek::PathView path = shape.Path();
    if (const TOV_LENS* lens = SimpleLensOrNull(shape.attrib); lens && lens->kind == LensKind::Glass)
        return DrawTintLensShape(path, lens->glass);
    if (const std::optional<UDI_RC> replaced = DrawReplacementFill(shape.attrib, path))
        return *replaced;

    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    switch (fill ? fill->GetType() : TovFillType::None) {
        case TovFillType::None: return UDIRC_OK;
        case TovFillType::Uniform:
            return PolyCurveFill(shape.points, shape.nodeTypes, shape.count, &fill->GetUniform().color);
        case TovFillType::Fountain:
            return DrawFountain(path, fill->GetFountain(), shape.bbox ? *shape.bbox : VekCrv::GetTightBBox(path));
        case TovFillType::PostScript:
            return m_params.postScriptPlaceholder ? DrawPostScriptPlaceholder(path) : UDIRC_FAILED;
        default: return UDIRC_FAILED;
    }
}

// The picture so far is drawn over itself through the shape, with a tint.
UDI_RC CRIPGlue::DrawTintLensShape(vek::PathView path, const GLASS_LENS& lens) {
    if (RIPIsRRectEmpty(PaintedPixels(VekCrv::GetLooseBBox(path.points))))
        return UDIRC_OK;
    const udi::ImagePtr backdrop(UDIIMGCreateHeaderFromRIMAGE(m_image.get()));
    std::optional<RasterClip> outer =
        backdrop ? ApplyClipRegion(UDIRGN::OverPath(path), kClipModeIntersect) : std::nullopt;
    if (!outer)
        return UDIRC_FAILED;
    const ClipRestorer restorer(*this, std::move(*outer));

    TINT_LIST tints;
    tints.tints.emplace_back(
        TNTGetNewTintFor6(lens.color, lens.rate, lens.mode, IsRamp(lens.mode) ? lens.color : lens.secondColor));
    backdrop->tintList = &tints;
    const _RS pixelForPixel{.colorContext = m_state.colorContext};
    return DrawRasterImage(*backdrop, {m_pixels, m_pixels}, {pixelForPixel, *m_image, m_alpha.get()});
}

template <typename Render>
UDI_RC CRIPGlue::DrawComplexFill(vek::PathView path, const tagRECT& area, const Render& render) {
    if (RIPIsRRectEmpty(area))
        return UDIRC_OK;
    const R_IMG_ENUM types[] = {RIPGetImageType(m_image.get()), kRasterCoverage};
    const tagSIZE size = m_bands.Reserve(area, types);
    if (size.cx == 0)
        return UDIRC_FAILED;
    _RIMAGE* const colors = m_bands[0];
    _RIMAGE* const coverage = m_bands[1];

    const bool drawn = ForEachBand(area, size, [&](const tagRECT& band) {
        const tagRECT used = AtOrigin(band);
        RIPSetClipRect(coverage, &used);
        return RIPSetSoftMaskRect(coverage, used, 0) &&
               CreateRasterizerContext(*coverage, _RS(), {band.left, band.bottom}).PolyFill(path) &&
               render(colors, band) &&
               RIPBlitTransEx(&m_state, m_image.get(), band.left, band.bottom, vek::RRectWidth(band),
                              vek::RRectHeight(band), m_alpha.get(), nullptr, colors, 0, 0, coverage, nullptr, kRopCopy,
                              true);
    });
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CRIPGlue::DrawFountain(vek::PathView path, const TOV_FOUNTAINFILL& fountain, const tagRECT& box) {
    const tagRECT layout = TamMath::Upward(box);
    const tagRECT area = vek::RRectOverlap(PaintedPixels(VekCrv::GetLooseBBox(path.points)), PaintedPixels(layout));
    if (RIPIsRRectEmpty(area))
        return UDIRC_OK;

    CLR_FOUNTCOLOR_ARRAY stops = fountain.GetColors();
    if (m_params.convertsFountainColors) {
        for (CLR_FOUNTCOLOR& stop : stops)
            stop.color = ConvertColor(m_compositingModel, stop.color).value_or(stop.color);
    }
    const int32_t steps = fountain.GetNumSteps() >= 1 ? fountain.GetNumSteps() : m_params.fountainSteps;
    const uint32_t flags =
        static_cast<uint32_t>(fountain.GetSpreadMethod()) | (m_drawMode == kDrawModeAntiAliased ? kFountainSmooth : 0);
    const MATRIX toPixels = RIPGetLogToDevMatrix(&m_state);

    return DrawComplexFill(path, area, [&](_RIMAGE* buffer, const tagRECT& band) {
        const MATRIX toBand = TamMath::ConstructTranslationMatrix(-band.left, -band.bottom) * toPixels;
        return RIPVectorFountainFill(&m_state, fountain.GetType(), stops, steps, buffer, AtOrigin(band),
                                     FountainVector(fountain, layout, toBand), flags);
    });
}

UDI_RC CRIPGlue::DrawPostScriptPlaceholder(vek::PathView path) {
    tagRECT area = PaintedPixels(VekCrv::GetLooseBBox(path.points));
    if (RIPIsRRectEmpty(area))
        return UDIRC_OK;
    const std::optional<_RS> state = PostScriptPlaceholderState(m_state.colorContext, area);
    if (!state)
        return UDIRC_FAILED;
    return DrawComplexFill(path, area, [&](_RIMAGE* buffer, const tagRECT& band) {
        return RIPRectangle(&*state, buffer, AtOrigin(band));
    });
}

UDI_RC CRIPGlue::DrawImage(const UDI_IMAGE& image) {
    const RIPImagePlacement placement = DrawnPlacement(image);
    const VekCrv::RectanglePath frame = placement.Frame();
    UDI_RC result = UDIRC_OK;
    if (const std::optional<UDI_RC> replaced = DrawReplacementFill(image.attrib, frame)) {
        result = *replaced;
    } else {
        const bool isStencil = TakesBundleColors(image);
        const CLR_COLORSPEC* ink = isStencil ? StencilColor(image.attrib) : nullptr;
        if (isStencil)
            result = DrawImageFrame(image, placement);
        if (result == UDIRC_OK && image.image && (ink || !isStencil)) {
            const ImageTarget target{m_state, *m_image, m_alpha.get(), IsSnapModeOn(), DrawsFromLevels()};
            result = DrawRasterImage(*image.image, placement, target, ink);
        }
    }
    return result == UDIRC_OK ? DrawOverlayHatch(image.attrib, frame) : result;
}
