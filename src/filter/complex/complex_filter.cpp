// The complex-object filter's dispatch, and its decision whether a shape can go down whole.
#include "filter/complex/complex_filter.h"

#include "filter/complex/attributes.h"
#include "port/send.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/outline/open_subpath.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/polycurve.h"

using namespace VekGfx;
using namespace VekGfx::complex;

namespace {

// The shape comes by value, so pointing its attributes at the local copy leaves the caller's
// message alone. Both `bundle` and `fill` have to last until `Send` returns. `shape.attrib` is
// dereferenced unchecked, so callers test it for null first.
template <typename Shape>
UDI_RC SendWithFill(IUDI& port, Shape shape, const TOV_FILL& fill) {
    DISPATTRIB bundle = *shape.attrib;
    bundle.SetSimpleFill(&fill);
    shape.attrib = &bundle;
    return Send(port, shape);
}

}  // namespace

UDI_RC CComplexObjFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using F = CComplexObjFilter;
    using T = ComplexText;
    // Text formats are only passed on: with nobody to take them, there is nothing left to do.
    if (!GetChildPort())
        return id == UDIMSG_BEGINPARAGRAPH || id == UDIMSG_CHARINFO ? UDIRC_OK : UDIRC_NOTHANDLED;
    // From here on a child exists. The handlers rely on this, because `Child()` dereferences
    // `GetChildPort()` without a test.
    switch (id) {
        case UDIMSG_BSPLINE: return Dispatch<UDIMSG_BSPLINE>(payload, this, &F::OnBSpline);
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &F::OnPolyCurve);
        case UDIMSG_RECTANGLE: return Dispatch<UDIMSG_RECTANGLE>(payload, this, &F::OnRectangle);
        case UDIMSG_ELLIPSE: return Dispatch<UDIMSG_ELLIPSE>(payload, this, &F::OnEllipse);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &F::OnImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &F::OnMeshObject);
        // Both metafile messages share one handler, which needs the id to ask the child about the
        // matching capability and to forward the message unchanged.
        case UDIMSG_PLAYMETAFILE:
        case UDIMSG_PLAYENHMETAFILE: return OnPlayMetafile(id, payload);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, &m_text, &T::OnBeginTextGroup);
        case UDIMSG_ENDTEXTGROUP: return m_text.OnEndTextGroup();
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, &m_text, &T::OnSetTextStyle);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, &m_text, &T::OnDrawChars);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, &m_text, &T::OnSimpleText);
        case UDIMSG_BEGINPARAGRAPH: return Dispatch<UDIMSG_BEGINPARAGRAPH>(payload, &m_text, &T::OnBeginParagraph);
        case UDIMSG_CHARINFO: return Dispatch<UDIMSG_CHARINFO>(payload, &m_text, &T::OnCharInfo);
        default: return IUDI::ObjectConductor(id, payload);
    }
}

IUDI& CComplexObjFilter::ClipPort() {
    IUDI* manager = GetTopPort()->GetFilter(UDIPORT_CLIPMGR);
    return manager ? *manager : Child();
}

// Asks first, so nothing is inserted while the child already draws the lens. The new filter goes
// between the bottom port and its parent. If that parent is this filter, `Child()` is a different
// port afterwards, so don't keep a reference to the child across this call. When the maker returns
// null the chain stays as it was, and the caller isn't told.
void CComplexObjFilter::EnsureCompositing(const TOV_LENS* lens) {
    if (CanDrawBitmapLens(Child(), lens))
        return;
    if (std::unique_ptr<IUDI> filter = m_makeFilter({UDIPORT_BITMAPFILTER}))
        GetBottomPort()->GetParentPort()->InsertChildPort(filter.release());
}

// An absent fill or outline keeps the default `drawsFill` or `drawsOutline` of true, so something
// that isn't there never forces a shape apart. `fillsPath` isn't decided here, since that takes
// the path; `OnPolyCurve` sets it.
CComplexObjFilter::Verdict CComplexObjFilter::Examine(const DISPATTRIB& bundle) {
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    Verdict verdict{.hasFill = Paints(fill),
                    .hasOutline = TOVOutlineDraws(outline),
                    .lensOnFill = CoversFill(bundle.GetPrimaryLens()),
                    .lensOnOutline = CoversOutline(bundle.GetPrimaryLens())};
    if (verdict.hasOutline) {
        verdict.drawsOutline = CanDraw(Child(), *outline);
        verdict.wantsOutlinePlates = outline->IsDeviceN() && CanDraw(Child(), kEffectNeedsDeviceNExpanded);
        // Arrowheads are singled out only when the child draws the line itself. Otherwise the
        // whole outline is expanded, arrowheads included.
        verdict.wantsArrowheads =
            verdict.drawsOutline && outline->HasArrowheads() && AskFlag(Child(), kReqWantsArrowheadsExpanded);
    }
    if (verdict.hasFill) {
        verdict.drawsFill = CanDraw(Child(), *fill);
        verdict.wantsFillPlates = fill->IsDeviceN() && CanDraw(Child(), kEffectNeedsDeviceNExpanded, &bundle);
    }
    return verdict;
}

