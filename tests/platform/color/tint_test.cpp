/*
 * Checks how tints change single colours, pixel rows and RGB triples, and how tint lists are kept.
 * Tint describes one effect, ListOf packs effects into a list of copies, and Tinted runs that list
 * over one colour. Amounts count in thousandths, so 1000 is full strength. Many expected values
 * follow from the default tint colour Rgb(100, 0, 200), so changing that default changes the
 * numbers they need.
 */
#include "vekplatform/color/tint.h"

#include "color_test_helpers.h"

namespace support {
namespace {

using enum TintKind;

TINT_LIST ListOf(std::initializer_list<TINT> tints) {
    TINT_LIST list;
    for (const TINT& tint : tints)
        TNTAddTintToListEnd(&list, TNTCopyTint(&tint));
    return list;
}

TINT Tint(TintKind kind, int amount, const Color& color = Rgb(100, 0, 200), const Color& second = {}) {
    return {.kind = kind, .color = color, .secondColor = second, .amount = amount};
}

// Hands the same object over as input and output, so the library must cope with both being one.
// Success is expected even for an unknown kind or an empty colour.
Color Tinted(const TINT_LIST& list, Color color, const ColorContext& context = PlainCmykContext()) {
    EXPECT_TRUE(TNTApplyTintListToCS(&list, color, color, context));
    return color;
}

TEST(Tint, EveryKindTreatsColorsAndPixelsAlike) {
    const Color sample = Rgb(204, 100, 50);
    const Color dark = Rgb(51, 51, 51);
    const uint8_t gray = As(Type::Gray, sample).GetGray();
    // Overlay at 500 goes halfway to the tint colour: 204 and 100 give 152. An amount of 70000
    // acts as 1000, and -500 halves the sample towards black. The ramps go by brightness: 51 of
    // 255 is a fifth, so red to blue gives (204, 0, 51), and a hue rising from 0 to 240 degrees
    // stops at 48.
    const struct {
        TINT tint;
        Color before, after;
    } cases[] = {
        {Tint(Overlay, 500), sample, Rgb(152, 50, 125)},
        {Tint(Overlay, 70000), sample, Rgb(100, 0, 200)},
        {Tint(Overlay, -500), sample, Rgb(102, 50, 25)},
        {Tint(Multiply, 1000), sample, Rgb(80, 0, 39)},
        {Tint(Add, 1000), sample, Rgb(255, 100, 250)},
        {Tint(Invert, 1000), sample, Rgb(51, 155, 205)},
        {Tint(Brighten, 200), sample, Rgb(214, 131, 91)},
        {Tint(Brighten, -1000), sample, Rgb(0, 0, 0)},
        {Tint(Monotone, 0), dark, Rgb(131, 51, 211)},
        {Tint(Monotone, 0), Rgb(255, 255, 255), Rgb(255, 255, 255)},
        {Tint(Grayscale, 1000), sample, Rgb(gray, gray, gray)},
        {Tint(Subtract, 1000), sample, Rgb(104, 100, 0)},
        {Tint(Ramp, 1000, Rgb(255, 0, 0), Rgb(0, 0, 255)), dark, Rgb(204, 0, 51)},
        {Tint(RisingHueRamp, 1000, Rgb(255, 0, 0), Rgb(0, 0, 255)), dark, Rgb(255, 204, 0)},
        {Tint(FallingHueRamp, 1000, Rgb(255, 0, 0), Rgb(0, 0, 255)), dark, Rgb(255, 0, 102)},
        {Tint(TintKind{11}, 1000), sample, sample},
    };
    for (const auto& [tint, before, after] : cases) {
        SCOPED_TRACE(static_cast<int>(tint.kind));
        const TINT_LIST list = ListOf({tint});
        EXPECT_EQ(Tinted(list, before), after);

        std::vector<uint8_t> row;
        std::vector<uint8_t> expected;
        // Pixels are stored blue first, so the components are written in reverse order.
        for (int i = 0; i < 600; ++i) {
            row.insert(row.end(), {before.GetBlue(), before.GetGreen(), before.GetRed()});
            expected.insert(expected.end(), {after.GetBlue(), after.GetGreen(), after.GetRed()});
        }
        TNTApplyTintListToPixels(&list, row, DefaultContext());
        EXPECT_EQ(row, expected);
    }
}

TEST(Tint, AppliesInOrderAndKeepsOpacityAndInks) {
    // Order matters: the full overlay gives (100, 0, 200) whatever came before, and inverting that
    // gives (155, 255, 55). Swapped, the result would be (100, 0, 200).
    const TINT_LIST list = ListOf({Tint(Overlay, 1000), Tint(Invert, 1000)});
    EXPECT_EQ(Tinted(list, Gray(9)), Rgb(155, 255, 55));
    EXPECT_EQ(Tinted(list, Color::MakeRGBA(1, 2, 3, 4)), Color::MakeRGBA(155, 255, 55, 4));
    EXPECT_EQ(Tinted(list, Inks({Orange()}, 40)), Inks({Rgb(155, 255, 55)}, 40));
    EXPECT_EQ(Tinted(list, Color()), Color());
    EXPECT_EQ(Tinted(ListOf({Tint(Overlay, 0)}), Orange(5)), Orange(5));
    EXPECT_EQ(Tinted(ListOf({Tint(Brighten, 500)}), Cmyk255(0, 0, 0, 200), BlendingInCmyk()), Cmyk255(0, 0, 0, 100));

    uint8_t red = 1;
    uint8_t green = 2;
    uint8_t blue = 3;
    TNTApplyTintListToRGB(&list, red, green, blue, DefaultContext());
    EXPECT_EQ(Rgb(red, green, blue), Rgb(155, 255, 55));
}

TEST(TintList, TellsWhichShortcutsAreSafe) {
    // The character at index k is the answer for kind k. One unsuitable tint is enough to turn the
    // answer for the whole list to no.
    const std::string byChannel = "yyyyynnynnn";
    const std::string gradients = "yynyyyynynn";
    for (uint8_t kind = 0; kind <= 10; ++kind) {
        const TINT_LIST list = ListOf({Tint(Overlay, 1), Tint(TintKind{kind}, 1)});
        EXPECT_EQ(TNTTintListDoesChannels1By1(&list), byChannel[kind] == 'y') << int{kind};
        EXPECT_EQ(TNTTintListDoesGradFills(&list), gradients[kind] == 'y') << int{kind};
        EXPECT_TRUE(TNTTintListIsRGB(&list));
    }
    const TINT_LIST inked = ListOf({Tint(Ramp, 1, Rgb(0, 0, 0), Orange())});
    EXPECT_FALSE(TNTTintListIsRGB(&inked));
}

TEST(TintList, OwnsItsTints) {
    TINT_LIST list = ListOf({{.owner = 1}, {.owner = 2}});
    // The empty entry is skipped when copying: appending the list to itself adds two tints to
    // three entries, and the copy keeps four.
    list.tints.emplace_back();
    TNTAppendListToList(&list, &list);
    const std::unique_ptr<TINT_LIST> copy(TNTCopyTintList(&list));
    EXPECT_EQ(copy->tints.size(), 4u);

    EXPECT_TRUE(TNTDeleteTintFromList(copy.get(), 2));
    EXPECT_FALSE(TNTDeleteTintFromList(copy.get(), 3));
    const std::unique_ptr<TINT> last(TNTRemoveTintFromListEnd(copy.get()));
    EXPECT_EQ(last->owner, 1u);
    EXPECT_EQ(list.tints.size(), 5u);
}

}  // namespace
}  // namespace support
