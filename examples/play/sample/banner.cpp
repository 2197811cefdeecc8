// The head of the sample: a sunset over hills, and the title.
#include <cmath>

#include "sample/panels.h"

namespace play::sample {
namespace {

void DrawSun(const Sheet& sheet, Point center) {
    // The discs share a centre and go from large to small. A point within 68 of it lies under all
    // four, one at 150 under the largest alone, so the glow builds up inwards in steps.
    for (const double radius : {170, 130, 96, 68})
        sheet.Draw(sheet.Circle(center, radius), {.fill = Solid(kCoral), .lens = Fade(78)});
    sheet.Draw(sheet.Circle(center, 44), {Solid(kGold)});
}

void DrawHills(const Sheet& sheet, double width) {
    constexpr int kRanges = 4;
    for (int i = 0; i < kRanges; ++i) {
        Curve range = sheet.Trace(24, [&](double t) {
            const double x = t * width;
            const double swell = 9 * std::sin(x / 58 + 2.1 * i) + 4 * std::sin(x / 23 + 1.3 * i);
            return Point{x, (52 - 14 * i + swell) * (0.45 + 0.55 * t)};
        });
        // Two corners on the base line turn the open crest into an area that can be filled.
        range.LineTo(sheet.At({width, 0}));
        range.LineTo(sheet.At({0, 0}));
        range.CloseLastSubpathWithOptionalLine();
        sheet.Draw(range, {Solid(Mix(kOcean, kSky, i / (kRanges - 1.0)))});
    }
}

}  // namespace

void DrawBanner(const Sheet& sheet, Point size) {
    const Curve frame = sheet.Rectangle({0, 0}, size);
    sheet.Draw(frame, {Solid(kInk)});
    // The largest disc reaches 170 round a centre only 62 above the base, so without the clip the
    // glow would spill out of the banner.
    sheet.Clipped(frame, [&] {
        DrawSun(sheet, {size.x - 150, 62});
        DrawHills(sheet, size.x);
    });
    sheet.Write(u"VekGfx", {24, 84}, {.size = 50, .style = vek::kFontBold}, {Solid(kWhite)});
    sheet.Write(u"One stream of messages, drawn by any port", {26, 60},
                {.family = u"Liberation Serif", .size = 16, .style = vek::kFontItalic}, {Solid(kSky)});
}

}  // namespace play::sample
