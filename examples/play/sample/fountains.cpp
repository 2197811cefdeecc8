// The sample's panels of fountain fills.
#include "sample/panels.h"

namespace play::sample {
namespace {

using Shape = ClrFountainFillType;
using Spread = TovFountainFillSpreadMethod;

/// With its colours at even steps.
TOV_FILL Fountain(Shape shape, std::initializer_list<Rgb> colors, int16_t steps = 0) {
    TOV_FILL fill;
    fill.SetType(TovFillType::Fountain);
    TOV_FOUNTAINFILL& fountain = fill.GetFountain();
    fountain.SetType(shape);
    fountain.SetNumSteps(steps);
    for (const Rgb color : colors) {
        // Uses the number of colours before this one is appended: four colours land at 0, a third,
        // two thirds and the whole of kEndPosition. At least two colours are needed, since one
        // would make the divisor zero.
        const size_t position = fountain.GetNumColors() * CLR_FOUNTCOLOR::kEndPosition / (colors.size() - 1);
        fountain.GetColors().Append(Color(color), static_cast<uint16_t>(position));
    }
    return fill;
}

// Works on its own copy, so the caller's fill stays as it was. The fill must already be a
// fountain.
TOV_FILL Spreading(TOV_FILL fill, Spread spread, double scale, double degrees = 0) {
    fill.GetFountain().SetSpreadMethod(spread);
    fill.GetFountain().SetMatrix(TamMath::ConstructScaleMatrix(scale, scale));
    fill.GetFountain().RotateBy(Degrees(degrees));
    return fill;
}

}  // namespace

/// The four geometries, smooth and in bands.
void DrawFountains(const Sheet& sheet) {
    // Centres fall at 29.5, 76.5, 123.5 and 170.5. Boxes 41 wide then leave gaps of 6 and margins
    // of 9 on a card 200 wide.
    double x = 29.5;
    for (const Shape shape : {Shape::Linear, Shape::Radial, Shape::Conical, Shape::Rectangular}) {
        const auto fill = [shape](int16_t steps) { return Fountain(shape, {kInk, kPlum, kCoral, kGold}, steps); };
        sheet.DrawRoundedBox({x, 101}, {41, 56}, 5, 0, {fill(0)});
        sheet.DrawRoundedBox({x, 39}, {41, 56}, 5, 0, {fill(7)});
        x += 47;
    }
}

/// A lit ball, a blend round the hue circle, ramps that go on beyond their ends, and a fountain as a transparency.
void DrawFountainBlends(const Sheet& sheet) {
    TOV_FILL ball = Fountain(Shape::Radial, {kInk, kOcean, kSky, kWhite});
    ball.GetFountain().SetOrigin({-0.15, 0.18});
    sheet.Draw(sheet.Circle({38, 98}, 28), {Spreading(ball, Spread::Pad, 1.5)});

    // The two reds are almost the same, but the second has a hue of about 357 degrees against 0.
    // Rising from one to the other therefore passes through nearly the whole circle.
    TOV_FILL wheel = Fountain(Shape::Conical, {0xF04040, 0xF04048});
    wheel.GetFountain().SetBlendMode(ClrBlendMode::RisingHue);
    sheet.Draw(sheet.Circle({100, 98}, 28), {wheel});
    // Covers the middle, which leaves a ring of hues.
    sheet.Draw(sheet.Circle({100, 98}, 13), {Solid(kWhite)});

    sheet.Draw(sheet.Star({162, 96}, 5, 31, 16),
               {Spreading(Fountain(Shape::Linear, {kCoral, kGold}), Spread::Reflect, 0.15, 35)});

    // This bar lies behind the box drawn last and reaches 8 beyond it on either side, so the
    // change in transparency can be seen against it.
    sheet.DrawRoundedBox({100, 36}, {180, 8}, 4, 0, {Solid(kInk)});
    TOV_LENS fade = Fade(0);
    fade.bitmap.SetFill(std::make_shared<TOV_FILL>(Fountain(Shape::Linear, {kWhite, 0x000000})));
    sheet.DrawRoundedBox(
        {100, 36}, {164, 44}, 6, 0,
        {.fill = Spreading(Fountain(Shape::Radial, {kTeal, kSky}), Spread::Repeat, 0.16), .lens = fade});
}

}  // namespace play::sample
