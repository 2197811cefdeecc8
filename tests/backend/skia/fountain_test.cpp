// Fountain fills and fountain transparencies on the Skia port.
#include <atomic>
#include <cmath>
#include <numbers>
#include <set>
#include <thread>

#include "skia_test.h"
#include "support/fills.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekplatform/host/application.h"

namespace skia_test {
namespace {

using Type = ClrFountainFillType;
using Spread = TovFountainFillSpreadMethod;
using TamMath::Vector2d;

constexpr Type kTypes[] = {Type::Linear, Type::Radial, Type::Conical, Type::Rectangular};
constexpr int kSide = 64;
const TamMath::Bounds kBox = TamMath::ToBounds(SkiaPort::Rect(0, 0, kSide, kSide));

/// From red to blue, with axes of 20 pixels that are turned by atan(3 / 4).
constexpr Vector2d kOrigin{30, 26};
// The two axes are at right angles, since 16 * -12 + 12 * 16 is 0, and so x and y in AnalyticColor
// can be measured separately.
constexpr Vector2d kAxis{16, 12};
constexpr Vector2d kCrossAxis{-12, 16};

// The points are given in pixels and scaled to the port's units by kPixel. A step count of 0 asks
// for a smooth gradient, and a positive one for bands.
TOV_FILL Slanted(Type type, Spread spread = Spread::Pad, int16_t steps = 0) {
    TOV_FOUNTAINFILL fountain = MakeFountain(type);
    fountain.SetSpreadMethod(spread);
    fountain.SetNumSteps(steps);
    const auto at = [](Vector2d pixel) { return pixel * SkiaPort::kPixel; };
    SetFillVectorPoints(fountain, at(kOrigin), at(kOrigin + kAxis), at(kOrigin + kCrossAxis), kBox, MATRIX());
    return MakeFill(fountain);
}

// Works out a pixel's colour from the geometry alone, without the port. It measures from the
// pixel's centre: for (45, 37) p is (15.5, 11.5), x is 386 / 400 = 0.965 and y is -0.005, so a
// linear fill is almost at its end there.
Rgba AnalyticColor(Type type, Spread spread, int column, int row) {
    const Vector2d p = Vector2d{column + 0.5, row + 0.5} - kOrigin;
    // 400 is the squared length of either axis, which makes x and y run from 0 at the origin to 1
    // at the tip of their axis.
    const double x = TamMath::Dot(p, kAxis) / 400;
    const double y = TamMath::Dot(p, kCrossAxis) / 400;
    // atan2 gives half a turn either way. Adding a whole turn before fmod brings this into the
    // range from 0 up to 1: straight down the cross axis, -0.25 becomes 0.75.
    const double turns = std::fmod(std::atan2(y, x) / (2 * std::numbers::pi) + 1, 1);
    // A padded conical fill runs once round. The other two spreads run through it twice, so t
    // reaches 2 and is folded back below.
    double t = type == Type::Linear    ? x
               : type == Type::Radial  ? std::hypot(x, y)
               : type == Type::Conical ? turns * (spread == Spread::Pad ? 1 : 2)
                                       : std::max(std::abs(x), std::abs(y));
    // Repeat keeps the fraction, also below zero: -0.25 gives 0.75. Reflect measures the distance
    // to the nearest even number: 1.3 gives 0.7, and 2.3 gives 0.3.
    t = spread == Spread::Pad      ? std::clamp(t, 0.0, 1.0)
        : spread == Spread::Repeat ? t - std::floor(t)
                                   : std::abs(t - 2 * std::round(t / 2));
    // Radial and rectangular fills run inwards, so they are blue at the origin and red at t = 1,
    // the reverse of the other two.
    const auto blue = vek::Round<uint8_t>(255 * (type == Type::Radial || type == Type::Rectangular ? 1 - t : t));
    return {static_cast<uint8_t>(255 - blue), 0, blue};
}

Picture Draw(const TOV_FILL& fill, const SkiaPort::Setup& setup = {}, const TOV_LENS* lens = nullptr) {
    const SkiaPort port(kSide, kSide, setup);
    EXPECT_EQ(DrawShape(&port.BackEnd(), SkiaPort::Box(0, 0, kSide, kSide), &fill, nullptr, lens), UDIRC_OK);
    return port.Pixels();
}

// Only red and blue are compared, which is enough for fills that run between these two colours.
size_t CountColors(const Picture& picture) {
    std::set<std::pair<int, int>> colors;
    for (const Rgba& pixel : picture.pixels)
        colors.emplace(pixel.red, pixel.blue);
    return colors.size();
}

void Aliased(UDI_SKIA_PARAM& params) {
    params.antiAliasing = false;
}

// Used as a transparency, this makes white stand for the start percentage and black for the end
// percentage.
TOV_FILL WhiteToBlack() {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Linear);
    fountain.GetFirstColor().color = ColorOf(kWhite);
    fountain.GetLastColor().color = ColorOf(kBlack);
    return MakeFill(fountain);
}

TEST(SkiaFountain, GradientsAndRampsFollowTheAnalyticParameter) {
    for (const Type type : kTypes) {
        for (const Spread spread : {Spread::Pad, Spread::Reflect, Spread::Repeat}) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << ", spread " << int(spread));
            const Picture expected =
                DrawPicture(kSide, kSide, [&](int x, int y) { return AnalyticColor(type, spread, x, y); });
            EXPECT_TRUE(PicturesMatch(Draw(Slanted(type, spread)), expected, {.levels = 2, .outliers = 0.02}));
            // These two get no more bands than their 20 pixels.
            const int levels = type == Type::Linear || type == Type::Radial ? 14 : 3;
            EXPECT_TRUE(PicturesMatch(Draw(Slanted(type, spread, 256), Aliased), expected,
                                      {.levels = levels, .outliers = 0.02}));
        }
    }
}

