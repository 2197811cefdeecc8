// The skeletal filter.
#include "filter/skeletal/skeletal_filter.h"

#include "filter/image_placement.h"
#include "filter/skeletal/bent_image.h"
#include "port/polygon_set.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/clip/subpaths.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/math/rect.h"

using namespace TamMath;
using namespace VekGfx;
using ColorSystem::ColorContext;
using VekCrv::Polycurve;

namespace {

/// The room round a bent image, as a share of its size.
constexpr double kImageMargin = 0.1;

/// Makes the two subpaths of a ring run against each other, so that its hole survives a union.
void OpposeRingWindings(Polycurve& path) {
    const std::vector<vek::Subpath> subpaths = path.GetSubPaths(3);
    if (subpaths.size() != 2)
        return;
    // Equal signs mean that both run the same way round, so the first is reversed in place; areas
    // of 50 and -20 are left alone.
    if ((VekCrv::GetPolygonArea(subpaths[0].points) > 0) == (VekCrv::GetPolygonArea(subpaths[1].points) > 0))
        CLPReverseWinding(path.GetPoints(), path.GetNodeTypes(), static_cast<int>(subpaths[0].size()));
}

/// The edge of what `area` covers; `area` itself when that cannot be found.
Polycurve SelfUnion(Polycurve area) {
    CPolygonSet set;
    set.AddPolyline(area);
    if (area.empty() || !set.Weld(kClipUnion))
        return area;
    area = set.polycurve();
    // Open pieces in the welded result are closed with straight segments, so that what goes back
    // is again the edge of an area.
    if (area.ContainsOpenSubpaths())
        area.JoinClosestPairsAddingLineSegments();
    return area;
}

/// In a tight bend a shape folds over itself, and its outline must not show inside the fold.
Polycurve MapOutlined(Polycurve path, const StrokeMapping& mapping) {
    // Open subpaths enclose nothing to unite, so they are taken out before the union, mapped by
    // themselves and appended unwelded.
    const Polycurve open = path.ExtractOpenSubpaths();
    Polycurve mapped = SelfUnion(mapping.Map(path));
    mapped.PushBack(mapping.Map(open));
    return mapped;
}

tagRECT WithMargin(tagRECT box) {
    box.left = vek::Saturate(box.left - GetRectWidth(box) * kImageMargin);
    box.right = vek::Saturate(box.right + GetRectWidth(box) * kImageMargin);
    box.bottom = vek::Saturate(box.bottom - GetRectHeight(box) * kImageMargin);
    box.top = vek::Saturate(box.top + GetRectHeight(box) * kImageMargin);
    return box;
}

}  // namespace

CSkeletalFilter::CSkeletalFilter(const tagRECT& pictureRect, double widthScale, double rangeStart, double rangeEnd)
    : m_mapping{.pictureRect = pictureRect, .widthScale = widthScale} {
    // Bounds outside the unit range fall back one by one: -1 and 0.5 give 0 to 0.5. If the two are
    // not in rising order, as with 0.8 and 0.5, neither is stored and the mapping keeps its own
    // defaults.
    const double start = rangeStart >= 0 && rangeStart < 1 ? rangeStart : 0;
    const double end = rangeEnd > 0 && rangeEnd <= 1 ? rangeEnd : 1;
    if (start < end) {
        m_mapping.rangeStart = start;
        m_mapping.rangeEnd = end;
    }
}

UDI_RC CSkeletalFilter::SetStroke(const CCrvStroke* stroke) {
    if (!stroke)
        return UDIRC_BADPARAM;
    // The pointer is kept, not a copy, so the stroke has to outlive the drawing done through this
    // filter. A null stroke leaves the earlier one in place.
    m_mapping.stroke = stroke;
    return UDIRC_OK;
}

int CSkeletalFilter::CanDoEffect(uint32_t effect, void* argument) {
    switch (effect) {
        // Denied whatever the ports below could do, because text that went down as text would not
        // follow the stroke.
        case kEffectFilledText:
        case kEffectOutlinedText:
        case kEffectPatternedText:
        case kEffectTextStream: return 0;
        case kEffectNeedsTransformedShapes: return 1;
        default: return IUDI::CanDoEffect(effect, argument);
    }
}

