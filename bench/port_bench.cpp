// The cost of the chain itself: a filled shape through all the standing filters, against Skia drawing that shape.
#include "harness.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkSurface.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/glue.h"
#include "vekplatform/curve/shapes.h"

namespace {

// Sends one circle 20,000 times through a port chain that ends in a counter, and has Skia draw the
// same circle as often on a small raster. The circle, its fill and both targets are made before
// the timing, so only the calls are measured. Afterwards the count and one pixel prove that
// neither side skipped its work.
constexpr int kShapes = 20'000;
constexpr int32_t kSide = 64;

/// Draws uniform fills and nothing else, so that every filter is put above it; then it only counts them.
class CountingBackEnd : public CUDIGlue {
public:
    // Only the fill effect is accepted, and only with an argument; every other question is
    // answered with no.
    int CanDoEffect(uint32_t effect, void* argument) override { return effect == UDIEFFECT_FILL && argument; }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (id != UDIMSG_POLYCURVE)
            return CUDIGlue::ObjectConductor(id, payload);
        ++shapes;
        return UDIRC_OK;
    }

    int shapes = 0;
};

// Expects a path of at least one point made of cubics alone: each segment gives its last three
// points, as its first is where the one before ended.
SkPath ToSkia(vek::PathView cubics) {
    const auto at = [](tagPOINT p) { return SkPoint::Make(static_cast<float>(p.x), static_cast<float>(p.y)); };
    SkPathBuilder builder;
    builder.moveTo(at(cubics.points[0]));
    for (const vek::Segment& segment : vek::Segments(cubics))
        builder.cubicTo(at(segment.points[1]), at(segment.points[2]), at(segment.points[3]));
    return builder.close().detach();
}

const bench::Registration kChain("port/chain", [] {
    const VekCrv::CirclePath circle = VekCrv::BuildCircle({kSide / 2, kSide / 2}, kSide / 2);
    const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(255, 0, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, kSide, kSide, 0};
    // The raw pointer stays in use for the count, so it is read only while the port below is
    // alive.
    auto* backEnd = new CountingBackEnd;
    const udi::PortColorContext context(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    const udi::PortPtr port(UDICreatePort(backEnd, context));

    const sk_sp<SkSurface> surface = SkSurfaces::Raster(SkImageInfo::MakeN32Premul(kSide, kSide));
    const SkPath path = ToSkia(circle);
    SkPaint paint(SkColors::kRed);
    paint.setAntiAlias(true);

    const bench::Times times = bench::Compare(
        [&] {
            // Starting each run from zero makes the count that of the last run alone, whatever the
            // number of runs.
            backEnd->shapes = 0;
            for (int i = 0; i < kShapes; ++i)
                UDIPolyCurve(port.get(), &bundle, circle.size(), circle.points.data(), circle.types.data(), &box,
                             nullptr);
        },
        [&] {
            for (int i = 0; i < kShapes; ++i)
                surface->getCanvas()->drawPath(path, paint);
        });

    SkPixmap pixels;
    bench::Require(backEnd->shapes == kShapes, "shapes were lost on the way");
    // The centre, (32, 32), lies well inside the circle, away from the antialiased edge, and
    // opaque red drawn over itself stays pure red.
    bench::Require(surface->peekPixels(&pixels) && pixels.getColor(kSide / 2, kSide / 2) == SK_ColorRED,
                   "Skia drew nothing");
    return times;
});

}  // namespace
