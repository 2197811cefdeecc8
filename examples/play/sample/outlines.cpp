// The sample's panels of outlines.
#include <algorithm>
#include <cmath>

#include "sample/panels.h"
#include "vekplatform/memory/block.h"

namespace play::sample {
namespace {

/// `lengths` are dashes and gaps in turn, in pen widths.
TOV_OUTLINE Dashed(Rgb color, double width, LineCap cap, std::initializer_list<uint32_t> lengths) {
    // A pen 1.2 wide with {5, 3} has dashes of 6 and gaps of 3.6, so the pattern grows with the
    // pen.
    TOV_OUTLINE pen = Pen(color, width);
    pen.type = kOutlineDotDash;
    pen.cap = cap;
    pen.dashes.count = static_cast<uint16_t>(lengths.size());
    std::ranges::copy(lengths, pen.dashes.lengths.begin());
    return pen;
}

TOV_OUTLINE Nib(Rgb color, double width, int16_t stretch, double degrees) {
    TOV_OUTLINE pen = Pen(color, width);
    pen.stretch = stretch;
    pen.nibAngle = Degrees(degrees);
    return pen;
}

/// `corners` are in pen widths from the tip, and so is the distance by which the line stops short of it.
vek::OwnedBlock Arrowhead(std::initializer_list<Point> corners, double setback) {
    // Arrowheads are stored in whole units of kReferenceWidth to one pen width, so a single shape
    // serves pens of different widths. The cast drops fractions towards zero.
    const auto units = [](double widths) { return static_cast<int32_t>(widths * TOV_ARROWATTRIB::kReferenceWidth); };
    Curve shape;
    // The tip is the origin and the callers' corners have negative x, so the head points along
    // positive x with its body behind it.
    shape.MoveTo({0, 0});
    for (const Point corner : corners)
        shape.LineTo({units(corner.x), units(corner.y)});
    shape.CloseLastSubpathWithOptionalLine();

    // The block's size depends on the number of nodes, so the shape has to be closed before the
    // allocation.
    vek::OwnedBlock block(MEMMANAlloc(TOV_ARROWHEAD::BlockSize(shape.size())));
    // `head` points into the locked block and may be used only while `locked` is alive, which is
    // until the function returns. The caller then owns the block.
    const vek::LockedBlock locked(block.get());
    TOV_ARROWHEAD& head = *locked.as<TOV_ARROWHEAD>();
    head.shortenLength = units(setback);
    head.nodeCount = static_cast<uint16_t>(shape.size());
    head.pointOffset = static_cast<uint16_t>(TOV_ARROWHEAD::PointOffset(shape.size()));
    for (size_t i = 0; i < shape.size(); ++i) {
        head.NodeTypes()[i] = shape.GetNodeTypes()[i];
        head.SetPoint(i, shape.GetPoints()[i]);
    }
    return block;
}

/// In short pieces, since the outline renderer follows a curve only to within a pixel.
Curve Wave(const Sheet& sheet, double y) {
    // One full wave from x = 28 to 172. Since 6.28 is close to two pi, both ends lie at height
    // `y`, with the curve rising through them.
    return sheet.Trace(40, [&](double t) { return Point{28 + 144 * t, y + 9 * std::sin(6.28 * t)}; });
}

}  // namespace

void DrawCapsAndJoins(const Sheet& sheet) {
    const struct {
        Rgb color;
        LineCap cap;
        LineJoin join;
    } styles[] = {{kOcean, LineCap::Butt, LineJoin::Miter},
                  {kTeal, LineCap::Round, LineJoin::Round},
                  {kCoral, LineCap::Square, LineJoin::Bevel}};
    // The rows start at 100, 61 and 22. A step of 39 leaves room for a zigzag 19 high and a pen 13
    // wide.
    double y = 100;
    for (const auto& style : styles) {
        const Curve zigzag =
            sheet.Polyline({{24, y}, {49, y + 19}, {74, y}, {100, y + 19}, {126, y}, {151, y + 19}, {176, y}});
        TOV_OUTLINE pen = Pen(style.color, 13);
        pen.cap = style.cap;
        pen.join = style.join;
        sheet.Draw(zigzag, {.outline = pen});
        // Drawn after the thick pen, this line of width 0 marks the path itself, so one can see
        // how far caps and joins reach beyond it.
        sheet.Draw(zigzag, {.outline = Pen(kWhite, 0)});
        y -= 39;
    }
}

void DrawDashes(const Sheet& sheet) {
    const TOV_OUTLINE pens[] = {
        Dashed(kInk, 1.2, LineCap::Butt, {5, 3}), Dashed(kOcean, 3, LineCap::Round, {5, 2, 1, 2}),
        Dashed(kTeal, 5, LineCap::Round, {1, 2}), Dashed(kGold, 7, LineCap::Butt, {3, 1}),
        Dashed(kCoral, 9, LineCap::Butt, {1, 1}),
    };
    // Five lines at 118, 94.5, 71, 47.5 and 24, one for each pen. As 9.4 is about three pi, each
    // line makes one and a half waves.
    double y = 118;
    for (const TOV_OUTLINE& pen : pens) {
        sheet.Draw(sheet.Trace(12,
                               [&](double t) {
                                   return Point{16 + 168 * t, y + 9 * std::sin(9.4 * t)};
                               }),
                   {.outline = pen});
        y -= 23.5;
    }
}

void DrawNibs(const Sheet& sheet) {
    const Curve loops = sheet.Trace(48, [](double t) {
        // Four turns that begin at the bottom, with a radius that grows from 12 to 34 in the
        // middle and shrinks back.
        const Point swing = Polar({}, 12 + 22 * std::sin(3.14 * t), 360 * 4 * t - 90);
        // The first term carries the loops along the line. The factor 0.6 narrows them, and adding
        // a share of swing.y to x slants them to the right like handwriting.
        return Point{20 + 160 * t + 0.6 * swing.x + 0.2 * swing.y, 84 + swing.y};
    });
    sheet.Draw(loops, {.outline = Nib(kPlum, 8, 15, -50)});
    const Curve swash = sheet.Trace(8, [](double t) { return Point{28 + 144 * t, 26 + 7 * std::sin(6.28 * t)}; });
    sheet.Draw(swash, {.outline = Nib(kGold, 12, 12, -65)});
}

void DrawArrowheads(const Sheet& sheet) {
    // The line stops 3 widths behind the tip, still inside a head 4 widths long, so its blunt end
    // is hidden. At the pen width of 4.5 used below, this head is 18 long and 18 across.
    const vek::OwnedBlock triangle = Arrowhead({{-4, 2}, {-4, -2}}, 3);
    const vek::OwnedBlock barb = Arrowhead({{-5, 2.2}, {-3.5, 0}, {-5, -2.2}}, 3);
    const vek::OwnedBlock diamond = Arrowhead({{-2, 1.6}, {-4, 0}, {-2, -1.6}}, 2);
    // The table holds bare handles, so the three blocks above must outlive the drawing loop.
    const struct {
        Rgb color;
        HMEM start;
        HMEM end;
    } arrows[] = {
        {kOcean, nullptr, triangle.get()}, {kTeal, barb.get(), barb.get()}, {kCoral, diamond.get(), barb.get()}};
    double y = 108;
    for (const auto& arrow : arrows) {
        TOV_OUTLINE pen = Pen(arrow.color, 4.5);
        pen.startArrowhead = arrow.start;
        pen.endArrowhead = arrow.end;
        sheet.Draw(Wave(sheet, y), {.outline = pen});
        y -= 38;
    }
}

void DrawWidthsAndPositions(const Sheet& sheet) {
    TOV_OUTLINE brush = Pen(kPlum, 2);
    // Distances rise from 0 to 1 along the line. The reach starts and ends at 0.5, so the brush
    // tapers at both ends and swells to 10 and 6 between them.
    for (const auto& [distance, reach] : {std::pair{0.0, 0.5}, {0.3, 10.0}, {0.6, 2.0}, {0.8, 6.0}, {1.0, 0.5}})
        brush.variableWidth.AddNode({}, distance, false, Length(reach), Length(reach));
    sheet.Draw(Wave(sheet, 104), {.outline = brush});

    double x = 40;
    // The same star is drawn three times, at x = 40, 98 and 156. The pen, 6 wide, lies within the
    // contour, 3 to either side of it, or beyond it; the thin ink line on top shows where the
    // contour runs.
    for (const StrokePosition position : {StrokePosition::Inside, StrokePosition::Centered, StrokePosition::Outside}) {
        const Curve star = sheet.Star({x, 42}, 5, 23, 13);
        TOV_OUTLINE pen = Pen(kGold, 6);
        pen.strokePosition = position;
        sheet.Draw(star, {.outline = pen});
        sheet.Draw(star, {.outline = Pen(kInk, 0)});
        x += 58;
    }
}

}  // namespace play::sample
