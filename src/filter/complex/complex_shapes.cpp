// A shape taken apart: a group of its outline and its fill, each in a form that the child draws.
#include <utility>
#include <vector>

#include "filter/complex/attributes.h"
#include "filter/complex/complex_filter.h"
#include "filter/complex/plates.h"
#include "port/brackets.h"
#include "vekgfx/fill/fountain_port.h"
#include "vekgfx/fill/hatch.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/fill/postscript_fill.h"
#include "vekgfx/outline/arrow_placement.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/shapes.h"

using namespace VekGfx;
using namespace VekGfx::complex;

namespace {

/// Stands in for a PostScript fill that cannot be interpreted.
constexpr uint8_t kStandInGray = 128;

// Carries only a path and a colour: no lens, screen or outline goes with it.
UDI_RC FillPath(IUDI& port, vek::PathView path, const CLR_COLORSPEC& color) {
    return port.PolyCurveFill(path.points.data(), path.types.data(), static_cast<uint32_t>(path.size()), &color);
}

/// Gives a variable another value until the scope ends.
template <typename Held>
class ScopedChange {
public:
    // `std::exchange` sets the new value and keeps the old one in a single step. The variable must
    // outlive this object.
    ScopedChange(Held& variable, Held value) : m_variable(variable), m_before(std::exchange(variable, value)) {}
    // A copy would restore the old value a second time, possibly over a later change.
    ScopedChange(const ScopedChange&) = delete;
    ~ScopedChange() { m_variable = m_before; }

private:
    Held& m_variable;
    Held m_before;
};

}  // namespace

// Draws an outline that lies behind, then the fill, then an outline that lies in front, and stops
// at the first failure. The outline takes its attributes from `shape`; the fill takes them from
// `fillBundle`, in which the tiles may have been resized.
UDI_RC CComplexObjFilter::DrawInParts(const UDI_POLYCURVE& shape, const DISPATTRIB& fillBundle, const TOV_FILL* fill,
                                      const Verdict& verdict) {
    const DISPATTRIB& bundle = *shape.attrib;
    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    // Measured only if the shape has no box. `figure.box` points to it, so it has to live as long
    // as the figure is used.
    tagRECT ownBox = shape.bbox ? tagRECT{} : VekCrv::GetTightBBox(shape.Path());
    const Figure figure{shape.Path(), shape.bbox ? shape.bbox : &ownBox};

    const auto drawOutline = [&](bool behind) {
        return verdict.hasOutline && outline->IsBehindFill() == behind ? DrawOutline(bundle, figure, verdict)
                                                                       : UDIRC_OK;
    };
    const auto drawFill = [&] {
        // Without a fill the path still carries a link or an overlay.
        if (!fill && !bundle.url && !bundle.overlayHatch)
            return UDIRC_OK;
        const UDI_FILL announced{const_cast<TOV_FILL*>(fill), const_cast<TOV_OUTLINE*>(outline), figure.box};
        // Opened only for a real fill, and closed when the lambda ends, after every piece of the
        // fill has been sent.
        std::optional<ScopedFill> bracket;
        if (fill)
            bracket.emplace(*this, announced, CloseIf::Always);
        DISPATTRIB inside = fillBundle;
        // The outline is drawn separately, so it is taken out here, and so is a lens that covers
        // only the outline. Left in, they would show up with the fill as well.
        inside.SetSimpleOutline(nullptr);
        if (verdict.lensOnOutline && !verdict.lensOnFill)
            inside.SetSimpleLens(nullptr);
        // Comes before the lens test because `DrawDeviceNFillPlates` deals with a lens plate by
        // plate.
        if (verdict.wantsFillPlates)
            return DrawDeviceNFillPlates(inside, figure, verdict);
        if (verdict.lensOnFill)
            return Send(Child(), UDI_POLYCURVE(&inside, figure.path, figure.box, shape.bbox2));
        return DrawFillPart(inside, figure, verdict);
    };

    // A child that refuses the group would refuse its parts too, and its answer would be lost in theirs.
    const ScopedGroup group(*this, CloseIf::NotFailed);
    if (group.failed())
        return group.result();
    UDI_RC result = drawOutline(true);
    if (!IsFailure(result))
        result = drawFill();
    if (!IsFailure(result))
        result = drawOutline(false);
    return IsFailure(result) ? result : UDIRC_OK;
}

