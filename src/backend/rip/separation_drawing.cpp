// Shapes, outlines and text on the plates of the separation port.
#include "backend/rip/separation_glue.h"

#include <algorithm>

#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/outline/postscript_pattern.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/fountain.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/paint.h"
#include "vekplatform/raster/shapes.h"

using namespace VekGfx;
using namespace VekGfx::rip;

namespace {

/// The colour that a bundle's outline prints with; null for none. The bundle may be null.
const CLR_COLORSPEC* OutlineColorOf(const DISPATTRIB* bundle) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    return TOVOutlineDraws(outline) && !outline->color.IsInvalid() ? &outline->color : nullptr;
}

bool TurnsHue(ClrBlendMode mode) {
    return mode == ClrBlendMode::RisingHue || mode == ClrBlendMode::FallingHue;
}

/// Whether each stop begins or ends a stretch that turns the hue, with the stretches between the stops as their
/// positions order them.
std::vector<bool> StopsOnTurningHues(const CLR_FOUNTCOLOR_ARRAY& stops) {
    std::vector<size_t> order(static_cast<size_t>(stops.GetSize()));
    for (size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    std::ranges::stable_sort(order, {}, [&](size_t index) { return stops[static_cast<int>(index)].position; });
    std::vector<bool> onHue(order.size());
    for (size_t at = 0; at + 1 < order.size(); ++at) {
        if (TurnsHue(stops[static_cast<int>(order[at])].blendMode))
            onHue[order[at]] = onHue[order[at + 1]] = true;
    }
    return onHue;
}

/// Whether a colour keeps to plates of its own, which a turning hue cannot.
bool PrintsInProcessWhereHuesTurn(const CLR_COLORSPEC& color) {
    return color.IsSpot() || color.IsRegistration();
}

/// The colours that a bundle's outline and fill print with. A colour of no type needs no plate, and an ink on a stretch
/// of a fountain that turns the hue prints in process colour.
std::vector<CLR_COLORSPEC> ColorsOf(const DISPATTRIB& bundle) {
    std::vector<CLR_COLORSPEC> colors;
    const auto add = [&](const CLR_COLORSPEC& color) {
        if (!color.IsInvalid())
            colors.push_back(color);
    };
    if (const CLR_COLORSPEC* outline = OutlineColorOf(&bundle))
        add(*outline);
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    if (!fill)
        return colors;
    if (fill->GetType() == TovFillType::Uniform) {
        add(fill->GetUniform().color);
    } else if (fill->GetType() == TovFillType::Fountain) {
        const CLR_FOUNTCOLOR_ARRAY& stops = fill->GetFountain().GetColors();
        const std::vector<bool> onHue = StopsOnTurningHues(stops);
        for (size_t index = 0; index < onHue.size(); ++index) {
            const CLR_COLORSPEC& color = stops[static_cast<int>(index)].color;
            add(onHue[index] && PrintsInProcessWhereHuesTurn(color) ? CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0) : color);
        }
    } else if (fill->IsMonoBitmap()) {
        add(fill->GetMonoBitmap().foreground);
        add(fill->GetMonoBitmap().background);
    }
    return colors;
}

}  // namespace

UDI_RC CRIPSepGlue::EnsurePlatesFor(const DISPATTRIB* bundle) {
    return bundle ? EnsurePlates(ColorsOf(*bundle)) : UDIRC_BADPARAM;
}

