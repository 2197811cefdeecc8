/*
 * Holds the converters to transforms that lcms makes on its own from the same profiles, and holds
 * single colours to the result for whole rows. Most tests take reproducible pixels from
 * RandomPixels, send them through Convert and compare the bytes, either with a ReferenceTransform
 * or with the same pixels converted one at a time. A difference of one level from lcms is accepted
 * there, while the converter's own routes must agree to the byte. Other tests fix the plain CMYK
 * formula, the packing of raster bytes, proofing and the use of links by several threads. The last
 * two cover how contexts combine and how profiles are registered.
 */
#include <algorithm>
#include <random>
#include <thread>

#include "color_test_helpers.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/color/color_profile.h"

namespace support {
namespace {

using namespace ColorSystem;
using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// Pairs what the two sides of a comparison need: ReferenceTransform is built from the model, the
// converter from the type. Both must describe the same bytes, or the comparison means nothing.
struct Format {
    ColorModel model;
    Type type;
};

constexpr Format kRgb{ColorModel::Rgb, Type::Rgb};
// Cmyk255 rather than Cmyk, because a single colour of type Cmyk counts ink to 100 while its
// raster bytes run to 255. With Cmyk255 the same bytes serve as pixel and as colour value.
constexpr Format kCmyk{ColorModel::Cmyk, Type::Cmyk255};
constexpr Format kGray{ColorModel::Grayscale, Type::Gray};
// LabOffset stores a and b as unsigned bytes shifted by 128, so random bytes are valid input for
// it.
constexpr Format kLab{ColorModel::Lab, Type::LabOffset};

// More than two chunks of the converter, and not a whole number of them.
constexpr size_t kPixels = 1300;

// The fixed seed gives the same bytes on every call with the same format, so a failure repeats and
// separate calls can be compared.
Bytes RandomPixels(Type format) {
    std::mt19937 random(7);
    Bytes pixels(kPixels * ColorConverter::GetPixelSize(format));
    std::ranges::generate(pixels, [&] { return static_cast<uint8_t>(random()); });
    return pixels;
}

// The pixel count comes from the source size, and a trailing partial pixel would be dropped by the
// division. A failed conversion is reported but doesn't stop the test, so the returned buffer then
// means nothing.
Bytes Convert(const ColorConverter& converter, const Bytes& pixels, Type from, Type to) {
    const size_t count = pixels.size() / ColorConverter::GetPixelSize(from);
    Bytes result(count * ColorConverter::GetPixelSize(to));
    EXPECT_TRUE(converter.ConvertPixels(pixels.data(), from, result.data(), to, count));
    return result;
}

// Bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and then 2, with no
// wrapping. Unequal sizes are reported without ending the test, which is why the loop stops at the
// shorter buffer.
int LargestDifference(const Bytes& first, const Bytes& second) {
    EXPECT_EQ(first.size(), second.size());
    int largest = 0;
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i)
        largest = std::max(largest, std::abs(first[i] - second[i]));
    return largest;
}

// Does the work of Convert through the call for single colours and lays the values end to end, so
// that both results can be compared as whole buffers.
Bytes ConvertOneByOne(const ColorConverter& converter, const Bytes& pixels, Type from, Type to) {
    Bytes result;
    const size_t size = ColorConverter::GetPixelSize(from);
    for (size_t i = 0; i < pixels.size(); i += size) {
        Color color(from, {});
        // A colour value keeps its channels in raster order, blue first for Rgb, so the bytes go
        // in without being swapped.
        std::copy_n(&pixels[i], size, color.GetValue().begin());
        // Source and result are the same object, so this also proves that the converter reads the
        // colour before it overwrites it.
        EXPECT_TRUE(converter.Convert(color, to, color));
        result.insert(result.end(), color.GetValue().begin(), color.GetValue().begin() + GetColorValueSize(to));
    }
    return result;
}

// Takes the context by value, so a shared context such as the default one isn't changed for other
// tests.
ColorContext WithIntent(ColorContext context, RenderingIntent intent) {
    context.SetRenderingIntent(intent);
    return context;
}

TEST(ColorConverter, PixelsAndColorsEqualLcms) {
    const ColorContext standard = DefaultContext();
    const ColorContext wide = WideGamutContext();
    const struct {
        ColorContext source;
        Format from;
        ColorContext destination;
        Format to;
    } cases[] = {
        {standard, kRgb, standard, kCmyk},  {standard, kCmyk, standard, kRgb},
        {standard, kRgb, standard, kGray},  {standard, kGray, standard, kRgb},
        {standard, kCmyk, standard, kGray}, {standard, kLab, standard, kRgb},
        {standard, kRgb, standard, kLab},   {wide, kRgb, standard, kRgb},
        {standard, kGray, wide, kRgb},      {wide, kRgb, WithIntent(standard, RenderingIntent::Perceptual), kCmyk},
    };
    for (const auto& [source, from, destination, to] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(from.type) << " to " << static_cast<int>(to.type));
        const ColorConverter converter(source, destination);
        const Bytes pixels = RandomPixels(from.type);
        const Bytes converted = Convert(converter, pixels, from.type, to.type);
        // lcms may round differently, hence the tolerance of one level.
        EXPECT_LE(
            LargestDifference(converted, ReferenceTransform(source, from.model, destination, to.model).Apply(pixels)),
            1);
        // Here no tolerance is given: a colour picked alone must match the same colour inside an
        // image.
        EXPECT_EQ(ConvertOneByOne(converter, pixels, from.type, to.type), converted);
    }
}