// The verdict is taken by value, since its answers are adjusted here for an outline that stands
// alone.
UDI_RC CComplexObjFilter::DrawOutline(const DISPATTRIB& bundle, Figure figure, Verdict verdict) {
    TOV_OUTLINE outline = *bundle.GetPrimaryOutline();
    if (outline.IsBehindFill()) {
        // Drawn on its own it lies behind nothing, and that may be all that the child objected to.
        outline.SetBehindFill(false);
        verdict.drawsOutline = CanDraw(Child(), outline);
    }
    // The lens and its matrix go along together or not at all, depending on whether the lens
    // covers the outline.
    const auto draw = [&](const TOV_OUTLINE& pen) {
        DISPATTRIB alone(nullptr, &pen, verdict.lensOnOutline ? bundle.GetPrimaryLens() : nullptr);
        alone.lensMatrix = verdict.lensOnOutline ? bundle.lensMatrix : nullptr;
        return DrawOutlinePart(alone, figure, verdict);
    };
    if (!verdict.wantsOutlinePlates)
        return draw(outline);

    // Plates keep their arrowheads: each goes to the child as a complete outline, or is expanded
    // as a whole if the child refuses it. The verdict on the unsplit outline serves for all of
    // them.
    verdict.wantsArrowheads = false;
    for (const TOV_OUTLINE& plate : SplitIntoPlates(outline)) {
        if (const UDI_RC result = draw(plate); IsFailure(result))
            return result;
    }
    return UDIRC_OK;
}

// There are three ways: an outline that the child can't draw becomes filled shapes, an ordinary
// one is sent as it is, and one with unwanted arrowheads is sent as a line followed by the
// arrowheads as shapes.
UDI_RC CComplexObjFilter::DrawOutlinePart(const DISPATTRIB& bundle, Figure figure, const Verdict& verdict) {
    if (!verdict.drawsOutline)
        return DrawOutlineAsShapes(bundle, figure.path, verdict.lensOnOutline);
    DISPATTRIB sent = bundle;
    if (!verdict.wantsArrowheads)
        return Send(Child(), UDI_POLYCURVE(&sent, figure.path, figure.box));

    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    // The line is shortened on a copy, because the arrowheads are placed afterwards on the
    // original path. The node types are shared by both, so the number of points has to stay the
    // same.
    std::vector<tagPOINT> shortened(figure.path.points.begin(), figure.path.points.end());
    if (!outline->IsType(kOutlineAlwaysShortens))
        TOVShortenPathForArrowheads(outline, shortened, figure.path.types);
    const UDI_RC result = Send(Child(), UDI_POLYCURVE(&sent, vek::PathView(shortened, figure.path.types), figure.box));
    return IsFailure(result) ? result : Stroke(bundle, figure.path, true);
}

// `Stroke` has no way to pass a lens or a screen along with its pieces. They are therefore held in
// members while it runs, and `PolyCurveFill` picks them up for each piece.
UDI_RC CComplexObjFilter::DrawOutlineAsShapes(const DISPATTRIB& bundle, vek::PathView path, bool withLens) {
    // The pieces are fills, so the lens has to act on fills.
    std::optional<TOV_LENS> lens;
    if (withLens)
        lens.emplace(*bundle.GetPrimaryLens()).bitmap.target = LensTarget::FillAndOutline;
    // Declared after `lens` and so destroyed before it; the member never points to a lens that is
    // gone.
    const ScopedChange<const TOV_LENS*> heldLens(m_pHeldLens, lens ? &*lens : nullptr);
    const ScopedChange heldScreen(m_heldScreen, bundle.GetPrimaryOutline()->screen);
    return Stroke(bundle, path, false);
}

// The pieces are aimed at this filter, not at the child, so that they pass through
// `PolyCurveFill`. With `arrowheadsOnly` the line itself is left out. A result of zero counts as
// failure.
UDI_RC CComplexObjFilter::Stroke(const DISPATTRIB& bundle, vek::PathView path, bool arrowheadsOnly) {
    const int drawn =
        COUTL_OutlineShapeEx(this, path.types.data(), path.points.data(), static_cast<uint32_t>(path.size()), &bundle,
                             kOutlineCurveLevel, arrowheadsOnly);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CComplexObjFilter::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                        const CLR_COLORSPEC* color) {
    // With no lens held and no overprint there is nothing to add, so the piece takes the ordinary
    // way.
    if ((!m_pHeldLens && !m_heldScreen.overprint) || !color)
        return IUDI::PolyCurveFill(points, types, count, color);
    const TOV_FILL fill(*color, m_heldScreen);
    const TOV_OUTLINE noOutline;
    DISPATTRIB bundle(&fill, &noOutline, m_pHeldLens);
    const vek::PathView path(points, types, count);
    tagRECT box = VekCrv::GetLooseBBox(path.points);
    // Treated as a full poly-curve, so a lens can bring in compositing. If the child refuses the
    // uniform fill, `ExpandUniformFill` paints into the child and the piece doesn't come back
    // here.
    return OnPolyCurve(UDI_POLYCURVE(&bundle, path, &box));
}

UDI_RC CComplexObjFilter::DrawFillPart(DISPATTRIB& bundle, Figure figure, const Verdict& verdict) {
    // Owns the points of the closed path. `figure.path` is only a view of them, so this has to
    // last until the fill is sent.
    std::optional<VekCrv::Polycurve> closed;
    if (!verdict.fillsPath) {
        closed.emplace(figure.path).CloseOpenSubpaths();
        figure.path = *closed;
    }
    return verdict.drawsFill ? Send(Child(), UDI_POLYCURVE(&bundle, figure.path, figure.box))
                             : ExpandFill(bundle, figure);
}

