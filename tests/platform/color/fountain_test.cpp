/*
 * Checks how colours between the stops of a fountain fill are worked out, and how two colours
 * blend at a given ratio. Stops builds the array and Levels samples it, reducing the result to
 * grey numbers that can be checked by hand. Changes to midpoint, rate and acceleration are then
 * tried on one array in turn, so each step starts from the settings left by the one before.
 */
#include <cmath>

#include "color_test_helpers.h"
#include "vekplatform/color/fountain_colors.h"

namespace support {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

CLR_FOUNTCOLOR_ARRAY Stops(std::initializer_list<CLR_FOUNTCOLOR> stops) {
    CLR_FOUNTCOLOR_ARRAY array;
    for (const CLR_FOUNTCOLOR& stop : stops)
        array.Insert(array.GetSize(), stop);
    return array;
}

std::vector<int> Levels(const std::vector<Color>& grays) {
    std::vector<int> levels;
    for (const Color& gray : grays)
        levels.push_back(gray.GetGray());
    return levels;
}

std::vector<int> Levels(const CLR_FOUNTCOLOR_ARRAY& stops, int count = 5) {
    return Levels(CMGMakeInterColorSpecs(stops, count, DefaultContext(), false));
}

// Five samples fall at 0, 25, 50, 75 and 100. Stops may come out of order, and the end colours
// hold beyond them. Of two stops at 50 the later one counts at that point. One sample gives the
// start, and a single invalid stop empties the whole result.
TEST(Fountain, SamplesFromEndToEnd) {
    EXPECT_THAT(Levels(Stops({{Gray(0), 0}, {Gray(200), 100}})), ElementsAre(0, 50, 100, 150, 200));
    EXPECT_THAT(Levels(Stops({{Gray(200), 75}, {Gray(0), 25}})), ElementsAre(0, 0, 100, 200, 200));
    EXPECT_THAT(Levels(Stops({{Gray(0), 0}, {Gray(20), 50}, {Gray(200), 50}, {Gray(100), 100}})),
                ElementsAre(0, 10, 200, 150, 100));
    EXPECT_THAT(Levels(Stops({{Gray(9), 40}}), 2), ElementsAre(9, 9));
    EXPECT_THAT(Levels(Stops({{Gray(0), 0}, {Gray(200), 100}}), 1), ElementsAre(0));

    EXPECT_THAT(Levels(Stops({})), IsEmpty());
    EXPECT_THAT(Levels(Stops({{Gray(0), 0}}), 0), IsEmpty());
    EXPECT_THAT(Levels(Stops({{Gray(0), 0}, {Color(), 100}})), IsEmpty());
}

TEST(Fountain, BendsByMidpointRateAndAcceleration) {
    CLR_FOUNTCOLOR_ARRAY stops = Stops({{Gray(0), 0}, {Gray(192), 100}});
    // The midpoint is where half of 192 is reached: 96 at 25, then 96 + 96 * 25 / 75 = 128 at 50.
    // Values below 0 act as 0.
    stops[0].midpoint = 25;
    EXPECT_THAT(Levels(stops), ElementsAre(0, 96, 128, 160, 192));
    stops[0].midpoint = -7;
    EXPECT_THAT(Levels(stops), ElementsAre(0, 120, 144, 168, 192));
    stops[0].midpoint = 100;
    EXPECT_THAT(Levels(stops), ElementsAre(0, 24, 48, 72, 192));

    stops[0].midpoint = 50;
    // Smooth gives 3t² - 2t³ of the way, so a quarter gives 0.15625 * 192 = 30.
    stops.SetBlendRateMethod(ClrBlendRateMethod::Smooth);
    EXPECT_THAT(Levels(stops), ElementsAre(0, 30, 96, 162, 192));
    stops.SetBlendRateMethod(ClrBlendRateMethod::Linear);
    // Acceleration 1 squares the way: a quarter gives 192 / 16 = 12.
    stops.SetBlendRateAcceleration(1);
    EXPECT_THAT(Levels(stops), ElementsAre(0, 12, 48, 108, 192));
}

TEST(Fountain, OpacitiesFollowTheSameSteps) {
    const CLR_FOUNTCOLOR_ARRAY stops =
        Stops({{Rgb(255, 0, 0), 0, ClrBlendMode::RisingHue, 25, 0}, {Orange(), 100, ClrBlendMode::Direct, 50, 192}});
    // Same midpoint and range as the first case above, so the same levels. The hue blend affects
    // colours only.
    EXPECT_THAT(Levels(CMGMakeInterColorSpecsTransparency(stops, 5, DefaultContext())),
                ElementsAre(0, 96, 128, 160, 192));
}

TEST(ColorBlend, MixesInTheRightSpace) {
    using enum ClrBlendMode;
    const ColorContext rgb = PlainCmykContext();
    const ColorContext cmyk = BlendingInCmyk(rgb);
    // Two CMYK colours stay in CMYK; for mixed kinds the context decides. Red to blue passes green
    // at hue 120 when rising and magenta at 300 when falling, and white, having no hue, takes that
    // of the other colour. Black ink is blended apart from the hue: 0 and 40% give 51. Spots
    // survive only when kept, and a missing mask counts as 255, so 255 and 55 give 155.
    const struct {
        Color first, second;
        ClrBlendMode mode;
        ColorContext context;
        bool keepSpots;
        Color halfWay;
    } cases[] = {
        {Cmyk(0, 0, 0, 0), Cmyk255(200, 0, 0, 100), Direct, rgb, false, Cmyk255(100, 0, 0, 50)},
        {Rgb(255, 0, 0), Cmyk(0, 0, 0, 100), Direct, rgb, false, Rgb(128, 0, 0)},
        {Rgb(255, 0, 0), Cmyk(0, 0, 0, 100), Direct, cmyk, false, Cmyk255(0, 128, 128, 128)},
        {Rgb(255, 0, 0), Rgb(0, 0, 255), RisingHue, rgb, false, Rgb(0, 255, 0)},
        {Rgb(255, 0, 0), Rgb(0, 0, 255), FallingHue, rgb, false, Rgb(255, 0, 255)},
        {Rgb(255, 255, 255), Rgb(0, 0, 255), RisingHue, rgb, false, Rgb(128, 128, 255)},
        {Cmyk(0, 100, 100, 0), Cmyk(100, 100, 0, 40), RisingHue, rgb, false, Cmyk255(255, 0, 255, 51)},
        {Orange(20), Orange(80), Direct, rgb, false, Cmyk255(0, 50, 100, 0)},
        {Orange(20), Orange(80), Direct, rgb, true, Orange(50)},
        {Orange(), Teal(60), Direct, rgb, true, Inks({Orange(50), Teal(30)})},
        {Orange(), Cmyk(0, 0, 0, 0), Direct, rgb, true, Orange(50)},
        {Orange(), Inks({Cmyk255(80, 0, 0, 0)}, 55), Direct, rgb, true, Inks({Cmyk255(40, 0, 0, 0), Orange(50)}, 155)},
        {Rgb(1, 2, 3), Color(), Direct, rgb, false, Color()},
    };
    for (const auto& [first, second, mode, context, keepSpots, halfWay] : cases)
        EXPECT_EQ(CMGBlendColorSpecByRatios(first, second, 0.5, mode, context, keepSpots), halfWay);

    EXPECT_EQ(CMGBlendColorSpecByRatios(Gray(0), Gray(100), 0.1, Direct, rgb, false), Gray(10));
    // A ratio that isn't a number counts as 0.
    EXPECT_EQ(CMGBlendColorSpecByRatios(Gray(0), Gray(100), NAN, Direct, rgb, false), Gray(0));
    // Even at ratio 0 the first colour is turned into the blending space, as spots aren't kept.
    EXPECT_EQ(CMGBlendColorSpecByRatios(Orange(), Gray(100), 0, Direct, cmyk, false), Cmyk255(0, 100, 200, 0));
}

TEST(FountainStops, TheLastStopStartsNoStretch) {
    // It comes first in the array but last by position, so its hue mode and midpoint have no
    // stretch to act on.
    const CLR_FOUNTCOLOR bent{Gray(0), 100, ClrBlendMode::RisingHue, 20};
    CLR_FOUNTCOLOR_ARRAY stops = Stops({bent, {Gray(9), 0}});
    EXPECT_FALSE(stops.HasHSBBlends());
    EXPECT_FALSE(stops.HasNonLinearBlends(true));
    EXPECT_EQ(bent.CompareTo({Gray(0), 100}, true), 0);
    EXPECT_NE(bent.CompareTo({Gray(0), 100}, false), 0);

    // Moved to 50, it gets a stretch once a stop at 100 exists. The pair holds the array index and
    // whether a stop was added: 100 is new at index 2, while 0 recolours the stop at index 1.
    stops[0].position = 50;
    EXPECT_EQ(stops.SetColorAtPosition(100, Gray(1)), std::pair(2, true));
    EXPECT_EQ(stops.SetColorAtPosition(0, Gray(2)), std::pair(1, false));
    EXPECT_TRUE(stops.HasHSBBlends());
    EXPECT_TRUE(stops.HasMovedMidpoint());
}

}  // namespace
}  // namespace support
