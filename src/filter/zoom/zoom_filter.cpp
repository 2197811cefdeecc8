// The zoom filter: dispatch, questions and coordinate mappings.
#include "filter/zoom/zoom_filter.h"

#include <algorithm>

#include "port/brackets.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekplatform/math/rect.h"

using namespace TamMath;
using namespace VekGfx;

namespace {

// Clip shapes are asked about as poly curves. An id without an entry gives nothing, and
// ChildTransforms then keeps the message in this filter.
std::optional<udi::TransformedShape> TransformedShapeOf(UDIMSG_TYPE id) {
    switch (id) {
        case UDIMSG_POLYCURVE:
        case UDIMSG_CLIPSHAPE: return udi::TransformedShape::PolyCurve;
        case UDIMSG_RECTANGLE: return udi::TransformedShape::Rectangle;
        case UDIMSG_ELLIPSE: return udi::TransformedShape::Ellipse;
        case UDIMSG_TEXTFRAME: return udi::TransformedShape::TextFrame;
        default: return std::nullopt;
    }
}

}  // namespace

// `m_inverse` starts as a copy of the zoom, and Invert() turns it round in place while
// `m_invertible` is initialised. This relies on the order in which the header declares the
// members.
CZoomFilter::CZoomFilter(const MATRIX& zoom, bool hasOwner, void* owner, bool mayHandOff)
    : m_zoom(zoom),
      m_inverse(zoom),
      m_invertible(m_inverse.Invert()),
      m_hasOwner(hasOwner),
      m_owner(owner),
      m_mayHandOff(mayHandOff) {}

// Mapping mode is denied here without asking further, even if the child would offer it.
int CZoomFilter::CanDoEffect(uint32_t effect, void* argument) {
    return effect == UDIEFFECT_MAPPINGMODE ? 0 : IUDI::CanDoEffect(effect, argument);
}

UDI_RC CZoomFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    // Stands before the null test on the payload, so that a lens whose key is null is recognised
    // as well. Once `m_active` is false, the same message falls into the branch below and is
    // passed on.
    if (id == UDIMSG_REMOVELENSLAYER && IsZooming() && m_hasOwner && payload == m_owner)
        m_active = false;
    if (!IsZooming() || !payload || !GetChildPort())
        return IUDI::ObjectConductor(id, payload);

    if (ChildTransforms(id)) {
        // The transform is in force for this one message, whose payload goes down unzoomed.
        // Rewriting the payload as well would zoom it twice.
        const ScopedTransform transform(*GetChildPort(), m_zoom, CloseIf::Always);
        return IUDI::ObjectConductor(id, payload);
    }
    const std::optional<UDI_RC> result = Rewrite(id, payload);
    return result ? *result : IUDI::ObjectConductor(id, payload);
}

// The child must both transform this kind of shape and not ask for shapes that are transformed
// already. If either fails, Rewrite does the work.
bool CZoomFilter::ChildTransforms(UDIMSG_TYPE id) {
    const std::optional<udi::TransformedShape> shape = TransformedShapeOf(id);
    return m_mayHandOff && shape && ChildCanDraw(*this, UDIEFFECT_GLOBALTRANSFO, &*shape) &&
           !ChildCanDraw(*this, kEffectNeedsTransformedShapes);
}

// Relies on ObjectConductor having ruled out a null payload and a missing child.
std::optional<UDI_RC> CZoomFilter::Rewrite(UDIMSG_TYPE id, void* payload) {
    using Z = CZoomFilter;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &Z::OnPolyCurve);
        case UDIMSG_RECTANGLE: return Dispatch<UDIMSG_RECTANGLE>(payload, this, &Z::OnRectangle);
        case UDIMSG_ELLIPSE: return Dispatch<UDIMSG_ELLIPSE>(payload, this, &Z::OnEllipse);
        case UDIMSG_STAR: return Dispatch<UDIMSG_STAR>(payload, this, &Z::OnStar);
        case UDIMSG_CURVYGON: return Dispatch<UDIMSG_CURVYGON>(payload, this, &Z::OnCurvygon);
        case UDIMSG_MEGAGON: return Dispatch<UDIMSG_MEGAGON>(payload, this, &Z::OnMegagon);
        case UDIMSG_CLIPSHAPE: return Dispatch<UDIMSG_CLIPSHAPE>(payload, this, &Z::OnClipShape);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &Z::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &Z::OnPolyCurveImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &Z::OnMeshObject);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &Z::OnTextGroup);
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &Z::OnTextStyle);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, this, &Z::OnSimpleText);
        default: return RewriteStructure(id, payload);
    }
}

