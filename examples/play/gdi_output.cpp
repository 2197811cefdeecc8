// Device contexts: a port draws on a 24-bit bitmap, whose rows then become the raster.
#include <algorithm>
#include <cstring>
#include <functional>

#include "formats.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/gdi.h"
#include "vekgfx/port/port_type.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"

namespace play {
namespace {

/// Maps the input's bounds onto a white bitmap of `size`, lets `draw` play into a port on its context, and returns
/// what the bitmap holds then.
vek::RasterPtr DrawOnBitmap(Input& input, tagSIZE size, const std::function<void(__CGIDC*)>& draw) {
    std::span<uint8_t> bits;
    const vek::OwnedGdi<HBITMAP> bitmap(
        CreateDIBSection({.bmiHeader = {.biWidth = size.cx, .biHeight = size.cy, .biBitCount = 24}}, bits));
    const vek::OwnedCgiDC dc(CgiCreateCompatibleDC(nullptr));
    if (!bitmap || !dc)
        throw Failure("no memory for a picture of that size");
    std::fill(bits.begin(), bits.end(), uint8_t{255});
    SelectObject(dc->handle, bitmap.get());

    const tagRECT bounds = input.Bounds();
    CgiSetMapMode(dc.get(), MM_ANISOTROPIC);
    CgiSetWindowOrg(dc.get(), bounds.left, bounds.top);
    CgiSetWindowExt(dc.get(), TamMath::GetRectWidth(bounds), -TamMath::GetRectHeight(bounds));
    CgiSetViewportExt(dc.get(), size.cx, size.cy);
    draw(dc.get());

    vek::RasterPtr raster(RIPCreateImageEx(kRasterBGR, size.cx, size.cy, 0, 0, kRasterSingleTile));
    if (!raster)
        throw Failure("no memory for a picture of that size");
    // Both keep the bottom row first.
    const size_t stride = (static_cast<size_t>(size.cx) * 3 + 3) / 4 * 4;
    auto* rows = static_cast<uint8_t*>(RIPGetImageDataPtr(raster.get()));
    for (int32_t y = 0; y < size.cy; ++y)
        std::memcpy(rows + static_cast<size_t>(y) * RIPGetBytesPerLine(raster.get()), &bits[y * stride],
                    static_cast<size_t>(size.cx) * 3);
    return raster;
}

}  // namespace

vek::RasterPtr DrawWithGdi(Input& input, tagSIZE size) {
    return DrawOnBitmap(input, size, [&](__CGIDC* dc) {
        TOV_GRAPHICSTATE state;
        TOVInitGraphicState(&state, dc);
        state.portRect = input.Bounds();
        PlayAndClose(input, OpenPort(UDIPORT_DISPLAY, &state));
    });
}

vek::RasterPtr DrawWireframe(Input& input, tagSIZE size) {
    return DrawOnBitmap(input, size, [&](__CGIDC* dc) {
        UDI_WIREFRAME_PORT_PARAM params{.dc = dc, .colorOutlines = 0};
        PlayAndClose(input, OpenPort(UDIPORT_WIREFRAME, &params));
    });
}

}  // namespace play
