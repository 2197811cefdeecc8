// Images on their way into a port, and the screening service that may stop them.
#include "image/fixtures.h"
#include "support/platform/host.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/mask.h"

namespace support {
namespace {

// The order is left, top, right, bottom, which makes this 400 units wide and 500 high.
constexpr tagRECT kDest{100, 700, 500, 200};

/// Keeps the last image that it is sent.
struct ImageSink {
    explicit ImageSink(UDIPORT_TYPE type = UDIPORT_GENERIC) : backEnd(type) {
        // The callback captures this, so a sink must stay where it was built. It reads each
        // payload as an image without looking at the message type, and therefore suits tests that
        // send nothing but images.
        backEnd.script.onMessage = [this](UDIMSG_TYPE, void* payload) {
            const auto& sent = *static_cast<UDI_IMAGE*>(payload);
            // The payload belongs to the sender. A duplicate handle and copied rectangles let a
            // test inspect them after the draw has returned.
            image.reset(UDIIMGDuplicateHandle(sent.image));
            kind = sent.kind;
            imageRect = *sent.imageRect;
            cropRect = *sent.cropRect;
        };
    }

    IUDI* port() { return &backEnd; }

    RecordingBackEnd backEnd;
    ImagePtr image;
    uint32_t kind = 0;
    tagRECT imageRect{};
    tagRECT cropRect{};
};

TEST(ImageDrawing, PlacesTheImageAndColoursOneBit) {
    const tagRECT crop{150, 600, 300, 200};
    for (const auto& [type, epsId, kind] :
         {std::tuple{kRasterMono, 1, 1u}, {kRasterMono, 0, 2u}, {kRasterBGR, 1, 4u}, {kRasterGray, 0, 5u}}) {
        ImageSink sink;
        const ImagePtr image = ImageOf(Picture(2, 2), type);
        UDIIMGSetEPSID(image.get(), epsId);
        ASSERT_EQ(UDIUTLDrawImageFromUDIIMG(sink.port(), image.get(), &kDest, &crop), UDIRC_OK);
        EXPECT_EQ(sink.kind, kind);
        // The destination's lower left corner, 100 and 200, moves into the matrix, and both
        // rectangles become relative to it. The crop's left edge goes from 150 to 50 and its top
        // from 600 to 400.
        EXPECT_EQ(sink.imageRect, (tagRECT{0, 500, 400, 0}));
        EXPECT_EQ(sink.cropRect, (tagRECT{50, 400, 200, 0}));
        const RecordedMessage& sent = sink.backEnd.log->messages.at(0);
        EXPECT_EQ(sent.matrix, TamMath::ConstructTranslationMatrix(100, 200));
        // One-bit images carry no colours of their own, so the message brings an outline in black
        // and a uniform fill in white. Other types are sent without an outline.
        ASSERT_EQ(sent.outline.has_value(), type == kRasterMono);
        if (sent.outline) {
            EXPECT_EQ(sent.outline->color, BlackInk());
            EXPECT_TRUE(IsColorWhite(sent.fill->GetUniform().color));
        }
    }
}

TEST(ImageDrawing, ARastersAlphaAndMaskBecomeOneMask) {
    const RasterPtr raster = RasterOf(GradientPicture(3, 1));
    const RasterPtr alpha = RasterFromBytes(kRasterGray, 4, 1, {1, 50, 60, 70});
    const vek::RasterMaskPtr mask(RIPCreateMaskFromBWImage(RasterFromBytes(kRasterMono, 3, 1, {0b10100000}).get()));
    // The alpha starts one column left of the raster, so its first value, 1, falls outside and 50,
    // 60, 70 cover the three pixels. The mask bits 1, 0, 1 then clear the middle one.
    const tagRECT alphaRect{-1, 0, 2, 0};
    RIPSetAlpha(raster.get(), alpha.get(), &alphaRect);
    RIPSetMask(raster.get(), mask.get());
    ImageSink sink;
    ASSERT_EQ(UDIUTLDrawImageFromRIMAGE(sink.port(), raster.get(), &kDest), UDIRC_OK);
    EXPECT_THAT(StoredBytes(UDIIMGGetMask(sink.image.get())), ElementsAre(50, 0, 70));
    // The combined mask is built apart from the raster, whose own alpha must still be attached
    // after the draw.
    EXPECT_EQ(RIPGetAlpha(raster.get()), alpha.get());

    // The mask now starts at column 1 and no longer covers the raster's first column. With the
    // alpha removed as well, the image is sent without a mask.
    RIPSetMaskRect(raster.get(), {1, 0, 3, 0});
    RIPSetAlpha(raster.get(), nullptr);
    ASSERT_EQ(UDIUTLDrawImageFromRIMAGE(sink.port(), raster.get(), &kDest), UDIRC_OK);
    EXPECT_EQ(UDIIMGGetMask(sink.image.get()), nullptr);
}

TEST(ImageDrawing, FourBitsAreWidenedAndGreysTakeInks) {
    ImageSink sink;
    // Two pixels share a byte, so these two bytes hold the palette indices 1, 9, 12 and 15.
    // Widening must keep the colours that they select.
    const RasterPtr fourBits = RasterFromBytes(kRasterPaletted4, 4, 1, {0x19, 0xCF});
    ASSERT_EQ(UDIUTLDrawImageFromRIMAGE(sink.port(), fourBits.get(), &kDest), UDIRC_OK);
    EXPECT_EQ(RIPGetBitsPerPlane(UDIIMGGetBaseImage(sink.image.get())), 8);
    EXPECT_TRUE(PicturesMatch(PictureOf(sink.image), PictureOf(fourBits.get())));

    const ImagePtr model = DuotoneRamp(4, 1, {RedInk()});
    const auto drawInInks = [&](const RasterPtr& raster) {
        return UDIUTLDrawImageFromDuotone(sink.port(), raster.get(), &kDest, model->duotone.get(), DefaultContext());
    };
    ASSERT_EQ(drawInInks(RampRaster(kRasterGray, 4, 1)), UDIRC_OK);
    EXPECT_TRUE(PicturesMatch(PictureOf(sink.image), PictureOf(model)));
    // Inks are applied to grey values, so a raster with three channels is refused.
    EXPECT_EQ(drawInInks(BlankRaster(kRasterBGR, 4, 1)), UDIRC_FAILED);
}

TEST(ImageDrawing, BitmapsAreCopiedAndShortOnesRefused) {
    // Table entries and rows are stored blue first, and a row is padded to four bytes. The fourth
    // byte of a 32-bit pixel, here 9, has no effect. In the 4-bit case 0x10 selects entry 1. In
    // the 1-bit case the set bit selects the darker entry, and the pixel shows as plain black and
    // not as 1, 2, 3.
    const struct {
        uint16_t bits;
        Bytes tableAndRow;
        R_IMG_ENUM type;
        Rgba color;
    } cases[] = {
        {24, {3, 2, 1, 0}, kRasterBGR, {1, 2, 3}},
        {32, {3, 2, 1, 9}, kRasterBGR, {1, 2, 3}},
        {4, {0, 0, 0, 0, 3, 2, 1, 0, 0x10, 0, 0, 0}, kRasterPaletted, {1, 2, 3}},
        {1, {200, 250, 250, 0, 3, 2, 1, 0, 0x80, 0, 0, 0}, kRasterMono, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        vek::ByteWriter writer;
        vek::WriteDibHeader(writer,
                            {.biWidth = 1, .biHeight = 1, .biBitCount = c.bits, .biClrUsed = c.bits < 8 ? 2u : 0});
        const Bytes packed = writer.Bytes(c.tableAndRow).Take();
        ImageSink sink;
        const auto draw = [&](size_t size) {
            // The block is a temporary that is freed once the call returns, so the image that the
            // sink keeps needs its own copy of the pixels.
            return UDIUTLDrawImageFromGlobalHDIB(sink.port(), vek::OwnedBlock::CopyOf({packed.data(), size}).get(),
                                                 &kDest);
        };
        // Four bytes less is exactly the one padded row, so the header and the colour table are
        // still complete when the bitmap is refused.
        EXPECT_EQ(draw(packed.size() - 4), UDIRC_NOMEMORY);
        ASSERT_EQ(draw(packed.size()), UDIRC_OK);
        EXPECT_EQ(UDIIMGGetImageType(sink.image.get()), c.type);
        EXPECT_EQ(PictureOf(sink.image).At(0, 0), c.color);
    }
}

TEST(ImageDrawing, ADuotoneIsShownInTheContextOfEachBackEnd) {
    const ImagePtr image = DuotoneRamp(2, 1, {CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0)});
    const Rgba pressCyan = PictureOf(image).At(0, 0);
    // This binds the duotone to a context that neither back end uses, so both draws have to change
    // how it is shown.
    UDIIMGSetDuotoneInfo(image.get(), image->duotone.get(), WideGamutContext());
    for (const auto& [context, cyan] :
         {std::pair{PlainCmykContext(), Rgba{0, 255, 255}}, {DefaultContext(), pressCyan}}) {
        // The back end is handed to the port and is not deleted here.
        auto* backEnd = new RecordingBackEnd;
        backEnd->script.AnswerWith(UDIREQ_GETCOLORCONTEXT, &context);
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        ASSERT_EQ(UDIUTLDrawImageFromUDIIMG(port.get(), image.get(), &kDest, nullptr), UDIRC_OK);
        // The colour is read from the image that was drawn, not from a copy sent to the port:
        // drawing itself switches the image to the context of the back end.
        EXPECT_EQ(PictureOf(image).At(0, 0), cyan);
    }
}

TEST(ImageDrawing, ADuotoneFollowsItsBackEndWhenThatChangesContext) {
    const ImagePtr image = DuotoneRamp(2, 1, {CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0)});
    const Rgba pressCyan = PictureOf(image).At(0, 0);
    const ColorSystem::ColorContext plain = PlainCmykContext();
    const ColorSystem::ColorContext* current = &plain;
    auto* backEnd = new RecordingBackEnd;
    // The answer is looked up at each request, so changing current below changes the context of a
    // port that already exists.
    backEnd->script.requests[UDIREQ_GETCOLORCONTEXT] = [&](void* a, void*) {
        *static_cast<const ColorSystem::ColorContext**>(a) = current;
        return int64_t{1};
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));

