// Conversions and tints.
#include "image/fixtures.h"
#include "vekplatform/color/color_converter.h"

namespace support {
namespace {

using ColorSystem::ColorConverter;
using ColorSystem::ColorModel;

// The bytes widen to int before the subtraction, so 3 against 5 differs by 2 and does not wrap to
// 254. Both sequences must also have the same length, and a difference of exactly the given levels
// still passes.
auto Near(const Bytes& expected, int levels) {
    return testing::Truly([=](const Bytes& actual) {
        return std::ranges::equal(actual, expected, [=](int a, int b) { return std::abs(a - b) <= levels; });
    });
}

TEST(ImageConversion, MatchesTheColourEngineAndKeepsTheAppearance) {
    // The image declared next will point at this list on the stack, so the list has to come first:
    // locals are destroyed in reverse order, and the image goes before its tints.
    TINT_LIST tints = TintListOf({Inversion()});
    const ImagePtr source = WithRampMask(ImageOf(GradientPicture(16, 16)));
    source->tintList = &tints;
    source->maskRop = kRopScreen;
    UDIIMGSetOverprint(source.get(), true);
    UDIIMGSetOPIPath(source.get(), u"a", 1);

    const ImagePtr cmyk(UDIIMGConvert(source.get(), kRasterCMYK, DefaultContext()));
    // The expected bytes come from a separate transform over the same source plates. One level of
    // tolerance leaves room for rounding in either path.
    const ReferenceTransform toCmyk(DefaultContext(), ColorModel::Rgb, DefaultContext(), ColorModel::Cmyk);
    EXPECT_THAT(PlateBytes(cmyk), Near(toCmyk.Apply(PlateBytes(source)), 1));
    const ImagePtr wide(UDIIMGConvert(source.get(), ColorConverter(DefaultContext(), WideGamutContext())));
    const ReferenceTransform toWide(DefaultContext(), ColorModel::Rgb, WideGamutContext(), ColorModel::Rgb);
    EXPECT_THAT(PlateBytes(wide), Near(toWide.Apply(PlateBytes(source)), 1));

    // Both copies keep the mask, the overprint setting and the mask's raster operation. The OPI
    // link separates them: it survives the RGB to RGB conversion and is dropped when the image
    // becomes CMYK.
    for (const ImagePtr* converted : {&cmyk, &wide}) {
        UDIIMG* image = converted->get();
        EXPECT_EQ(StoredBytes(UDIIMGGetMask(image)), StoredBytes(UDIIMGGetMask(source.get())));
        EXPECT_TRUE(UDIIMGGetOverprint(image));
        EXPECT_EQ(image->maskRop, kRopScreen);
        EXPECT_EQ(UDIIMGIsOPI(image), converted == &wide);
        // The copy needs a list object of its own. The assertion ends the test before TakeTintList
        // could be handed the list that lives on this stack.
        ASSERT_NE(image->tintList, &tints);
        EXPECT_EQ(TakeTintList(*converted)->tints.size(), 1u);
    }
    // The image is already BGR in the default context, so the call returns the same object. The
    // returned pointer carries a reference, which the temporary ImagePtr releases.
    EXPECT_EQ(ImagePtr(UDIIMGConvert(source.get(), kRasterBGR, DefaultContext())), source);
}

TEST(ImageConversion, InksEpsAndOneBitAreLeftAlone) {
    const auto converter = std::make_shared<ColorConverter>(DefaultContext(), WideGamutContext());
    const ImagePtr images[] = {ImageOf(Picture(2, 2)), SpotImageOf(Picture(2, 2), {RedInk()}),
                               DuotoneRamp(2, 2, {RedInk()}), ImageOf(Picture(2, 2), kRasterMono)};
    // The first image is plain RGB and would otherwise be converted; the EPS identifier alone
    // exempts it. The others are exempt through a spot ink, a duotone and one-bit pixels.
    UDIIMGSetEPSID(images[0].get(), 1);
    for (const ImagePtr& image : images) {
        EXPECT_EQ(ImagePtr(UDIIMGConvert(image.get(), *converter)), image);
        UDIIMGAttachColorConverter(image.get(), converter);
    }
    // Attaching does nothing for these images either. A count of one proves that none of them kept
    // a share of the converter.
    EXPECT_EQ(converter.use_count(), 1);
}

TEST(ImageConversion, ADuotoneReachesCmykThroughItsInks) {
    // The ramp's first pixel is black and takes the full ink, and its second is white and takes
    // none. With pure magenta, that gives 0, 255, 0, 0 and then four zeros.
    const ImagePtr duotone = DuotoneRamp(2, 1, {CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0)});
    const ImagePtr cmyk(UDIIMGConvert(duotone.get(), kRasterCMYK, DefaultContext()));
    EXPECT_THAT(PlateBytes(cmyk), ElementsAre(0, 255, 0, 0, 0, 0, 0, 0));
}

TEST(ImageConversion, ARecolouredPaletteReachesDuplicates) {
    const ImagePtr image = ImageOf(Picture(2, 2, {20, 200, 20}), kRasterPaletted);
    // The image is passed twice, so the call recolours it in place.
    ASSERT_TRUE(UDIIMGConvertColors(image.get(), image.get(), {DefaultContext(), WideGamutContext()}));
    EXPECT_NE(PictureOf(image).At(0, 0), (Rgba{20, 200, 20}));
    // A duplicate built from the palette as it was before the conversion would still show 20, 200,
    // 20, so the copy is compared with the recoloured image.
    EXPECT_TRUE(PicturesMatch(PictureOf(ImagePtr(UDIIMGDuplicate(image.get()))), PictureOf(image)));
}

TEST(ImageColorsUsed, AreInksOrPixelsOrTheirStandIns) {
    const auto colorsOf = [](const ImagePtr& image, uint32_t limit) {
        // The returned palette is owned by the caller, hence the smart pointer. Its entries are
        // copied out before it goes.
        const vek::PalettePtr palette(UDIIMGGetColorsUsed(image.get(), limit, DefaultContext()));
        EXPECT_EQ(RIPGetPaletteType(palette.get()), kPaletteColorSpecs);
        std::vector<CLR_COLORSPEC> colors(RIPGetPaletteEntryCount(palette.get()));
        for (size_t i = 0; i < colors.size(); ++i)
            RIPGetPaletteEntry(palette.get(), i, colors[i]);
        return colors;
    };
    // The limit applies to pixel colours and not to inks. The letter's three colours fit under
    // 256, while the duotone reports both inks and the spot image four process colours plus its
    // ink, last, although the limit is 1. The gradient has more colours than 4 and is reduced to
    // exactly that many, still in CMYK.
    EXPECT_EQ(colorsOf(ImageOf(LetterPicture(20, 20)), 256).size(), 3u);
    EXPECT_THAT(colorsOf(DuotoneRamp(2, 2, {RedInk(), BlackInk()}), 1), ElementsAre(RedInk(), BlackInk()));
    const auto plates = colorsOf(SpotImageOf(Picture(2, 2), {RedInk()}, kRasterCMYK), 1);
    ASSERT_EQ(plates.size(), 5u);
    EXPECT_EQ(plates.back(), RedInk());
    const auto few = colorsOf(ImageOf(GradientPicture(20, 20), kRasterCMYK), 4);
    ASSERT_EQ(few.size(), 4u);
    EXPECT_TRUE(few.front().IsCMYK());
}

ImagePtr Tinted(const ImagePtr& image, std::initializer_list<TINT> tints,
                const ColorSystem::ColorContext& context = DefaultContext()) {
    // The list dies when this function returns, so a result that kept a pointer to it would
    // dangle. The null entry in front makes each call also prove that empty entries are skipped.
    TINT_LIST list = TintListOf(tints);
    list.tints.insert(list.tints.begin(), nullptr);
    return ImagePtr(UDIIMGApplyTintList(image.get(), &list, context));
}

TEST(ImageTint, FollowsItsFormulaAndKeepsTheMask) {
    const ImagePtr source = WithRampMask(ImageOf(RampRaster(kRasterGray, 32, 2)));
    // Taken before any tinting. It feeds the formulas, and the last check compares the source with
    // it to show that tinting works on a copy.
    const Picture before = PictureOf(source);
    const CLR_COLORSPEC color = CLR_COLORSPEC::MakeRGB(200, 40, 0);
    // Overlay amounts are thousandths, cut to eight bits: 500 becomes 500 * 255 / 1000 = 127, so
    // grey 100 under tint 200 gives 100 + 100 * 127 / 255, about 150. 9000 is held at full
    // strength, and -250 darkens by a quarter. Monotone turns black into the tint and leaves white
    // white. A kind that the code does not know, here 11, changes nothing.
    const struct {
        TINT tint;
        double (*formula)(double gray, double tint);
    } cases[] = {
        {{.color = color, .amount = 0}, [](double g, double) { return g; }},
        {{.color = color, .amount = 500}, [](double g, double t) { return g + (t - g) * 127 / 255; }},
        {{.color = color, .amount = 9000}, [](double, double t) { return t; }},
        {{.color = color, .amount = -250}, [](double g, double) { return g * 0.75; }},
        {{.kind = TintKind::Brighten, .amount = 200}, [](double g, double) { return g + (255 - g) / 5; }},
        {{.kind = TintKind::Monotone, .color = color}, [](double g, double t) { return t + (255 - t) * g / 255; }},
        {Inversion(), [](double g, double) { return 255 - g; }},
        {{.kind = TintKind{11}, .amount = 500}, [](double g, double) { return g; }},
    };
    for (const auto& c : cases) {
        const Picture expected = DrawPicture(32, 2, [&](int x, int y) {
            // Adding 0.5 rounds to the nearest level, since the cast truncates. The alpha comes
            // from the untinted picture, so a lost or tinted mask fails the comparison too.
            const auto mixed = [&](int tint) { return uint8_t(c.formula(before.At(x, y).red, tint) + 0.5); };
            return Rgba{mixed(200), mixed(40), mixed(0), before.At(x, y).alpha};
        });
        EXPECT_TRUE(PicturesMatch(PictureOf(Tinted(source, {c.tint})), expected, {.levels = 1}));
    }
    EXPECT_TRUE(PicturesMatch(PictureOf(source), before));
}

TEST(ImageTint, InksMixWhereTheContextOrTheColourAsksForThem) {
    const ImagePtr gray = ImageOf(RasterFromBytes(kRasterGray, 2, 1, {0, 255}));
    const CLR_COLORSPEC cyan = CLR_COLORSPEC::MakeCMYK(100, 20, 0, 0);
    // The default context is used here, so it is the CMYK colour that takes the grey image to
    // CMYK. Black gets the full ink, with 20 percent of 255 being 51, and white gets none.
    EXPECT_THAT(PlateBytes(Tinted(gray, {{.kind = TintKind::Monotone, .color = cyan}})),
                ElementsAre(255, 51, 0, 0, 0, 0, 0, 0));
    // At 200 thousandths, black keeps four fifths of its K, 204, and gains a fifth of the ink: 255
    // / 5 = 51 and 51 / 5, about 10. White gains the same ink and has no K to lose.
    EXPECT_THAT(PlateBytes(Tinted(gray, {{.color = cyan, .amount = 200}}, BlendingInCmyk())),
                Near({51, 10, 0, 204, 51, 10, 0, 0}, 1));

    // A monotone in a spot ink has no process equivalent to write into the pixels, so the result
    // is a duotone whose first ink is that spot colour.
    const ImagePtr duotone = Tinted(ImageOf(LetterPicture(8, 8)), {{.kind = TintKind::Monotone, .color = RedInk()}});
    ASSERT_TRUE(UDIIMGIsDuotone(duotone.get()));
    EXPECT_EQ(duotone->duotone->inks[0].color, RedInk());
}

TEST(ImageTint, AnOverlayAboveFullStrengthPaintsAtFullStrength) {
    // Scaled without a limit, the opacity would run past its eight bits, and a stronger tint would come out weaker.
    const ImagePtr gray = ImageOf(RasterFromBytes(kRasterGray, 2, 1, {0, 255}));
    const CLR_COLORSPEC cyan = CLR_COLORSPEC::MakeCMYK(100, 20, 0, 0);
    const Bytes full = PlateBytes(Tinted(gray, {{.color = cyan, .amount = 1000}}, BlendingInCmyk()));
    // At full strength the black pixel has lost all its K and both pixels hold the ink alone. An
    // amount of 1500 must give exactly the same bytes.
    EXPECT_THAT(full, ElementsAre(255, 51, 0, 0, 255, 51, 0, 0));
    EXPECT_EQ(PlateBytes(Tinted(gray, {{.color = cyan, .amount = 1500}}, BlendingInCmyk())), full);
}

TEST(ImageTint, ASpotOverlayGetsAPlateAndLeavesTheImageTransparent) {
    const ImagePtr source = WithRampMask(ImageOf(Picture(2, 1, {0, 0, 0})));
    source->opacity = 77;
    // A fifth of the spot ink goes to a new plate as 255 / 5 = 51. The same fifth is knocked out
    // of the black underneath, which lifts its three channels from 0 to 51. The mask and the
    // opacity must come through as they were.
    const ImagePtr tinted = Tinted(source, {{.color = RedInk(), .amount = 200}});
    ASSERT_EQ(UDIIMGGetN(tinted.get()), 2);
    EXPECT_EQ(PlateBytes(tinted, 0), Bytes(6, 51));
    EXPECT_EQ(PlateBytes(tinted, 1), Bytes(2, 51));
    EXPECT_THAT(StoredBytes(UDIIMGGetMask(tinted.get())), ElementsAre(0, 255));
    EXPECT_EQ(tinted->opacity, 77);
}

TEST(ImageTint, AnOverlayLeavesTheOpacityPlateAlone) {
    // The plate holds how much of the image shows, not an ink: painting it would show what was transparent.
    const ImagePtr source = SpotImageOf(Picture(2, 1, {0, 0, 0}), {RedInk()});
    // The opacity plate gets the same colour as the ink plate, so the two can be told apart by
    // plate type but not by colour.
    ASSERT_TRUE(UDIIMGAddPlate(source.get(), DeviceN_Plate_Type::SoftMask, RedInk(), DefaultContext()));
    ASSERT_EQ(UDIIMGGetN(source.get()), 3);
    const ImagePtr tinted = Tinted(source, {{.color = RedInk(), .amount = 500}});
    ASSERT_EQ(UDIIMGGetN(tinted.get()), 3);
    EXPECT_EQ(PlateBytes(tinted, 2), PlateBytes(source, 2));
    // The ink plate has to change, or the check above would also pass for a tint that did nothing.
    EXPECT_NE(PlateBytes(tinted, 1), PlateBytes(source, 1));
}

TEST(ImageTint, StepsLeaveNoCopiesOfTheImagesOwnList) {
    TINT_LIST own = TintListOf({Inversion()});
    const ImagePtr source = ImageOf(Picture(2, 1, {0, 0, 0}), kRasterCMYK);
    source->tintList = &own;
    const TINT monotone{.kind = TintKind::Monotone, .color = CLR_COLORSPEC::MakeRGB(9, 8, 7)};
    // Several steps in a row, one of them with no effect, may each produce an intermediate image.
    // The result must not inherit the source's list, and the source must still point at it.
    const ImagePtr tinted = Tinted(source, {Inversion(), {.amount = 0}, Inversion(), monotone});
    EXPECT_EQ(tinted->tintList, nullptr);
    EXPECT_EQ(source->tintList, &own);
}

TEST(ImageTint, ATintedCopyHasOnePaletteOfItsOwn) {
    TINT_LIST tints = TintListOf({Inversion()});
    for (TINT_LIST* list : {static_cast<TINT_LIST*>(nullptr), &tints}) {
        const Picture letter = LetterPicture(12, 12);
        ImagePtr source = ImageOf(letter, kRasterPaletted);
        source->tintList = list;
        const ImagePtr copy(UDIIMGTintAndDuplicate(source.get(), DefaultContext()));
        // The list is attached to the source but must not be painted into its pixels.
        EXPECT_TRUE(PicturesMatch(PictureOf(source), letter));
        // Releasing the source first makes the checks below read the copy alone. A palette
        // borrowed from the source would be gone by now.
        source.reset();
        // The handle and its raster must share one palette object. If they held two, a change to
        // one would not show in the other.
        EXPECT_EQ(RIPGetPalette(UDIIMGGetBaseImage(copy.get())), copy->palette.get());
        EXPECT_TRUE(PicturesMatch(PictureOf(ImagePtr(UDIIMGDuplicate(copy.get()))), list ? Inverted(letter) : letter));
    }
}

TEST(ImageTint, ATintedCopyOfADuotoneKeepsGreysThatPrintAlike) {
    // With 5 percent of a single ink, the 256 greys print as little more than a dozen ink levels.
    // A copy rebuilt from printed colours would merge greys that the comparison of stored bytes
    // expects to find apart.
    const ImagePtr duotone = DuotoneRamp(256, 1, {CLR_COLORSPEC::MakeCMYK(0, 0, 5, 0)});
    EXPECT_EQ(PlateBytes(ImagePtr(UDIIMGTintAndDuplicate(duotone.get(), DefaultContext()))), PlateBytes(duotone));
}

}  // namespace
}  // namespace support