UDI_RC CRIPSepGlue::DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) {
    if (const UDI_RC result = EnsurePlates(color); result != UDIRC_OK)
        return result;
    if (primitive.IsMark())
        return PaintMark(primitive, color);
    // While an outline is open, its decision holds until its end, where a coverage port paints it.
    const OverprintScope overprint(*this, m_overprinting, &color, m_outline.has_value());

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

// A mark is no part of the artwork, so its colour decides nothing about overprinting: it goes on every plate, in what
// it paints there, by the operation in force.
UDI_RC CRIPSepGlue::PaintMark(const Primitive& mark, const CLR_COLORSPEC& color) {
    UDI_RC result = PlateCount() > 0 ? UDIRC_OK : UDIRC_FAILED;
    for (int index = 0; index < PlateCount(); ++index) {
        const std::optional<PlatePaint> paint = PaintFor(color, index);
        if (!paint)
            return UDIRC_FAILED;
        if (!Rasterize(mark, *m_plates[static_cast<size_t>(index)], &paint->color))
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
        const TOV_OUTLINE* pen = outline.outline;
        const bool own = pen && m_params.honorsOverprint && pen->IsOverPrinted() != 0;
        SetOverprinting(own || (pen && OverprintsByItself(&pen->color)));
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
    const UDI_RC result = DrawFill(shape);
    return result == UDIRC_OK ? DrawOverlayHatch(shape.attrib, path) : result;
}

// Fills that cannot be separated draw nothing.
UDI_RC CRIPSepGlue::DrawFill(const UDI_POLYCURVE& shape) {
    const vek::PathView path = shape.Path();
    if (const std::optional<UDI_RC> replaced = DrawReplacementFill(shape.attrib, path))
        return *replaced;
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    switch (fill ? fill->GetType() : TovFillType::None) {
        case TovFillType::Uniform: {
            const OverprintScope overprint(*this, fill->IsOverprinted() != 0, nullptr);
            return PolyCurveFill(shape.points, shape.nodeTypes, shape.count, &fill->GetUniform().color);
        }
        case TovFillType::Fountain:
            return DrawFountain(path, OutlineColorOf(shape.attrib), fill->GetFountain(),
                                shape.bbox ? *shape.bbox : VekCrv::GetTightBBox(path), fill->IsOverprinted() != 0);
        case TovFillType::PostScript:
            return m_params.postScriptPlaceholder ? DrawPostScriptPlaceholder(path, OutlineColorOf(shape.attrib))
                                                  : UDIRC_OK;
        default: return UDIRC_OK;
    }
}

// The plates of the text's colours are there before its first character, however the characters are drawn.
UDI_RC CRIPSepGlue::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    m_inText = true;
    if (const UDI_RC result = EnsurePlatesFor(group.attrib); result != UDIRC_OK)
        return result;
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

// The shape is filled band by band into a coverage mask, through which each plate receives the fountain of the paint
// colours that the stops put on it.
UDI_RC CRIPSepGlue::DrawFountain(vek::PathView path, const CLR_COLORSPEC* outline, const TOV_FOUNTAINFILL& fountain,
                                 const tagRECT& box, bool overprints) {
    const tagRECT layout = TamMath::Upward(box);
    const tagRECT area = vek::RRectOverlap(PaintedPixels(VekCrv::GetLooseBBox(path.points)), PaintedPixels(layout));
    if (RIPIsRRectEmpty(area))
        return UDIRC_OK;
    CLR_FOUNTCOLOR_ARRAY stops = fountain.GetColors();
    if (stops.IsEmpty())
        return UDIRC_OK;
    // A hue cannot turn between inks that keep to plates of their own, so where it turns they become process colour.
    const std::vector<bool> onHue = StopsOnTurningHues(stops);
    const ClrColorType process = m_params.ripPortType == kRipTypeCmyk ? m_params.compositingSpace : ClrColorType::Cmyk;
    for (size_t index = 0; index < onHue.size(); ++index) {
        CLR_COLORSPEC& color = stops[static_cast<int>(index)].color;
        if (onHue[index] && PrintsInProcessWhereHuesTurn(color)) {
            const std::optional<CLR_COLORSPEC> converted = ConvertColor(process, color);
            if (!converted)
                return UDIRC_FAILED;
            color = *converted;
        }
    }
    // While hues turn, the profiles of the source stand in for those that the port's colours lack.
    const ColorSystem::ColorContext context =
        stops.HasHSBBlends() ? ColorSystem::ColorContext(GetOriginalSourceColorContext()).Merge(m_state.colorContext)
                             : m_state.colorContext;

    std::vector<CLR_COLORSPEC> colors;
    for (const CLR_FOUNTCOLOR& stop : stops)
        colors.push_back(stop.color);
    if (const UDI_RC result = EnsurePlatesWith(outline, colors); result != UDIRC_OK)
        return result;

    // It overprints by itself when every one of its colours would.
    const bool byItself =
        std::ranges::all_of(colors, [&](const CLR_COLORSPEC& color) { return OverprintsByItself(&color); });
    const OverprintScope overprint(*this, overprints || byItself, nullptr);

    // The plates with their fountains; a plate that the fountain leaves alone has none.
    struct PlateFountain {
        _RIMAGE* plate;
        CLR_FOUNTCOLOR_ARRAY stops;
        bool isUniform;
    };
    std::vector<PlateFountain> work;
    for (int index = 0; index < PlateCount(); ++index) {
        PlateFountain entry{m_plates[static_cast<size_t>(index)].get(), stops, true};
        bool hasInk = false;
        for (CLR_FOUNTCOLOR& stop : entry.stops) {
            const std::optional<PlatePaint> paint = PaintFor(stop.color, index);
            if (!paint)
                return UDIRC_FAILED;
            stop.color = paint->color;
            hasInk = hasInk || paint->hasInk;
        }
        if (m_overprinting && !hasInk)
            continue;
        entry.isUniform = std::all_of(entry.stops.begin(), entry.stops.end(),
                                      [&](const CLR_FOUNTCOLOR& stop) { return stop.color == entry.stops[0].color; });
        work.push_back(std::move(entry));
    }

    const int32_t steps = fountain.GetNumSteps() >= 1 ? fountain.GetNumSteps() : m_params.fountainSteps;
    const uint32_t flags =
        static_cast<uint32_t>(fountain.GetSpreadMethod()) | (m_drawMode == kDrawModeAntiAliased ? kFountainSmooth : 0);
    const MATRIX toPixels = RIPGetLogToDevMatrix(&m_state);

    // A process plate of one tile, alone, takes the fountain in one step, without band buffers.
    if (fountain.GetType() != ClrFountainFillType::Conical && PlateCount() == 1 &&
        PlateType(0) == DeviceN_Plate_Type::Process && RIPIsSingleTileImage(m_plates.front().get())) {
        if (work.empty())
            return UDIRC_OK;
        _RS state = m_state;
        state.colorContext = context;
        const std::unique_ptr<CRasterizerContext> rasterizer =
            RIPGetFFRasterizer(&state, fountain.GetType(), work.front().stops, steps, work.front().plate, area,
                               FountainVector(fountain, layout, toPixels), flags);
        if (!rasterizer)
            return UDIRC_FAILED;
        Configure(*rasterizer);
        return rasterizer->PolyFill(path) ? UDIRC_OK : UDIRC_FAILED;
    }

    std::vector<_RIMAGE*> plates;
    plates.reserve(work.size());
    for (const PlateFountain& entry : work)
        plates.push_back(entry.plate);
    const _RS plain{.colorContext = context};
    return PaintInBands(path, area, plates, [&](size_t index, _RIMAGE* buffer, const tagRECT& band) {
        const PlateFountain& entry = work[index];
        if (entry.isUniform)
            return RIPFastSolidRect(&plain, buffer, AtOrigin(band), entry.stops[0].color);
        const MATRIX toBand = TamMath::ConstructTranslationMatrix(-band.left, -band.bottom) * toPixels;
        return RIPVectorFountainFill(&plain, fountain.GetType(), entry.stops, steps, buffer, AtOrigin(band),
                                     FountainVector(fountain, layout, toBand), flags);
    });
}

UDI_RC CRIPSepGlue::DrawPostScriptPlaceholder(vek::PathView path, const CLR_COLORSPEC* outline) {
    tagRECT area = PaintedPixels(VekCrv::GetLooseBBox(path.points));
    if (RIPIsRRectEmpty(area))
        return UDIRC_OK;
    const CLR_COLORSPEC pattern = ProcessWhite();
    if (const UDI_RC result = EnsurePlatesWith(outline, std::span(&pattern, 1)); result != UDIRC_OK)
        return result;
    const std::optional<_RS> state = PostScriptPlaceholderState(m_state.colorContext, area);
    if (!state)
        return UDIRC_FAILED;
    const _RS plain{.colorContext = m_state.colorContext};
    std::vector<_RIMAGE*> plates;
    plates.reserve(m_plates.size());
    for (const vek::RasterPtr& plate : m_plates)
        plates.push_back(plate.get());
    return PaintInBands(path, area, plates, [&](size_t index, _RIMAGE* buffer, const tagRECT& band) {
        // The transparency is only covered.
        if (RIPGetImageType(plates[index]) == kRasterCoverage)
            return RIPFastSolidRect(&plain, buffer, AtOrigin(band), CLR_COLORSPEC::MakeGRAY(255));
        return RIPRectangle(&*state, buffer, AtOrigin(band));
    });
}

UDI_RC CRIPSepGlue::PaintInBands(vek::PathView path, const tagRECT& area, std::span<_RIMAGE* const> plates,
                                 const BandRenderer& render) {
    if (plates.empty())
        return UDIRC_OK;
    const R_IMG_ENUM types[] = {ProcessImageType(), kRasterInk, kRasterCoverage, kRasterCoverage};
    const tagSIZE size = m_fillBands.Reserve(area, types);
    if (size.cx == 0)
        return UDIRC_FAILED;
    _RIMAGE* const coverage = m_fillBands[3];
    const bool drawn = ForEachBand(area, size, [&](const tagRECT& band) {
        const tagRECT used = AtOrigin(band);
        RIPSetClipRect(coverage, &used);
        if (!RIPSetSoftMaskRect(coverage, used, 0) ||
            !CreateRasterizerContext(*coverage, _RS(), {band.left, band.bottom}).PolyFill(path))
            return false;
        for (size_t index = 0; index < plates.size(); ++index) {
            _RIMAGE* plate = plates[index];
            const R_IMG_ENUM type = RIPGetImageType(plate);
            _RIMAGE* buffer = m_fillBands[type == kRasterInk ? 1 : type == kRasterCoverage ? 2 : 0];
            if (!render(index, buffer, band) ||
                !RIPBlitTransEx(&m_state, plate, band.left, band.bottom, vek::RRectWidth(band), vek::RRectHeight(band),
                                TransparencyFor(plate), nullptr, buffer, 0, 0, coverage, nullptr, m_state.rop, false))
                return false;
        }
        return true;
    });
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}
