// Making, copying and releasing handles, and what travels with them.
#include <string>

#include "image/engine_use.h"
#include "image/fixtures.h"
#include "vekgfx/core/fill.h"
#include "vekplatform/io/temp_file.h"

namespace support {
namespace {

// Getters asked about no image give a fixed answer (-1, 255 or 0), and the functions that make
// handles give null.
TEST(ImageHandle, NullIsTakenEverywhere) {
    EXPECT_EQ(UDIIMGGetRefCount(nullptr), -1);
    EXPECT_EQ(UDIIMGGetOpacity(nullptr), 255);
    EXPECT_EQ(UDIIMGGetN(nullptr), 0);
    const auto& context = DefaultContext();
    const TINT tint = Inversion();
    // The last entry has no image to be null. It asks for 2^20 by 2^20, which is 2^40 pixels, and
    // must be refused in the same way.
    for (const UDIIMG* made :
         {UDIIMGDuplicateHandle(nullptr), UDIIMGDuplicate(nullptr), UDIIMGCreateFromPEXIMG(nullptr, nullptr),
          UDIIMGCreateFromRIMAGE(nullptr), UDIIMGCreateHeaderFromRIMAGE(nullptr),
          UDIIMGConvert(nullptr, kRasterBGR, context), UDIIMGOverprintDeviceN(nullptr, context, kRasterBGR),
          UDIIMGCreateDeviceNFromImage(nullptr, context), UDIIMGApplyTint(nullptr, &tint, context),
          UDIIMGCropToRect(nullptr, 0, 0, 1, 1, context), UDIIMGGetHexachromeChannel(nullptr, 0, context),
          UDIIMGCreate(kRasterBGR, nullptr, 1 << 20, 1 << 20, 0, 0)})
        EXPECT_EQ(made, nullptr);
}

TEST(ImageHandle, ADuplicateOwnsItsPictureAndSharesTheTints) {
    // Declared before the handles, so that it outlives them: source and copy both end up pointing
    // at this one list.
    TINT_LIST tints;
    ImagePtr source = WithRampMask(DuotoneRamp(16, 4, {RedInk()}));
    source->tintList = &tints;
    source->opacity = 9;
    UDIIMGSetOPIPath(source.get(), u"a.tif", 5);
    // Taken while the source is whole, because the source is altered and then destroyed before the
    // comparison.
    const Picture expected = PictureOf(source);

    const ImagePtr copy(UDIIMGDuplicate(source.get()));
    // Changing a palette entry of the source shows that the copy's colours are its own. Destroying
    // the source afterwards shows the same of its pixels.
    RIPSetPaletteEntry(source->palette.get(), 255, RGBDATA{1, 2, 3});
    source.reset();
    EXPECT_TRUE(PicturesMatch(PictureOf(copy), expected));
    // The copied raster must refer to the palette held by the copied handle. If it still referred
    // to the source's, it would be left with a palette that went with the source.
    EXPECT_EQ(RIPGetPalette(UDIIMGGetBaseImage(copy.get())), copy->palette.get());
    EXPECT_TRUE(UDIIMGIsDuotone(copy.get()) && UDIIMGIsOPI(copy.get()));
    EXPECT_EQ(copy->tintList, &tints);
    EXPECT_EQ(copy->opacity, 9);
}

TEST(ImageHandle, DuplicatesChooseTheirLevels) {
    const ImagePtr image = ImageOf(GradientPicture(80, 16));
    // Halving 80 gives levels 80, 40, 20 and 10 wide, which the expectations below choose from.
    BuildLevels(image);
    // The result starts at the smallest level that is still at least as wide as asked, and keeps
    // the smaller ones after it. For 24 that is 40, as 20 would be too narrow. For 200 no level is
    // wide enough, so it starts at the base; for 5 the last level, 10, already suffices.
    EXPECT_THAT(LevelWidths(ImagePtr(UDIIMGDuplicateBestImage(image.get(), 24, 0))), ElementsAre(40, 20, 10));
    EXPECT_THAT(LevelWidths(ImagePtr(UDIIMGDuplicateBestImage(image.get(), 200, 0))), ElementsAre(80, 40, 20, 10));
    EXPECT_THAT(LevelWidths(ImagePtr(UDIIMGDuplicateBestImage(image.get(), 5, 0))), ElementsAre(10));
    EXPECT_THAT(LevelWidths(ImagePtr(UDIIMGDuplicateBaseImage(image.get()))), ElementsAre(80));
}

// A level with a missing plate would hand out a plate that is not there, so it is not made, and its rasters stay the
// caller's. A whole one takes them, grey plates as ink plates.
TEST(ImageHandle, ASpotInkLevelHoldsEveryPlateOrNone) {
    RasterPtr gray = BlankRaster(kRasterGray, 5, 3);
    RasterPtr ink = BlankRaster(kRasterInk, 5, 3);
    _RIMAGE* missing[] = {gray.get(), nullptr};
    EXPECT_EQ(UDIIMGCreateDeviceNLevel(2, missing, nullptr), nullptr);
    // Reading the type after the refusal checks two things: the raster is still alive, and it was
    // not turned into an ink plate before the missing one was noticed.
    EXPECT_EQ(RIPGetImageType(gray.get()), kRasterGray);

    // Ownership is given up before the call because the level takes the rasters on success;
    // UDIIMGFreeLevel at the end then frees them along with it.
    _RIMAGE* both[] = {gray.release(), ink.release()};
    UDIIMG_LEVEL* level = UDIIMGCreateDeviceNLevel(2, both, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->plates.size(), 2u);
    EXPECT_EQ(RIPGetImageType(level->image()), kRasterInk);
    EXPECT_EQ(level->width, 5);
    EXPECT_EQ(level->height, 3);
    UDIIMGFreeLevel(level);
}

// The base level's accessors answer from the first level whatever levels follow it, and with or without a mask asked.
TEST(ImageHandle, TheBaseLevelAnswersForTheHandle) {
    const ImagePtr image = WithRampMask(ImageOf(GradientPicture(80, 16)));
    BuildLevels(image);
    _RIMAGE* mask = nullptr;
    EXPECT_EQ(UDIIMGGetBaseImageWithMask(image.get(), &mask, 1), image->levels.front()->image());
    EXPECT_EQ(mask, UDIIMGGetMask(image.get()));
    EXPECT_NE(mask, nullptr);
    EXPECT_EQ(UDIIMGGetBaseImageWithMask(image.get(), nullptr, 0), UDIIMGGetBaseImage(image.get()));
    // Filled with a pointer that is not null, so that the null found afterwards must have been
    // written by the call.
    mask = image->levels.front()->image();
    EXPECT_EQ(UDIIMGGetBaseImageWithMask(nullptr, &mask, 0), nullptr);
    EXPECT_EQ(mask, nullptr);
}

TEST(ImageHandle, ACopyOfARasterOutlivesItWithItsColours) {
    for (const R_IMG_ENUM type :
         {kRasterBGR, kRasterCMYK, kRasterGray, kRasterMono, kRasterPaletted, kRasterPaletted8}) {
        // The 8-bit paletted case starts as an ordinary paletted raster and is switched over by
        // the next statement. For the other types that switch sets the type they already have.
        RasterPtr raster = RasterOf(LetterPicture(19, 12), type == kRasterPaletted8 ? kRasterPaletted : type);
        ASSERT_TRUE(RIPSetImageType(raster.get(), type));
        // Read before the raster is wiped, since this is what the copy is later measured against.
        const Picture expected = PictureOf(raster.get());
        const ImagePtr image(UDIIMGCreateFromRIMAGE(raster.get()));
        // Wiping the pixels and recolouring palette entry 0 would show through in a copy that
        // shared either of them. The raster is then freed, so nothing of it is left to lean on.
        RIPMemsetData(raster.get(), 0);
        RIPSetPaletteEntry(RIPGetPalette(raster.get()), 0, RGBDATA{1, 2, 3});
        raster.reset();
        EXPECT_TRUE(PicturesMatch(PictureOf(image), expected)) << type;
        EXPECT_EQ(image->flags, type == kRasterBGR || type == kRasterCMYK ? 3u : 2u);
    }
}

// The rasters stay with the caller when a constructor fails, and the space goes all the same, except from a lone
// process plate that could not make an ordinary handle. The sanitizers tell a space kept too long or released twice.
TEST(ImageHandle, SpotInkConstructorsTakeTheirRastersOnlyOnSuccess) {
    auto space = std::make_unique<WClrColorSpaceDeviceN>(DeviceN_Process_Layout::Packed, DeviceN_Process_Type::Rgb);
    space->AddColorPlate(DeviceN_Plate_Type::Process);
    RasterPtr process = BlankRaster(kRasterBGR, 4, 4);
    // One real raster and one gap: enough for a space with a lone process plate, one short for a
    // space with two plates.
    _RIMAGE* plates[] = {process.get(), nullptr};
    {
        WClrColorSpaceDeviceN two = *space;
        two.AddColorPlate(RedInk(), DefaultContext());
        const RasterPtr mask = BlankRaster(kRasterCoverage, 4, 4);
        // A fresh space is allocated for the call because the constructor disposes of it even when
        // it fails; passing the address of the local one would have it deleted.
        EXPECT_EQ(UDIIMGCreateDeviceNFromPEXIMG(new WClrColorSpaceDeviceN(two), plates, mask.get()), nullptr);
        // Here the array of rasters is missing altogether, while the call after it has an array
        // but a space without plates.
        EXPECT_EQ(UDIIMGCreateDeviceNFromPEXIMG(new WClrColorSpaceDeviceN(*space), nullptr, mask.get()), nullptr);
        EXPECT_EQ(UDIIMGCreateDeviceNFromPEXIMG_Ex(new WClrColorSpaceDeviceN(), plates, nullptr, false), nullptr);
        // The mask was passed to two failed calls and can still be read, so neither of them took
        // it.
        EXPECT_EQ(RIPGetWidth(mask.get()), 4);

        const R_IMG_ENUM types[] = {kRasterBGR, kRasterGray};
        // A width of 0 is refused. The next call differs from this one in the width alone and
        // succeeds.
        EXPECT_EQ(UDIIMGCreateDeviceN(new WClrColorSpaceDeviceN(two), types, 0, 4, 0, 0), nullptr);
        const ImagePtr blank(UDIIMGCreateDeviceN(new WClrColorSpaceDeviceN(two), types, 4, 4, 0, 0));
        EXPECT_EQ(UDIIMGGetImageType(blank.get()), kImageTypeDeviceN);
        // The second plate was asked for as grey and comes out as an ink plate, as grey rasters do
        // in UDIIMGCreateDeviceNLevel.
        EXPECT_EQ(RIPGetImageType(blank->baseLevel()->plates[1].get()), kRasterInk);
        EXPECT_TRUE(PicturesMatch(PictureOf(blank), Picture(4, 4)));
    }
    _RIMAGE* none[] = {nullptr};
    // This is the exception: a lone process plate without a raster. The space is passed with get()
    // because it stays with the caller, who uses it again in the next call.
    EXPECT_EQ(UDIIMGCreateDeviceNFromPEXIMG(space.get(), none, nullptr), nullptr);
    const ImagePtr collapsed(UDIIMGCreateDeviceNFromPEXIMG(space.release(), plates, nullptr));
    // The handle has taken the very raster it was given rather than a copy, so the test gives up
    // its ownership here; otherwise it would be freed twice.
    EXPECT_EQ(UDIIMGGetBaseImage(collapsed.get()), process.release());
    // A space with nothing but a process plate makes an ordinary handle, without plates of its
    // own.
    EXPECT_FALSE(UDIIMGIsDeviceN(collapsed.get()));
}

TEST(ImageHandle, ABlankLikeAnotherHasItsPlatesAndScaledMask) {
    // Two pixels wide, so the ramp mask is just 0 and 255, which makes the scaling below easy to
    // read.
    const ImagePtr source = WithRampMask(SpotImageOf(GradientPicture(2, 1), {RedInk()}));
    const std::unique_ptr<IPlatesDisplayInfoArray> info(UDIIMGCreateNewDisplayInfo());
    info->SetCount(2);
    UDIIMGSetDeviceNPlateDisplayInfo(source.get(), info.get());
    source->maskRop = kRopMultiply;

    // Grey is asked for, but a source with plates passes on its own set of plates instead. The new
    // width is twice the source's.
    const ImagePtr blank(UDIIMGCreateFromImage(source.get(), kRasterGray, nullptr, 4, 1, 0, 0, DefaultContext()));
    EXPECT_EQ(*blank->deviceN, *source->deviceN);
    // The ink plate has the source's ink but none of its content, whereas the mask does bring its
    // content along.
    EXPECT_THAT(PlateBytes(blank, 1), testing::Each(0));
    // The mask 0, 255 stretched from 2 to 4 pixels repeats each value: 0, 0, 255, 255.
    EXPECT_THAT(StoredBytes(UDIIMGGetMask(blank.get())), ElementsAre(0, 0, 255, 255));
    EXPECT_EQ(UDIIMGGetDeviceNPlateDisplayInfo(blank.get())->GetCount(), 2);
    EXPECT_EQ(blank->maskRop, kRopMultiply);

    const ImagePtr duotone = DuotoneRamp(4, 1, {RedInk()});
    // kRasterNone means the type of the source, so the duotone record comes along. Naming a type
    // gives a plain raster of that type and no record.
    for (const R_IMG_ENUM type : {kRasterNone, kRasterBGR}) {
        const ImagePtr like(UDIIMGCreateFromImage(duotone.get(), type, nullptr, 3, 3, 0, 0, DefaultContext()));
        EXPECT_EQ(like->duotone != nullptr, type == kRasterNone);
    }
}

TEST(ImageMask, IsCopiedAtTheImagesSizeAndSurvivesAFailure) {
    const ImagePtr image = ImageOf(GradientPicture(8, 1));
    // The byte 0x80 holds two one-bit pixels, set and clear. Stretched to 8 pixels they become
    // four set and four clear bits, 11110000, or 0xF0.
    ASSERT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), RasterFromBytes(kRasterMono, 2, 1, {0x80}).get()));
    EXPECT_EQ(RIPGetImageType(UDIIMGGetMask(image.get())), kRasterMono);
    EXPECT_THAT(StoredBytes(UDIIMGGetMask(image.get())), ElementsAre(0xF0));

    _RIMAGE* previous = nullptr;
    ASSERT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), RasterFromBytes(kRasterGray, 1, 1, {77}).get(), &previous));
    // The replaced mask is handed to the caller, who must free it. It is kept here because it
    // serves once more as input below.
    const RasterPtr oneBit(previous);
    _RIMAGE* const held = UDIIMGGetMask(image.get());
    // A grey mask is stored as coverage, while the one-bit mask above kept its type. The single 77
    // is spread over the 8 pixels of the image.
    EXPECT_EQ(RIPGetImageType(held), kRasterCoverage);
    EXPECT_EQ(StoredBytes(held), Bytes(8, 77));

    // Setting the mask that is already there succeeds and replaces nothing, so no previous mask is
    // handed out. A pointer returned here would let the caller free the mask in use.
    EXPECT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), held, &previous));
    EXPECT_EQ(previous, nullptr);
    // Without a base image there is no size to copy to.
    const RasterPtr taken(UDIIMGSetBaseImageWithMask(image.get(), nullptr, held, nullptr));
    EXPECT_FALSE(UDIIMGSetMaskFromHPEXIMG(image.get(), oneBit.get(), &previous));
    // The variable is null after the failure as well, so a caller may free whatever it finds there
    // without checking the result.
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(UDIIMGGetMask(image.get()), held);
}

