// The device rectangle of an image, the raster that goes there, and the pixel mapping that both need.
#include "render/fill/image/device_mapping.h"

#include "render/fill/image/draw_context.h"
#include "render/fill/image/placement.h"
#include "render/fill/image/quality.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/objects.h"

namespace VekGfx::image_dc {

// The old mapping is read in full before anything changes, because both the matrix and the
// destructor are built from these values.
ScopedPixelMapping::ScopedPixelMapping(const __CGIDC& dc) : m_hdc(dc.handle) {
    GetWindowExtEx(m_hdc, m_windowExt);
    GetWindowOrgEx(m_hdc, m_windowOrg);
    GetViewportExtEx(m_hdc, m_viewportExt);
    GetViewportOrgEx(m_hdc, m_viewportOrg);
    m_mapMode = GetMapMode(m_hdc);

    // The handle's own mapping follows that of the layer; its origins count too, although callers seldom move them.
    MATRIX handle;
    // GDI's own order: window origin off, scale, viewport origin on. With origin 10, extents 100
    // to 200 and viewport origin 5, x = 30 gives 20, then 40, then 45.
    UTLTranslateMatrix(handle, -m_windowOrg.x, -m_windowOrg.y);
    // A zero window extent would divide by zero, so the scale then stays at 1.
    if (m_windowExt.cx != 0 && m_windowExt.cy != 0)
        UTLStretchMatrix(handle, static_cast<double>(m_viewportExt.cx) / m_windowExt.cx,
                         static_cast<double>(m_viewportExt.cy) / m_windowExt.cy);
    UTLTranslateMatrix(handle, m_viewportOrg.x, m_viewportOrg.y);
    m_toPixels = handle * CgiGetLPtoDPMatrix(&dc);

    // MM_TEXT fixes the scale at one unit per pixel, so only the origins still need clearing.
    SetMapMode(m_hdc, MM_TEXT);
    SetViewportOrgEx(m_hdc, 0, 0);
    SetWindowOrgEx(m_hdc, 0, 0);
}

ScopedPixelMapping::~ScopedPixelMapping() {
    // The mode goes first: GDI ignores extents set under MM_TEXT, and MM_ISOTROPIC needs the
    // window extent before the viewport's.
    SetMapMode(m_hdc, m_mapMode);
    SetWindowExtEx(m_hdc, m_windowExt.cx, m_windowExt.cy);
    SetWindowOrgEx(m_hdc, m_windowOrg.x, m_windowOrg.y);
    SetViewportExtEx(m_hdc, m_viewportExt.cx, m_viewportExt.cy);
    SetViewportOrgEx(m_hdc, m_viewportOrg.x, m_viewportOrg.y);
}

bool IsPrinter(const __CGIDC* dc) {
    return CgiGetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER;
}

bool IsMetafile(HDC hdc, bool enhancedOnly) {
    const uint32_t type = GetObjectType(hdc);
    return type == OBJ_ENHMETADC || (!enhancedOnly && type == OBJ_METADC);
}

int DeviceQuality(const __CGIDC* dc, int quality) {
    // Tested first, so a printer keeps its own level whatever kind of handle it has.
    if (IsPrinter(dc))
        return kImageQualityDevice;
    return IsMetafile(vek::HandleOf(dc), false) ? kImageQualityFull : quality;
}

}  // namespace VekGfx::image_dc

using namespace VekGfx::image_dc;

int TOVIMGCalcDestRect(__CGIDC* dc, UDIIMG* image, const tagRECT* dest, const MATRIX* transform, const tagRECT* part,
                       tagRECT* out) {
    if (!dc || !image || !dest || !out)
        return 0;
    const ScopedPixelMapping mapping(*dc);
    // The right factor applies first: placement in document units, then pixels. `part` only
    // changes the placement; the rectangle mapped below is still `dest`.
    const MATRIX full = mapping.toPixels() * VekGfx::ImagePlacement(transform, part ? *part : *dest);
    TOVIMGTransformRect(out, &full, dest, !full.IsSkewedOrRotated(kUprightTolerance));
    return 0;
}

_RIMAGE* TOVIMGGetScaledImage(__CGIDC* dc, const tagRECT* deviceRect, int quality, UDIIMG* image, _RIMAGE** mask) {
    // Cleared before the checks, so an early return leaves no stale pointer.
    if (mask)
        *mask = nullptr;
    if (!image || !deviceRect)
        return nullptr;
    VekGfx::ScaledImage scaled = VekGfx::ImageAtQuality(*image, *deviceRect, DeviceQuality(dc, quality));
    if (mask)
        *mask = scaled.mask;
    // A grey copy leaves its owner here and becomes the caller's to free; otherwise the plain
    // raster pointer is passed on.
    return scaled.grayCopy ? scaled.grayCopy.release() : scaled.raster;
}