    ASSERT_EQ(UDIUTLDrawImageFromUDIIMG(port.get(), image.get(), &kDest, nullptr), UDIRC_OK);
    EXPECT_EQ(PictureOf(image).At(0, 0), (Rgba{0, 255, 255}));
    current = &DefaultContext();
    // Neither the port nor the image may hold on to the context of the first draw, or the cyan
    // would remain 0, 255, 255.
    ASSERT_EQ(UDIUTLDrawImageFromUDIIMG(port.get(), image.get(), &kDest, nullptr), UDIRC_OK);
    EXPECT_EQ(PictureOf(image).At(0, 0), pressCyan) << "the same port, in its new context";
}

TEST(ImageDrawing, TheSafeBaseOfSpotInksIsTheirComposite) {
    UDIIMG* flattened = nullptr;
    _RIMAGE* base = nullptr;
    const ImagePtr spot = SpotImageOf(Picture(2, 2), {RedInk()});
    ASSERT_EQ(UDIUTLGetDeviceNSafeBaseRIMAGE(DefaultContext(), spot.get(), &flattened, &base), UDIRC_OK);
    // For spot inks the call creates a flattened image that the caller must release. This pointer
    // does so and keeps the image alive while base is read.
    const ImagePtr composite(flattened);
    EXPECT_EQ(RIPGetImageType(base), kRasterCMYK);
    ASSERT_EQ(UDIUTLGetDeviceNSafeBaseRIMAGE(DefaultContext(), composite.get(), &flattened, &base), UDIRC_OK);
    // A plain CMYK image needs no flattening. The out pointer is set to null, so there is nothing
    // to release, and base is the image's own raster.
    EXPECT_EQ(flattened, nullptr);
    EXPECT_EQ(base, UDIIMGGetBaseImage(composite.get()));
}