TEST(ColorConverter, GraysSurviveRgbAndPrintInBlackAlone) {
    // Shows that the exact greys demanded below are no more than one level away from what the
    // profiles themselves give.
    const ReferenceTransform lcms(DefaultContext(), ColorModel::Rgb, DefaultContext(), ColorModel::Grayscale);
    for (int value = 0; value < 256; ++value) {
        const auto level = static_cast<uint8_t>(value);
        EXPECT_EQ(As(Type::Rgb, Gray(level), DefaultContext()), Rgb(level, level, level));
        EXPECT_EQ(As(Type::Gray, Rgb(level, level, level), DefaultContext()), Gray(level));
        EXPECT_NEAR(lcms.Apply(Bytes(3, level))[0], level, 1);
        // Grey must use black ink only: level 55 gives black 200 and no cyan, magenta or yellow.
        EXPECT_EQ(As(Type::Cmyk255, Gray(level), DefaultContext()), Cmyk255(0, 0, 0, 255 - level));
    }
}

// An absolute intent normally carries the tint of the source's paper into the result. These
// conversions must still give pure white, so that an empty page gets no ink or tone.
TEST(ColorConverter, WhiteStaysPaperUnderEveryIntent) {
    for (const RenderingIntent intent :
         {RenderingIntent::RelativeColorimetric, RenderingIntent::AbsoluteColorimetric}) {
        const ColorContext context = WithIntent(DefaultContext(), intent);
        for (const Format from : {kRgb, kCmyk, kGray, kLab}) {
            for (const Format to : {kRgb, kCmyk, kGray})
                EXPECT_EQ(As(to.type, Color::MakeWhite(from.type), context), Color::MakeWhite(to.type));
        }
    }
}

// Black is 255 minus the strongest channel, and the other inks are measured against that channel.
// For 102, 51, 102 black is 153 and magenta is (102 - 51) / 102 * 255 = 127.5, rounded to 128.
// Pure black has no strongest channel to divide by and becomes black ink alone. Backwards, 20%
// yellow under 20% black leaves blue at 255 * 0.8 * 0.8 = 163.
TEST(ColorConverter, PlainFormulaStandsInForAPressProfile) {
    EXPECT_EQ(As(Type::Cmyk255, Rgb(255, 0, 0)), Cmyk255(0, 255, 255, 0));
    EXPECT_EQ(As(Type::Cmyk255, Rgb(102, 51, 102)), Cmyk255(0, 128, 0, 153));
    EXPECT_EQ(As(Type::Cmyk255, Rgb(0, 0, 0)), Cmyk255(0, 0, 0, 255));
    EXPECT_EQ(As(Type::Rgb, Cmyk(100, 0, 20, 20)), Rgb(0, 204, 163));

    // To other profiles it goes by way of sRGB.
    const ColorConverter toWide(PlainCmykContext(), WideGamutContext());
    const ReferenceTransform lcms(DefaultContext(), ColorModel::Rgb, WideGamutContext(), ColorModel::Rgb);
    // Full magenta and yellow are pure red by the formula, which is 0, 0, 255 in blue-first bytes,
    // so the reference starts from there.
    EXPECT_EQ(Convert(toWide, {0, 255, 255, 0}, Type::Cmyk255, Type::Rgb), lcms.Apply(Bytes{0, 0, 255}));
}

