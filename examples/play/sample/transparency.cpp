// The sample's panels of transparencies and merge modes.
#include "sample/panels.h"
#include "vekplatform/raster/merge_mode.h"

namespace play::sample {
namespace {

/// Three discs that overlap in the middle.
void DrawTriad(const Sheet& sheet, Point center, std::initializer_list<Rgb> colors, uint32_t mergeMode) {
    double angle = 90;
    for (const Rgb color : colors) {
        sheet.Draw(sheet.Circle(Polar(center, 15, angle), 25), {.fill = Solid(color), .lens = Fade(0, mergeMode)});
        angle += 120;
    }
}

}  // namespace

/// Fill and outline fade as one, so neither shows through the other.
void DrawTransparency(const Sheet& sheet) {
    for (int i = 0; i < 5; ++i)
        sheet.DrawRoundedBox({100, 46.0 + 12 * i}, {176, 4}, 2, 0, {Solid(kInk)});
    double x = 42;
    double percent = 10;
    for (const Rgb color : {kCoral, kGold, kTeal, kOcean}) {
        sheet.Draw(sheet.Circle({x, color == kCoral || color == kTeal ? 82.0 : 58.0}, 27),
                   {Solid(color), Pen(Mix(color, kInk, 0.4), 6), Fade(percent)});
        x += 39;
        percent += 16;
    }
}

/// Inks multiply on paper; lights add up in the dark.
void DrawMergeModes(const Sheet& sheet) {
    DrawTriad(sheet, {52, 66}, {0x27C4F0, 0xF0459B, 0xFFE534}, kRopMultiply);
    sheet.DrawRoundedBox({147, 70}, {90, 124}, 5, 0, {Solid(kInk)});
    DrawTriad(sheet, {147, 66}, {0xF02810, 0x10D040, 0x1850F0}, kRopScreen);
}

}  // namespace play::sample