UDI_RC CSkeletalFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using T = CSkeletalFilter;
    // The text state and the frames are the filter's own, with a child below it or not.
    switch (id) {
        case UDIMSG_TEXTFRAME: return UDIRC_OK;
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, &m_text, &GlyphText::BeginGroup);
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, &m_text, &GlyphText::SetStyle);
        case UDIMSG_ENDTEXTGROUP: return m_text.EndGroup();
        default: break;
    }
    if (!GetChildPort())
        return UDIRC_NOTHANDLED;

    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &T::OnPolyCurve);
        case UDIMSG_RECTANGLE:
            // `Dispatch` is not used here, so the null test has to come before the payload is
            // dereferenced.
            return payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_RECTANGLE>(payload)) : UDIRC_BADPARAM;
        case UDIMSG_ELLIPSE:
            return payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_ELLIPSE>(payload)) : UDIRC_BADPARAM;
        case UDIMSG_BSPLINE: return Dispatch<UDIMSG_BSPLINE>(payload, this, &T::OnBSpline);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &T::OnImage);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &T::OnDrawChars);
        case UDIMSG_SIMPLETEXT:
            return payload ? SendAsTextObject(*this, *PayloadOf<UDIMSG_SIMPLETEXT>(payload)) : UDIRC_BADPARAM;
        default: return IUDI::ObjectConductor(id, payload);
    }
}

UDI_RC CSkeletalFilter::OnPolyCurve(const UDI_POLYCURVE& source) {
    // The windings are set on a copy and before the mapping, since the union in `MapOutlined`
    // would otherwise fill a ring whose two contours run the same way.
    Polycurve path(source.Path());
    OpposeRingWindings(path);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(source.attrib);
    // The union is kept for closed shapes with an outline: a fill without one shows no edge inside
    // a fold, and open paths cover no area.
    const bool isOutlinedArea = outline && !outline->IsNone() && path.ContainsClosedSubpaths();
    const Polycurve mapped = isOutlinedArea ? MapOutlined(path, m_mapping) : m_mapping.Map(path);
    // A shape for which the mapping gives nothing goes down unbent with its original box, rather
    // than being lost.
    if (mapped.empty())
        return SendDown(*this, UDI_POLYCURVE(source.attrib, path, source.bbox, source.bbox2));
    // The old box no longer fits the bent points, so it is taken afresh; `bbox2` passes on as it
    // came.
    tagRECT box = VekCrv::GetLooseBBox(mapped.points());
    return SendDown(*this, UDI_POLYCURVE(source.attrib, mapped, &box, source.bbox2));
}

UDI_RC CSkeletalFilter::OnBSpline(const UDI_BSPLINE& source) {
    const Polycurve curve = VekCrv::ConvertBSplineToBezier(vek::Saturate(source.count), source.closed != 0,
                                                           source.controlPoints, source.knots);
    // Going through `OnPolyCurve` gives a spline the same winding, union and fallback treatment as
    // other curves.
    return curve.empty() ? UDIRC_FAILED : OnPolyCurve(UDI_POLYCURVE(source.attrib, curve, source.bbox, source.bbox2));
}

UDI_RC CSkeletalFilter::OnImage(const UDI_IMAGE& source) {
    const std::optional<RIPImagePlacement> placement = PlacementOf(source);
    if (!placement || !source.image)
        return UDIRC_FAILED;
    const Polycurve frame = m_mapping.Map(placement->Frame());
    // Unlike a curve, an image that cannot be mapped is not sent unbent; the call fails.
    if (frame.empty())
        return UDIRC_FAILED;

    const tagRECT area = WithMargin(VekCrv::GetLooseBBox(frame.points()));
    const ColorContext* context = AskColorContext(*this);
    const udi::ImagePtr bent = BendImage(*source.image, *placement, m_mapping, area, AskDeviceSize(*this, area),
                                         context ? *context : ColorContext::GetApplicationDefaultColorContext());
    if (!bent)
        return UDIRC_FAILED;

    // The rectangle starts at the origin and the matrix moves it back: an area from 500 to 800
    // across gives 0 to 300 and a shift of 500. The negation is done in 64 bits, as INT32_MIN has
    // no int32 opposite.
    tagRECT rect = Translated(area, -int64_t{area.left}, -int64_t{area.bottom});
    MATRIX matrix = ConstructTranslationMatrix(area.left, area.bottom);
    // The result has colours of its own, whatever the source had.
    const uint32_t kind = source.kind <= kImageKindOneBit ? kImageKindOrdinary : source.kind;
    // `bent` borrows the tint list of `source.image` and is released on return, so the child has
    // to be done with it by the end of this call.
    return UDIDrawImage(GetChildPort(), source.attrib, bent.get(), kind, &rect, &matrix, &rect, source.bbox,
                        source.fileId, nullptr);
}
