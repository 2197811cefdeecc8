// Our strokes, filled by Skia, against the pixels that Skia's own stroker gives.
#include <gtest/gtest.h>

#include <numbers>

#include "include/core/SkBitmap.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPathBuilder.h"
#include "support/strokes.h"
#include "vekplatform/curve/path_view.h"

namespace {

using namespace support;
using VekCrv::Polycurve;

// The bitmap is 140 pixels square and a pixel is 1000 units, so the pen is 12 pixels wide.
constexpr int kPixels = 140;
constexpr int kPixel = 1000;
constexpr int kWidth = 12 * kPixel;

// The y axis is not turned over. That does no harm, since our strokes and Skia's pass through the
// same mapping.
SkPoint ToSkia(tagPOINT point) {
    return SkPoint::Make(float(point.x) / kPixel, float(point.y) / kPixel);
}

// Each segment is named by its last node, and its other nodes are counted back from there: a cubic
// uses the last three, a line only one. The point it starts from is already Skia's current point.
SkPath ToSkia(vek::PathView path, SkPathFillType rule) {
    SkPathBuilder builder(rule);
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        builder.moveTo(ToSkia(subpath.points[0]));
        for (const vek::Segment& segment : subpath.segments()) {
            const auto beforeEnd = [&](size_t nodes) { return ToSkia(path.points[segment.last - nodes]); };
            if (segment.isCubic())
                builder.cubicTo(beforeEnd(2), beforeEnd(1), beforeEnd(0));
            else
                builder.lineTo(beforeEnd(0));
        }
        // Without this Skia would put two caps where a closed shape has a join.
        if (subpath.closed())
            builder.close();
    }
    return builder.detach();
}

/// The coverage of `path`: filled, or stroked with a round pen when it has a width.
SkBitmap Coverage(const SkPath& path, int width = 0) {
    SkBitmap bitmap;
    bitmap.allocPixels(SkImageInfo::MakeA8(kPixels, kPixels));
    // Freshly allocated pixels have no defined value, and the drawing blends onto them.
    bitmap.eraseColor(SK_ColorTRANSPARENT);
    SkPaint paint;
    paint.setAntiAlias(true);
    // Skia draws a stroke of width 0 as a hairline, so 0 has to select filling instead.
    paint.setStroke(width != 0);
    paint.setStrokeWidth(float(width) / kPixel);
    paint.setStrokeCap(SkPaint::kRound_Cap);
    paint.setStrokeJoin(SkPaint::kRound_Join);
    SkCanvas(bitmap).drawPath(path, paint);
    return bitmap;
}

// The whole stroke must arrive in a single call. A centered stroke is read by winding, so that
// parts of it that overlap stay covered; a one-sided stroke is read by even-odd.
SkBitmap OurCoverage(const Polycurve& path, const TOV_OUTLINE& outline) {
    StrokeDevice device(true, 20);
    EXPECT_TRUE(device.Render(path, outline));
    EXPECT_EQ(device.calls.size(), 1u);
    const bool centered = outline.strokePosition == StrokePosition{};
    return Coverage(ToSkia(device.calls.at(0).path, centered ? SkPathFillType::kWinding : SkPathFillType::kEvenOdd));
}

/// The number of pixels of `ours` that are further from `expected(x, y)` than two rasterisers' edges may be.
template <typename Expected>
int CountMismatches(const SkBitmap& ours, Expected expected) {
    // Alpha runs from 0 to 1: 0.5 against 0.2 passes as an edge, 1 against 0.5 counts as a
    // mismatch.
    constexpr float kEdgeSlack = 0.4f;
    int count = 0;
    for (int y = 0; y < kPixels; ++y) {
        for (int x = 0; x < kPixels; ++x)
            count += std::abs(ours.getAlphaf(x, y) - expected(x, y)) > kEdgeSlack;
    }
    return count;
}

// The second comparison shows that the first can fail. A pen two pixels wider adds a pixel on each
// side, which for the line of 127 pixels is about 254 pixels of area, well above 100.
TEST(SkiaStroker, DrawsTheSamePlainStrokes) {
    Polycurve sCurve;
    sCurve.MoveTo({20'000, 20'000});
    sCurve.CubicTo({100'000, 20'000}, {40'000, 110'000}, {120'000, 110'000});
    const std::pair<const char*, Polycurve> cases[] = {
        {"line", PolylinePath({{15'300, 20'700}, {120'000, 93'100}})},
        {"zigzag", PolylinePath({{15'000, 15'000}, {110'000, 25'000}, {30'000, 70'000}, {120'000, 120'000}})},
        {"circle", CirclePath({70'000, 70'000}, 50'000)},
        {"s-curve", sCurve},
    };
    for (const auto& [name, path] : cases) {
        const SkBitmap theirs = Coverage(ToSkia(path, SkPathFillType::kWinding), kWidth);
        const auto expected = [&](int x, int y) { return theirs.getAlphaf(x, y); };
        EXPECT_EQ(CountMismatches(OurCoverage(path, RoundPen(kWidth)), expected), 0) << name;
        EXPECT_GT(CountMismatches(OurCoverage(path, RoundPen(kWidth + 2 * kPixel)), expected), 100) << name;
    }

    StrokeDevice device(true, 20);
    device.Render(CirclePath({0, 0}, 50'000), RoundPen(kWidth));
    // The ring between radii 44000 and 56000 has the area 2 * pi * 50000 * 12000, exactly the
    // circumference times the width.
    EXPECT_NEAR(OracleArea(device.Ink()) / (2 * std::numbers::pi * 50'000 * kWidth), 1, 0.01);
}

// A centered stroke of 12 pixels reaches 6 pixels to each side of the path, so the part of it
// within the fill is what an inside stroke of 6 pixels must cover, and the rest is the outside
// stroke. The notch and the hole test the choice of side: along the hole, inside means away from
// its middle.
TEST(SkiaStroker, DoubleStrokeCutByTheFillIsTheOneSidedStroke) {
    const Polycurve shape = JoinedPaths(
        {PolygonPath({{20'000, 20'000}, {120'000, 20'000}, {120'000, 120'000}, {70'000, 95'000}, {20'000, 120'000}}),
         PolygonPath({{50'000, 45'000}, {50'000, 70'000}, {90'000, 70'000}, {90'000, 45'000}})});
    const SkPath path = ToSkia(shape, SkPathFillType::kEvenOdd);
    const SkBitmap doubled = Coverage(path, kWidth);
    const SkBitmap fill = Coverage(path);
    for (const StrokePosition position : {StrokePosition::Inside, StrokePosition::Outside}) {
        TOV_OUTLINE outline = RoundPen(kWidth / 2);
        outline.strokePosition = position;
        const auto expected = [&](int x, int y) {
            const float inside = fill.getAlphaf(x, y);
            // Multiplying coverages does the cutting. Deep in the fill the inside stroke keeps all
            // and the outside one nothing; a fully stroked pixel that the edge halves gives 0.5 to
            // both.
            return doubled.getAlphaf(x, y) * (position == StrokePosition::Inside ? inside : 1 - inside);
        };
        EXPECT_EQ(CountMismatches(OurCoverage(shape, outline), expected), 0) << int(position);
    }
}

}  // namespace
