// A sheet of caps, joins, dashes, nibs, arrowheads and stroke positions, drawn on two routes that must agree. It is
// left in the output folder, to be looked at.
#include "render/outline/sheet.h"
#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "support/strokes.h"
#include "vekgfx/outline.h"

namespace {

using namespace support;
using VekCrv::Polycurve;

constexpr int kWidth = 9 * SkiaPort::kPixel;

// One shape for each row, in pixels within a cell of 110. Some control points lie outside the
// cell, but the curves themselves stay within it.
std::vector<Polycurve> Shapes() {
    const auto at = SkiaPort::At;
    Polycurve wave, cusp, drop;
    wave.MoveTo(at(25, 30));
    wave.CubicTo(at(130, 10), at(-20, 100), at(85, 80));
    cusp.MoveTo(at(25, 25));
    // The control points are crossed: halfway, x moves by 70 - 2 * 80 + 70 = -20, so the curve
    // runs backwards for a moment and makes a tiny loop, which is hard on joins and offsets.
    cusp.CubicTo(at(95, 105), at(15, 105), at(85, 25));
    drop.MoveTo(at(55, 22));
    drop.CubicTo(at(150, 110), at(-40, 110), at(55, 22));
    // The curve ends where it began, so closing it turns the two ends into a join at the tip and
    // leaves no gap to bridge.
    drop.CloseLastSubpathWithOptionalLine();
    return {PolylinePath({at(15, 20), at(35, 80), at(55, 30), at(65, 70), at(100, 80)}),
            wave,
            cusp,
            drop,
            PolygonPath({at(20, 20), at(90, 20), at(90, 90), at(55, 60), at(20, 90)}),
            CirclePath(at(55, 55), SkiaPort::Length(35))};
}

// One pen for each column. The outlines hold only the handles of the arrowheads, so the caller
// must keep both blocks alive for as long as the outlines are used.
std::vector<TOV_OUTLINE> Outlines(HMEM solidArrow, HMEM openArrow) {
    // The outline is taken by value, so each change applies to a copy and the changes can be
    // nested around Dashed.
    const auto with = [](TOV_OUTLINE outline, auto change) { return change(outline), outline; };
    const auto inside = [](TOV_OUTLINE& o) { o.strokePosition = StrokePosition::Inside; };
    const auto outside = [](TOV_OUTLINE& o) { o.strokePosition = StrokePosition::Outside; };
    // On the pen of 18 pixels that uses it, a stretch of 25 leaves 4.5 pixels across the narrow
    // side.
    const auto nib = [](TOV_OUTLINE& o) { o.stretch = 25, o.nibAngle = 40'000'000; };
    const auto arrows = [&](TOV_OUTLINE& o) { o.startArrowhead = solidArrow, o.endArrowhead = openArrow; };
    return {PlainPen(kWidth),
            RoundPen(kWidth),
            PlainPen(kWidth, LineCap::Square, LineJoin::Bevel),
            with(RoundPen(2 * kWidth), nib),
            Dashed(PlainPen(kWidth), {2, 1}),
            Dashed(RoundPen(kWidth), {2, 2, 0, 2}),
            Dashed(PlainPen(kWidth / 2), {4, 2}, TOV_DASH_ADJUST::FixedEnds),
            with(PlainPen(kWidth / 2), arrows),
            with(PlainPen(kWidth), inside),
            with(RoundPen(kWidth), outside),
            with(Dashed(RoundPen(kWidth), {2, 2}), inside),
            with(Dashed(PlainPen(kWidth, LineCap::Square), {2, 2}), outside)};
}

Picture DrawSheet(StrokeRoute stroke) {
    constexpr int32_t w = TOV_ARROWATTRIB::kReferenceWidth;
    // The blocks are declared before the outlines that refer to them and live until the sheet is
    // drawn.
    const vek::OwnedBlock solidArrow = LopsidedArrowhead();
    // An open V with its tip at the origin and its arms reaching back three reference widths.
    const vek::OwnedBlock openArrow = MakeArrowhead(PolylinePath({{-3 * w, 2 * w}, {0, 0}, {-3 * w, -2 * w}}), 0);
    const std::vector<TOV_OUTLINE> outlines = Outlines(solidArrow.get(), openArrow.get());
    const std::vector<Polycurve> shapes = Shapes();
    return DrawStrokeGrid(outlines, shapes, stroke);
}

// Twelve pens by six shapes make a sheet of 1320 by 660 pixels. Both pictures are written whatever
// the comparison says, so a mismatch can be looked at.
TEST(OutlineSheet, PortShapesAndDeviceRoutesAgree) {
    const Picture shapes = DrawSheet(StrokeAsPortShapes);
    const Picture device = DrawSheet(StrokeOnDevice);
    WritePng(shapes, "outline_sheet_shapes");
    WritePng(device, "outline_sheet_device");
    // The routes have different miter rules.
    EXPECT_TRUE(PicturesMatch(shapes, device, {.levels = 80, .radius = 1, .outliers = 0.001}));
}

}  // namespace
