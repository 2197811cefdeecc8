/*
 * Checks colours in memory: conversion between models, spot inks and their palettes, the
 * twelve-byte legacy form, black level, channel access and screen comparison. Most tests walk a
 * table of colours with results worked out by hand, so a change in rounding or byte order shows up
 * as a wrong number. Process colours convert by formula, while spots are first mixed from their
 * base colour and the paper according to density. Palettes live in a shared manager, so tests that
 * use the test inks by number install them first.
 */
#include "color_test_helpers.h"
#include "vekplatform/color/channel_accessor.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/color/screen_spec.h"

namespace support {
namespace {

using testing::ElementsAre;

TEST(ColorModels, ConvertByTheirFormulas) {
    // Each pair must convert exactly both ways. Hue takes two bytes, low one first: 44, 1 is 300
    // degrees. Percentages round to the nearest of 255 steps, so 50 becomes 128 and 1 becomes 3.
    // LabOffset adds 128 to the signed axes: 0xF6 is -10 and becomes 118.
    const std::pair<Color, Color> sameColors[] = {
        {Rgb(255, 128, 0), {Type::Hsb, {30, 0, 255, 255}}},
        {Rgb(102, 51, 102), {Type::Hsb, {44, 1, 128, 102}}},
        {Rgb(0, 0, 102), {Type::Hls, {240, 0, 51, 255}}},
        {Rgb(10, 20, 30), {Type::Cmy, {245, 235, 225}}},
        {Rgb(90, 90, 90), {Type::Yiq, {90, 128, 128}}},
        {Rgb(1, 2, 3), {Type::Rgb16, {0, 0, 3, 3, 2, 2, 1, 1}}},
        {Rgb(1, 2, 3), Color::MakeBGRA(3, 2, 1, 255)},
        {Cmyk(100, 50, 1, 0), Cmyk255(255, 128, 3, 0)},
        {Cmyk255(1, 2, 3, 4), {Type::Cmyk255Alt, {1, 2, 3, 4}}},
        {Cmyk255(1, 2, 3, 4), Color::MakeHEX(3, 0, 2, 1, 0, 4)},
        {Gray(200), {Type::Gray16, {200, 200}}},
        {Gray(255), Color::MakeBW(255)},
        {{Type::Lab, {100, 0xF6, 10}}, {Type::LabOffset, {100, 118, 138}}},
        {{Type::Xyz, {47, 47, 47}}, {Type::LabOffset, {128, 128, 128}}},
    };
    for (const auto& [first, second] : sameColors) {
        EXPECT_EQ(As(second.GetType(), first), second);
        EXPECT_EQ(As(first.GetType(), second), first);
    }
    // Checked one way only: the second value sits at the byte's upper limit.
    EXPECT_EQ(As(Type::Yiq, Rgb(255, 0, 0)), Color(Type::Yiq, {76, 255, 179}));
    EXPECT_EQ(WClrConvert::ConvertColorSpecToCOLORREF(Rgb(1, 2, 3), DefaultContext()), 0x030201u);
}

TEST(ColorModels, ImpossibleConversionsChangeNothing) {
    Color color = Rgb(1, 2, 3);
    for (const Type type : {Type::Invalid, Type::NamedInk, Type::Registration, Type::DeviceN, Type{10}, Type{999}})
        EXPECT_FALSE(WClrConvert::ConvertColorSpec(color, type, DefaultContext()));
    for (const Color& bad : {Color(), Color(Type::DeviceN, {}), Color(Type{16}, {})})
        EXPECT_FALSE(WClrConvert::ConvertColorSpec(color, Type::Rgb, bad, DefaultContext()));
    // One check after both loops is enough, because a refused conversion that wrote anything would
    // still show here.
    EXPECT_EQ(color, Rgb(1, 2, 3));
}

TEST(Spots, MixTheirBaseWithPaper) {
    InstallTestSpotPalette();
    // Density moves each channel from paper towards the base. Orange's base is 0, 100, 200, 0, and
    // a quarter of it is 0, 25, 50, 0. In RGB the paper is 255: Teal's green of 155 at 20 percent
    // gives 255 - 100 * 0.2 = 235.
    EXPECT_EQ(As(Type::Cmyk255, Orange(25)), Cmyk255(0, 25, 50, 0));
    EXPECT_EQ(As(Type::Rgb, Teal(20)), Rgb(204, 235, 235));
    EXPECT_EQ(As(Type::Cmyk, Color::MakePANTONE(kSpotOrangeId, 40)), Cmyk(0, 20, 40, 0));
    // An ink number that no palette knows falls back to black at the given density.
    EXPECT_EQ(As(Type::Cmyk, Color::MakePANTONE(9999, 40)), Cmyk(0, 0, 0, 40));
    EXPECT_EQ(As(Type::Rgb, Color(Type::UserInk, {255, 55, 155, 50})), Rgb(255, 155, 205));
    EXPECT_EQ(As(Type::Cmyk, Color::MakeREGCOLOR()), Cmyk(100, 100, 100, 100));
    EXPECT_EQ(As(Type::Rgb, Color::MakeREGCOLOR(), DefaultContext()), Rgb(0, 0, 0));
}

TEST(Spots, MatchByNameAndKeepTheirOwnLook) {
    InstallTestSpotPalette();
    const Color otherOrange = NamedInk(u"Orange", Rgb(255, 128, 0), 10);
    // Similarity of spots goes by name alone: neither the density nor the base colour has to
    // agree.
    EXPECT_TRUE(ColorsAreSimilar(Orange(70), otherOrange));
    // Registering another ink named Orange must not change the base of the first.
    EXPECT_EQ(As(Type::Cmyk255, Orange()), Cmyk255(0, 100, 200, 0));
    EXPECT_FALSE(ColorsAreSimilar(Orange(), Teal()));
    EXPECT_FALSE(ColorsAreSimilar(Orange(), Cmyk255(0, 100, 200, 0)));
    EXPECT_TRUE(ColorsAreSimilar(Color::MakePANTONE(kSpotVioletId, 5), NamedInk(u"Test Violet", Gray(0))));
    // Two unknown inks have no names to compare, and the lack of a name does not count as a match.
    EXPECT_FALSE(ColorsAreSimilar(Color::MakePANTONE(9998, 100), Color::MakePANTONE(9999, 100)));
    EXPECT_TRUE(ColorsAreSimilar(Cmyk(100, 0, 0, 0), Cmyk255(255, 0, 0, 0)));
}

TEST(PaletteManager, FindsInksByNameGuidAndLook) {
    InstallTestSpotPalette();
    WClrPaletteMgr& manager = *WClrPaletteMgr::Instance();
    EXPECT_EQ(manager.GetPantoneID(kSpotPalette, u"Test Violet"), kSpotVioletId);
    EXPECT_FALSE(manager.GetPantoneID(kSpotPalette, u"Test Mauve"));
    EXPECT_EQ(manager.GetColorNameFromID(kSpotPalette, kSpotOrangeId), u"Test Orange");
    EXPECT_EQ(manager.FindClosestColor(kSpotPalette, Rgb(90, 0, 220), DefaultContext()), kSpotVioletId);
    EXPECT_FALSE(manager.FindClosestColor(kUserInkPalette, Rgb(90, 0, 220), DefaultContext()));
    // A spot cannot be mixed without a valid base, so none is added.
    EXPECT_FALSE(manager.FindOrAddSpotColor(u"No base", Color()));

    constexpr ClrPaletteType kPalette = 30;
    const TamUtils::Guid guid(1, 2, 3, {4});
    manager.AddPaletteColor(kPalette, {7, u"Clear", Rgb(255, 255, 255), 1400, true});
    manager.SetPaletteGuid(kPalette, guid);
    Color clear = manager.GetPaletteColor(kPalette, 7).value();
    // The palette type is changed after the lookup, and the colour must still lead to its entry's
    // version, 1400.
    clear.SetPaletteType(kCustomPalette);
    EXPECT_EQ(manager.GetPaletteIDFromGuid(guid), kPalette);
    EXPECT_EQ(manager.GetColorVersion(clear), 1400u);
    EXPECT_TRUE(clear.IsPantoneTransWhite());
    // The base is plain white, but the entry is flagged as transparent white and so does not count
    // as white.
    EXPECT_FALSE(IsColorWhite(clear));
}

TEST(LegacyColor, HoldsEveryColorInTwelveBytes) {
    const auto saved = [](const Color& color) {
        CLR_COLORSPEC_125X legacy;
        color.SaveIn12(legacy, PlainCmykContext());
        return legacy;
    };
    // The value occupies the last four of the twelve bytes, in the order blue, green, red.
    EXPECT_THAT(saved(Rgb(1, 2, 3)).ToBytes(), ElementsAre(5, 0, 5, 0, 0, 0, 0, 0, 3, 2, 1, 0));
    // A named ink does not fit, so its base is stored as red, green, blue with the density last.
    // The name is lost.
    EXPECT_THAT(saved(Teal(40)).ToBytes(), ElementsAre(21, 0, 17, 0, 0, 0, 0, 0, 0, 155, 155, 40));
    EXPECT_EQ(Color(saved(Color::MakeHEX(3, 0, 2, 1, 0, 4))), Cmyk255(1, 2, 3, 4));
    // Several inks are flattened into one process colour: 9, 0, 0, 0 and 0, 100, 200, 0 together
    // give 9, 100, 200, 0.
    EXPECT_EQ(Color(saved(Inks({Cmyk255(9, 0, 0, 0), Orange()}))), Cmyk255(9, 100, 200, 0));
}

TEST(LegacyColor, DropsWhatAFileLeftInUnusedBytes) {
    // Gray uses only the byte holding 77. The ones around it stand for leftovers and must not make
    // the colour differ from Gray(77).
    CLR_COLORSPEC_125X::Bytes bytes{9, 0, 5, 0, 1, 1, 1, 1, 77, 1, 1, 1};
    EXPECT_EQ(Color(CLR_COLORSPEC_125X::FromBytes(bytes)), Gray(77));
    for (const uint8_t type : {10, 15, 26, 200}) {
        bytes[0] = type;
        EXPECT_TRUE(Color(CLR_COLORSPEC_125X::FromBytes(bytes)).IsInvalid());
    }
}

TEST(LegacyColor, StoredBytesCannotNameAnInkOfThisProcess) {
    const Color loaded(CLR_COLORSPEC_125X::FromBytes(Teal(40).GetFirst12().ToBytes()));
    // The stored form of Teal keeps its look and density but not its identity as an ink.
    EXPECT_FALSE(ColorsAreSimilar(loaded, Teal()));
    EXPECT_EQ(loaded.GetDensity(), 40);
}

TEST(ClassicColor, IsOneOfTheFirstNineTypes) {
    const std::pair<Color, Color> cases[] = {
        {Color::MakePANTONE(5, 50), Color::MakePANTONE(5, 50)},
        {Orange(50), Cmyk255(0, 50, 100, 0)},
        {Color::MakeREGCOLOR(), Cmyk(100, 100, 100, 100)},
        {Color::MakeRGBA(1, 2, 3, 4), Rgb(1, 2, 3)},
        {Color::MakeWhite(Type::Lab), Rgb(255, 255, 255)},
        {{Type::Gray16, {9, 9}}, Gray(9)},
        {Inks({Teal()}, 10), Rgb(0, 155, 155)},
    };
    // The conversion works in place, so each pair is copied out of the constant table.
    for (auto [color, expected] : cases) {
        EXPECT_TRUE(WClrConvert::ConvertToZULColor(color, DefaultContext()));
        EXPECT_EQ(color, expected);
    }
}

TEST(BlackLevel, IsTheBlackInkInPercent) {
    // Only process black counts: an ink whose base is pure black gives 0, and a mixture gives the
    // black of its process part. Other scales become percent: 242 of 255 is 95, and gray 51 is
    // (255 - 51) / 255 = 80.
    const std::pair<Color, int> cases[] = {
        {Cmyk(50, 0, 0, 94), 94},
        {Cmyk255(0, 0, 0, 242), 95},
        {Gray(51), 80},
        {Rgb(0, 0, 0), 100},
        {Rgb(255, 0, 0), 0},
        {NamedInk(u"Soot", Cmyk(0, 0, 0, 100)), 0},
        {Inks({Cmyk(0, 0, 0, 60), Teal()}), 60},
    };
    for (const auto& [color, level] : cases)
        EXPECT_EQ(WClrConvert::GetBlackLevelForOverprintPurposes(color, DefaultContext()), level);
    EXPECT_EQ(Color::MakeHEX(0, 0, 0, 0, 0, 242).GetHEXBlack(), 95);
}

TEST(ChannelAccessor, ReadsAndWritesChannelsOnOneScale) {
    const struct {
        Color color;
        // Channels run from 0 to 255 whatever the model: 20 percent is 51, and the signed Lab axes
        // are shifted by 128, so 0xFF, or -1, is 127. Mixtures list the process channels, then the
        // spot densities, then the tint.
        std::vector<int> channels;
    } cases[] = {
        {Rgb(1, 2, 3), {1, 2, 3}},
        {Cmyk(100, 20, 0, 40), {255, 51, 0, 102}},
        {{Type::Lab, {9, 0xFF, 1}}, {9, 127, 129}},
        {Orange(20), {51}},
        {Inks({Rgb(1, 2, 3), Orange(20)}, 7), {1, 2, 3, 51, 7}},
        {Inks({Cmyk255(1, 2, 3, 200), Orange(20)}, 7, Layout::Packed), {1, 2, 3, 200, 51, 7}},
    };
    for (const auto& [color, channels] : cases) {
        Color rebuilt = color;
        ChannelAccessor writer(rebuilt);
        ASSERT_EQ(writer.size(), std::ssize(channels));
        for (int i = 0; i < writer.size(); ++i)
            writer.set(i, 222);
        // Overwriting all channels first proves that set has an effect. Only then does restoring
        // them one by one show that the writer inverts the reader.
        EXPECT_NE(rebuilt, color);
        for (int i = 0; i < writer.size(); ++i) {
            EXPECT_EQ(ConstChannelAccessor(color).get(i), channels[i]);
            writer.set(i, static_cast<uint8_t>(channels[i]));
        }
        EXPECT_EQ(rebuilt, color);
    }
}

TEST(ScreenSpec, ProcessColorsCompareByOverprintAlone) {
    // With the flag for process colours set, a different frequency still compares equal, but a
    // different overprint does not.
    const CLR_SCREENSPEC plain;
    EXPECT_EQ(plain.CompareTo({.frequency = 133}, true), 0);
    EXPECT_LT(plain.CompareTo({.frequency = 133}, false), 0);
    EXPECT_LT(plain.CompareTo({.overprint = 1}, true), 0);
}

}  // namespace
}  // namespace support
