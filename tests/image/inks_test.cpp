// Spot-ink images: making, flattening, separating and merging them.
#include "image/device_raster.h"
#include "image/fixtures.h"
#include "support/recording_port.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/clip.h"

namespace support {
namespace {

TEST(SpotInks, AnRgbImageComesBackUnchanged) {
    const ImagePtr source = WithRampMask(ImageOf(GradientPicture(33, 9)));
    TINT_LIST tints = TintListOf({Inversion()});
    source->opacity = 40;
    // The first round has no tints. In the second the inversion must be worked into the plates, so
    // the flattened picture equals the inverted source.
    for (TINT_LIST* list : {static_cast<TINT_LIST*>(nullptr), &tints}) {
        source->tintList = list;
        const ImagePtr plates(UDIIMGCreateDeviceNFromImage(source.get(), DefaultContext()));
        ASSERT_TRUE(UDIIMGIsDeviceN(plates.get()));
        const ImagePtr flat(UDIIMGOverprintDeviceN(plates.get(), DefaultContext(), kRasterBGR));
        EXPECT_TRUE(PicturesMatch(PictureOf(flat), list ? Inverted(PictureOf(source)) : PictureOf(source)));
        EXPECT_EQ(flat->opacity, 40);
    }
}

TEST(SpotInks, TheProcessPlateFollowsThePixelType) {
    // Grey and one-bit pixels go to a CMYK process plate, paletted ones to BGR, and BGRA stays
    // what it is.
    for (const auto& [type, plate] : {std::pair{kRasterGray, kRasterCMYK},
                                      {kRasterMono, kRasterCMYK},
                                      {kRasterPaletted, kRasterBGR},
                                      {kRasterBGRA, kRasterBGRA}}) {
        const ImagePtr plates(
            UDIIMGConvert(ImageOf(LetterPicture(8, 8), type).get(), kImageTypeDeviceN, DefaultContext()));
        EXPECT_EQ(RIPGetImageType(UDIIMGGetBaseImage(plates.get())), plate);
        EXPECT_EQ(UDIIMGGetBaseDeviceNColorSpace(plates.get()), plate);
    }
}

TEST(SpotInks, ADuotonesPlatesFollowItsCurves) {
    const ImagePtr image = DuotoneRamp(256, 1, {RedInk(), BlackInk()});
    // The curves run over darkness, 255 minus grey. Grey 55 is darkness 200: the falling red curve
    // gives 255 - 200 = 55, and the black one, flat from 100 on, gives 100.
    image->duotone->inks[0].handles = {{0, 255}, {255, 0}};
    image->duotone->inks[1].handles = {{0, 0}, {100, 100}, {255, 100}};
    // The changed handles are set through the function so that the image is brought in line with
    // them before it is separated.
    ASSERT_TRUE(UDIIMGSetDuotoneInfo(image.get(), image->duotone.get(), DefaultContext()));

    Bytes red;
    Bytes process;
    for (int gray = 0; gray < 256; ++gray) {
        red.push_back(gray);
        process.insert(process.end(), {0, 0, 0, uint8_t(std::min(255 - gray, 100))});
    }
    const ImagePtr plates(UDIIMGCreateDeviceNFromImage(image.get(), DefaultContext()));
    // Two inks, but not three plates: black is a process colour and goes into the fourth byte of
    // the process plate, so only red gets a plate of its own.
    ASSERT_EQ(UDIIMGGetN(plates.get()), 2);
    EXPECT_EQ(PlateBytes(plates, 0), process);
    EXPECT_EQ(PlateBytes(plates, 1), red);

    const CLR_COLORSPEC absent = BlueInk();
    EXPECT_EQ(UDIIMGGetDuotoneSep(image.get(), &absent, DefaultContext()), nullptr);
    // The count is set past the two inks given, and the separation is refused.
    image->duotone->inkCount = 5;
    EXPECT_EQ(UDIIMGCreateDeviceNFromImage(image.get(), DefaultContext()), nullptr);
}

TEST(SpotInks, ALargeDuotoneIsSeparatedWholeWithItsMask) {
    const ImagePtr image = WithRampMask(DuotoneRamp(1024, 1030, {RedInk()}));
    const CLR_COLORSPEC ink = RedInk();
    const ImagePtr plate(UDIIMGGetDuotoneSep(image.get(), &ink, DefaultContext()));
    EXPECT_EQ(UDIIMGGetImageType(plate.get()), kRasterGray);
    // The plate is grey, with 0 for full ink, so it equals the stored grey levels. The mask was
    // made from the same ramp at the same size and has the same bytes.
    EXPECT_TRUE(PlateBytes(plate) == PlateBytes(image));
    EXPECT_TRUE(StoredBytes(UDIIMGGetMask(plate.get())) == PlateBytes(image));
}

TEST(SpotInks, SixInkChannelsHoldTheAmountOfInk) {
    // The top rows lie beyond the first band.
    const Picture picture = DrawPicture(3, 40, [](int, int y) {
        return y < 35 ? Rgba{255, 255, 255} : Rgba{255, 255, 0};
    });
    const ImagePtr image = ImageOf(picture);
    // Rows are stored from y 0 up: 35 rows of 3 white pixels make 105 bytes without ink, then the
    // 5 yellow rows add 15 bytes of full ink.
    Bytes yellow(3 * 35, 0);
    yellow.resize(3 * 40, 255);
    EXPECT_EQ(PlateBytes(ImagePtr(UDIIMGGetHexachromeChannel(image.get(), 0, PlainCmykContext()))), yellow);
    EXPECT_EQ(PlateBytes(ImagePtr(UDIIMGGetHexachromeChannel(image.get(), 5, PlainCmykContext()))), Bytes(120, 0));
    // Channels run from 0 to 5, so 6 is the first one refused.
    EXPECT_EQ(UDIIMGGetHexachromeChannel(image.get(), 6, PlainCmykContext()), nullptr);
}

TEST(SpotInks, TheCompositeSuitsContextAndPort) {
    const ImagePtr image = WithRampMask(SpotImageOf(Picture(64, 8), {RedInk()}));
    EXPECT_EQ(PictureOf(image).At(63, 0), (Rgba{255, 0, 0}));
    BuildLevels(image);
    RecordingBackEnd port;
    // The levels are 64, 32, 16 and so on wide. For a device size of 15 the smallest that is wide
    // enough is 16, the width expected when the port converts colours.
    port.script.AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{15, 2});
    const tagRECT rect{0, 100, 800, 0};
    const MATRIX matrix;

