// The record of a raster port, the formats that the port delivers, and what it answers.
#include "backend/rip/rip_test.h"
#include "support/platform/colors.h"
#include "vekplatform/raster/palette.h"

namespace rip_test {
namespace {

// Three ways to carry settings over differ here: assignment leaves out the destination type and
// the colour context, CopyFromRipPort brings the context too, and Reset then keeps it.
TEST(RasterParams, AssignmentKeepsTheDestinationAndTheColorContext) {
    UDI_LAYER_RIP source = RasterPort::DefaultParams(3, 4);
    source.SetColorContext(DefaultContext());
    source.SetCreateDestinationImage(false);

    UDI_LAYER_RIP target;
    // Without a destination type the flag cannot be cleared. It does become false with the
    // assignment below, although the type itself stays kRipDestinationNone.
    target.SetCreateDestinationImage(false);
    EXPECT_TRUE(target.createDestinationImage) << "no destination has been chosen";
    target = source;
    EXPECT_EQ(target.height, 4u);
    EXPECT_FALSE(target.createDestinationImage);
    EXPECT_EQ(target.destinationType, kRipDestinationNone);
    EXPECT_FALSE(target.GetColorContext().IsValid());

    target.CopyFromRipPort(&source);
    target.Reset();
    EXPECT_EQ(target.GetRIPPortType(), kRipTypeCmyk);
    EXPECT_TRUE(target.GetColorContext().IsValid());
}

TEST(RasterParams, BlackOverprintNeedsAThreshold) {
    struct Press : IUDI {
        UDIPORT_TYPE GetFilterType() const override { return kPortTypeNone; }
        // The port always says that it overprints black, but answers the threshold only when that
        // is not zero, so the two answers can disagree.
        int64_t Request(UDI_REQUEST_TYPE id, void* a, void*) override {
            return id == kReqBlackOverprintThreshold ? threshold && AnswerWith(a, threshold)
                                                     : id == kReqOverprintsBlack;
        }
        int32_t threshold = 0;
    } press;

    UDI_RIP_PORT_PARAM params;
    params.SetFromPortData(&press);
    // Without a threshold the overprint is turned off despite the port's answer, and the default
    // of 95 stays. The placeholder for PostScript is on although the port answered nothing about
    // it.
    EXPECT_FALSE(params.overprintsBlack);
    EXPECT_EQ(params.blackOverprintThreshold, 95u);
    EXPECT_TRUE(params.postScriptPlaceholder);
    press.threshold = 80;
    // The same record is filled again, so the answers must replace what the first call left.
    params.SetFromPortData(&press);
    EXPECT_TRUE(params.overprintsBlack);
    EXPECT_EQ(params.blackOverprintThreshold, 80u);
}

TEST(RasterParams, HandleCarriesTheAlphaAsItsMask) {
    UDI_RIP_PORT_PARAM params;
    params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
    // The pointers are released because the record takes the image over; DestroyWorkImage ends it
    // below.
    _RIMAGE* image = BlankRaster(kRasterBGR, 2, 1).release();
    RIPSetAlpha(image, RasterFromBytes(kRasterCoverage, 2, 1, {7, 9}).release());
    params.SetWorkingImage(image, true);

    EXPECT_EQ(StoredBytes(params.GetMask()), (std::vector<uint8_t>{7, 9}));
    std::vector<_RIMAGE*> images;
    // The alpha is not listed as an image of its own, and asking for the mask must leave it
    // attached to the image.
    params.GetWorkingImages(images);
    ASSERT_EQ(images, std::vector{image});
    EXPECT_EQ(StoredBytes(RIPGetAlpha(params.GetWorkingImage())), (std::vector<uint8_t>{7, 9}));
    params.DestroyWorkImage();
    EXPECT_EQ(params.GetWorkingImage(), nullptr);
}

TEST(RasterDestination, EveryFormatIsDelivered) {
    const struct {
        RIPType format;
        R_IMG_ENUM type;
        int bits;
    } cases[] = {{kRipTypeMono, kRasterMono, 1},           {kRipTypeGray, kRasterGray, 8},
                 {kRipTypePaletted, kRasterPaletted, 8},   {kRipTypeRgb, kRasterBGR, 24},
                 {kRipTypeCmyk, kRasterCMYK, 32},          {kRipTypeGray4, kRasterPaletted4, 4},
                 {kRipTypePaletted4, kRasterPaletted4, 4}, {kRipTypeLab, kRasterLab, 24},
                 {kRipTypeRgba, kRasterRGBA, 32},          {kRipTypeBgra, kRasterBGRA, 32}};
    for (const auto& c : cases) {
        // Each format is made both without a stated compositing space and from CMYK, so the final
        // conversion runs from different sources.
        for (const ClrColorType space : {ClrColorType::Invalid, ClrColorType::Cmyk255}) {
            SCOPED_TRACE(testing::Message() << c.format << " composed in " << static_cast<int>(space));
            RasterPort port(8, 6, [&](auto& p) {
                p.ripPortType = c.format;
                p.compositingSpace = space;
                p.horizontalResolution = 100;
                // Dithering would scatter the error of the coarse formats over neighbouring
                // pixels, and single pixels could no longer be judged.
                p.ditheringType = kDitherNone;
            });
            Fill(port.BackEnd(), Grid::Box(0, 0, 1, 1), kBlack);
            const _RIMAGE* image = port.Finish();
            EXPECT_EQ(RIPGetImageType(image), c.type);
            EXPECT_EQ(RIPGetBitsPerPlane(image), c.bits);
            // The resolution is stored in thousandths of a dot per metre, rounded down: 100 /
            // 0.0254 * 1000 = 3,937,007.8.
            EXPECT_EQ(RIPGetHRes(image), 3'937'007u);
            // The two formats of 4 bits also come as paletted rasters, but their palette does not
            // belong to the image.
            EXPECT_EQ(RIPDoesImageOwnPalette(image), c.format == kRipTypePaletted);
            const Picture picture = port.Result();
            // Black may be well off, as after a way through CMYK, while the untouched neighbours
            // to the side and above must stay white within 2.
            EXPECT_LT(ColorDistance(picture.At(0, 0), kBlack), 64);
            EXPECT_LE(ColorDistance(picture.At(1, 0), kWhite), 2);
            EXPECT_LE(ColorDistance(picture.At(0, 1), kWhite), 2);
        }
    }
}

TEST(RasterDestination, ColorsGoThroughTheCompositingModel) {
    using ColorSystem::ColorModel;
    const auto convert = [](ColorModel from, ColorModel to, const std::vector<uint8_t>& pixel) {
        // Equal models pass the pixel through unchanged, since a transform from a model to itself
        // could still alter it.
        return from == to ? pixel : ReferenceTransform(DefaultContext(), from, DefaultContext(), to).Apply(pixel);
    };
    for (const auto& [space, via] :
         {std::pair{ClrColorType::Rgb, ColorModel::Rgb}, {ClrColorType::Cmyk255, ColorModel::Cmyk}}) {
        for (const auto& [format, model] : {std::pair{kRipTypeGray, ColorModel::Grayscale},
                                            {kRipTypeRgb, ColorModel::Rgb},
                                            {kRipTypeCmyk, ColorModel::Cmyk},
                                            {kRipTypeLab, ColorModel::Lab}}) {
            RasterPort port(1, 1, [&](auto& p) {
                p.ripPortType = format;
                p.compositingSpace = space;
            });
            Fill(port.BackEnd(), Grid::Box(0, 0, 1, 1), Rgba{20, 220, 90});
            std::vector<uint8_t> actual = StoredBytes(port.Finish());
            if (model == ColorModel::Lab) {
                // The raster stores a and b as signed bytes, the reference with an offset of 128.
                // The sum wraps in 8 bits, so a stored 250, which is -6, becomes 122.
                actual[1] += 128;
                actual[2] += 128;
            }
            // The reference takes the same two steps as the port, first into the compositing model
            // and then into the format. Its RGB pixels are in the order blue, green, red, hence
            // 90, 220, 20 for a red of 20.
            const std::vector<uint8_t> expected = convert(via, model, convert(ColorModel::Rgb, via, {90, 220, 20}));
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < actual.size(); ++i)
                EXPECT_NEAR(actual[i], expected[i], 2) << "format " << format << " via " << static_cast<int>(space);
        }
    }
}

TEST(RasterDestination, FailedConstructionLeavesNoImage) {
    // Each setup breaks one thing: the format, the compositing space, the width, a size of 2^40
    // pixels, and an image that is neither to be made nor given.
    const RasterPort::Setup setups[] = {
        [](auto& p) { p.ripPortType = kRipTypeSixInk; },
        [](auto& p) { p.compositingSpace = ClrColorType::Hsb; },
        [](auto& p) { p.width = 0; },
        [](auto& p) { p.SetImageDimensions(1 << 20, 1 << 20); },
        [](auto& p) { p.createDestinationImage = false; },
    };
    for (const auto& setup : setups) {
        const RasterPort port(4, 4, setup, UDIPORT_RIPLAYER);
        EXPECT_EQ(port.get(), nullptr);
        // The record must not keep a pointer to an image of a port that failed, neither the
        // working image nor the layers.
        EXPECT_EQ(port.Params().workingImage, nullptr);
        EXPECT_EQ(port.Params().layerImages, nullptr);
    }
    EXPECT_EQ(UDICreatePort(UDIPORT_RIP, nullptr, {}), nullptr);
}

TEST(RasterDestination, CallersImageKeepsWhatIsAttached) {
    const struct {
        R_IMG_ENUM type;
        bool transparency;
        // An alpha of width 3 does not fit the image of width 4, so the port must refuse that
        // case.
        int alphaWidth;
    } cases[] = {{kRasterBGR, false, 4}, {kRasterBGR, true, 4}, {kRasterRGBA, true, 4}, {kRasterBGR, true, 3}};
    for (const auto& c : cases) {
        const vek::RasterPtr image = RasterOf(Picture(4, 4, kGreen), c.type);
        const vek::RasterPtr alpha = BlankRaster(kRasterCoverage, c.alphaWidth, 4);
        RIPSetAlpha(image.get(), alpha.get());
        RasterPort port(4, 4, [&](auto& p) {
            p.createDestinationImage = false;
            p.workingImage = image.get();
            p.rasterizeWithTransparency = c.transparency;
        });
        ASSERT_EQ(port.get() != nullptr, c.alphaWidth == 4);
        if (port.get()) {
            // Together the clips leave columns 0 and 1 of rows 0 to 2, so pixel (1, 1) turns red
            // and (2, 1) stays green.
            PushClip(port.BackEnd(), Grid::Box(0, 0, 3, 3));
            PushClip(port.BackEnd(), Grid::Box(0, 0, 2, 4));
            Fill(port.BackEnd(), Grid::Box(0, 0, 4, 4), kRed);
            EXPECT_EQ(port.Finish(), image.get());
            EXPECT_EQ(PictureOf(image.get()).At(1, 1), kRed);
            EXPECT_EQ(PictureOf(image.get()).At(2, 1), kGreen);
            // The attached alpha starts at 0 and is written only when the port draws with
            // transparency.
            EXPECT_EQ(StoredBytes(alpha.get())[0], c.transparency ? 255 : 0);
        }
        // Whether the port has drawn or was refused, the caller gets the image back with its own
        // alpha and with the clip rectangle at the full size, not at that of the clips above.
        EXPECT_EQ(RIPGetAlpha(image.get()), alpha.get());
        EXPECT_EQ(RIPGetClipRect(image.get()), vek::RasterRect(image.get()));
    }
}

TEST(RasterRequests, GeometryFollowsTheClip) {
    const RasterPort port(40, 30);
    IUDI& rip = port.BackEnd();
    const tagSIZE size = AskDeviceSize(rip, Inside(2, 3, 12, 8));
    EXPECT_EQ(size.cx, 10);
    EXPECT_EQ(size.cy, 5);
    tagSIZE untouched{7, 7};
    // A size request without a rectangle, or with nothing at all, counts as answered but writes
    // nothing.
    EXPECT_EQ(rip.Request(UDIREQ_BITMAPDEVSIZE, &untouched, nullptr), 1) << "no rectangle";
    EXPECT_EQ(untouched.cx, 7);
    EXPECT_EQ(rip.Request(UDIREQ_BITMAPDEVSIZE, nullptr, nullptr), 1) << "nothing at all";
    EXPECT_TRUE(AskRectVisible(rip, Grid::Rect(30, 20, 50, 50)));
    // This rectangle only touches the right edge of the port, which is 40 wide, and so shows
    // nothing.
    EXPECT_FALSE(AskRectVisible(rip, Grid::Rect(40, 0, 50, 50)));

    PushClip(rip, Grid::Box(10, 10, 20, 20));
    EXPECT_FALSE(AskRectVisible(rip, Grid::Rect(30, 20, 50, 50)));
    // The clip box may be somewhat larger than the clip but never smaller, since a caller may skip
    // what lies outside it.
    EXPECT_TRUE(TamMath::ContainsRect(*AskClipBox(rip), Grid::Rect(10, 10, 20, 20)));
    EXPECT_TRUE(TamMath::ContainsRect(Grid::Rect(8, 8, 23, 23), *AskClipBox(rip)));

    Send<kMsgLimitEffectResolution>(rip, 1);
    // 635 pixels of this port make an inch. With the limit on, the answer is 300 and no longer the
    // count of the port's own pixels.
    EXPECT_EQ(AskDeviceSize(rip, Inside(0, 0, 635, 635)).cx, 300) << "an inch at 300 dpi";
    EXPECT_FALSE(CanDraw(rip, kEffectSoftMask));
}

TEST(RasterRequests, SubPortDrawsTheSamePixels) {
    const auto check = [](IUDI& parent, const Picture& expected) {
        tagRECT area = Grid::Rect(10, 6, 30, 24);
        RasterPort sub(1, 1, [&](UDI_RIP_PORT_PARAM& p) {
            // The parent fills in the whole record for the area. The destination is set
            // afterwards, because the request would otherwise overwrite it.
            ASSERT_EQ(parent.Request(kReqRasterPortParams, &p, &area), 1);
            p.SetPortDestinationType(kRipDestinationRaster);
        });
        Fill(sub.BackEnd(), Circle(20, 15, 8.3), kBlue);
        const Picture part = sub.Result();
        // The area measures 20 by 18. The port gets two pixels more each way, and they lie on the
        // far sides, as pixel (0, 0) is still (10, 6) of the parent.
        ASSERT_EQ(part.width, 22);
        ASSERT_EQ(part.height, 20);
        EXPECT_TRUE(PicturesMatch(part, DrawPicture(22, 20, [&](int x, int y) { return expected.At(x + 10, y + 6); }),
                                  {.levels = 24}));
    };
    RasterPort port(40, 30);
    UDI_RIP_PORT_PARAM record;
    ASSERT_EQ(port.BackEnd().Request(kReqRasterPortParams, &record, nullptr), 1);
    EXPECT_EQ(record.workingColorModel, ClrColorType::Rgb);
    EXPECT_EQ(record.compositingSpace, ClrColorType::Rgb) << "composed as the port composes, not through CMYK";
    Fill(port.BackEnd(), Circle(20, 15, 8.3), kBlue);
    check(port.BackEnd(), port.Pixels());
    // A port of another kind answers the same request, and a raster port made from its answer must
    // draw the same pixels.
    check(SkiaPort(40, 30).BackEnd(), port.Pixels());
}

TEST(RasterRequests, NowhereToWriteAnAnswerIsNoAnswer) {
    const RasterPort port(8, 8);
    IUDI& rip = port.BackEnd();
    for (const UDI_REQUEST_TYPE id : {UDIREQ_GETCOLORCONTEXT, UDIREQ_GETMAPPINGMODE, UDIREQ_GETCLIPBOX,
                                      kReqCompositingSpace, kReqClipShape, kReqAreaImage, kReqRasterPortParams}) {
        // Unlike the size request, which answers 1 without a place to write, these must answer 0.
        EXPECT_EQ(rip.Request(id, nullptr, nullptr), 0) << id;
    }
    EXPECT_EQ(rip.ObjectConductor(UDIMSG_CLIPSHAPE, nullptr), UDIRC_BADPARAM);
    // Removing a clip needs no data, and doing so when none is set is no failure.
    EXPECT_EQ(rip.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
}

TEST(RasterRequests, AreaImageOnScreenIsCutToTheArea) {
    RasterPort port(40, 30, [](UDI_RIP_PORT_PARAM& p) { p.forDisplay = true; });
    Fill(port.BackEnd(), Grid::Box(10, 10, 20, 20), kBlue);
    const tagRECT whole = port.Params().mappingRect;
    const struct {
        const char* name;
        tagRECT area;
        int width;  // of the picture answered
    } cases[] = {
        {"part", Grid::Rect(10, 10, 20, 20), 10},
        {"less than a pixel",
         {Grid::kPixel * 5 + 10, Grid::kPixel * 5 + 30, Grid::kPixel * 5 + 30, Grid::kPixel * 5 + 10},
         1},
        {"outside", Grid::Rect(50, 50, 60, 60), 40},
    };
    for (const auto& [name, given, width] : cases) {
        SCOPED_TRACE(name);
        tagRECT area = given;
        tagRECT extent{};
        udi::AreaImageRequest request{&area, &extent};
        ASSERT_EQ(port.BackEnd().Request(kReqAreaImage, &request, nullptr), 1);
        // The picture answered belongs to the caller, so it goes into an owning pointer at once.
        const udi::ImagePtr image(request.image);
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(RIPGetWidth(UDIIMGGetBaseImage(image.get())), width, 1);
        // The extent reported must stay on the port, even for the area that lies outside it.
        EXPECT_TRUE(TamMath::ContainsRect(whole, extent));
    }
}

}  // namespace
}  // namespace rip_test
