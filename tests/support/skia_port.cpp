/*
 * Runs a Skia port over parameters that the object holds, and reads the pixels from the surface or
 * raster named in them. Shapes are sent in document units, 400 to a pixel, together with a box
 * computed from their path. Reading does not end the port, so a test can draw and look by turns.
 */
#include "support/skia_port.h"

#include <algorithm>

#include "include/core/SkPixmap.h"
#include "include/core/SkSurface.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"

namespace support {
namespace {

// Turns the rows of `PictureOf` upside down: in a picture 4 high, row 0 is taken from row 3 and
// row 3 from row 0.
Picture InMemoryOrder(const SkPixmap& pixmap) {
    const Picture topFirst = PictureOf(pixmap);
    return DrawPicture(topFirst.width, topFirst.height,
                       [&](int x, int y) { return topFirst.At(x, topFirst.height - 1 - y); });
}

}  // namespace

SkiaPort::SkiaPort(int width, int height, const Setup& setup)
    : m_params{.sourceRect = Rect(0, 0, width, height), .width = width, .height = height} {
    if (setup)
        setup(m_params);
    const udi::PortColorContext context(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    m_port.reset(UDICreatePort(UDIPORT_SKIA, &m_params, context));
}

SkiaPort::~SkiaPort() {
    // The port was given these parameters by address, so it goes before the raster they refer to.
    m_port.reset();
    // A raster is freed only if the parameters asked for its creation and no canvas was supplied.
    if (m_params.createRaster && !m_params.canvas)
        RIPDestroyImage(m_params.raster);
}

Picture SkiaPort::Pixels() const {
    // A surface takes precedence over a raster. With neither, the pixmap stays empty.
    if (m_params.surface)
        return PixelsOf(*m_params.surface);
    SkPixmap pixmap;
    if (const _RIMAGE* raster = m_params.raster) {
        // Through Skia, which knows whether the colours are premultiplied.
        pixmap.reset(
            SkImageInfo::Make(RIPGetWidth(raster), RIPGetHeight(raster), static_cast<SkColorType>(m_params.colorType),
                              static_cast<SkAlphaType>(m_params.alphaType)),
            RIPGetImageDataPtr(raster), RIPGetBytesPerLine(raster));
    }
    return InMemoryOrder(pixmap);
}

// Fractions of a pixel are allowed: 1.5 becomes 600.
int32_t PixelGrid::Length(double pixels) {
    return vek::Round(pixels * kPixel);
}

TOV_LENS InvertingTransparency() {
    TOV_LENS lens{.kind = LensKind::Bitmap};
    lens.bitmap.SetFill(std::make_shared<TOV_FILL>(CLR_COLORSPEC::MakeGRAY(255)));
    lens.bitmap.mergeMode = kRopNotDestination;
    lens.bitmap.startPercent = 1;
    return lens;
}

// The bundle comes by value so that its address can be passed on. That copy and `box` last only
// for this call.
UDI_RC DrawShape(IUDI* port, vek::PathView path, DISPATTRIB bundle) {
    tagRECT box = VekCrv::GetTightBBox(path);
    return UDIPolyCurve(port, &bundle, path.size(), path.points.data(), path.types.data(), &box, nullptr);
}

UDI_RC DrawShape(IUDI* port, vek::PathView path, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                 const TOV_LENS* lens) {
    return DrawShape(port, path, DISPATTRIB(fill, outline, lens));
}

Picture PixelsOf(SkSurface& surface) {
    SkPixmap pixmap;
    // This gives a view of the surface's own memory, so it works only where pixels are directly
    // addressable, as in a raster surface.
    surface.peekPixels(&pixmap);
    return InMemoryOrder(pixmap);
}

// Partly covered pixels count by their share: alphas of 255, 255 and 51 add up to 561 / 255 = 2.2.
double CoveredArea(const Picture& picture) {
    double sum = 0;
    for (const Rgba& pixel : picture.pixels)
        sum += pixel.alpha;
    return sum / 255;
}

}  // namespace support