TEST(ImageHandle, ASwappedOutRasterKeepsItsPalette) {
    ImagePtr image = DuotoneRamp(8, 2, {RedInk()});
    const Picture before = PictureOf(image);
    // Made before the swap with the handle's own palette in mind, and with a size that differs
    // from the 8 by 2 picture it replaces.
    _RIMAGE* const replacement = UDIIMGCreateCompatibleRIMAGE(image.get(), 3, 5);
    const RasterPtr old(UDIIMGSetBaseImageWithMask(image.get(), replacement, nullptr, nullptr));
    EXPECT_EQ(image->baseLevel()->height, 5);
    // The palette stays with the handle and now serves the replacement, so the raster that leaves
    // needs another one.
    EXPECT_EQ(RIPGetPalette(replacement), image->palette.get());
    // The handle is destroyed first because its palette goes with it. The old raster can still
    // show its colours afterwards only if it has a palette of its own.
    image.reset();
    EXPECT_TRUE(RIPDoesImageOwnPalette(old.get()));
    EXPECT_TRUE(PicturesMatch(PictureOf(old.get()), before));
}

TEST(ImageHandle, AnEmptiedHandleKeepsNoLevelsOfItsPicture) {
    // In the first round the levels are finished before the picture is taken out; in the second
    // the picture leaves while they may still be in the making.
    for (const bool isPending : {false, true}) {
        RasterPtr raster = RasterOf(Picture(64, 64, {200, 10, 10}), kRasterPaletted);
        ASSERT_TRUE(RIPSetImageType(raster.get(), kRasterPaletted8));
        const ImagePtr image = ImageOf(std::move(raster));
        UDIIMGGenerateMultiRes(image.get());
        if (!isPending)
            UDIIMGWaitGenerateMultiResTask(image.get());
        // The levels are on the palette that leaves with the picture.
        RIPDestroyImage(UDIIMGSetBaseImageWithMask(image.get(), nullptr, nullptr, nullptr));
        // Waiting once more gives a late task the time to add its levels, which the count below
        // would then reveal.
        UDIIMGWaitGenerateMultiResTask(image.get());
        // The base level itself remains, without a raster, so asking for an image of any size has
        // nothing to give.
        EXPECT_EQ(image->levels.size(), 1u);
        EXPECT_EQ(UDIIMGGetImage(image.get(), 8, 8), nullptr);
    }
}