TEST(SkiaFountain, StepsAreHardBandsWhoseEdgesAntiAliasingSoftens) {
    for (const Type type : kTypes) {
        for (const Spread spread : {Spread::Pad, Spread::Reflect, Spread::Repeat}) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << ", spread " << int(spread));
            TOV_FILL fill = Slanted(type, spread, 5);
            // A square is softened only when it is skewed.
            fill.GetFountain().SetAnisotropic(true);
            fill.GetFountain().SetMatrix(fill.GetFountain().GetMatrix() * MATRIX{.m12 = 0.3});
            const Picture hard = Draw(fill, Aliased);
            const Picture soft = Draw(fill);
            // Without anti-aliasing there is one colour for each step and no mixture between them,
            // whatever the spread.
            EXPECT_EQ(CountColors(hard), 5u);
            EXPECT_GT(CountColors(soft), 20u);
            // Pixels on the border mix with bands that lie outside the picture.
            EXPECT_TRUE(PicturesMatch(soft, hard, {.levels = 1, .radius = 2, .outliers = 0.01}));
        }
    }
}

TEST(SkiaFountain, OpacitiesAndByteOrderAreTheSameInBothWays) {
    TOV_FILL fill = MakeFadingFill(100);
    const Picture gradient = Draw(fill);
    EXPECT_NEAR(gradient.At(0, 9).alpha, 101, 1);
    fill.GetFountain().SetNumSteps(256);
    const auto rgba = [](UDI_SKIA_PARAM& params) { params.colorType = UDI_SKIA_PARAM::ColorType::Rgba; };
    EXPECT_TRUE(PicturesMatch(Draw(fill, rgba), gradient, {.levels = 4}));
    // A negative step count must act like none at all, and give the very gradient drawn first.
    fill.GetFountain().SetNumSteps(-3);
    EXPECT_TRUE(PicturesMatch(Draw(fill), gradient));
}

TEST(SkiaFountain, MovedMidpointIsHalfMixed) {
    TOV_FILL fill = MakeFill(MakeFountain(Type::Linear));
    // The middle colour moves to a quarter of the way, which is column 16 of 64. That column's
    // centre lies half a pixel further on, hence the tolerance.
    fill.GetFountain().SetBlendRateValue(25);
    for (const bool extended : {false, true}) {
        const Picture picture = Draw(fill, [&](UDI_SKIA_PARAM& params) { params.extendedRendering = extended; });
        EXPECT_TRUE(IsNear(picture.At(kSide / 4, 9), {127, 0, 127}, 4)) << extended;
    }
}