TEST(ColorConverter, PacksEveryRasterFormat) {
    const ColorConverter converter(PlainCmykContext());
    // Rgba starts with red and Bgra with blue: the outer channels change places and alpha stays.
    EXPECT_THAT(Convert(converter, {1, 2, 3, 4}, Type::Rgba, Type::Bgra), ElementsAre(3, 2, 1, 4));
    // Rgb is stored blue first although Rgba isn't, so the order turns round here, and the missing
    // alpha becomes opaque.
    EXPECT_THAT(Convert(converter, {1, 2, 3}, Type::Rgb, Type::Rgba), ElementsAre(3, 2, 1, 255));
    EXPECT_THAT(Convert(converter, {255, 0, 0, 9}, Type::Rgba, Type::Cmyk), ElementsAre(0, 255, 255, 0));
    // Lab holds a and b as signed bytes: 0xFF is -1 and becomes 127, while 1 becomes 129.
    EXPECT_THAT(Convert(converter, {7, 0xFF, 1}, Type::Lab, Type::LabOffset), ElementsAre(7, 127, 129));
    // SixInk bytes are inverted, 255 meaning no ink, and run yellow, orange, magenta, cyan, green,
    // black. Yellow 3 is thus stored first, as 252, and orange and green stay empty.
    EXPECT_THAT(Convert(converter, {1, 2, 3, 4}, Type::Cmyk, Type::SixInk), ElementsAre(252, 255, 253, 254, 255, 251));
    EXPECT_THAT(Convert(converter, {252, 255, 253, 254, 255, 251}, Type::SixInk, Type::Cmyk), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(Convert(converter, {255, 255, 255}, Type::Rgb, Type::SixInk), testing::Each(255));

    uint8_t pixel[4] = {};
    // Hsb has no raster form here, so the call must report failure.
    EXPECT_FALSE(converter.ConvertPixels(pixel, Type::Hsb, pixel, Type::Rgb, 1));
}

TEST(ColorConverter, ConvertsInPlaceAndAlongStrides) {
    const ColorConverter converter(WithIntent(DefaultContext(), RenderingIntent::AbsoluteColorimetric));
    Bytes pixels = RandomPixels(Type::Cmyk255);
    // Puts bare paper amid the random inks, since white needs its own treatment under the absolute
    // intent.
    std::fill_n(&pixels[4 * 600], 4, 0);
    // Must be computed before the next call, which overwrites the source.
    const Bytes expected = Convert(converter, pixels, Type::Cmyk255, Type::Rgb);
    // Four bytes shrink to three per pixel, so each result lands at or before the bytes it came
    // from and doesn't overwrite pixels still to be read, as long as the work runs forwards.
    ASSERT_TRUE(converter.ConvertPixels(pixels.data(), Type::Cmyk255, pixels.data(), Type::Rgb, kPixels));
    // Cuts off the 1300 bytes of old CMYK data left behind the shorter result.
    pixels.resize(expected.size());
    EXPECT_EQ(pixels, expected);

    const uint8_t grays[] = {10, 99, 20, 99};
    uint8_t flipped[8] = {};
    // The negative stride starts at the second row and steps back, which turns the image upside
    // down: 10 lands at offset 4 and 20 at offset 0. The 99s and the fourth byte of each row are
    // padding that must be neither read as pixels nor written.
    ASSERT_TRUE(converter.ConvertRasterLines(grays, Type::Gray, 2, flipped + 4, Type::Rgb, -4, 1, 2));
    EXPECT_THAT(flipped, ElementsAre(20, 20, 20, 0, 10, 10, 10, 0));
}

// With proof settings, RGB to RGB goes by way of the press's CMYK, so the expected screen bytes
// are built in two steps. Values already in CMYK must pass through unchanged.
TEST(ColorConverter, ProofsThroughTheDevice) {
    const ProofColorSettings proof(BlendingInCmyk());
    const auto converter = DisplayColorConverter::Create(DefaultContext(), &proof);
    const Bytes pixels = RandomPixels(Type::Rgb);
    const Bytes printed =
        ReferenceTransform(DefaultContext(), ColorModel::Rgb, DefaultContext(), ColorModel::Cmyk).Apply(pixels);
    const Bytes shown =
        ReferenceTransform(DefaultContext(), ColorModel::Cmyk, DefaultContext(), ColorModel::Rgb).Apply(printed);
    EXPECT_LE(LargestDifference(Convert(*converter, pixels, Type::Rgb, Type::Cmyk255), printed), 1);
    EXPECT_LE(LargestDifference(Convert(*converter, pixels, Type::Rgb, Type::Rgb), shown), 1);
    EXPECT_EQ(Convert(*converter, printed, Type::Cmyk255, Type::Cmyk255), printed);
}

TEST(ColorConverter, TouchesOnlyWhatDoesNotFitTheDestination) {
    ColorConverter converter(WideGamutContext(), DefaultContext());
    // Captures the converter by reference, so the later changes of its settings, and even its
    // replacement, take effect in the calls that follow.
    const auto converted = [&](Color color) {
        EXPECT_TRUE(converter.Convert(color, color));
        return color;
    };
    Color picked = Cmyk(10, 20, 30, 40);
    picked.SetPaletteType(7);
    for (const Color& color : {picked, Gray(9), Orange(30), Color::MakeREGCOLOR(), Color::MakeBW(1), Color()})
        EXPECT_EQ(converted(color), color);

    const Color rgb = converted(Rgb(120, 100, 60));
    EXPECT_NE(rgb, Rgb(120, 100, 60));
    // Alpha isn't a colour channel: 5 must survive while red, green and blue change as they do
    // without it.
    EXPECT_EQ(converted(Color::MakeRGBA(120, 100, 60, 5)),
              Color::MakeRGBA(rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue(), 5));
    // Only the process part is converted. The spot ink keeps its density and the soft mask its
    // opacity of 80.
    EXPECT_EQ(converted(Inks({Rgb(120, 100, 60), Orange(30)}, 80)), Inks({rgb, Orange(30)}, 80));

    converter.SetConvertSpotColors(true, ColorModel::Cmyk);
    // Once spot colours may be converted, half of Orange's own CMYK 0, 100, 200, 0 is what
    // remains.
    EXPECT_EQ(converted(Orange(50)), Cmyk255(0, 50, 100, 0));

    // A display has no CMYK, so inks are shown as the source's press prints them.
    converter = ColorConverter(PlainCmykContext(), ColorContext::GetDisplayColorContext());
    EXPECT_EQ(converted(Cmyk(100, 0, 0, 0)), Rgb(0, 255, 255));
}

TEST(ColorConverter, ThreadsShareMoreTransformsThanTheCachesHold) {
    // Each copy of the profile makes links of its own.
    std::vector<ColorContext> contexts;
    // Forty names, from "#A" on past the capital letters. Each is new to the manager, so the same
    // ICC data is registered as a separate profile each time.
    for (char16_t letter = u'A'; letter < u'A' + 40; ++letter) {
        const auto icc = WideGamutContext().GetRgbColorProfile()->GetIccData();
        contexts.emplace_back().SetColorProfile(
            *ColorProfileManager().AddColorProfile(std::u16string{u'#', letter}, icc));
    }
    const uint32_t expected = ColorConverter(WideGamutContext(), DefaultContext()).ConvertToCOLORREF(Rgb(120, 100, 60));
    // Declared after the contexts and the expected value, so the threads are joined before the
    // data they refer to goes away.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            for (const ColorContext& context : contexts)
                EXPECT_EQ(ColorConverter(context, DefaultContext()).ConvertToCOLORREF(Rgb(120, 100, 60)), expected);
        });
    }
}

