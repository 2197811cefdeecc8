// Shapes, outlines and text on the plates of the separation port.
#include "backend/rip/separation_glue.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/paint.h"

using namespace VekGfx;

UDI_RC CRIPSepGlue::DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) {
    if (const UDI_RC result = EnsurePlates(color); result != UDIRC_OK)
        return result;
    const OverprintScope overprint(*this, m_overprinting, &color);

    if (m_coverage) {
        const tagRECT pixels = PaintedPixels(VekCrv::GetLooseBBox(primitive.points));
        if (RIPIsRRectEmpty(pixels))
            return UDIRC_OK;
        const bool drawn = Rasterize(primitive, *m_coverage, nullptr);
        if (m_outline && primitive.JoinsOutline()) {
            RIPUnionRRect(m_outline->pixels, m_outline->pixels, pixels);
            return drawn ? UDIRC_OK : UDIRC_FAILED;
        }
        const UDI_RC painted = PaintCoverage(pixels, color);
        return drawn ? painted : UDIRC_FAILED;
    }

    UDI_RC result = UDIRC_OK;
    for (int index = 0; index < PlateCount(); ++index) {
        const std::optional<PlatePaint> paint = PaintFor(color, index);
        if (!paint)
            return UDIRC_FAILED;
        if (Skips(*paint))
            continue;
        if (!Rasterize(primitive, *m_plates[static_cast<size_t>(index)], &paint->color))
            result = UDIRC_FAILED;
    }
    return result;
}

UDI_RC CRIPSepGlue::PaintCoverage(const tagRECT& pixels, const CLR_COLORSPEC& color) {
    UDI_RC result = UDIRC_OK;
    for (int index = 0; index < PlateCount() && result == UDIRC_OK; ++index) {
        const std::optional<PlatePaint> paint = PaintFor(color, index);
        if (!paint) {
            result = UDIRC_FAILED;
        } else if (!Skips(*paint)) {
            _RIMAGE* plate = m_plates[static_cast<size_t>(index)].get();
            // The transparency is painted as a plate of its own, after the others have been laid over it.
            if (!RIPDrawSoftMaskTrans(&m_state, plate, TransparencyFor(plate), pixels, m_coverage.get(), paint->color,
                                      false))
                result = UDIRC_FAILED;
        }
    }
    RIPSetSoftMaskRect(m_coverage.get(), pixels, 0);
    return result;
}

UDI_RC CRIPSepGlue::OnBeginOutline(const UDI_OUTLINE& outline) {
    const UDI_RC result = CRIPCommonGlue::OnBeginOutline(outline);
    if (result == UDIRC_OK && OverprintApplies()) {
        const bool own = m_params.honorsOverprint && outline.outline->IsOverPrinted() != 0;
        SetOverprinting(own || OverprintsByItself(&outline.outline->color));
    }
    return result;
}

// Only an outline that was begun and has pieces is painted, and its overprinting ends whatever happens.
UDI_RC CRIPSepGlue::OnEndOutline() {
    UDI_RC result = UDIRC_OK;
    if (m_coverage && m_outline && !RIPIsRRectEmpty(m_outline->pixels)) {
        result = EnsurePlates(m_outline->color);
        if (result == UDIRC_OK)
            result = PaintCoverage(m_outline->pixels, m_outline->color);
        else
            RIPSetSoftMaskRect(m_coverage.get(), m_outline->pixels, 0);
    }
    CRIPCommonGlue::OnEndOutline();
    if (OverprintApplies())
        SetOverprinting(false);
    return result;
}

UDI_RC CRIPSepGlue::DrawShape(const UDI_POLYCURVE& shape) {
    const vek::PathView path = shape.Path();
    if (path.empty())
        return UDIRC_OK;
    UDI_RC result = UDIRC_OK;
    if (const std::optional<UDI_RC> replaced = DrawReplacementFill(shape.attrib, path)) {
        result = *replaced;
    } else {
        const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
        if (fill && fill->GetType() == TovFillType::Uniform) {
            const OverprintScope overprint(*this, fill->IsOverprinted() != 0, nullptr);
            result = PolyCurveFill(shape.points, shape.nodeTypes, shape.count, &fill->GetUniform().color);
        }
    }
    return result == UDIRC_OK ? DrawOverlayHatch(shape.attrib, path) : result;
}

UDI_RC CRIPSepGlue::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    m_inText = true;
    return CRIPCommonGlue::OnBeginTextGroup(group);
}

UDI_RC CRIPSepGlue::OnEndTextGroup() {
    m_inText = false;
    return CRIPCommonGlue::OnEndTextGroup();
}

UDI_RC CRIPSepGlue::PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) {
    const CLR_COLORSPEC& color = fill.GetUniform().color;
    if (const UDI_RC result = EnsurePlates(color); result != UDIRC_OK)
        return result;
    const OverprintScope overprint(*this, fill.IsOverprinted() != 0, &color);
    for (int index = 0; index < PlateCount(); ++index) {
        const std::optional<PlatePaint> paint = PaintFor(color, index);
        if (!paint)
            return UDIRC_FAILED;
        if (Skips(*paint))
            continue;
        _RIMAGE* plate = m_plates[static_cast<size_t>(index)].get();
        if (!RIPScanTrans(&m_state, plate, TransparencyFor(plate), pixels, &mask, paint->color, m_state.rop, false))
            return UDIRC_FAILED;
    }
    return PlateCount() > 0 ? UDIRC_OK : UDIRC_FAILED;
}