TEST(ImageScreening, StopsImagesThatLeaveTheScreen) {
    // A draw is stopped when the host has an identity, the port is a RIP port and the port does
    // not convert colours itself. Each later row changes one of these conditions, and the draw
    // goes through.
    const struct {
        bool hasIdentity;
        UDIPORT_TYPE port;
        bool portConverts;
        UDI_RC result;
    } cases[] = {
        {true, UDIPORT_RIP, false, UDIRC_STOPPED},
        {false, UDIPORT_RIP, false, UDIRC_OK},
        {true, UDIPORT_DISPLAY, false, UDIRC_OK},
        {true, UDIPORT_RIP, true, UDIRC_OK},
    };
    const ImagePtr ordinary = ImageOf(Picture(2, 2));
    const ImagePtr spot = SpotImageOf(Picture(2, 2), {RedInk()});
    RefusingService service;
    for (const auto& c : cases) {
        const ScopedHostSettings settings({.identityInitialized = c.hasIdentity});
        ImageSink sink(c.port);
        sink.backEnd.script.Answer(kReqConvertsImageColors, c.portConverts);
        for (UDIIMG* image : {ordinary.get(), spot.get()})
            EXPECT_EQ(UDIUTLDrawImageFromUDIIMG(sink.port(), image, &kDest, nullptr), c.result);
        // The sink is new for each case, so an empty one shows that a stopped image was not sent
        // at all.
        EXPECT_EQ(sink.image != nullptr, c.result == UDIRC_OK);
    }
    // Eight draws lead to two judgements, both from the first case, so in the other cases the
    // service is not even asked. The spot image is judged as its CMYK composite, and its own
    // raster is passed along as the original.
    EXPECT_THAT(service.judged, ElementsAre(kRasterBGR, kRasterCMYK));
    EXPECT_THAT(service.originals, ElementsAre(UDIIMGGetBaseImage(spot.get())));
}

}  // namespace
}  // namespace support
