/*
 * Follows ink colours from the space that lists their plates to the colour that holds one amount
 * for each plate. The helper Inks builds a space from its parts, adds a soft mask when the opacity
 * isn't 255, and then sets the amounts, since a colour needs its space first. The tests check the
 * order of plates, the split of a colour into paint for each plate, and the ways back to simpler
 * colours. PlatesOf and ComponentsOf turn both sides into plain vectors for comparison.
 */
#include "color_test_helpers.h"

namespace support {
namespace {

using testing::ElementsAre;

std::vector<Plate> PlatesOf(const WClrColorSpaceDeviceN& space) {
    std::vector<Plate> types;
    for (const DeviceN_Plate& plate : space.GetColorPlates())
        types.push_back(plate.type);
    return types;
}

// The colour must be DeviceN, as its DeviceN part is used unchecked. Copying the components lets
// the result outlive a temporary colour.
std::vector<int32_t> ComponentsOf(const Color& color) {
    const std::span<const int32_t> components = color.GetDeviceN()->GetComponents();
    return {components.begin(), components.end()};
}

// Each call returns the index where the plate stands afterwards, whatever the order of adding:
// process, spots, registration, soft mask. Orange is found again at 1 whatever its density, and
// CMYK meets the RGB process plate already there, which stays RGB. An invalid colour, or a spot
// plate without a colour, gives -1.
TEST(DeviceNSpace, KeepsPlatesInPrintingOrder) {
    WClrColorSpaceDeviceN space;
    EXPECT_EQ(space.AddColorPlate(Plate::SoftMask), 0);
    EXPECT_EQ(space.AddColorPlate(Color::MakeREGCOLOR(), DefaultContext()), 0);
    EXPECT_EQ(space.AddColorPlate(Orange(10), DefaultContext()), 0);
    EXPECT_EQ(space.AddColorPlate(Teal(), DefaultContext()), 1);
    EXPECT_EQ(space.AddColorPlate(Rgb(1, 2, 3), DefaultContext()), 0);
    EXPECT_EQ(space.AddColorPlate(Orange(90), DefaultContext()), 1);
    EXPECT_EQ(space.AddColorPlate(Cmyk(1, 2, 3, 4), DefaultContext()), 0);
    EXPECT_EQ(space.AddColorPlate(Color(), DefaultContext()), -1);
    EXPECT_EQ(space.AddColorPlate(Plate::Spot), -1);
    EXPECT_EQ(space.GetProcessType(), Family::Rgb);
    // The plate was added with density 10 but describes the ink itself, at full density.
    EXPECT_EQ(space.GetColorPlates()[1].color, Orange());
    EXPECT_THAT(PlatesOf(space),
                ElementsAre(Plate::Process, Plate::Spot, Plate::Spot, Plate::Registration, Plate::SoftMask));

    space.SeparateProcess();
    // Splitting the process plate into three moved registration from 3 to 5. The return value is
    // the index it had, and the mask then moves up into the same place.
    EXPECT_EQ(space.RemoveRegistrationPlate(), 5);
    EXPECT_EQ(space.RemoveSoftMaskPlate(), 5);
    EXPECT_EQ(space.RemoveSoftMaskPlate(), -1);
    EXPECT_THAT(PlatesOf(space), ElementsAre(Plate::Red, Plate::Green, Plate::Blue, Plate::Spot, Plate::Spot));

    space.EnableUniqueColorPlates(true);
    // Orange already stands at 3, but now each call adds a plate of its own.
    EXPECT_EQ(space.AddColorPlate(Orange(), DefaultContext()), 5);
}

TEST(DeviceNSpace, TakesAllPlatesOfADeviceNColorInItsOwnLayout) {
    WClrColorSpaceDeviceN space(Layout::Separate, Family::SixInk);
    // The packed layout and the family of the added colour don't matter: the space keeps its six
    // separate inks and takes over only the spot and the mask.
    EXPECT_EQ(space.AddColorPlate(Inks({Teal(), Gray(0)}, 9, Layout::Packed), DefaultContext()), 0);
    EXPECT_THAT(PlatesOf(space),
                ElementsAre(Plate::SixInkYellow, Plate::SixInkOrange, Plate::SixInkMagenta, Plate::SixInkCyan,
                            Plate::SixInkGreen, Plate::SixInkBlack, Plate::Spot, Plate::SoftMask));
}

TEST(DeviceNSpace, SplitsColorsIntoPaintColors) {
    // Makes four plates: packed process, Orange, registration and soft mask. The expected lists
    // below follow this order.
    const Color all = Inks({Cmyk(0, 0, 0, 0), Orange(), Color::MakeREGCOLOR()}, 9, Layout::Packed);
    const WClrColorSpaceDeviceN& space = all.GetDeviceN()->GetColorSpace();
    using Paint = std::pair<Color, bool>;
    const Paint paper{Cmyk255(0, 0, 0, 0), false};
    const Paint empty{Gray(0), false};
    const Paint solid{Gray(255), true};
    // The flag tells whether the plate gets any ink. Spot amounts become grey levels, cut down to
    // whole numbers: 50% gives 127 and 20% gives 51. Teal has no plate here, so its RGB 0, 155,
    // 155 goes to the process plate as cyan 255 and black 100. Registration fills every plate, and
    // the mask is solid in each case, even for a colour of opacity 3.
    const std::pair<Color, std::vector<Paint>> cases[] = {
        {Cmyk(1, 2, 3, 4), {{Cmyk(1, 2, 3, 4), true}, empty, empty, solid}},
        {Cmyk255(0, 0, 0, 0), {paper, empty, empty, solid}},
        {Rgb(255, 0, 0), {{Cmyk255(0, 255, 255, 0), true}, empty, empty, solid}},
        {Orange(50), {paper, {Gray(127), true}, empty, solid}},
        {Orange(0), {paper, empty, empty, solid}},
        {Teal(), {{Cmyk255(255, 0, 0, 100), true}, empty, empty, solid}},
        {Inks({Gray(55), Orange(20)}, 3), {{Cmyk255(0, 0, 0, 200), true}, {Gray(51), true}, empty, solid}},
        {Color::MakeREGCOLOR(), {{Cmyk255(255, 255, 255, 255), true}, solid, solid, solid}},
    };
    for (const auto& [color, expected] : cases) {
        std::vector<Paint> paints(4);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(space.GetPaintColor(paints[i].first, color, i, paints[i].second, PlainCmykContext()));
        EXPECT_EQ(paints, expected) << testing::PrintToString(color);
    }

    Paint paint;
    // The plates end at index 3, and the next call fails for its invalid colour.
    EXPECT_FALSE(space.GetPaintColor(paint.first, Gray(0), 4, paint.second, DefaultContext()));
    EXPECT_FALSE(space.GetPaintColor(paint.first, Color(), 0, paint.second, DefaultContext()));
}

TEST(DeviceNColor, HoldsOneComponentForEachPlate) {
    // The amounts follow the order of plates, not of parts: RGB comes before Orange, and opacity
    // is last.
    EXPECT_THAT(ComponentsOf(Inks({Orange(30), Rgb(1, 2, 3)}, 40)), ElementsAre(1, 2, 3, 30, 40));
    // A packed process plate holds all four inks in one number, cyan in the lowest byte.
    EXPECT_THAT(ComponentsOf(Inks({Cmyk255(1, 2, 3, 4)}, 255, Layout::Packed)), ElementsAre(0x04030201));
    EXPECT_THAT(ComponentsOf(Inks({Color::MakeHEX(1, 2, 3, 4, 5, 6)})), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST(DeviceNColor, MovesIntoAnotherSpace) {
    const Color target = Inks({Cmyk(0, 0, 0, 0), Teal()}, 9);
    Color color = Inks({Cmyk255(10, 0, 0, 0), Orange(50), Teal(30)});
    ASSERT_TRUE(WClrConvert::ConvertToDeviceN(color, target.GetDeviceN()->GetColorSpace(), DefaultContext()));
    // The target has no Orange plate, so half of Orange's 0, 100, 200, 0 is added to the process
    // inks. The source has no mask, so opacity becomes 255.
    EXPECT_THAT(ComponentsOf(color), ElementsAre(10, 50, 100, 0, 30, 255));

    Color process = Gray(0);
    // Without process plates there is nowhere to put grey, and a failed call must leave the colour
    // as it was.
    EXPECT_FALSE(
        WClrConvert::ConvertToDeviceN(process, Inks({Teal()}).GetDeviceN()->GetColorSpace(), DefaultContext()));
    EXPECT_EQ(process, Gray(0));
}

TEST(DeviceNColor, FlattensByOverprinting) {
    // Inks combine by multiplying the light they let through: magenta 51 and 100 give 51 + 100 -
    // 51 * 100 / 255 = 131. In RGB the channels multiply directly, so green is 51 * 155 / 255 =
    // 31.
    EXPECT_EQ(As(Type::Cmyk255, Inks({Cmyk255(20, 51, 0, 0), Orange()})), Cmyk255(20, 131, 200, 0));
    EXPECT_EQ(As(Type::Rgba, Inks({Rgb(200, 51, 255), Teal()}, 77)), Color::MakeRGBA(0, 31, 155, 77));
    EXPECT_EQ(As(Type::Rgb, Inks({Cmyk(0, 0, 0, 0), Teal(60)}), DefaultContext()), As(Type::Rgb, Teal(60)));
}

// Spots of density 0 are dropped. If only process or a single spot on white is left, a plain
// colour results, but a soft mask keeps the colour DeviceN, as a plain one would lose the opacity.
TEST(DeviceNColor, SimplifiesToWhatItUses) {
    const std::pair<Color, Color> cases[] = {
        {Inks({Rgb(1, 2, 3), Orange(0)}), Rgb(1, 2, 3)},
        {Inks({Rgb(255, 255, 255), Orange(0), Teal(30)}), Teal(30)},
        {Inks({Rgb(1, 2, 3), Orange(0), Teal(30)}), Inks({Rgb(1, 2, 3), Teal(30)})},
        {Inks({Rgb(1, 2, 3), Orange(0)}, 5), Inks({Rgb(1, 2, 3)}, 5)},
    };
    for (const auto& [color, expected] : cases)
        EXPECT_EQ(color.GetDeviceN()->SimplifyColor(), expected);
}

TEST(DeviceNColor, CopiesAreDeepAndTranslucentWhiteIsNotWhite) {
    const Color translucent = Inks({Rgb(255, 255, 255)}, 100);
    Color copy = translucent;
    // Must not reach the original, which still needs its mask for the checks below.
    copy.GetDeviceN()->RemoveSoftMaskPlate();
    EXPECT_TRUE(IsColorWhite(copy));
    EXPECT_FALSE(IsColorWhite(translucent));
    EXPECT_EQ(translucent.CompareTo(copy), -copy.CompareTo(translucent));
    EXPECT_NE(translucent, copy);

    // The new value is read out of the very DeviceN colour that the assignment replaces.
    copy = copy.GetDeviceN()->GetColorSpace().GetColorPlates()[0].color;
    EXPECT_EQ(copy, Rgb(255, 0, 0));
}

}  // namespace
}  // namespace support
