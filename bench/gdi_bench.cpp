// The display port, through its whole chain, on a device context, beside Cairo's image back end without smoothing.
#include <cstring>

#include "cairo_peer.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/cgi.h"

using namespace bench;

namespace {

constexpr int kSide = 2048;

/// A 24-bit bitmap on a memory context, whose device row y is document y over the units of a pixel, as on Cairo's side.
struct Screen : Pages {
    Screen() : Pages{kSide} {
        cairo_scale(cairo.get(), 1.0 / kUnitsInPixel, 1.0 / kUnitsInPixel);
        cairo_set_antialias(cairo.get(), CAIRO_ANTIALIAS_NONE);
        std::memset(bits.data(), 0xFF, bits.size());
        SelectObject(dc->handle, bitmap.get());
        CgiSetMapMode(dc.get(), MM_ANISOTROPIC);
        CgiSetWindowExt(dc.get(), kUnitsInPixel, kUnitsInPixel);
        TOVInitGraphicState(&state, dc.get());
        state.portRect = {0, kSide * kUnitsInPixel, kSide * kUnitsInPixel, 0};
        port.reset(UDICreatePort(UDIPORT_DISPLAY, &state, {}));
    }
    ~Screen() { port.reset(); }

    /// Copies the bitmap, whose rows run from the bottom, into the page, whose rows run from the top.
    void CopyToPage() const {
        const size_t stride = (size_t{kSide} * 3 + 3) / 4 * 4;
        auto* rows = static_cast<uint8_t*>(RIPGetImageDataPtr(page.get()));
        for (int y = 0; y < kSide; ++y)
            std::memcpy(rows + static_cast<size_t>(y) * RIPGetBytesPerLine(page.get()),
                        &bits[static_cast<size_t>(kSide - 1 - y) * stride], size_t{kSide} * 3);
    }

    std::vector<Blob> blobs = RandomBlobs(20'000, kSide);
    std::span<uint8_t> bits;
    vek::OwnedGdi<HBITMAP> bitmap{
        CreateDIBSection({.bmiHeader = {.biWidth = kSide, .biHeight = kSide, .biBitCount = 24}}, bits)};
    vek::OwnedCgiDC dc{CgiCreateCompatibleDC(nullptr)};
    TOV_GRAPHICSTATE state;
    udi::PortPtr port;
};

const Registration kShapes("gdi/shapes", [] {
    Screen screen;
    bench::Require(screen.port != nullptr, "no display port");
    const auto throughPort = [&] {
        TOV_FILL fill(CLR_COLORSPEC::MakeGRAY(0));
        DISPATTRIB bundle(&fill, nullptr);
        for (const Blob& blob : screen.blobs) {
            fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(blob.color.red, blob.color.green, blob.color.blue);
            tagRECT box = VekCrv::GetLooseBBox(blob.path.points);
            UDI_POLYCURVE shape(&bundle, blob.path, &box);
            screen.port->ObjectConductor(UDIMSG_POLYCURVE, &shape);
        }
    };
    const Times times = Compare(throughPort, [&] {
        for (const Blob& blob : screen.blobs)
            FillWithCairo(screen.cairo.get(), blob);
    });
    screen.CopyToPage();
    screen.RequireSamePages("gdi_shapes", {.levels = 2, .radius = 1, .outliers = 0.01});
    return times;
});

}  // namespace
