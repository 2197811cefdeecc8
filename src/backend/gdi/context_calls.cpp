/*
 * Carries a whole mapping into and out of a device context, and fills polygons with a brush that
 * it takes over.
 */
#include "backend/gdi/context_calls.h"

#include "vekplatform/dc/cgi.h"

namespace VekGfx::gdi {

void SetMapping(__CGIDC* dc, const UDX_MAP_MODE& mapping) {
    CgiSetWindowOrg(dc, mapping.logicalOrigin.x, mapping.logicalOrigin.y);
    CgiSetWindowExt(dc, mapping.logicalExtent.cx, mapping.logicalExtent.cy);
    CgiSetViewportOrg(dc, mapping.deviceOrigin.x, mapping.deviceOrigin.y);
    CgiSetViewportExt(dc, mapping.deviceExtent.cx, mapping.deviceExtent.cy);
}

UDX_MAP_MODE GetMapping(const __CGIDC* dc) {
    // The order must follow the fields of UDX_MAP_MODE, as the braces fill them by position.
    return {CgiGetWindowOrg(dc), CgiGetWindowExt(dc), CgiGetViewportOrg(dc), CgiGetViewportExt(dc)};
}

UDI_RC FillPolygon(__CGIDC* dc, HBRUSH brush, std::span<const tagPOINT> points) {
    if (!brush)
        return UDIRC_FAILED;
    const HPEN pen = CgiSelectPen(dc, CgiGetStockPen(NULL_PEN));
    const HBRUSH displaced = CgiSelectBrush(dc, brush);
    const bool drawn = CgiPolygonNew(dc, points);
    CgiSelectBrush(dc, displaced);
    CgiSelectPen(dc, pen);
    // The brush is deleted only after the old one is selected back, because GDI does not delete a
    // brush that is still selected.
    CgiDeleteBrush(brush);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

}  // namespace VekGfx::gdi
