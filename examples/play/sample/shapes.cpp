// The sample's panels of plain shapes.
#include <utility>

#include "sample/panels.h"

namespace play::sample {

/// One closed curve that crosses itself many times; the even-odd rule fills every other cell.
void DrawCurves(const Sheet& sheet) {
    // One arm turns 4 times forward and the other 7 times back, both whole numbers, so the end
    // meets the start. Each of the 11 turns between them gets 12 pieces.
    Curve rosette =
        sheet.Trace(132, [](double t) { return Polar(Polar(kPanelCenter, 36, 360 * 4 * t), 26, -360 * 7 * t); });
    rosette.CloseLastSubpathWithOptionalLine();
    sheet.Draw(rosette, {Solid(kTeal), Pen(kInk, 1)});
    sheet.Draw(sheet.Circle(kPanelCenter, 6), {Solid(kGold)});
}

void DrawFigures(const Sheet& sheet) {
    constexpr std::pair<double, Rgb> kSlices[] = {{130, kOcean}, {95, kTeal}, {75, kGold}, {60, kCoral}};
    double angle = 0;
    for (const auto& [sweep, color] : kSlices) {
        // The sweeps add up to 360. Coral, from 300 to 360, slides out along its middle at 330.
        const Point center = Polar({56, 70}, color == kCoral ? 6 : 0, angle + sweep / 2);
        sheet.DrawPie(center, 42, angle, angle + sweep, {Solid(color), Pen(kWhite, 2)});
        angle += sweep;
    }
    for (int i = 0; i < 6; ++i) {
        // Sides shrink from 62 to 14.5, so the largest must come first or it would hide the rest.
        const double side = 62 - 9.5 * i;
        sheet.DrawRoundedBox({150, 70}, {side, side}, side / 5, 11 * i, {Solid(Mix(kPlum, kGold, i / 5.0))});
    }
}

/// Stripes seen through a star, and one petal turned round and round.
void DrawClips(const Sheet& sheet) {
    const Point left{56, 67};
    const Curve star = sheet.Star(left, 5, 48, 23);
    // The clip stays outside the turn, so the stripes tilt and the star does not.
    sheet.Clipped(star, [&] {
        sheet.Turned(left, 30, [&] {
            for (int i = 0; i < 12; ++i) {
                // Stripes 10 high at every 9 overlap by 1 and leave no gaps. They run from -54 to
                // 55, enough for a star of radius 48.
                const Point corner = left + Point{-60, 9.0 * (i - 6)};
                sheet.Draw(sheet.Rectangle(corner, corner + Point{120, 10}), {Solid(i % 2 ? kCoral : kGold)});
            }
        });
    });
    // Drawn after the clip, which would cut off the outer half of the pen.
    sheet.Draw(star, {.outline = Pen(kInk, 1.5)});

    const Point right{150, 70};
    constexpr int kPetals = 14;
    for (int i = 0; i < kPetals; ++i) {
        sheet.Turned(right, 360.0 * i / kPetals, [&] {
            sheet.DrawRoundedBox(right + Point{26, 0}, {24, 6}, 3, 0, {Solid(Mix(kSky, kOcean, i / (kPetals - 1.0)))});
        });
    }
}

}  // namespace play::sample
