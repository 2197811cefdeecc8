// The colour raster port, through its whole chain, beside Cairo's image back end.
#include "cairo_peer.h"
#include "skia_peer.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/curve/measure.h"

using namespace bench;

namespace {

// Draws random closed shapes, filled or stroked, through a complete raster port and sets the time
// against Cairo and Skia drawing the same shapes. A Scene holds the shapes, the port and the
// pages; the port renders straight into the scene's page, which is then compared with the peer's.
// Shapes go out in the same order on both sides, which matters because later ones cover earlier
// ones.
constexpr int kSide = 2048;

struct Scene : Pages {
    Scene() : Pages{kSide} { cairo_scale(cairo.get(), 1.0 / kUnitsInPixel, 1.0 / kUnitsInPixel); }

    std::vector<Blob> blobs = RandomBlobs(20'000, kSide);
    // The port draws into the page of the base class instead of an image of its own. That page is
    // made before the port and outlives it, as bases are constructed before members and destroyed
    // after them.
    support::RasterPort port{kSide, kSide, [this](UDI_RIP_PORT_PARAM& params) {
                                 params.SetCreateDestinationImage(false);
                                 params.SetWorkingImage(page.get());
                                 // Counted with both ends, 0 to kSide * kUnitsInPixel - 1 is
                                 // exactly the page's number of units.
                                 params.SetMappingRect({0, kSide * kUnitsInPixel - 1, kSide * kUnitsInPixel - 1, 0});
                             }};
};

CLR_COLORSPEC ColorOf(const Blob& blob) {
    return CLR_COLORSPEC::MakeRGB(blob.color.red, blob.color.green, blob.color.blue);
}

void FillThroughPort(const Scene& scene) {
    // This gray is only a start value; each blob puts its own colour in before it is drawn.
    TOV_FILL fill(CLR_COLORSPEC::MakeGRAY(0));
    DISPATTRIB bundle(&fill, nullptr);
    for (const Blob& blob : scene.blobs) {
        // The bundle was given the address of this fill, so changing the colour in place is enough
        // and no bundle has to be built for each shape.
        fill.GetUniform().color = ColorOf(blob);
        // Made from the points without their types, so control points count as well and the box
        // may be larger than the curve.
        tagRECT box = VekCrv::GetLooseBBox(blob.path.points);
        UDI_POLYCURVE shape(&bundle, blob.path, &box);
        scene.port->ObjectConductor(UDIMSG_POLYCURVE, &shape);
    }
}

constexpr int kPenWidth = 3 * kUnitsInPixel;

void StrokeThroughPort(const Scene& scene) {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), kPenWidth);
    // No fill here, just the outline, so that only strokes are drawn and timed.
    DISPATTRIB bundle(nullptr, &outline);
    for (const Blob& blob : scene.blobs) {
        outline.color = ColorOf(blob);
        COUTL_OutlineShapeEx(scene.port, blob.path.types.data(), blob.path.points.data(), blob.path.size(), &bundle, 1,
                             0);
    }
}

const Registration kFills("rip/fills", [] {
    const Scene scene;
    const Times times = Compare([&] { FillThroughPort(scene); },
                                [&] {
                                    for (const Blob& blob : scene.blobs)
                                        FillWithCairo(scene.cairo.get(), blob);
                                });
    scene.RequireSamePages("rip_fills", {.levels = 24, .outliers = 0.005});
    return times;
});

const Registration kFillsSkia("rip/fills-skia", [] {
    const Scene scene;
    // Skia draws on a page of its own, so the scene's Cairo page stays unused and the port's page
    // is compared with this one.
    const SkiaPage peer(kSide);
    const Times times = Compare([&] { FillThroughPort(scene); },
                                [&] {
                                    for (const Blob& blob : scene.blobs)
                                        peer.canvas->drawPath(SkiaPathOf(blob), SkiaPaintOf(blob));
                                });
    peer.RequireSame(scene.page, "rip_fills_skia", {.levels = 24, .outliers = 0.005});
    return times;
});

// The two flatten curves differently, which shows wherever a sliver of a lower stroke peeps through.
constexpr support::Tolerance kStrokeTolerance{.levels = 48, .radius = 1, .outliers = 0.02};

const Registration kStrokes("rip/strokes", [] {
    const Scene scene;
    cairo_t* cairo = scene.cairo.get();
    // The width is in user space, so under the scene's scale 3 * kUnitsInPixel becomes three
    // pixels. It holds for all the strokes and is set once.
    cairo_set_line_width(cairo, kPenWidth);
    const Times times = Compare([&] { StrokeThroughPort(scene); },
                                [&] {
                                    for (const Blob& blob : scene.blobs) {
                                        TraceWithCairo(cairo, blob);
                                        // Closing gives the start a join; an open path would have
                                        // two caps there. The stroke then clears the path, and the
                                        // next blob starts afresh.
                                        cairo_close_path(cairo);
                                        cairo_stroke(cairo);
                                    }
                                });
    scene.RequireSamePages("rip_strokes", kStrokeTolerance);
    return times;
});

const Registration kStrokesSkia("rip/strokes-skia", [] {
    const Scene scene;
    const SkiaPage peer(kSide);
    const Times times = Compare([&] { StrokeThroughPort(scene); },
                                [&] {
                                    for (const Blob& blob : scene.blobs) {
                                        SkPaint paint = SkiaPaintOf(blob);
                                        // A paint fills by default, so without this the shapes
                                        // would be filled and the width ignored.
                                        paint.setStyle(SkPaint::kStroke_Style);
                                        paint.setStrokeWidth(kPenWidth);
                                        peer.canvas->drawPath(SkiaPathOf(blob), paint);
                                    }
                                });
    peer.RequireSame(scene.page, "rip_strokes_skia", kStrokeTolerance);
    return times;
});

}  // namespace