    const struct {
        bool portConverts;
        bool blendsInCmyk;
        // kRasterNone leaves the choice to the call: CMYK when the context blends in CMYK, BGRA
        // when the port converts colours, otherwise BGR. A type named here wins over both.
        R_IMG_ENUM asked;
        R_IMG_ENUM type;
        int width;
    } cases[] = {
        {false, false, kRasterNone, kRasterBGR, 64}, {false, true, kRasterNone, kRasterCMYK, 64},
        {false, true, kRasterRGBA, kRasterRGBA, 64}, {true, false, kRasterNone, kRasterBGRA, 16},
        {true, false, kRasterCMYK, kRasterCMYK, 16},
    };
    for (const auto& c : cases) {
        port.script.Answer(kReqConvertsImageColors, c.portConverts);
        const auto context = c.blendsInCmyk ? BlendingInCmyk() : DefaultContext();
        const ImagePtr flat(
            UDIIMGOverprintDeviceN(image.get(), context, c.asked, static_cast<IUDI*>(&port), &rect, &matrix));
        EXPECT_EQ(UDIIMGGetImageType(flat.get()), c.type);
        EXPECT_THAT(LevelWidths(flat), ElementsAre(c.width));
        // The mask has to follow the level that was picked, or it would no longer fit the picture.
        EXPECT_EQ(RIPGetWidth(UDIIMGGetMask(flat.get())), c.width);
        EXPECT_EQ((flat->flags & kImageFixedResolution) != 0, c.portConverts);
    }
}

TEST(SpotInks, AChangeOfFamilyTouchesOnlyTheProcessPlate) {
    const ImagePtr rgb = SpotImageOf(Picture(2, 1, {0, 255, 255}), {RedInk()});
    const ImagePtr cmyk(UDIIMGConvertDeviceNBaseType(rgb.get(), DeviceN_Process_Type::Cmyk, PlainCmykContext()));
    EXPECT_EQ(cmyk->deviceN->GetProcessType(), DeviceN_Process_Type::Cmyk);
    // Cyan in RGB, {0, 255, 255}, becomes full cyan ink and nothing else, once for each of the two
    // pixels.
    EXPECT_THAT(PlateBytes(cmyk, 0), ElementsAre(255, 0, 0, 0, 255, 0, 0, 0));
    EXPECT_THAT(PlateBytes(cmyk, 1), ElementsAre(0, 255));
    EXPECT_EQ(UDIIMGConvertDeviceNBaseType(rgb.get(), DeviceN_Process_Type::SixInk, DefaultContext()), nullptr);
}

TEST(SpotInks, APixelReadsAsItsInks) {
    const ImagePtr image = SpotImageOf(Picture(256, 1, {1, 2, 3}), {RedInk()});
    CLR_COLORSPEC color;
    ASSERT_TRUE(UDIIMGGetPixelAt(image.get(), &color, 128, 0, nullptr));
    EXPECT_EQ(color.GetDeviceN()->GetProcessColor(), CLR_COLORSPEC::MakeRGB(1, 2, 3));
    // The ink plate rises from 0 to 255 over 256 pixels, so pixel 128 holds 128. As a percentage
    // that is 128 * 100 / 255, about 50.
    EXPECT_EQ(color.GetDeviceN()->GetComponent(1), 50);
    EXPECT_FALSE(UDIIMGGetPixelAt(image.get(), &color, 256, 0, nullptr));
}

/// Copies two pixels of the source to the middle of a destination that is four wide.
bool BlitInto(ImagePtr& destination, const ImagePtr& source, bool withMasks = false) {
    bool done = false;
    // The destination is moved in and assigned again from the result, since the blit may hand back
    // another handle. That holds after a refusal too, so callers can go on using it.
    std::tie(done, destination) = UDIIMGBlit(nullptr, kRopCopy, std::move(destination), {1, 0}, {2, 1}, source.get(),
                                             {0, 0}, PlainCmykContext(), withMasks, withMasks);
    return done;
}

TEST(ImageBlit, KeepsTwoSpotInksApart) {
    const ImagePtr source = SpotImageOf(Picture(2, 1, {9, 9, 9}), {RedInk(), BlueInk()});
    ImagePtr destination = ImageOf(Picture(4, 1, {5, 5, 5}));
    ASSERT_TRUE(BlitInto(destination, source));
    // The destination had no ink plates. It gains one for red and one for blue next to its process
    // plate, and outside the drawn area they are empty.
    ASSERT_EQ(UDIIMGGetN(destination.get()), 3);
    EXPECT_THAT(PlateBytes(destination, 0), ElementsAre(5, 5, 5, 9, 9, 9, 9, 9, 9, 5, 5, 5));
    // The red plate of the source is 0, 255 and lands on pixels 1 and 2. The blue one runs the
    // other way, so mixing up the plates would show.
    EXPECT_THAT(PlateBytes(destination, 1), ElementsAre(0, 0, 255, 0));
    EXPECT_THAT(PlateBytes(destination, 2), ElementsAre(0, 255, 0, 0));
}

TEST(ImageBlit, BringsTheSourceToTheDestinationsPlatesAndRebuildsLevels) {
    TINT_LIST tints;
    const ImagePtr source = SpotImageOf(Picture(2, 1, {0, 255, 255}), {BlueInk()});
    source->tintList = &tints;
    ImagePtr destination = SpotImageOf(Picture(4, 2), {RedInk()}, kRasterCMYK);
    BuildLevels(destination);
    ASSERT_TRUE(BlitInto(destination, source));
    // Byte 4 is the first ink of pixel 1 at four bytes a pixel: the source's RGB cyan has been
    // converted to the destination's CMYK.
    EXPECT_EQ(PlateBytes(destination, 0).at(4), 255);
    // The red plate was 0, 85, 170, 255 in both rows. The source has no red, so the drawn pixels 1
    // and 2 of the first row are cleared and the rest stays.
    EXPECT_THAT(PlateBytes(destination, 1), ElementsAre(0, 0, 0, 255, 0, 85, 170, 255));
    EXPECT_THAT(PlateBytes(destination, 2), ElementsAre(0, 0, 255, 0, 0, 0, 0, 0));
    // The old levels had two plates. The new ones may come from a task, so they are counted after
    // it is done.
    UDIIMGWaitGenerateMultiResTask(destination.get());
    for (const auto& level : destination->levels)
        EXPECT_EQ(level->plates.size(), 3u);
}

TEST(ImageBlit, EveryPlateSeesTheMaskAsItWas) {
    const ImagePtr source = SpotImageOf(Picture(2, 1, {100, 100, 100}), {RedInk()});
    UDIIMGSetMaskFromHPEXIMG(source.get(), RasterFromBytes(kRasterGray, 1, 1, {128}).get());
    // The destination's mask starts at 0 throughout. If the first plate raised it to 128 before
    // the second was drawn, the second would be mixed with what lies below and miss full strength.
    ImagePtr destination = ImageOf(BlankRaster(kRasterBGR, 4, 1), BlankRaster(kRasterCoverage, 4, 1));
    ASSERT_TRUE(BlitInto(destination, source, true));
    // Over nothing, a half-transparent source arrives at full strength.
    EXPECT_EQ(PlateBytes(destination, 0).at(3), 100);
    EXPECT_EQ(PlateBytes(destination, 1).at(2), 255);
    EXPECT_THAT(StoredBytes(UDIIMGGetMask(destination.get())), ElementsAre(0, 128, 128, 0));
}

TEST(ImageBlit, WithoutPassingTheMaskLimitsTheDrawing) {
    // Drawing 7 and 8 over pixels 1 and 2 meets mask values 0 and 255: the first keeps its 255,
    // the second becomes 8.
    ImagePtr destination =
        ImageOf(BlankRaster(kRasterGray, 4, 1), RasterFromBytes(kRasterCoverage, 4, 1, {9, 0, 255, 9}));
    ASSERT_TRUE(BlitInto(destination, ImageOf(RasterFromBytes(kRasterGray, 2, 1, {7, 8}))));
    EXPECT_THAT(PlateBytes(destination), ElementsAre(255, 255, 8, 255));
    // The mask limits the drawing without staying attached to the base raster as its alpha.
    EXPECT_EQ(RIPGetAlpha(UDIIMGGetBaseImage(destination.get())), nullptr);
}

TEST(ImageBlit, ASourceWithoutAFamilyIsRefused) {
    // A space with a spot ink and no process plate, so there is no colour family to convert from.
    // UDIIMGCreateDeviceN takes it over.
    auto* space = new WClrColorSpaceDeviceN;
    space->AddColorPlate(RedInk(), DefaultContext());
    const R_IMG_ENUM type = kRasterInk;
    const ImagePtr source(UDIIMGCreateDeviceN(space, &type, 2, 1, 0, 0));
    ImagePtr destination = SpotImageOf(Picture(4, 1), {BlueInk()});
    EXPECT_FALSE(BlitInto(destination, source));
    EXPECT_FALSE(BlitInto(destination, nullptr));
    // After both refusals the destination is back in the caller's hands with the plates it had.
    EXPECT_EQ(UDIIMGGetN(destination.get()), 2);
}

TEST(SpotInks, EveryPlateTakesOneRasterWhateverInksAreGiven) {
    // A process colour given as an ink adds no plate, and an ink given twice has one.
    const ImagePtr image = SpotImageOf(Picture(2, 2), {CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0), RedInk(), RedInk()});
    ASSERT_TRUE(image);
    // One process plate and one for red: the magenta falls under the process colours, and the
    // second red finds its plate already there.
    EXPECT_EQ(image->deviceN->GetNumPlates(), 2);
    EXPECT_EQ(image->baseLevel()->plates.size(), 2u);

    // A handle made like it refuses more rasters than its plates, which stay the caller's.
    std::vector<vek::RasterPtr> owned;
    std::vector<_RIMAGE*> rasters;
    for (int i = 0; i < 3; ++i)
        rasters.push_back(owned.emplace_back(BlankRaster(kRasterGray, 2, 2)).get());
    EXPECT_EQ(
        CreateImageHandleLike(nullptr, rasters.front(), nullptr, &rasters, image->deviceN.get(), DefaultContext()),
        nullptr);
    // Drops just the plain pointer to the third raster. Its owner still holds it and frees it at
    // the end of the test.
    rasters.pop_back();
    const ImagePtr like(
        CreateImageHandleLike(nullptr, rasters.front(), nullptr, &rasters, image->deviceN.get(), DefaultContext()));
    ASSERT_TRUE(like);
    // The handle has taken the two rasters it was given, so their first owners let go of them; the
    // third is left out of the loop.
    for (size_t i = 0; i < rasters.size(); ++i)
        (void)owned[i].release();
}

}  // namespace
}  // namespace support