/// A shape that is transparent throughout stays whole: either the back end draws it, or it is composited as one.
bool CComplexObjFilter::TakesWholeWithLens(const TOV_LENS& lens, const Verdict& verdict) {
    // Whatever the shape has must lie under the lens. With a fill and an outline, a lens aimed
    // only at the fill gives false; with an outline alone, a lens on the outline is enough.
    const bool covered = (verdict.lensOnFill || !verdict.hasFill) && (verdict.lensOnOutline || !verdict.hasOutline);
    if (!covered || verdict.wantsArrowheads || verdict.wantsFillPlates || verdict.wantsOutlinePlates)
        return false;
    // When the bottom port can't draw the lens, the shape is composited in any case, so it stays
    // whole even if the child refused its fill or outline.
    return (verdict.drawsFill && verdict.drawsOutline) || !CanDrawBitmapLens(*GetBottomPort(), &lens);
}

// Sends the curve whole if the child takes everything about it, and otherwise hands it to
// `DrawInParts`. Converted splines, the backdrops of one-bit images and the pieces of expanded
// outlines come through here as well.
UDI_RC CComplexObjFilter::OnPolyCurve(const UDI_POLYCURVE& received) {
    if (!received.attrib)
        return Send(Child(), received);
    const DISPATTRIB& bundle = *received.attrib;
    // Examined before `EnsureCompositing` can change the chain, so the verdict describes the child
    // as it was when the shape arrived.
    Verdict verdict = Examine(bundle);
    if (const TOV_LENS* lens = bundle.GetPrimaryLens(); IsBitmapLens(lens)) {
        EnsureCompositing(lens);
        if (TakesWholeWithLens(*lens, verdict))
            return Send(Child(), received);
    }

    const vek::PathView path = received.Path();
    const UDI_POLYCURVE shape(received.attrib, path, received.bbox, received.bbox2);
    // Also true for a shape without an outline, because `drawsOutline` then keeps its default.
    // That is why the branch without a fill tests the outline pointer separately.
    const bool plainOutline =
        verdict.drawsOutline && !verdict.wantsArrowheads && !verdict.wantsOutlinePlates && !verdict.lensOnOutline;
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    if (!verdict.hasFill) {
        const bool passes = plainOutline && bundle.GetPrimaryOutline();
        return passes ? Send(Child(), shape) : DrawInParts(shape, bundle, nullptr, verdict);
    }
    // Leaves before the tiles are resized and before open paths are looked at: a fill under a lens
    // goes down with its path and tile sizes as they came.
    if (verdict.lensOnFill)
        return DrawInParts(shape, bundle, fill, verdict);

    // Declared out here because `fill` and the bundle passed on below may refer to them until the
    // function returns.
    std::optional<DISPATTRIB> resized;
    std::unique_ptr<TOV_FILL> absolute;
    // A fill matrix rules the resizing out. Otherwise the percentages refer to the shape's box or,
    // failing that, to the tight box of the path: tiles of 50 percent in a box 200 wide become 100
    // wide.
    if (!bundle.fillMatrix && fill->GetTOVTiling()) {
        const tagRECT box = shape.bbox ? *shape.bbox : VekCrv::GetTightBBox(path);
        if (const std::optional<TOV_FILL> tiles = MakeAbsoluteTileFill(fill, &box)) {
            absolute = std::make_unique<TOV_FILL>(*tiles);
            // The question concerns the original fill, so it has to come before `fill` is
            // redirected. A child that draws relative tiles still gets the original bundle; only a
            // child that doesn't, or a fill that must be expanded, gets the absolute size.
            if (!verdict.drawsFill || !CanDraw(Child(), kEffectRelativeTiles, fill))
                resized.emplace(bundle).SetSimpleFill(absolute.get());
            fill = absolute.get();
        }
    }
    // The path is searched for open subpaths only if the child can't fill them. When false,
    // `DrawFillPart` closes the path before filling it.
    verdict.fillsPath = CanDraw(Child(), kEffectOpenPathFill, fill) ||
                        !HasOpenSubpath(path.types.data(), static_cast<int>(path.size()));
    if (plainOutline && verdict.drawsFill && verdict.fillsPath && !verdict.wantsFillPlates)
        return resized ? SendWithFill(Child(), shape, *fill) : Send(Child(), shape);
    return DrawInParts(shape, resized ? *resized : bundle, fill, verdict);
}

