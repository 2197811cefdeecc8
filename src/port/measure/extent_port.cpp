/*
 * Finds the box that a curve takes up together with its outline. For an outlined curve the port
 * passes itself to the outliner as the drawing target, and the fill and line calls that come back
 * grow `m_extent` instead of painting. Coordinate mapping is left to the owner port when there is
 * one. Boxes of rectangles and images are worked out directly, without that detour.
 */
#include "vekgfx/port/extent_port.h"

#include <algorithm>
#include <cmath>

#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/outline/pen.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/matrix.h"

using namespace VekGfx;
using TamMath::Vector2d;

namespace {

constexpr int kCurveLevel = 1;

/// How far the tip of the sharpest corner that is still mitered lies from the path.
int32_t LongestMiter(const TOV_OUTLINE& outline) {
    // The limit is raised to at least 5 degrees, because the sine in the divisor nears zero for
    // small angles and the miter would grow without bound. With a pen width of 100 and a limit of
    // 60 degrees, the miter is 100 / sin 30° = 200, and its tip lies 100 from the path.
    constexpr double kSharpestDegrees = 5;
    const double degrees = std::max(TamMath::DRAWANGLE::ToDegrees(outline.GetMiterLimit()), kSharpestDegrees);
    const double miter = COUTL_GetPenWidthFromOutline(&outline) / std::sin(degrees * kOutlineRadiansPerDegree / 2);
    return vek::Saturate(std::ceil(miter / 2));
}

}  // namespace

UDI_RC CUDIExtent::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (id == UDIMSG_POLYCURVE)
        return Dispatch<UDIMSG_POLYCURVE>(payload, this, &CUDIExtent::OnPolyCurve);
    return CUDIGlue::ObjectConductor(id, payload);
}

UDI_RC CUDIExtent::OnPolyCurve(const UDI_POLYCURVE& shape) {
    // `bbox2` is where the answer goes, so without it there is nothing to do.
    if (!shape.bbox2)
        return UDIRC_OK;
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(shape.attrib);
    // Without a visible outline the path's own box is enough: the one supplied with the shape or,
    // failing that, the loose box of its points.
    if (!outline || outline->IsNone()) {
        *shape.bbox2 = CornersToDevice(shape.bbox ? *shape.bbox : VekCrv::GetLooseBBox(shape.Path().points));
        return UDIRC_OK;
    }

    // The extent is emptied for each shape, or the box of the previous one would be joined to it.
    // When outlining fails, `bbox2` keeps its old value.
    m_extent = TamMath::kEmptyRect;
    if (!COUTL_OutlineShape(this, shape.nodeTypes, shape.points, shape.count, outline, kCurveLevel))
        return UDIRC_FAILED;
    *shape.bbox2 = m_extent;
    return UDIRC_OK;
}

UDI_RC CUDIExtent::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC*) {
    TamMath::UnionRect(m_extent, TamMath::GetPointsBBox({points, count}));
    return UDIRC_OK;
}

UDI_RC CUDIExtent::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return PolyFill(points, count, color);
}

// Node types are ignored, so control points count like corners and the box may be larger than the
// curve itself.
UDI_RC CUDIExtent::PolyCurveFill(const tagPOINT* points, const NODETYPE*, uint32_t count, const CLR_COLORSPEC* color) {
    return PolyFill(points, count, color);
}

UDI_RC CUDIExtent::PolyCurveLine(const tagPOINT* points, const NODETYPE*, uint32_t count, const CLR_COLORSPEC* color) {
    return PolyFill(points, count, color);
}

void CUDIExtent::LogToDev(size_t count, const Vector2d* from, Vector2d* to) {
    m_owner ? m_owner->LogToDev(count, from, to) : IUDI::LogToDev(count, from, to);
}

void CUDIExtent::LogToDev(int count, const tagPOINT* from, tagPOINT* to) const {
    m_owner ? m_owner->LogToDev(count, from, to) : IUDI::LogToDev(count, from, to);
}

void CUDIExtent::DevToLog(size_t count, const Vector2d* from, Vector2d* to) {
    m_owner ? m_owner->DevToLog(count, from, to) : IUDI::DevToLog(count, from, to);
}

void CUDIExtent::DevToLog(int count, const tagPOINT* from, tagPOINT* to) const {
    m_owner ? m_owner->DevToLog(count, from, to) : IUDI::DevToLog(count, from, to);
}

// Widens the rectangle on all sides by the longest possible miter, whatever corners the path
// really has, so the result may exceed what is painted. Without an outline it is only mapped to
// the device.
UDI_RC CUDIExtent::AdjustBBox(const TOV_OUTLINE* outline, const tagRECT* rect, tagRECT* out) {
    if (!rect || !out)
        return UDIRC_BADPARAM;
    const int32_t reach = outline ? LongestMiter(*outline) : 0;
    *out = CornersToDevice(TamMath::Inflated(*rect, reach, reach));
    return UDIRC_OK;
}

// Only the crop rectangle and the matrix decide the box; the attributes and the image rectangle
// are not used.
UDI_RC CUDIExtent::DrawImage(const DISPATTRIB*, const tagRECT*, const tagRECT* cropRect, const MATRIX* matrix,
                             tagRECT* out) {
    if (!out)
        return UDIRC_FAILED;
    if (!cropRect)
        return UDIRC_BADPARAM;
    *out = CornersToDevice(TamMath::GetTransformedBBox(*cropRect, matrix ? *matrix : MATRIX()));
    return UDIRC_OK;
}

// Unlike the box form of `LogToDev`, this leaves the corners in the order in which they fall.
tagRECT CUDIExtent::CornersToDevice(const tagRECT& rect) const {
    tagPOINT corners[] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    LogToDev(2, corners, corners);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}
