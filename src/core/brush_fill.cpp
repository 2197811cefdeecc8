// Filling a path with a brush on a device context.
#include "vekgfx/core/brush_fill.h"

#include "vekplatform/dc/cgi.h"

bool TOVBrushFill(__CGIDC* dc, HBRUSH brush, const VekCrv::Polycurve& path) {
    if (path.empty())
        return false;
    const vek::ScopedSelection selectedBrush(vek::HandleOf(dc), brush);
    const vek::ScopedSelection noPen(vek::HandleOf(dc), GetStockPen(NULL_PEN));
    return CgiClippedPolyPolygon(dc, path);
}