// A colour takes a shorter way through the link than a line of pixels, with a transform of its own. Contexts that
// differ only in their intent, or in one profile, come in turns, so that a link kept for the wrong one shows.
TEST(ColorConverter, SingleColorsConvertExactlyAsPixelsDo) {
    const ColorContext contexts[] = {DefaultContext(),
                                     WithIntent(DefaultContext(), RenderingIntent::Perceptual),
                                     WithIntent(DefaultContext(), RenderingIntent::AbsoluteColorimetric),
                                     WideGamutContext(),
                                     PlainCmykContext(),
                                     ColorContext()};
    const auto check = [&] {
        for (const Format from : {kRgb, kCmyk, kGray, kLab}) {
            Bytes pixels = RandomPixels(from.type);
            // Paper, full ink and the greys, which some links treat apart.
            const size_t size = ColorConverter::GetPixelSize(from.type);
            // Sets all channels of pixel n to n for the first 256 pixels. Pixel 256 is then made
            // white and the rest stay random.
            for (int level = 0; level < 256; ++level)
                std::fill_n(&pixels[size * level], size, static_cast<uint8_t>(level));
            std::copy_n(Color::MakeWhite(from.type).GetValue().begin(), size, &pixels[size * 256]);
            for (const Format to : {kRgb, kCmyk, kGray, kLab}) {
                if (to.type == from.type)
                    continue;
                SCOPED_TRACE(testing::Message() << static_cast<int>(from.type) << " to " << static_cast<int>(to.type));
                // The rows for all contexts are converted first, so that the loop below can change
                // context with each single colour.
                std::vector<Bytes> expected;
                for (const ColorContext& context : contexts)
                    expected.push_back(Convert(ColorConverter(context), pixels, from.type, to.type));
                const size_t toSize = ColorConverter::GetPixelSize(to.type);
                for (size_t i = 0; i < kPixels; ++i) {
                    Color color(from.type, {});
                    std::copy_n(&pixels[size * i], size, color.GetValue().begin());
                    for (size_t c = 0; c < std::size(contexts); ++c) {
                        // Starts at zero so that bytes beyond the channels of the target type
                        // can't make equal colours differ.
                        Color::Value value{};
                        std::copy_n(&expected[c][toSize * i], toSize, value.begin());
                        // A failed ASSERT leaves only this call of the lambda; the other threads
                        // go on checking.
                        ASSERT_EQ(As(to.type, color, contexts[c]), Color(to.type, value)) << "colour " << i;
                    }
                }
            }
        }
    };
    std::vector<std::jthread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back(check);
    // The test's own thread joins in, so three run the same checks at once over shared contexts.
    check();
}

