/*
 * Copies a mapping between a device context and a UDX_MAP_MODE, one origin or extent per call, so
 * that what GetMapping read can be put back with SetMapping.
 */
#include "backend/gdi/context_mapping.h"

#include "vekplatform/dc/cgi.h"

namespace VekGfx::gdi {

void SetMapping(__CGIDC* dc, const UDX_MAP_MODE& mapping) {
    CgiSetWindowOrg(dc, mapping.logicalOrigin.x, mapping.logicalOrigin.y);
    CgiSetWindowExt(dc, mapping.logicalExtent.cx, mapping.logicalExtent.cy);
    CgiSetViewportOrg(dc, mapping.deviceOrigin.x, mapping.deviceOrigin.y);
    CgiSetViewportExt(dc, mapping.deviceExtent.cx, mapping.deviceExtent.cy);
}

UDX_MAP_MODE GetMapping(const __CGIDC* dc) {
    return {CgiGetWindowOrg(dc), CgiGetWindowExt(dc), CgiGetViewportOrg(dc), CgiGetViewportExt(dc)};
}

}  // namespace VekGfx::gdi