// Null points give an empty vector whatever the count. The result is a copy, so the sender's
// points stay as they were.
std::vector<tagPOINT> CZoomFilter::Zoomed(const tagPOINT* points, size_t count) const {
    std::vector<tagPOINT> zoomed(points, points + (points ? count : 0));
    m_zoom.TransformPoints(zoomed);
    return zoomed;
}

// The requests differ on a null argument: the clip box and the area image answer 0, while the
// visibility question is passed on.
int64_t CZoomFilter::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case UDIREQ_GETCLIPBOX: return a && GetClipBox(*static_cast<tagRECT*>(a));
        case UDIREQ_RECTVISIBLE: return a ? IsRectVisible(*static_cast<const tagRECT*>(a)) : IUDI::Request(id, a, b);
        case kReqAreaImage: return a && GetAreaImage(*static_cast<udi::AreaImageRequest*>(a));
        default: return IUDI::Request(id, a, b);
    }
}

bool CZoomFilter::GetClipBox(tagRECT& box) {
    if (!m_invertible || !GetChildPort() || !IUDI::Request(UDIREQ_GETCLIPBOX, &box, nullptr))
        return false;
    // The child answers in zoomed coordinates, and the inverse leads back. Under a rotation this
    // is the box around the turned box, so it may be larger than the clip itself.
    box = GetTransformedBBox(box, m_inverse);
    return true;
}

int64_t CZoomFilter::IsRectVisible(const tagRECT& rect) {
    tagRECT asked = IsZooming() ? Zoomed(rect) : Upward(rect);
    return static_cast<int32_t>(IUDI::Request(UDIREQ_RECTVISIBLE, &asked, nullptr));
}

bool CZoomFilter::GetAreaImage(udi::AreaImageRequest& request) {
    if (!m_invertible || !GetChildPort())
        return false;
    // The area goes down through the zoom and the extent comes back through the inverse. With a
    // zoom that doubles, an area from 10 to 20 is asked for as 20 to 40, and an extent from 20 to
    // 40 is reported as 10 to 20.
    const tagRECT area =
        request.area ? GetTransformedBBox(*request.area, m_active ? m_zoom : IdentityMatrix) : tagRECT{};
    tagRECT extent{};
    // What the caller left null stays null in the question. The caller's request is written to
    // only after the child has succeeded.
    udi::AreaImageRequest asked{request.area ? &area : nullptr, request.extent ? &extent : nullptr, request.mode,
                                request.image};
    if (!IUDI::Request(kReqAreaImage, &asked, nullptr))
        return false;
    if (request.extent)
        *request.extent = GetTransformedBBox(extent, m_active ? m_inverse : IdentityMatrix);
    request.image = asked.image;
    return true;
}

void CZoomFilter::LogToDev(size_t count, const Vector2d* from, Vector2d* to) {
    if (!IsZooming())
        return IUDI::LogToDev(count, from, to);
    // The zoom comes first, and the base class then maps the result in place. Swapping the two
    // would apply the zoom to device coordinates.
    std::transform(from, from + count, to, [this](Vector2d p) { return m_zoom.TransformPoint(p); });
    IUDI::LogToDev(count, to, to);
}

void CZoomFilter::LogToDev(int count, const tagPOINT* from, tagPOINT* to) const {
    if (!IsZooming() || count <= 0)
        return IUDI::LogToDev(count, from, to);
    std::transform(from, from + count, to, [this](tagPOINT p) { return m_zoom.TransformPoint(p); });
    IUDI::LogToDev(count, to, to);
}

void CZoomFilter::DevToLog(size_t count, const Vector2d* from, Vector2d* to) {
    // The steps of LogToDev in reverse: first back from the device, then back through the zoom.
    // Without an inverse the points stay in zoomed coordinates.
    IUDI::DevToLog(count, from, to);
    if (IsZooming() && m_invertible && to)
        m_inverse.TransformPoints({to, count});
}

void CZoomFilter::DevToLog(int count, const tagPOINT* from, tagPOINT* to) const {
    IUDI::DevToLog(count, from, to);
    // A negative count would turn into a huge size_t, so it has to be ruled out before the cast.
    if (IsZooming() && m_invertible && to && count > 0)
        m_inverse.TransformPoints({to, static_cast<size_t>(count)});
}
