// The sample's panels of outlines.
#include <algorithm>
#include <cmath>

#include "sample/panels.h"

namespace play::sample {
namespace {

/// `lengths` are dashes and gaps in turn, in pen widths.
TOV_OUTLINE Dashed(Rgb color, double width, LineCap cap, std::initializer_list<uint32_t> lengths) {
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

}  // namespace

void DrawCapsAndJoins(const Sheet& sheet) {
    const struct {
        Rgb color;
        LineCap cap;
        LineJoin join;
    } styles[] = {{kOcean, LineCap::Butt, LineJoin::Miter},
                  {kTeal, LineCap::Round, LineJoin::Round},
                  {kCoral, LineCap::Square, LineJoin::Bevel}};
    double y = 100;
    for (const auto& style : styles) {
        const Curve zigzag =
            sheet.Polyline({{24, y}, {49, y + 19}, {74, y}, {100, y + 19}, {126, y}, {151, y + 19}, {176, y}});
        TOV_OUTLINE pen = Pen(style.color, 13);
        pen.cap = style.cap;
        pen.join = style.join;
        sheet.Draw(zigzag, {.outline = pen});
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
        const Point swing = Polar({}, 12 + 22 * std::sin(3.14 * t), 360 * 4 * t - 90);
        return Point{20 + 160 * t + 0.6 * swing.x + 0.2 * swing.y, 84 + swing.y};
    });
    sheet.Draw(loops, {.outline = Nib(kPlum, 8, 15, -50)});
    const Curve swash = sheet.Trace(8, [](double t) { return Point{28 + 144 * t, 26 + 7 * std::sin(6.28 * t)}; });
    sheet.Draw(swash, {.outline = Nib(kGold, 12, 12, -65)});
}

}  // namespace play::sample