TEST(ImageHandle, CompatibleRastersMakeRoomForTints) {
    TINT_LIST tints;
    // Of these three types only grey gives way to BGR once a tint list is set, since grey pixels
    // cannot hold a coloured result. The other two keep their type.
    for (const auto& [type, tinted] :
         {std::pair{kRasterGray, kRasterBGR}, {kRasterMono, kRasterMono}, {kRasterPaletted, kRasterPaletted}}) {
        const ImagePtr image = ImageOf(LetterPicture(8, 8), type);
        EXPECT_EQ(RIPGetImageType(RasterPtr(UDIIMGCreateCompatibleRIMAGE(image.get(), 2, 2)).get()), type);
        image->tintList = &tints;
        EXPECT_EQ(RIPGetImageType(RasterPtr(UDIIMGCreateCompatibleRIMAGE(image.get(), 2, 2)).get()), tinted);
        // This variant gives BGR for all three types here, even for the one-bit image. The list is
        // still set at this point.
        EXPECT_EQ(RIPGetImageType(RasterPtr(UDIIMGCreateCompatibleRIMAGE1or24(image.get(), 2, 2)).get()), kRasterBGR);
    }
}

TEST(ImageLink, PathsAreCutAndAlwaysTerminated) {
    const ImagePtr image = ImageOf(Picture(1, 1));
    const std::u16string longPath(300, u'x');
    ASSERT_TRUE(UDIIMGSetOPIPath(image.get(), longPath.data(), 300));
    // One character longer than the length passed below, which leaves room for the terminator. The
    // filling shows which characters were written.
    std::u16string buffer(400, u'?');
    // The stored link is of the OPI kind, so asking for an external path fails and leaves the
    // buffer alone.
    EXPECT_FALSE(UDIIMGGetExternalPath(image.get(), buffer.data(), 399));
    EXPECT_EQ(buffer[0], u'?');
    ASSERT_TRUE(UDIIMGGetOPIPath(image.get(), buffer.data(), 399));
    // Of the 300 characters 259 are kept, at indexes 0 to 258, and the terminator follows at 259.
    EXPECT_EQ(buffer.find(u'\0'), 259u);
    // A null path takes the link away again, kind included; the length does not count then.
    EXPECT_TRUE(UDIIMGSetOPIPath(image.get(), nullptr, -2));
    EXPECT_EQ(image->linkKind, ImageLink::None);
}