TEST(ColorConverter, SingleColorsComeFromNoPaletteAndLoseWhatTheyHeld) {
    Color picked = Rgb(10, 20, 30);
    picked.SetPaletteType(7);
    picked.SetPaletteGuid(TamUtils::Guid(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}));
    // Gives the result a DeviceN colour to hold beforehand. The conversion must clear it, and must
    // not carry over the palette type and Guid of the source either.
    Color result = Inks({Rgb(120, 100, 60), Orange(30)});
    ASSERT_TRUE(WClrConvert::ConvertColorSpec(result, Type::Cmyk255, picked, DefaultContext()));
    EXPECT_FALSE(result.IsDeviceN());
    EXPECT_EQ(result.GetPaletteType(), kCustomPalette);
    EXPECT_TRUE(result.GetPaletteGuid().IsNull());
    const Bytes cmyk = ReferenceTransform(DefaultContext(), ColorModel::Rgb, DefaultContext(), ColorModel::Cmyk)
                           .Apply(Bytes{30, 20, 10});
    EXPECT_EQ(result, Cmyk255(cmyk[0], cmyk[1], cmyk[2], cmyk[3]));
}

TEST(ColorContext, MergeOverridesAndJoinFillsIn) {
    EXPECT_FALSE(ColorContext().IsValid());
    const ColorContext document = BlendingInCmyk(WideGamutContext());
    const ColorContext& display = ColorContext::GetDisplayColorContext();

    // Merge lets the argument win and Join lets the object win, so both orders end with the
    // display's RGB profile and the document's others.
    EXPECT_EQ(ColorContext(document).Merge(display), DefaultContext());
    EXPECT_EQ(ColorContext(display).Join(document), DefaultContext());
    EXPECT_EQ(ColorContext(document).Merge(ColorContext()), document);
    EXPECT_EQ(ColorContext().Join(document), document);
    // Both calls worked on copies, so the shared display context must still hold its single
    // profile.
    EXPECT_EQ(display.GetColorProfiles().size(), 1u);
}

TEST(ColorProfileManager, KnowsProfilesByNameAndRefusesBadOnes) {
    ColorProfileManager manager;
    for (const ColorProfilePtr& profile : DefaultContext().GetColorProfiles())
        EXPECT_EQ(manager.GetColorProfile(profile->GetName()), profile);
    EXPECT_FALSE(manager.GetColorProfile(u"/usr/share/color/icc/ghostscript/srgb.icc"));

    const auto gray = manager.GetColorProfile(kGrayProfileName)->GetIccData();
    const ColorProfilePtr copy = manager.AddColorProfile(u"Gray copy", gray);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetColorModel(), ColorModel::Grayscale);
    // Adding the same data again under the same name gives back the profile already there. A name
    // taken by different data is refused, as the next check shows.
    EXPECT_EQ(manager.AddColorProfile(u"Gray copy", gray), copy);
    EXPECT_FALSE(manager.AddColorProfile(kSrgbProfileName, gray));
    // 100 bytes are less than the 128-byte header of an ICC profile.
    EXPECT_FALSE(manager.AddColorProfile(u"Cut", gray.first(100)));
}

}  // namespace
}  // namespace support