// Keeps a rectangle or ellipse as a primitive when the child draws its attributes, and otherwise
// calls `convert` to turn it into a curve. `convert` runs at most once, and its result becomes the
// answer.
template <typename Shape, typename Convert>
UDI_RC CComplexObjFilter::OnPrimitive(const Shape& shape, Convert convert) {
    if (!shape.attrib)
        return Send(Child(), shape);
    const TOV_FILL* fill = shape.attrib->GetPrimaryFill();
    // Has to come before the questions below, because it may mark very small tiles as relative in
    // the fill itself, which `HasRelativeTiles` then reads.
    const std::optional<TOV_FILL> absolute = MakeAbsoluteTileFill(fill, shape.bbox);
    const Verdict verdict = Examine(*shape.attrib);
    if (!verdict.drawsFill || !verdict.drawsOutline || verdict.wantsFillPlates || verdict.wantsOutlinePlates)
        return convert();
    if (HasRelativeTiles(fill) && !CanDraw(Child(), kEffectRelativeTiles, fill)) {
        // Without a box the curve sizes the tiles on the box of its own geometry.
        return absolute ? SendWithFill(Child(), shape, *absolute) : convert();
    }
    return Send(Child(), shape);
}

UDI_RC CComplexObjFilter::OnRectangle(const UDI_RECTANGLE& r) {
    // The curve is built for this filter and not for the child, so that its attributes can be
    // examined and taken apart as a poly-curve.
    return OnPrimitive(r, [&] {
        return CBEZ_RenderRectangle(this, r.attrib, r.centerX, r.centerY, r.width, r.height, r.cornerRadius, r.rotation,
                                    r.bbox, r.bbox2);
    });
}

UDI_RC CComplexObjFilter::OnEllipse(const UDI_ELLIPSE& e) {
    return OnPrimitive(e, [&] {
        return CBEZ_RenderEllipse(this, e.attrib, e.centerX, e.centerY, e.width, e.height, e.startAngle, e.endAngle,
                                  e.pie, e.rotation, e.bbox, e.bbox2);
    });
}

// Answers whether the spline can go down unconverted. It isn't a pure question: for a bitmap lens
// that covers everything the spline has, it may insert the compositing filter.
bool CComplexObjFilter::TakesSpline(const UDI_BSPLINE& spline) {
    if (!CanDraw(Child(), kEffectBSpline))
        return false;
    if (!spline.attrib)
        return true;
    const Verdict verdict = Examine(*spline.attrib);
    if (!verdict.drawsFill || !verdict.drawsOutline)
        return false;
    if (IsBitmapLens(spline.attrib->GetPrimaryLens())) {
        // A lens over only one of fill and outline needs the two drawn apart, which happens only
        // after conversion to a curve.
        if ((verdict.hasFill && !verdict.lensOnFill) || (verdict.hasOutline && !verdict.lensOnOutline))
            return false;
        EnsureCompositing(nullptr);
    }
    return !verdict.hasFill || spline.closed || CanDraw(Child(), kEffectOpenPathFill, spline.attrib->GetPrimaryFill());
}

UDI_RC CComplexObjFilter::OnBSpline(const UDI_BSPLINE& spline) {
    if (TakesSpline(spline)) {
        // With a fill matrix the fill is treated as absent, so its tiles are neither resized nor
        // checked, as in `OnPolyCurve`.
        const TOV_FILL* fill = spline.attrib && !spline.attrib->fillMatrix ? spline.attrib->GetPrimaryFill() : nullptr;
        const std::optional<TOV_FILL> absolute = MakeAbsoluteTileFill(fill, spline.bbox);
        if (!HasRelativeTiles(fill) || CanDraw(Child(), kEffectRelativeTiles, fill))
            return Send(Child(), spline);
        if (absolute)
            return SendWithFill(Child(), spline, *absolute);
        // Without a box the converted curve sizes the tiles on its own geometry.
    }
    const VekCrv::Polycurve curve = VekCrv::ConvertBSplineToBezier(static_cast<int>(spline.count), spline.closed != 0,
                                                                   spline.controlPoints, spline.knots);
    const vek::PathView path = curve;
    // The view points into `curve`, which therefore has to live through this call. A conversion
    // that yields no points counts as a failure.
    return path.size() == 0 ? UDIRC_FAILED : OnPolyCurve(UDI_POLYCURVE(spline.attrib, path, spline.bbox, spline.bbox2));
}

UDI_RC CComplexObjFilter::OnPlayMetafile(UDIMSG_TYPE id, void* payload) {
    const uint32_t effect = id == UDIMSG_PLAYMETAFILE ? kEffectMetafile : kEffectEnhancedMetafile;
    // A child that plays this kind of file gets the message untouched, so the payload is tested
    // for null only when the file has to be played here.
    if (Child().CanDoEffect(effect, nullptr))
        return IUDI::ObjectConductor(id, payload);
    const auto* metafile = static_cast<const UDI_METAFILE*>(payload);
    if (!metafile)
        return UDIRC_BADPARAM;
    // The player takes classic and enhanced files alike, and draws straight into the child.
    return WMF2UDI_PlayWMFFromFileName(&Child(), metafile->path, metafile->target, 1) == 0 ? UDIRC_OK : UDIRC_FAILED;
}