TEST(ImageLink, LengthsCountCharactersWithoutTheTerminator) {
    // The length is what is stored, at most 259 characters. Below 0 it stores nothing, but still names the kind.
    const std::u16string longPath(300, u'x');
    const struct {
        const char16_t* path;
        int32_t length;
        std::u16string stored;
    } cases[] = {
        {u"abcdef", 6, u"abcdef"}, {u"abcdef", 3, u"abc"}, {u"abcdef", 0, u""},
        {u"abcdef", -1, u""},      {u"abcdef", -2, u""},   {longPath.data(), 300, std::u16string(259, u'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const ImagePtr image = ImageOf(Picture(1, 1));
        ASSERT_TRUE(UDIIMGSetExternalPath(image.get(), c.path, c.length));
        EXPECT_EQ(image->linkKind, ImageLink::External);
        EXPECT_EQ(std::u16string(image->linkPath.data()), c.stored);
        // Being linked takes more than the kind: the three cases that store an empty path are of
        // the external kind and still do not count as linked.
        EXPECT_EQ(UDIIMGIsExternallyLinked(image.get()), !c.stored.empty());
    }
}

TEST(ImageLink, ABufferGetsAtMostItsLengthAndATerminator) {
    // Below 0 there is no room even for the terminator: the buffer stays as it was, and the answer is still 1.
    const struct {
        int32_t length;
        // Built with an explicit count of 8, because a string made from the literal alone would
        // end at the first terminator and lose the characters behind it.
        std::u16string buffer;
    } cases[] = {
        {6, std::u16string(u"abcdef\0?", 8)},
        {3, std::u16string(u"abc\0????", 8)},
        {0, std::u16string(u"\0???????", 8)},
        {-1, u"????????"},
        {-5, u"????????"},
    };
    const ImagePtr image = ImageOf(Picture(1, 1));
    ASSERT_TRUE(UDIIMGSetOPIPath(image.get(), u"abcdef", 6));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // With length 3 the call writes a, b, c and a terminator and leaves the last four marks. A
        // buffer therefore needs one character more than the length passed.
        std::u16string buffer(8, u'?');
        ASSERT_TRUE(UDIIMGGetOPIPath(image.get(), buffer.data(), c.length));
        EXPECT_EQ(buffer, c.buffer);
    }
}

TEST(ImageLink, TheEpsFileDecidesTheKind) {
    const ImagePtr image = ImageOf(Picture(1, 1));
    char16_t path[8];
    // Starts at 1 so that the 0 read below must have been written by the call.
    uint32_t id = 1;
    ASSERT_TRUE(UDIIMGSetEPSData(image.get(), 0, u"a.eps", 5));
    // With identifier 0 the answer is no, although a path is stored. The identifier is written
    // even so.
    EXPECT_FALSE(UDIIMGGetEPSData(image.get(), &id, path, 7));
    EXPECT_EQ(id, 0u);
    ASSERT_TRUE(UDIIMGSetEPSID(image.get(), 7));
    // Now the identifier is there but no room for the path is given, which is also a no, again
    // with the identifier written.
    EXPECT_FALSE(UDIIMGGetEPSData(image.get(), &id, nullptr, 0));
    EXPECT_EQ(id, 7u);
    // The identifier may be left out, unlike the path. The path set before UDIIMGSetEPSID is still
    // there.
    ASSERT_TRUE(UDIIMGGetEPSData(image.get(), nullptr, path, 7));
    EXPECT_EQ(std::u16string(path), u"a.eps");

    // A length below 1 keeps the path that is there; the identifier is stored all the same.
    ASSERT_TRUE(UDIIMGSetEPSData(image.get(), 9, u"b.eps", -1));
    EXPECT_EQ(image->linkKind, ImageLink::Eps);
    path[0] = u'?';
    // A negative length leaves the buffer untouched, yet the call succeeds and gives the
    // identifier.
    ASSERT_TRUE(UDIIMGGetEPSData(image.get(), &id, path, -1));
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(path[0], u'?');
    ASSERT_TRUE(UDIIMGGetEPSData(image.get(), nullptr, path, 7));
    EXPECT_EQ(std::u16string(path), u"a.eps");
}

TEST(Duotone, TurnsGreysIntoInkAndKeepsThem) {
    const ImagePtr image = DuotoneRamp(2, 1, {RedInk()});
    EXPECT_THAT(PictureOf(image).pixels, ElementsAre(Rgba{255, 0, 0}, Rgba{255, 255, 255}));

    _RIMAGE* grays = nullptr;
    // The greys come as a copy that the caller frees, hence the RasterPtr below. The record is not
    // freed here.
    DUOTONEIUI* own = UDIIMGGetDuotoneInfo(image.get(), &grays);
    EXPECT_THAT(PictureOf(RasterPtr(grays).get()).pixels, ElementsAre(Rgba{0, 0, 0}, Rgba{255, 255, 255}));
    own->inks[0].color = BlueInk();
    // The picture is coloured anew from the kept greys, not from the red one on show, so grey 0
    // goes from full red to full blue.
    ASSERT_TRUE(UDIIMGSetDuotoneInfo(image.get(), own, DefaultContext()));
    EXPECT_EQ(PictureOf(image).At(0, 0), (Rgba{0, 0, 255}));

    // A colour picture that has taken the place of the greys is not mistaken for them.
    const DUOTONEIUI inks = *image->duotone;
    RIPDestroyImage(UDIIMGSetBaseImageWithMask(image.get(), BlankRaster(kRasterInk, 2, 1).release(), nullptr, nullptr));
    EXPECT_FALSE(UDIIMGSetDuotoneInfo(image.get(), &inks, DefaultContext()));
    EXPECT_EQ(UDIIMGGetImageType(image.get()), kRasterInk);
}

// Without inks there is no record, but the caller still gets its own copy of the grey levels and of the mask.
TEST(Duotone, WithoutInksTheGreysAndMaskAreStillCopied) {
    const ImagePtr gray = WithRampMask(ImageOf(RasterFromBytes(kRasterGray, 2, 1, {10, 200})));
    _RIMAGE* levels = nullptr;
    _RIMAGE* mask = nullptr;
    EXPECT_EQ(UDIIMGGetDuotoneInfoEx(gray.get(), &levels, &mask), nullptr);
    const RasterPtr ownLevels(levels);
    const RasterPtr ownMask(mask);
    ASSERT_TRUE(ownLevels && ownMask);
    // It must be another raster than the image's, as the test frees it separately.
    EXPECT_NE(ownLevels.get(), UDIIMGGetBaseImage(gray.get()));
    EXPECT_EQ(StoredBytes(ownLevels.get()), StoredBytes(UDIIMGGetBaseImage(gray.get())));
    EXPECT_EQ(StoredBytes(ownMask.get()), StoredBytes(UDIIMGGetMask(gray.get())));

    // A colour picture has no grey levels to give.
    const ImagePtr color = ImageOf(Picture(2, 1, {200, 10, 10}));
    // Not null, so that the null expected below must come from the call. ownLevels goes on owning
    // this raster.
    levels = ownLevels.get();
    EXPECT_EQ(UDIIMGGetDuotoneInfo(color.get(), &levels), nullptr);
    EXPECT_EQ(levels, nullptr);
}

TEST(PlateDisplayInfo, IgnoresMissingEntriesAndCopiesItself) {
    const std::unique_ptr<IPlatesDisplayInfoArray> info(UDIIMGCreateNewDisplayInfo());
    // One entry to begin with. Inserting at 1 appends a second; inserting at 3 then lies past the
    // end and does nothing, as does setting a value at index 2.
    info->SetCount(1);
    info->InsertPlate(1);
    info->InsertPlate(3);
    info->SetPlateName(1, u"Varnish");
    info->SetPlateValue1(2, 5);
    const ImagePtr image = ImageOf(Picture(1, 1));
    UDIIMGSetDeviceNPlateDisplayInfo(image.get(), info.get());
    // The image is given the very array it holds. The contents have to be copied before the old
    // array goes, or the name and count read below would be lost.
    UDIIMGSetDeviceNPlateDisplayInfo(image.get(), UDIIMGGetDeviceNPlateDisplayInfo(image.get()));

    const IPlatesDisplayInfoArray& kept = *UDIIMGGetDeviceNPlateDisplayInfo(image.get());
    EXPECT_EQ(kept.GetCount(), 2);
    EXPECT_EQ(kept.GetPlateName(-1), nullptr);
    EXPECT_EQ(std::u16string(kept.GetPlateName(1)), u"Varnish");
    // The two ways of adding an entry differ: one that comes from SetCount starts at 0 here, an
    // inserted one at 100.
    EXPECT_EQ(kept.GetPlateValue2(0), 0u);
    EXPECT_EQ(kept.GetPlateValue2(1), 100u);
}

TEST(ImageHandle, TheEnginesOwnCropKeepsItsTintsAsLongAsItsDuplicates) {
    TINT_LIST tints = TintListOf({Inversion()});
    const ImagePtr source = ImageOf(GradientPicture(4, 4));
    source->tintList = &tints;
    // Crops the 4 by 4 source from column x and ties the result to the source's tints through
    // OwnDerivedImage.
    const auto crop = [&](int32_t x) {
        return VekGfx::OwnDerivedImage(UDIIMGCropToRect(source.get(), x, 0, 2, 2, DefaultContext()), source.get());
    };
    // The crop is a temporary and is gone after this statement, so the duplicate has to keep the
    // tint list alive by itself.
    const ImagePtr duplicate(UDIIMGDuplicate(crop(0).get()));
    ASSERT_NE(duplicate->tintList, &tints);
    EXPECT_EQ(*duplicate->tintList->tints.at(0), Inversion());
    // Column 9 lies outside the 4 columns of the source, and no tint list is made for what comes
    // back.
    EXPECT_EQ(crop(9)->engineTintList, nullptr);
}

TEST(ImageHandle, APatternFillReleasesTheImageOfItsFile) {
    const ImagePtr image = ImageOf(Picture(1, 1));
    TOV_FILL fill;
    fill.SetType(TovFillType::ColorBitmap);
    // The registered file carries a second reference to the image. Clearing the fill must give it
    // back, which the count of 1 at the end shows.
    fill.GetColorBitmap().tempFile = TMPRegisterPrivateData(UDIIMGDuplicateHandle(image.get()));
    fill.FreeMemoryAndClear();
    EXPECT_EQ(image->refCount, 1);
}

}  // namespace
}  // namespace support