TEST(SkiaFountain, FillWithoutAShaderIsLeftOutAndTheOutlineDrawn) {
    const TOV_OUTLINE pen = Pen(kGreen, 4);
    // The first fountain has a type outside the four in kTypes, the others an empty second
    // argument. None may stop the outline from being drawn.
    for (const TOV_FOUNTAINFILL& fountain :
         {MakeFountain(Type{5}), MakeFountain(Type::Linear, {}), MakeFountain(Type::Rectangular, {})}) {
        const SkiaPort port(kSide, kSide);
        const TOV_FILL fill = MakeFill(fountain);
        DrawShape(&port.BackEnd(), SkiaPort::Box(8, 8, 56, 56), &fill, &pen);
        EXPECT_EQ(port.Pixels().At(32, 32), kNothing);
        // The pen is 4 pixels wide and centred on the edge at 8, so it covers columns 6 to 9 and
        // this pixel lies wholly inside it.
        EXPECT_EQ(port.Pixels().At(8, 32), kGreen);
    }
}

TEST(SkiaFountain, TransparencyRunsFromItsStartToItsEndPercentage) {
    for (const int16_t steps : {0, 256}) {
        TOV_FILL ramp = WhiteToBlack();
        ramp.GetFountain().SetNumSteps(steps);
        for (const auto& [start, end] : {std::pair{0.0, 100.0}, {0.01, 100.0}, {20.0, 60.0}}) {
            const TOV_LENS lens = Transparency(ramp, start, end);
            const Picture picture = Draw(Solid(kRed), {}, &lens);
            // For 20 to 60 per cent, column 20 lies at 20.5 / 64 = 0.32 of the way. That is 32.8
            // per cent transparent, and leaves an alpha of about 171.
            for (const int x : {0, 20, 50})
                EXPECT_NEAR(picture.At(x, 9).alpha, 255 - 2.55 * std::lerp(start, end, (x + 0.5) / kSide), 3) << start;
            // Alpha is left out here: fading may change how much red there is, but not its hue.
            EXPECT_TRUE(IsNear({picture.At(5, 9).red, picture.At(5, 9).green, picture.At(5, 9).blue}, kRed));
        }
    }
}

TEST(SkiaFountain, TransparencyStaysInPlaceOnStretchedHairlineAndFarOutlines) {
    TOV_LENS lens = Transparency(WhiteToBlack(), 0, 100, LensTarget::Outline);
    // With a box of its own the transparency is laid out over the whole picture and not over the
    // line. The expected alpha therefore depends on x alone, even for the line that starts 40'000
    // pixels to the left.
    lens.bitmap.hasBox = true;
    lens.bitmap.box = SkiaPort::Rect(0, 0, kSide, kSide);
    TOV_OUTLINE stretched = Pen(kBlue, 12);
    stretched.stretch = 50;
    const std::pair<TOV_OUTLINE, double> cases[] = {{stretched, 4}, {Pen(kBlue, 0.5), 4}, {Pen(kBlue, 12), -40'000}};
    for (const auto& [pen, start] : cases) {
        const SkiaPort port(kSide, kSide);
        DrawShape(&port.BackEnd(), Line({{start, 32.5}, {60, 32.5}}), nullptr, &pen, &lens);
        // Row 32 has its centre on the line. Column 10 keeps about 213 of 255 and column 48 about
        // 62, also under the pen that is half a pixel wide.
        for (const int x : {10, 48})
            EXPECT_NEAR(port.Pixels().At(x, 32).alpha, 255 - 255 * (x + 0.5) / kSide, 2)
                << pen.width << " from " << start;
    }
}

TEST(SkiaFountain, ThreadsDrawTheSamePixelsDuringAPurge) {
    const TOV_FILL fill = Slanted(Type::Conical, Spread::Reflect, 9);
    const Picture expected = Draw(fill);
    std::atomic<int> matches = 0;
    {
        // The inner block ends the life of this vector, and a jthread joins when it is destroyed.
        // All the threads are therefore done before matches is read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 3; ++i) {
            threads.emplace_back([&] {
                for (int round = 0; round < 4; ++round) {
                    matches += Draw(fill).pixels == expected.pixels;
                    // Each thread raises the event after each of its rounds, while the others may
                    // be in the middle of a drawing. Three threads of four rounds make the 12
                    // matches.
                    TamComponent::RaiseAppEvent(TamComponent::kCloseDocumentEvent);
                }
            });
        }
    }
    EXPECT_EQ(matches, 12);
}

}  // namespace
}  // namespace skia_test