UDI_RC CComplexObjFilter::DrawDeviceNFillPlates(DISPATTRIB& bundle, Figure figure, const Verdict& verdict) {
    const TOV_FILL& whole = *bundle.GetPrimaryFill();
    for (const TOV_FILL& plate : SplitIntoPlates(whole, ContextOf(*this))) {
        // Every plate starts from a fresh copy of the bundle and differs only in its fill.
        DISPATTRIB part = bundle;
        part.SetSimpleFill(&plate);
        // A two-colour plate is expanded without asking the child. The others follow the lens, or
        // else the verdict given for the whole fill.
        const UDI_RC result = plate.IsMonoBitmap() ? ExpandFill(part, figure)
                              : verdict.lensOnFill ? Send(Child(), UDI_POLYCURVE(&part, figure.path, figure.box))
                                                   : DrawFillPart(part, figure, verdict);
        if (IsFailure(result))
            return result;
    }
    return UDIRC_OK;
}

// Breaks a fill down by its type. Fountain fills are rendered into this filter, so what they
// produce is examined again; the other kinds draw into the child. The bundle must have a fill.
UDI_RC CComplexObjFilter::ExpandFill(const DISPATTRIB& bundle, Figure figure) {
    const TOV_FILL& fill = *bundle.GetPrimaryFill();
    const tagPOINT* points = figure.path.points.data();
    const NODETYPE* types = figure.path.types.data();
    const auto count = static_cast<uint32_t>(figure.path.size());
    const MATRIX matrix = bundle.fillMatrix ? *bundle.fillMatrix : MATRIX();
    switch (fill.GetType()) {
        case TovFillType::Uniform: return ExpandUniformFill(fill.GetUniform().color, figure);
        case TovFillType::Fountain: return RenderFountainFillToImage(this, points, types, count, &bundle, figure.box);
        case TovFillType::PostScript: return ExpandPostScriptFill(fill.GetPostScript(), figure);
        case TovFillType::Hatch:
            return RenderHatchFill(&Child(), GetTopPort(), count, points, types, &bundle, figure.box, &matrix);
        default: break;
    }
    const TOV_TILING* tiling = fill.GetTOVTiling();
    // Only tiled fills are left at this point. One without tiling has nothing to paint and counts
    // as done.
    if (!tiling)
        return UDIRC_OK;
    const uint32_t defaultPlacement = bundle.fillMatrix || fill.GetType() == TovFillType::Texture ? 0 : 1;
    if (!fill.IsMonoBitmap())
        return RenderPatternFillViaRasterPort(&Child(), GetTopPort(), count, points, types, &bundle, figure.box,
                                              &matrix, defaultPlacement);

    // A two-colour tile of this many pixels or more goes piece by piece, as the pictures do.
    constexpr double kLargeTilePixels = 4'000'000;
    const tagSIZE size = GetTileDeviceSize(&Child(), {0, tiling->height - 1, tiling->width - 1, 0});
    // Multiplied as doubles because the product can pass the 32-bit range: 50,000 by 50,000 is 2.5
    // billion. A tile of 2,000 by 2,000 just reaches the limit, while 1,999 by 2,000 stays below
    // it and is drawn in chunks.
    if (double(size.cx) * size.cy >= kLargeTilePixels) {
        RenderBitmapPatternFill(&bundle, &Child(), count, points, types, figure.box, &matrix);
        return UDIRC_OK;
    }
    const vek::RasterPtr tile(
        CBMP_CopyMonoTilingBitmapToRImage(fill.GetMonoBitmap().bitmap, kRasterMono, kRasterTiled));
    if (!tile)
        return UDIRC_FAILED;
    return RenderBitmapFillChunks(&bundle, &Child(), tile.get(), count, points, types, figure.box, &matrix,
                                  defaultPlacement);
}

UDI_RC CComplexObjFilter::ExpandUniformFill(const CLR_COLORSPEC& color, Figure figure) {
    if (CanDraw(Child(), kEffectUniformPathFill))
        return FillPath(Child(), figure.path, color);
    // Clips to the path and paints the figure's box through it. Only what lies in both gets
    // colour: if the path reaches to 120 and the box ends at 100, the paint stops at 100.
    const ScopedClip clip(Child(), figure.path);
    return clip.pushed() ? FillPath(Child(), VekCrv::BuildRectangle(*figure.box), color) : clip.result();
}

UDI_RC CComplexObjFilter::ExpandPostScriptFill(const TOV_PSFILL& fill, Figure figure) {
    if (const ScopedClip clip(ClipPort(), figure.path);
        clip.pushed() && LoadPostScriptFillInterpreter(GetTopPort(), &fill, figure.box))
        return UDIRC_OK;
    return FillPath(Child(), figure.path, CLR_COLORSPEC::MakeRGB(kStandInGray, kStandInGray, kStandInGray));
}
