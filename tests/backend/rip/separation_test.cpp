// The separation port: which plates colours make, what they paint there, overprinting, images and the result.
#include <functional>
#include <set>

#include "rip_test.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/platform/colors.h"
#include "support/platform/fonts.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/core/url.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/color/color_settings.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/paint.h"

namespace rip_test {
namespace {

using Plate = DeviceN_Plate_Type;

// Spot colour that most tests draw with. Its second argument, 100, gives full ink: a shape filled
// with it reads 255 on its spot plate. It has to differ from kOtherSpot, because several tests
// tell two spot plates apart by comparing the plate's colour with these constants.
const CLR_COLORSPEC kSpot = CLR_COLORSPEC::MakePANTONE(101, 100);
const CLR_COLORSPEC kOtherSpot = CLR_COLORSPEC::MakePANTONE(202, 100);

// What a test may vary about a separation port. The defaults describe CMYK with plates for spot
// inks, overprint flags honoured and black not overprinting by itself, so a test names only what
// it changes. Tests fill this with designated initialisers, which C++ accepts only in declaration
// order; moving a field breaks initialisers such as {.type, .model, .mode}.
struct Separation {
    RIPType type = kRipTypeCmyk;
    // Has to go with the type. A CMYK type with an RGB model gives no port at all, which
    // RefusesFormatsWhoseModelDoesNotMatch checks, so a test that changes one of the two sets the
    // other as well.
    ClrColorType model = ClrColorType::Cmyk255;
    UDIOVERPRINTMODE mode = kOverprintPlates;
    bool honors = true;
    bool black = false;
    // In percent of black, and inclusive: with 95, a black of 95 overprints and one of 94 does
    // not. It matters only when black overprinting is switched on. A value of 150 is replaced by
    // 95.
    uint32_t threshold = 95;
    bool transparency = false;
    bool forDisplay = false;  ///< A port for the screen, which separates only what it shows.
    bool postScriptPlaceholder = false;
};

// Turns the options into the function that fills the port's record. The lambda captures the
// options by copy, so it stays valid after the temporary in a call such as Separated({.black =
// true}) is gone. A test that needs more settings wraps the result: it calls it on the record
// first and then overwrites single fields.
RasterPort::Setup Separated(Separation separation) {
    return [=](UDI_LAYER_RIP& params) {
        params.SetPortDestinationType(kRipDestinationHandle, separation.mode);
        params.SetRIPPortType(separation.type);
        params.SetColorCompositingSpace(separation.model);
        params.honorsOverprint = separation.honors;
        params.overprintsBlack = separation.black;
        params.blackOverprintThreshold = separation.threshold;
        params.rasterizeWithTransparency = separation.transparency;
        params.forDisplay = separation.forDisplay;
        params.postScriptPlaceholder = separation.postScriptPlaceholder;
        // Without smoothing, a shape on whole pixels leaves plates that hold either full ink or
        // none at its edge, so tests can compare with 0 and 255 exactly. A test that wants partial
        // coverage has to set this back to true after this function has run.
        params.antiAliasing = false;
    };
}

/// The plates of a delivered handle, with their types.
struct Plates {
    // Takes the handle from the port's record without owning it, so the port must outlive this
    // object. A null handle leaves the list of types empty, a handle with ink plates lists them in
    // delivery order, and a handle without them counts as a single process plate. Tests check the
    // types first, because the index of a plate means nothing before that.
    explicit Plates(const UDI_LAYER_RIP& params) : handle(params.workingHandle) {
        if (!handle)
            return;
        if (handle->deviceN) {
            for (const DeviceN_Plate& plate : handle->deviceN->GetColorPlates())
                types.push_back(plate.type);
        } else {
            types.push_back(Plate::Process);
        }
    }

    // Needs a handle that is not null, hence the check of the types before a test reads pixels. An
    // index beyond the last plate throws from at() and does not read past the vector.
    const _RIMAGE* At(size_t index) const { return handle->baseLevel()->plates.at(index).get(); }

    /// The ink of an ink plate at a pixel, 0 to 255.
    int Ink(size_t index, int x, int y) const {
        // The read is only expected to succeed, so a failure is reported and the test goes on with
        // the value of an empty colour. On an ink plate 255 is full ink. The grey separation reads
        // its process plate through this too, and there the scale runs the other way: 255 is
        // paper.
        CLR_COLORSPEC color;
        EXPECT_TRUE(RIPGetPixelAt(color, At(index), x, y));
        return color.GetGray();
    }

    // Reads plate 0, which is right because the process plate comes first whenever there is one,
    // even if a spot colour was drawn before it. On a port that made spot plates alone, plate 0 is
    // a spot plate and Ink is the call to use.
    CLR_COLORSPEC Process(int x, int y) const {
        CLR_COLORSPEC color;
        EXPECT_TRUE(RIPGetPixelAt(color, At(0), x, y));
        return color;
    }

    // Borrowed from the port's record and null when the port delivered nothing.
    const UDIIMG* handle;
    std::vector<Plate> types;
};

// A rectangle with its edges in pixels of the port. Rows are counted from the bottom on the plates
// as well: Box(4, 4, 12, 8) is sampled at y 6 and Box(4, 8, 12, 12) at y 10. An edge belongs to
// the pixel that starts there, so Box(0, 0, 8, 16) inks columns 0 to 7.
VekCrv::RectanglePath Box(int left, int bottom, int right, int top) {
    return VekCrv::BuildRectangle(Inside(left, bottom, right, top));
}

// A refused combination shows as a port that was never made, so only the pointer is tested. Lab is
// refused although its model matches its type: agreement between the two is needed but is not
// enough.
TEST(SeparationPort, RefusesFormatsWhoseModelDoesNotMatch) {
    const struct {
        RIPType type;
        ClrColorType model;
        bool valid;
    } cases[] = {
        {kRipTypeCmyk, ClrColorType::Rgb, false}, {kRipTypeCmyk, ClrColorType::Cmyk255, true},
        {kRipTypeRgb, ClrColorType::Rgb, true},   {kRipTypeSixInk, ClrColorType::SixInk, true},
        {kRipTypeLab, ClrColorType::Lab, false},  {kRipTypeGray, ClrColorType::Gray, true},
    };
    for (const auto& entry : cases) {
        RasterPort port(8, 8, Separated({.type = entry.type, .model = entry.model}), UDIPORT_RIPSEPARATION);
        EXPECT_EQ(port.get() != nullptr, entry.valid) << entry.type;
    }
}

// Values out of range do not stop the port from being made; they are replaced. The mode 7 comes
// back as kOverprintOff, and a threshold of 150 percent as 95.
TEST(SeparationPort, NormalisesModeAndThreshold) {
    RasterPort port(8, 8, Separated({.mode = static_cast<UDIOVERPRINTMODE>(7), .black = true, .threshold = 150}),
                    UDIPORT_RIPSEPARATION);
    ASSERT_TRUE(port.get());
    EXPECT_EQ(port.Params().overprintMode, kOverprintOff);
    // Starts at a value the port must not answer, so that the 95 below can only have been written
    // by the request.
    int32_t threshold = 0;
    EXPECT_EQ(port.BackEnd().Request(kReqBlackOverprintThreshold, &threshold, nullptr), 1);
    EXPECT_EQ(threshold, 95);
}

// A fountain is a fill the port draws itself, while hatch and PostScript fills are answered with
// 0, and so is a null fill. Those answers are the same with and without spot plates. Only the
// question about spot inks depends on the mode: it is 1 when spots get plates and 0 when they are
// turned into process colour.
TEST(SeparationPort, SaysWhichFillsAndInksItKeeps) {
    for (const UDIOVERPRINTMODE mode : {kOverprintOff, kOverprintPlates}) {
        RasterPort port(8, 8, Separated({.mode = mode}), UDIPORT_RIPSEPARATION);
        IUDI& rip = port.BackEnd();
        TOV_FILL fountain = MakeFill(TovFillType::Fountain), hatch = MakeFill(TovFillType::Hatch);
        TOV_FILL postScript = MakeFill(TovFillType::PostScript);
        EXPECT_EQ(rip.CanDoEffect(UDIEFFECT_FILL, &fountain), 1);
        EXPECT_EQ(rip.CanDoEffect(UDIEFFECT_FILL, &hatch), 0);
        EXPECT_EQ(rip.CanDoEffect(UDIEFFECT_FILL, &postScript), 0);
        EXPECT_EQ(rip.CanDoEffect(UDIEFFECT_FILL, nullptr), 0);
        EXPECT_EQ(rip.CanDoEffect(kEffectSpotInks, nullptr), mode == kOverprintPlates ? 1 : 0);
    }
}

// Plates are made by what is drawn, so a port that saw no drawing has none to deliver and leaves
// the handle null. Tests that expect an empty page from refused or colourless drawing rely on the
// same rule.
TEST(SeparationPort, DeliversNothingWhenNothingWasDrawn) {
    RasterPort port(8, 8, Separated({}), UDIPORT_RIPSEPARATION);
    port.Finish();
    EXPECT_EQ(port.Params().workingHandle, nullptr);
}

// Two halves side by side, cyan on the left and the spot on the right, are enough to see the
// split. The spot plate is made only by the second fill and yet has to cover the whole page: at
// (2, 8), drawn before it existed, it reads 0 and not some leftover value.
TEST(SeparationPort, SpotColoursGetPlatesOfTheirOwn) {
    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 8, 16), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
    Fill(*port, Box(8, 0, 16, 16), TOV_FILL(kSpot));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    EXPECT_EQ(RIPGetImageType(plates.At(1)), kRasterInk);
    EXPECT_EQ(plates.Process(2, 8).GetCyan(), 255);
    EXPECT_EQ(plates.Ink(1, 2, 8), 0);
    EXPECT_EQ(plates.Ink(1, 12, 8), 255);
    EXPECT_EQ(plates.Process(12, 8).GetCyan(), 0);
}

// With overprinting off the spot is converted, and the result of that depends on colour profiles.
// The test therefore asks only that the four inks add up to more than 0, which shows that the
// shape was printed and not dropped along with its missing plate.
TEST(SeparationPort, WithoutSpotPlatesEverythingIsProcessColour) {
    RasterPort port(8, 8, Separated({.mode = kOverprintOff}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 8, 8), TOV_FILL(kSpot));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process}));
    const CLR_COLORSPEC pixel = plates.Process(4, 4);
    EXPECT_GT(pixel.GetCyan() + pixel.GetMagenta() + pixel.GetYellow() + pixel.GetBlack(), 0);
}

// Runs fill and image, each knocking out and overprinting. The spot area is drawn first with ink
// 255 everywhere; the second object covers the middle, so (8, 8) tells whether the spot was
// removed there, and (1, 1) shows that the area around it was left alone in either case.
TEST(SeparationPort, OverprintingLeavesPlatesWithoutInkAlone) {
    // A spot area, then a process fill or image over its middle that knocks out or overprints.
    const TOV_FILL cyan(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0));
    // A fill carries its overprint in its own attributes. An image has no fill to carry it, so
    // below the flag is set on the image handle.
    const TOV_FILL overprintingCyan(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0), {.overprint = 1});
    const auto fill = [&](IUDI& port, bool overprints) {
        Fill(port, Box(4, 4, 12, 12), overprints ? overprintingCyan : cyan);
    };
    // The placement holds a bare pointer to the handle, so the owning pointer has to stay alive
    // until the image has been sent.
    const auto image = [&](IUDI& port, bool overprints) {
        udi::ImagePtr red = HandleOf(RasterOf(Picture(4, 4, kRed)));
        if (overprints)
            red->flags |= kImageOverprint;
        PlacedImage placed{red.get(), Inside(4, 4, 12, 12)};
        EXPECT_EQ(placed.SendTo(port), UDIRC_OK);
    };
    for (const bool isImage : {false, true}) {
        for (const bool overprints : {false, true}) {
            RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
            Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot));
            if (isImage)
                image(port.BackEnd(), overprints);
            else
                fill(port.BackEnd(), overprints);
            port.Finish();
            const Plates plates(port.Params());
            // The process plate is listed first although the spot colour was drawn first. Later
            // lines depend on that order when they read plate 1 as the spot and plate 0 as process
            // colour.
            ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
            EXPECT_EQ(plates.Ink(1, 8, 8), overprints ? 255 : 0) << isImage << overprints;
            EXPECT_EQ(plates.Ink(1, 1, 1), 255);
            const CLR_COLORSPEC process = plates.Process(8, 8);
            // A red picture prints with magenta and the fill with cyan, hence the two channels.
            // The limit of 200 leaves room for the conversion of the picture from RGB, whose exact
            // ink values depend on the profiles.
            EXPECT_GT(isImage ? process.GetMagenta() : process.GetCyan(), 200) << isImage;
        }
    }
}

// Takes one value just below the threshold, one on it and one above, so that a change from "at
// least" to "more than" is noticed at 95. MakeCMYK counts in percent, like the threshold;
// MakeCMYK255 would need other numbers.
TEST(SeparationPort, BlackOverprintsFromTheThreshold) {
    for (const int black : {94, 95, 100}) {
        RasterPort port(16, 16, Separated({.black = true, .threshold = 95}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot));
        Fill(*port, Box(4, 4, 12, 12), TOV_FILL(CLR_COLORSPEC::MakeCMYK(0, 0, 0, static_cast<uint8_t>(black))));
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types.size(), 2u);
        EXPECT_EQ(plates.Ink(1, 8, 8), black >= 95 ? 255 : 0) << black;
    }
}

TEST(SeparationPort, TheHostMayMakeAColourOverprint) {
    // Overprints cyan alone, and notes what it was shown.
    struct Host final : udi::IOverprintCallback {
        // Counts calls without a colour separately, so the test can require that there were none.
        // The answer is yes only for a full cyan given in 0 to 255 numbers; the spot and the
        // magenta both get a no, which makes the two later boxes behave differently over the same
        // spot area.
        int32_t ShouldOverprint(const CLR_COLORSPEC* color, int32_t isText) override {
            if (!color)
                ++withoutColor;
            else
                texts.push_back(isText);
            return color && color->GetType() == ClrColorType::Cmyk255 && color->GetCyan() == 255;
        }
        int withoutColor = 0;
        std::vector<int32_t> texts;
    } host;
    // The record keeps the address of the host, so the host is declared before the port and
    // outlives it. The usual settings are applied first and the callback is added to them.
    const auto withHost = [&](UDI_LAYER_RIP& params) {
        Separated({})(params);
        params.overprintCallback = &host;
    };
    RasterPort port(16, 16, withHost, UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot));
    Fill(*port, Box(4, 4, 12, 8), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
    // This message and UDIMSG_ID55 bracket what counts as text. The magenta box between them has
    // to be reported with the text flag 1. Both messages are sent without data.
    EXPECT_EQ(port.BackEnd().ObjectConductor(UDIMSG_ID54, nullptr), UDIRC_OK);
    Fill(*port, Box(4, 8, 12, 12), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(0, 255, 0, 0)));
    EXPECT_EQ(port.BackEnd().ObjectConductor(UDIMSG_ID55, nullptr), UDIRC_OK);
    port.Finish();
    EXPECT_EQ(host.withoutColor, 0);
    EXPECT_NE(std::ranges::find(host.texts, 1), host.texts.end()) << "the text flag between messages 54 and 55";
    // The magenta box was the last thing drawn, so the last question must carry its flag. It also
    // means that neither the closing message nor finishing the port asks the host again.
    EXPECT_EQ(host.texts.back(), 1);
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    EXPECT_EQ(plates.Ink(1, 8, 6), 255) << "cyan overprints the spot ink";
    EXPECT_EQ(plates.Ink(1, 8, 10), 0) << "magenta knocks it out";
}

// The mark is drawn before either plate it has to appear on is asked for: the spot box then brings
// the spot plate, the magenta box inks the process plate. The port therefore has to carry earlier
// registration colour over to a plate it makes later. Registration itself must not turn up as a
// third plate in the delivered list.
TEST(SeparationPort, RegistrationMarksReachLaterPlatesAndLeaveTheResult) {
    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 4, 4), TOV_FILL(CLR_COLORSPEC::MakeREGCOLOR()));
    Fill(*port, Box(8, 8, 16, 16), TOV_FILL(kSpot));
    Fill(*port, Box(8, 0, 16, 4), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(0, 255, 0, 0)));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    EXPECT_EQ(plates.Ink(1, 2, 2), 255);
    const CLR_COLORSPEC mark = plates.Process(2, 2);
    // Registration colour is full ink in all four process channels, 255 each and 1020 together.
    // Comparing the sum suffices, since no channel can exceed 255 to make up for another.
    EXPECT_EQ(mark.GetCyan() + mark.GetMagenta() + mark.GetYellow() + mark.GetBlack(), 4 * 255);
}

// The composite has the spot's effect but no list of inks: the handle carries one flat image. That
// is why the pixel is read from the base image directly and not through Plates::Process.
TEST(SeparationPort, CompositeModePrintsSpotsIntoProcessColour) {
    RasterPort port(8, 8, Separated({.mode = kOverprintComposite}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 8, 8), TOV_FILL(kSpot));
    port.Finish();
    const UDIIMG* handle = port.Params().workingHandle;
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->deviceN, nullptr);
    CLR_COLORSPEC pixel;
    ASSERT_TRUE(RIPGetPixelAt(pixel, UDIIMGGetBaseImage(handle), 4, 4));
    EXPECT_GT(pixel.GetCyan() + pixel.GetMagenta() + pixel.GetYellow() + pixel.GetBlack(), 0);
}

// Three columns with different opacity: the spot fill at 0 to 4, bare page at 4 to 8 and an image
// of opacity 128 at 8 to 12. With transparency on, opacity is kept apart from the inks and
// delivered as the mask of the handle, one mask for both plates.
TEST(SeparationPort, TransparencyBecomesTheMask) {
    RasterPort port(12, 8, Separated({.transparency = true}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 4, 8), TOV_FILL(kSpot));
    udi::ImagePtr image = HandleOf(RasterOf(Picture(2, 2, kRed)));
    image->opacity = 128;
    PlacedImage placed{image.get(), Inside(8, 0, 12, 8)};
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    const _RIMAGE* mask = UDIIMGGetMask(plates.handle);
    ASSERT_TRUE(mask);
    // Full under the fill, none between, and half under the translucent image.
    for (const auto& [x, level] : {std::pair{1, 255}, {6, 0}, {10, 128}}) {
        CLR_COLORSPEC alpha;
        ASSERT_TRUE(RIPGetPixelAt(alpha, mask, x, 4));
        EXPECT_NEAR(alpha.GetGray(), level, 1) << x;
    }
    // The image is only half opaque, but its magenta is still above 200. The halving is in the
    // mask and must not be applied to the ink as well, or it would count twice when the result is
    // placed.
    EXPECT_GT(plates.Process(10, 4).GetMagenta(), 200);
}

// The coverage of a smoothed edge goes into the transparency once, however many plates the colour is painted on.
TEST(SeparationPort, AHalfCoveredPixelIsHalfOpaque) {
    // Smoothing is switched on after the common settings have been applied, because those switch
    // it off.
    const auto smoothed = [](UDI_LAYER_RIP& params) {
        Separated({.transparency = true})(params);
        params.antiAliasing = true;
    };
    // Process colour alone, and with a spot colour, which adds a plate.
    for (const bool withSpot : {false, true}) {
        RasterPort port(12, 8, smoothed, UDIPORT_RIPSEPARATION);
        // The value travels in the pointer itself; nothing is pointed at, so no object has to be
        // kept alive for the message.
        ASSERT_EQ(port.BackEnd().ObjectConductor(UDIMSG_SETDRAWMODE, reinterpret_cast<void*>(intptr_t{3})), UDIRC_OK);
        if (withSpot)
            Fill(*port, Box(10, 0, 12, 8), TOV_FILL(kSpot));
        // The right edge lies at 4.5, so column 3 is covered fully, column 4 by half and column 5
        // not at all: 255, 128 and 0 in the mask. If the half coverage were merged once for each
        // of two plates, column 4 would reach 255 - 127 * 127 / 255, about 192. The spot box at 10
        // to 12 stays clear of the sampled columns and only serves to add the second plate.
        Fill(*port, Grid::Box(0, 0, 4.5, 8), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(200, 0, 0, 0)));
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types.size(), withSpot ? 2u : 1u);
        const _RIMAGE* mask = UDIIMGGetMask(plates.handle);
        ASSERT_TRUE(mask);
        for (const auto& [x, level] : {std::pair{3, 255}, {4, 128}, {5, 0}}) {
            CLR_COLORSPEC alpha;
            ASSERT_TRUE(RIPGetPixelAt(alpha, mask, x, 4));
            EXPECT_NEAR(alpha.GetGray(), level, 2) << x << " " << withSpot;
        }
    }
}

// Draws the same two spot areas twice, once with a request for a picture between them. Such a
// request has to leave the port's plates as they were, so that drawing can go on; here flattening
// the inks for the picture must not flatten the plates of the port.
TEST(SeparationPort, AnAreaImageMidwayLeavesTheResultAlone) {
    std::vector<std::vector<int>> inks;
    for (const bool asks : {false, true}) {
        RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 8, 16), TOV_FILL(kSpot));
        if (asks) {
            udi::AreaImageRequest request;
            request.mode = udi::AreaImageRequest::Mode::FlattenInks;
            EXPECT_EQ(port.BackEnd().Request(kReqAreaImage, &request, nullptr), 1);
            // The answer belongs to the caller, so it goes straight into an owning pointer.
            const udi::ImagePtr snapshot(request.image);
            ASSERT_TRUE(snapshot);
            EXPECT_EQ(snapshot->deviceN, nullptr);
        }
        Fill(*port, Box(4, 0, 16, 8), TOV_FILL(kOtherSpot));
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types.size(), 2u);
        // Both colours are spots, so there is no process plate and the indices 0 and 1 are the two
        // inks. The samples are: first ink alone, first ink where the second covered it, second
        // ink at the same place, and second ink outside its box. That gives 255, 0, 255, 0.
        inks.push_back({plates.Ink(0, 2, 12), plates.Ink(0, 6, 4), plates.Ink(1, 6, 4), plates.Ink(1, 12, 12)});
    }
    EXPECT_EQ(inks[0], inks[1]);
    // The comparison above would also hold if both runs were wrong in the same way, so one run is
    // checked against the expected inks as well.
    EXPECT_EQ(inks[0], (std::vector{255, 0, 255, 0}));
}

// The picture of a part keeps the separate plates, cut to the 8 by 4 pixels of the area. Its
// pixels count from the area's own corner: (1, 1) is page pixel (9, 5), inside the spot stripe
// from 8 to 12, and (6, 1) is page pixel (14, 5), beside the stripe.
TEST(SeparationPort, AnAreaImageOfPartHoldsThePlatesUnderIt) {
    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 16, 16), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
    Fill(*port, Box(8, 0, 12, 16), TOV_FILL(kSpot));
    const tagRECT area = Inside(8, 4, 16, 8);
    tagRECT extent{};
    udi::AreaImageRequest request{&area, &extent};
    ASSERT_EQ(port.BackEnd().Request(kReqAreaImage, &request, nullptr), 1);
    const udi::ImagePtr part(request.image);
    ASSERT_TRUE(part && part->deviceN);
    const _RIMAGE* ink = part->baseLevel()->plates.at(1).get();
    EXPECT_EQ(RIPGetWidth(ink), 8);
    EXPECT_EQ(RIPGetHeight(ink), 4);
    // The extent that comes back may be larger than the area asked for but must contain it, so the
    // sides are compared with "at most" and "at least", not for equality.
    EXPECT_LE(extent.left, area.left);
    EXPECT_GE(extent.right, area.right);
    CLR_COLORSPEC inside, beside;
    ASSERT_TRUE(RIPGetPixelAt(inside, ink, 1, 1));
    ASSERT_TRUE(RIPGetPixelAt(beside, ink, 6, 1));
    EXPECT_EQ(inside.GetGray(), 255);
    EXPECT_EQ(beside.GetGray(), 0);
}

// Asks for the picture before the port is finished and compares it with the finished result. With
// background removal on, the paper mixed into half-opaque pixels is taken out on delivery, and the
// same step has to be applied to a picture taken midway; otherwise the magenta under the image
// would be paler in the early picture.
TEST(SeparationPort, AnAreaImageIsGivenAsTheResultWouldBe) {
    const auto unmerged = [](UDI_LAYER_RIP& params) {
        Separated({.transparency = true})(params);
        params.SetUnmergeBackgroundColor(true);
    };
    RasterPort port(16, 16, unmerged, UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 4, 16), TOV_FILL(kSpot));
    udi::ImagePtr image = HandleOf(RasterOf(Picture(2, 2, kRed)));
    image->opacity = 128;
    PlacedImage placed{image.get(), Inside(8, 0, 16, 16)};
    ASSERT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);

    // Nothing of the page lies in the area: no picture, whatever the record held.
    UDIIMG stale;
    const tagRECT away = Inside(40, 40, 48, 48);
    tagRECT extent{};
    udi::AreaImageRequest outside{&away, &extent};
    // The record is given a pointer to a local object on purpose. The port has to overwrite it
    // with null, without reading or freeing it, and still answer 1, because an area off the page
    // is a valid question with an empty answer.
    outside.image = &stale;
    EXPECT_EQ(port.BackEnd().Request(kReqAreaImage, &outside, nullptr), 1);
    EXPECT_EQ(outside.image, nullptr);

    const tagRECT whole = Inside(0, 0, 16, 16);
    udi::AreaImageRequest asked{&whole, &extent};
    ASSERT_EQ(port.BackEnd().Request(kReqAreaImage, &asked, nullptr), 1);
    const udi::ImagePtr part(asked.image);
    ASSERT_TRUE(part && part->deviceN);
    CLR_COLORSPEC early;
    // The area starts at the corner of the page, so (12, 8) names the same pixel in the picture
    // and in the finished plates.
    ASSERT_TRUE(RIPGetPixelAt(early, part->baseLevel()->plates.at(0).get(), 12, 8));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_FALSE(plates.types.empty());
    const CLR_COLORSPEC final = plates.Process(12, 8);
    EXPECT_GT(final.GetMagenta(), 200) << "the paper is taken out under the half-opaque image";
    EXPECT_NEAR(early.GetMagenta(), final.GetMagenta(), 2);
    EXPECT_NEAR(early.GetYellow(), final.GetYellow(), 2);
}

// An image handle with no pixels is accepted, not reported as an error, and must not make plates
// either. The null handle at the end shows that the page still counts as undrawn.
TEST(SeparationPort, AHandleWithoutPixelsDrawsNothing) {
    RasterPort port(8, 8, Separated({}), UDIPORT_RIPSEPARATION);
    const udi::ImagePtr empty(new UDIIMG);
    PlacedImage placed{empty.get(), Inside(0, 0, 8, 8)};
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    EXPECT_EQ(port.Params().workingHandle, nullptr);
}

// Checks the knock-out of images against their mask for both kinds of image, since a picture and
// an image made of ink plates are separated differently. Each mask byte 0xC0 is binary 1100 0000,
// which sets the first two of four pixels. Scaled from 4 to 8 pixels at x 4, the visible half is 4
// to 8, so x 6 is under the mask and x 10 beside it.
TEST(SeparationPort, ImagesKnockOutOnlyUnderTheirMask) {
    // An ordinary and a spot-ink image, each masked to its left half.
    const CLR_COLORSPEC none = CLR_COLORSPEC::MakeGRAY(0);
    auto space = std::make_unique<WClrColorSpaceDeviceN>();
    ASSERT_GE(space->AddColorPlate(kOtherSpot, ColorSystem::ColorContext()), 0);
    // The plate holds no ink at all. The image still has to clear the spot colour below it: what
    // knocks out is the area it covers, not the amount of ink it lays down.
    _RIMAGE* plate = RIPCreateImageEx2(kRasterInk, 4, 4, 0, 0, kRasterTiled, &none, nullptr, nullptr);
    udi::ImagePtr inks(UDIIMGCreateDeviceNFromPEXIMG_Ex(space.get(), &plate, nullptr, false));
    ASSERT_TRUE(inks);
    // The handle holds the colour space from here on, so the unique pointer gives it up. This is
    // done only after the creation is known to have worked; until then the unique pointer still
    // has to free it.
    space.release();
    // Both images are released into plain pointers to fit into one list, and each turn of the loop
    // takes its own back into an owner before doing anything else.
    for (UDIIMG* image : {HandleOf(RasterOf(Picture(4, 4, kRed))).release(), inks.release()}) {
        const udi::ImagePtr owned(image);
        ASSERT_TRUE(
            UDIIMGSetMaskFromHPEXIMG(image, RasterFromBytes(kRasterMono, 4, 4, {0xC0, 0xC0, 0xC0, 0xC0}).get()));
        RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot));
        PlacedImage placed{image, Inside(4, 4, 12, 12)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        // The index differs between the two runs. The picture adds a process plate in front of the
        // spot, while the ink image brings a second spot plate and no process colour. The first
        // spot in the list is the one filled first, which is the plate to test.
        const int spot = static_cast<int>(std::ranges::find(plates.types, Plate::Spot) - plates.types.begin());
        ASSERT_LT(spot, static_cast<int>(plates.types.size()));
        EXPECT_EQ(plates.Ink(size_t(spot), 6, 8), 0) << "under the mask";
        EXPECT_EQ(plates.Ink(size_t(spot), 10, 8), 255) << "beside it";
    }
}

// Without transparency there is no mask to hold the opacity, so it has to show in the inks. An
// image of opacity 128 that knocks out leaves 255 - 128 = 127 of the spot ink, and one that
// overprints leaves all 255. Its own cyan comes out at half strength in both cases.
TEST(SeparationPort, ATranslucentImageThatOverprintsLeavesOtherPlatesAlone) {
    // The spot ink and the cyan of the process plate under an image of the given opacity.
    const auto draw = [](uint8_t opacity, bool overprints) {
        RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot));
        udi::ImagePtr image = HandleOf(RasterOf(Picture(4, 4, {0, 255, 255})));
        image->opacity = opacity;
        if (overprints)
            image->flags |= kImageOverprint;
        PlacedImage placed{image.get(), Inside(4, 4, 12, 12)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        EXPECT_EQ(plates.types.size(), 2u);
        return std::pair(plates.Ink(1, 8, 8), static_cast<int>(plates.Process(8, 8).GetCyan()));
    };
    // The opaque image is measured first because its cyan depends on the colour conversion and
    // cannot be written down as a number. It has to be well above the tolerance, or its half could
    // not be told from no ink.
    const int opaqueCyan = draw(255, false).second;
    ASSERT_GT(opaqueCyan, 50);
    for (const bool overprints : {false, true}) {
        const auto [spot, cyan] = draw(128, overprints);
        EXPECT_NEAR(spot, overprints ? 255 : 127, 2) << overprints;
        EXPECT_NEAR(cyan, opaqueCyan / 2, 3) << overprints;
    }
}

TEST(SeparationPort, WhileOverprintingATranslucentImageOverprintsWhatItDrawsOverPaper) {
    // Cyan and the spot ink everywhere, then a half-opaque cyan image with overprinting on: the process plate takes
    // the image as it shows over paper, the spot plate keeps its ink, and beside the image nothing changes.
    struct Inks {
        // The three samples are taken at x 2, 6 and 10, that is 2 + 4 * at. The image covers 4 to
        // 12, so the last two lie in its left and right halves. Without a mask both halves are
        // visible and have to agree.
        int cyan[3], spot[3];  // beside the image, under its mask's hidden half, under its visible half
        int spotAfter;         // under a second image, drawn after the first
    };
    const auto draw = [](bool transparency, bool masked) {
        RasterPort port(16, 16, Separated({.transparency = transparency}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
        // The spot is laid over the cyan with overprint set, so that both inks are full everywhere
        // before the image comes. A spot that knocked out would leave no cyan to compare with.
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot, {.overprint = 1}));
        // Switches overprinting on as a state of the port. Unlike the flag of a single fill or
        // image, it applies to what is drawn afterwards, which here means both images.
        EXPECT_EQ(Send<kMsgSetOverprint>(port.BackEnd(), 1), UDIRC_OK);
        const Picture mask = DrawPicture(4, 4, [](int x, int) { return x < 2 ? kBlack : kWhite; });
        udi::ImagePtr image =
            HandleOf(RasterOf(Picture(4, 4, {0, 255, 255})), masked ? RasterOf(mask, kRasterCoverage) : nullptr);
        image->opacity = 128;
        PlacedImage placed{image.get(), Inside(4, 4, 12, 12)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        // The same image again, in a corner the first did not touch. If drawing the first image
        // left overprinting switched off, this one would clear the spot ink that is read at (14,
        // 2).
        placed.rect = Inside(12, 0, 16, 4);
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        EXPECT_GE(plates.types.size(), 2u);
        Inks inks{};
        for (const int at : {0, 1, 2}) {
            inks.cyan[at] = plates.Process(2 + 4 * at, 8).GetCyan();
            inks.spot[at] = plates.Ink(1, 2 + 4 * at, 8);
        }
        inks.spotAfter = plates.Ink(1, 14, 2);
        return inks;
    };
    for (const bool transparency : {false, true}) {
        for (const bool masked : {false, true}) {
            SCOPED_TRACE(testing::Message() << "transparency " << transparency << ", masked " << masked);
            const Inks inks = draw(transparency, masked);
            // The upper limit matters here. Mixing the half-opaque image with the full cyan below
            // would keep about 127 of that cyan on top of the image's own half; the image worked
            // out over paper instead replaces it, so less than 200 remains.
            EXPECT_GT(inks.cyan[2], 60);
            EXPECT_LT(inks.cyan[2], 200) << "the image overprints its own half-cyan";
            EXPECT_EQ(inks.cyan[0], 255) << "beside the image";
            EXPECT_EQ(inks.cyan[1], masked ? 255 : inks.cyan[2]) << "under the mask";
            for (const int spot : inks.spot)
                EXPECT_EQ(spot, 255) << "the spot ink stays";
            EXPECT_EQ(inks.spotAfter, 255) << "overprinting is on again afterwards";
        }
    }
}

// A display port may cut the image to the clip before it separates it, and the cut part has to
// land where it would have been within the whole image. The print port gives the reference, and
// every pixel of both plates is compared, so a shift by a single pixel fails.
TEST(SeparationPort, OnScreenAnImageCutToTheClipLandsWhereTheWholeOneWould) {
    // A scaled picture, placed away from the origin and seen through a clip of about a quarter of it, on a port for
    // the screen (which separates only the part it shows) and on one for print.
    const auto draw = [](bool forDisplay, const MATRIX& matrix) {
        RasterPort port(48, 48, Separated({.forDisplay = forDisplay}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 48, 48), TOV_FILL(kSpot));
        UDIRGN clip = UDIRGN::OfRect(Inside(20, 20, 34, 36));
        EXPECT_EQ(UDIAddClippingRegion(port.get(), &clip, kClipModeIntersect, 1, kClipAliasingPortDefault), UDIRC_OK);
        udi::ImagePtr image = HandleOf(RasterOf(GradientPicture(32, 32)));
        PlacedImage placed{image.get(), Inside(4, 6, 20, 22), matrix};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        EXPECT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
        std::vector<int> values;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const CLR_COLORSPEC process = plates.Process(x, y);
                // Packs three channels into one number without loss, as each is at most 255: cyan
                // 1 and magenta 2 give 513. Two numbers are stored for each pixel, row by row, so
                // entry i of a failing comparison belongs to pixel number i / 2.
                values.push_back(process.GetCyan() + 256 * process.GetMagenta() + 65536 * process.GetYellow());
                values.push_back(plates.Ink(1, x, y));
            }
        }
        return values;
    };
    // The second matrix turns the scaled picture as well, which moves the cut-out part to other
    // rows and columns of the source than scaling alone.
    for (const MATRIX& matrix : {TamMath::ConstructScaleMatrix(2, 2), TamMath::ConstructScaleMatrix(2, 2) * Turn(90)}) {
        EXPECT_EQ(draw(true, matrix), draw(false, matrix));
    }
}

/// One drawing on RGB plates and, for reference, on a port that prints everything in process colour.
struct OnPlatesAndInProcess {
    explicit OnPlatesAndInProcess(const std::function<void(RasterPort&)>& draw)
        : plates(Drawn(onPlates, draw)), reference(Drawn(inProcess, draw)) {}

    // Draws, finishes the port and hands on its record, so the plates can be set up within the
    // initialiser list. The reference is good only as long as the port, which here is a member of
    // the same object.
    static const UDI_LAYER_RIP& Drawn(RasterPort& port, const std::function<void(RasterPort&)>& draw) {
        draw(port);
        port.Finish();
        return port.Params();
    }

    /// The process colours of both agree at the pixel; answers that of the reference.
    CLR_COLORSPEC ExpectSameProcessAt(int x, int y) const {
        const CLR_COLORSPEC ours = plates.Process(x, y);
        const CLR_COLORSPEC expected = reference.Process(x, y);
        EXPECT_NEAR(ours.GetRed(), expected.GetRed(), 2);
        EXPECT_NEAR(ours.GetGreen(), expected.GetGreen(), 2);
        EXPECT_NEAR(ours.GetBlue(), expected.GetBlue(), 2);
        return expected;
    }

    // The ports are declared before the two Plates members because members are initialised in
    // declaration order, and setting up the plates already draws on these ports. Declared the
    // other way round, the drawing would go to ports that do not exist yet.
    RasterPort onPlates{16, 16, Separated({.type = kRipTypeRgb, .model = ClrColorType::Rgb}), UDIPORT_RIPSEPARATION};
    RasterPort inProcess{16, 16, Separated({.type = kRipTypeRgb, .model = ClrColorType::Rgb, .mode = kOverprintOff}),
                         UDIPORT_RIPSEPARATION};
    const Plates plates;
    const Plates reference;
};

// A darkening image compares its colour with what is on the page, and that is a matter of the
// visible colour of all inks together, not of one plate. Under the mask the spot is therefore
// converted, merged and cleared from its own plate. The mask bytes 0xC0 select the left half, so x
// 6 is merged and x 10 is not.
TEST(SeparationPort, AnImageThatMergesAsAWholeIsWorkedOutInProcessColour) {
    // A masked cyan image that darkens a spot area.
    const OnPlatesAndInProcess drawn([](RasterPort& port) {
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot));
        udi::ImagePtr image = HandleOf(RasterOf(Picture(4, 4, {0, 255, 255})));
        EXPECT_TRUE(
            UDIIMGSetMaskFromHPEXIMG(image.get(), RasterFromBytes(kRasterMono, 4, 4, {0xC0, 0xC0, 0xC0, 0xC0}).get()));
        image->maskRop = kRopDarken;
        PlacedImage placed{image.get(), Inside(4, 4, 12, 12)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    });
    const Plates& plates = drawn.plates;
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    // Under the mask the spot ink has gone into the merged process colour; beside it and around it stays.
    EXPECT_EQ(plates.Ink(1, 6, 8), 0);
    EXPECT_EQ(plates.Ink(1, 10, 8), 255);
    EXPECT_EQ(plates.Ink(1, 1, 1), 255);
    const CLR_COLORSPEC expected = drawn.ExpectSameProcessAt(6, 8);
    // Darkening by cyan takes the red out of the spot's colour and keeps the rest.
    EXPECT_LE(expected.GetRed(), 2);
    // Darkening takes the smaller value in each channel. The cyan image is (0, 255, 255), so red
    // becomes 0 while green keeps the value the bare spot has at (1, 1).
    EXPECT_NEAR(expected.GetGreen(), drawn.reference.Process(1, 1).GetGreen(), 2);
    // Beside the mask the process plate has to stay paper. Had the whole rectangle been moved to
    // process colour, the spot's look would appear here as well.
    EXPECT_EQ(plates.Process(10, 8), CLR_COLORSPEC::MakeRGB(255, 255, 255));
}

TEST(SeparationPort, ATintedSpotInkImageIsTintedInTheColourOfItsInks) {
    // An image of a spot ink, turned to its own grey, which no single plate can show.
    const OnPlatesAndInProcess drawn([](RasterPort& port) {
        auto space = std::make_unique<WClrColorSpaceDeviceN>();
        EXPECT_GE(space->AddColorPlate(kSpot, ColorSystem::ColorContext()), 0);
        const CLR_COLORSPEC full = CLR_COLORSPEC::MakeGRAY(255);
        _RIMAGE* plate = RIPCreateImageEx2(kRasterInk, 4, 4, 0, 0, kRasterTiled, &full, nullptr, nullptr);
        udi::ImagePtr image(UDIIMGCreateDeviceNFromPEXIMG_Ex(space.get(), &plate, nullptr, false));
        ASSERT_TRUE(image);
        space.release();
        TINT_LIST tints = TintListOf({TINT{.kind = TintKind::Grayscale, .amount = TINT::kFullAmount}});
        // The image only points at the list on the stack. The pointer is taken away again below,
        // once the image has been sent, because the list is destroyed before the image is.
        image->tintList = &tints;
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kOtherSpot));
        PlacedImage placed{image.get(), Inside(4, 4, 12, 12)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        image->tintList = nullptr;
    });
    const Plates& plates = drawn.plates;
    const CLR_COLORSPEC expected = drawn.ExpectSameProcessAt(8, 8);
    // Equal red and blue show that the tint to grey has worked, and a red below 250 that the
    // result is not simply blank paper.
    EXPECT_NEAR(expected.GetRed(), expected.GetBlue(), 2) << "a grey";
    EXPECT_LT(expected.GetRed(), 250);
    // Covers the plates of both inks, whichever the port has made. The image's own ink has been
    // turned into process colour and the ink below it has been knocked out, so neither may be left
    // under the image.
    for (size_t index = 1; index < plates.types.size(); ++index)
        EXPECT_EQ(plates.Ink(index, 8, 8), 0) << index;
    EXPECT_EQ(plates.Process(1, 1), CLR_COLORSPEC::MakeRGB(255, 255, 255));
}

// A one-bit image has no colours of its own: it takes two from its bundle. At (14, 16) it shows
// the outline's spot ink and no cyan, so the spot has knocked the fill out there; at (22, 16) it
// shows the fill; and (4, 4) lies outside and stays paper. The bundle holds pointers to the fill
// and outline, which have to live until the image is sent.
TEST(SeparationPort, StencilsInkTheirOutlineColourOverTheirFill) {
    RasterPort port(32, 32, Separated({}), UDIPORT_RIPSEPARATION);
    const udi::ImagePtr image = HandleOf(RasterFromBytes(kRasterMono, 2, 1, {0x40}));
    const TOV_FILL fill(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0));
    const TOV_OUTLINE outline(kSpot, 1);
    PlacedImage placed{image.get(), Inside(10, 12, 18, 16), TamMath::ConstructScaleMatrix(2, 2)};
    placed.kind = kImageKindOneBit;
    placed.bundle = DISPATTRIB(&fill, &outline);
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    EXPECT_EQ(plates.Ink(1, 14, 16), 255);
    EXPECT_EQ(plates.Process(14, 16).GetCyan(), 0);
    EXPECT_EQ(plates.Ink(1, 22, 16), 0);
    EXPECT_EQ(plates.Process(22, 16).GetCyan(), 255);
    EXPECT_EQ(plates.Process(4, 4).GetCyan(), 0);
}

// The order in which spot plates are delivered is the order in which they are made, and a host may
// depend on it. With the fill in kSpot and the outline in kOtherSpot, the plates have to be
// kOtherSpot and then kSpot, so those of the bundle must be made before any part of the stencil is
// painted.
TEST(SeparationPort, AStencilHasThePlatesOfItsBundleBeforeItsFrame) {
    // Its outline's ink comes first, as for every bundle, although the frame in the fill's ink is drawn first.
    RasterPort port(32, 32, Separated({}), UDIPORT_RIPSEPARATION);
    const udi::ImagePtr image = HandleOf(RasterFromBytes(kRasterMono, 2, 1, {0x40}));
    const TOV_FILL fill(kSpot);
    const TOV_OUTLINE outline(kOtherSpot, 1);
    PlacedImage placed{image.get(), Inside(10, 12, 18, 16), TamMath::ConstructScaleMatrix(2, 2)};
    placed.kind = kImageKindOneBit;
    placed.bundle = DISPATTRIB(&fill, &outline);
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_TRUE(plates.handle && plates.handle->deviceN);
    const std::span<const DeviceN_Plate> space = plates.handle->deviceN->GetColorPlates();
    ASSERT_EQ(space.size(), 2u);
    EXPECT_EQ(space[0].color, kOtherSpot);
    EXPECT_EQ(space[1].color, kSpot);
    EXPECT_EQ(plates.Ink(0, 14, 16), 255);
    EXPECT_EQ(plates.Ink(1, 14, 16), 0);
    EXPECT_EQ(plates.Ink(0, 22, 16), 0);
    EXPECT_EQ(plates.Ink(1, 22, 16), 255);
}

TEST(SeparationPort, AStencilFramedInTurningHuesMakesNoPlatesForTheirInks) {
    // A fountain whose hue turns between two inks prints in process colour, so their plates would stay empty.
    RasterPort port(32, 32, Separated({}), UDIPORT_RIPSEPARATION);
    const udi::ImagePtr image = HandleOf(RasterFromBytes(kRasterMono, 2, 1, {0x40}));
    TOV_FOUNTAINFILL fountain;
    fountain.SetType(ClrFountainFillType::Linear);
    fountain.GetColors().Append(kSpot, 0);
    fountain.GetColors().Append(kOtherSpot, 100);
    // The blend mode is set on the first stop and governs the stretch to the next one. It alone
    // decides here whether the two inks need plates of their own.
    fountain.GetColors()[0].blendMode = ClrBlendMode::RisingHue;
    const TOV_FILL fill = MakeFill(fountain);
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 255), 1);
    PlacedImage placed{image.get(), Inside(10, 12, 18, 16), TamMath::ConstructScaleMatrix(2, 2)};
    placed.kind = kImageKindOneBit;
    placed.bundle = DISPATTRIB(&fill, &outline);
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process}));
    EXPECT_EQ(plates.Process(14, 16).GetBlack(), 255);
    EXPECT_NE(plates.Process(22, 16), CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0));
}

// Follows one ink image through three ports. Its ink of 128 is weighted by the mask: with a cover
// of 133 the spot plate should hold 128 * 133 / 255, about 66, and without a mask the full 128.
TEST(SeparationPort, SpotInkImagesPutEachPlateOnItsOwn) {
    // An image of one spot ink, at half ink, over process colour; with transparency its mask is partial, as the
    // coverage of a shape drawn on a port of plates would be.
    const struct {
        RIPType type;
        ClrColorType model;
        bool transparency;
    } cases[] = {
        {kRipTypeCmyk, ClrColorType::Cmyk255, false},
        {kRipTypeCmyk, ClrColorType::Cmyk255, true},
        {kRipTypeRgb, ClrColorType::Rgb, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.type << " " << entry.transparency);
        RasterPort port(16, 16,
                        Separated({.type = entry.type, .model = entry.model, .transparency = entry.transparency}),
                        UDIPORT_RIPSEPARATION);
        auto space = std::make_unique<WClrColorSpaceDeviceN>();
        ASSERT_GE(space->AddColorPlate(kSpot, ColorSystem::ColorContext()), 0);
        const CLR_COLORSPEC half = CLR_COLORSPEC::MakeGRAY(128);
        _RIMAGE* plate = RIPCreateImageEx2(kRasterInk, 4, 4, 0, 0, kRasterTiled, &half, nullptr, nullptr);
        ASSERT_TRUE(plate);
        udi::ImagePtr image(UDIIMGCreateDeviceNFromPEXIMG_Ex(space.get(), &plate, nullptr, false));
        ASSERT_TRUE(image);
        space.release();
        if (entry.transparency) {
            const CLR_COLORSPEC partial = CLR_COLORSPEC::MakeGRAY(133);
            const vek::RasterPtr mask(
                RIPCreateImageEx2(kRasterGray, 4, 4, 0, 0, kRasterTiled, &partial, nullptr, nullptr));
            ASSERT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), mask.get()));
        }
        // The background is given in the port's own colour model, so that it is stored without
        // conversion and can be compared for equality at (1, 1).
        const CLR_COLORSPEC cyan =
            entry.type == kRipTypeRgb ? CLR_COLORSPEC::MakeRGB(0, 255, 255) : CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0);
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(cyan));
        PlacedImage placed{image.get(), Inside(4, 4, 12, 12)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
        const int cover = entry.transparency ? 133 : 255;
        EXPECT_NEAR(plates.Ink(1, 8, 8), 128 * cover / 255, 2);
        // The image knocks the process colour out to paper as far as it covers, and puts no black there.
        const CLR_COLORSPEC under = plates.Process(8, 8);
        if (entry.type == kRipTypeRgb) {
            // Paper replaces the background in proportion to the cover. In RGB the cyan has red 0
            // and paper 255, so red becomes the cover itself, 133. In CMYK the cyan falls from 255
            // by the same amount, to 122. Full cover gives 255 and 0.
            EXPECT_NEAR(under.GetRed(), cover, 2);
            EXPECT_EQ(under.GetGreen(), 255);
            EXPECT_EQ(under.GetBlue(), 255);
        } else {
            EXPECT_NEAR(under.GetCyan(), 255 - cover, 2);
            EXPECT_EQ(under.GetMagenta() + under.GetYellow() + under.GetBlack(), 0);
        }
        EXPECT_EQ(plates.Process(1, 1), cyan);
    }
}

// A six-ink port has no process plate; process colour is spread over six ink plates that are
// always read with Ink. A colour with only the last ink set has to reach plate 5, the black one,
// and leave plate 0 empty.
TEST(SeparationPort, SixInksSplitProcessColoursOverTheirPlates) {
    RasterPort port(8, 8, Separated({.type = kRipTypeSixInk, .model = ClrColorType::SixInk}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 8, 8), TOV_FILL(CLR_COLORSPEC::MakeHEX(0, 0, 0, 0, 0, 255)));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types.size(), 6u);
    EXPECT_EQ(plates.types.back(), Plate::SixInkBlack);
    EXPECT_EQ(plates.Ink(5, 4, 4), 255);
    EXPECT_EQ(plates.Ink(0, 4, 4), 0);
}

// Going from a process colour to a spot, the fountain is split into two ramps, one on each plate.
// At x the spot should be near x * 255 / 64 and the cyan near the rest: at x 30 that is 119 and
// 136. The tolerance of 12 allows for the fountain being drawn in steps.
TEST(SeparationPort, FountainsRampOnEveryPlateTheyInk) {
    RasterPort port(64, 8, Separated({}), UDIPORT_RIPSEPARATION);
    TOV_FOUNTAINFILL fountain;
    fountain.SetType(ClrFountainFillType::Linear);
    fountain.GetColors().Append(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0), 0);
    fountain.GetColors().Append(kSpot, 100);
    Fill(*port, Box(0, 0, 64, 8), MakeFill(fountain));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    // Cyan falls from full to none across the shape while the spot rises, both steadily.
    int cyan = 256;
    int ink = -1;
    for (int x = 2; x < 62; x += 4) {
        EXPECT_LE(plates.Process(x, 4).GetCyan(), cyan) << x;
        EXPECT_GE(plates.Ink(1, x, 4), ink) << x;
        cyan = plates.Process(x, 4).GetCyan();
        ink = plates.Ink(1, x, 4);
        EXPECT_NEAR(ink, x * 255 / 64, 12) << x;
        EXPECT_NEAR(cyan, 255 - x * 255 / 64, 12) << x;
    }
}

// The same fountain has to look alike whichever way it is drawn. The display port gives a plate of
// one tile and the print port one of several, and the check inside the drawing function makes sure
// that the two runs really differ in this.
TEST(SeparationPort, AFountainOnAProcessPlateOfOneTileLooksAsOnBands) {
    // Of the two fountains, the linear one is drawn on a plate of one tile directly, the conical one in bands.
    for (const ClrFountainFillType type : {ClrFountainFillType::Linear, ClrFountainFillType::Conical}) {
        TOV_FOUNTAINFILL fountain;
        fountain.SetType(type);
        fountain.GetColors().Append(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0), 0);
        fountain.GetColors().Append(CLR_COLORSPEC::MakeCMYK255(0, 0, 200, 60), 100);
        const auto draw = [&](bool oneTile) {
            RasterPort port(64, 16, Separated({.forDisplay = oneTile}), UDIPORT_RIPSEPARATION);
            Fill(*port, Box(8, 2, 56, 14), MakeFill(fountain));
            port.Finish();
            const Plates plates(port.Params());
            EXPECT_EQ(plates.types, (std::vector{Plate::Process}));
            EXPECT_EQ(RIPIsSingleTileImage(plates.At(0)), oneTile);
            // A copy is returned because the port and its plates are gone when the function ends.
            // The caller owns the copy; with no handle it gets null, which the assertion below
            // reports.
            return plates.handle ? RIPDuplicateImage(plates.At(0)) : nullptr;
        };
        const vek::RasterPtr banded(draw(false));
        const vek::RasterPtr direct(draw(true));
        ASSERT_TRUE(banded && direct);
        int differing = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 64; ++x) {
                CLR_COLORSPEC a, b;
                ASSERT_TRUE(RIPGetPixelAt(a, banded.get(), x, y) && RIPGetPixelAt(b, direct.get(), x, y));
                const int distance = std::abs(a.GetCyan() - b.GetCyan()) + std::abs(a.GetYellow() - b.GetYellow()) +
                                     std::abs(a.GetBlack() - b.GetBlack()) + std::abs(a.GetMagenta() - b.GetMagenta());
                // The differences of the four channels are added up, and a sum of 3 is still taken
                // as rounding. No pixel may exceed that, so the count has to be exactly 0.
                differing += distance > 3 ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << static_cast<int>(type);
        CLR_COLORSPEC paper;
        ASSERT_TRUE(RIPGetPixelAt(paper, direct.get(), 4, 8));
        EXPECT_EQ(paper, CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0));
    }
}

// Counts the different black levels along one row through the shape. The placeholder pattern gives
// two, line and gap; without it the row is uniform. A process plate is made in either case, and
// the spot around the shape is not affected.
TEST(SeparationPort, PostScriptFillsShowTheirPatternOnlyWhenAsked) {
    for (const bool placeholder : {false, true}) {
        RasterPort port(32, 32, Separated({.postScriptPlaceholder = placeholder}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 32, 32), TOV_FILL(kSpot));
        Fill(*port, Box(8, 8, 24, 24), MakeFill(TovFillType::PostScript));
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types.size(), 2u);
        std::set<int> levels;
        for (int x = 8; x < 24; ++x)
            levels.insert(plates.Process(x, 12).GetBlack());
        EXPECT_EQ(levels.size(), placeholder ? 2u : 1u);
        EXPECT_EQ(plates.Ink(1, 2, 2), 255);
    }
}

// The pattern takes in the plates of the outline as well as the process plate. The small spot box
// in the corner only decides whether the spot plate exists before the PostScript fill or is made
// by it, and lies outside the row that is compared.
TEST(SeparationPort, APostScriptFillAlsoPrintsOnThePlatesOfItsOutline) {
    // Whether or not the outline's plate was there before, it carries the pattern under the shape.
    std::vector<std::vector<int>> inks;
    for (const bool plateFirst : {false, true}) {
        RasterPort port(32, 32, Separated({.postScriptPlaceholder = true}), UDIPORT_RIPSEPARATION);
        if (plateFirst)
            Fill(*port, Box(0, 0, 4, 4), TOV_FILL(kSpot));
        const TOV_FILL fill = MakeFill(TovFillType::PostScript);
        const TOV_OUTLINE outline(kSpot, 1);
        DISPATTRIB bundle(&fill, &outline);
        const VekCrv::RectanglePath shape = Box(8, 8, 24, 24);
        EXPECT_EQ(Send(port.BackEnd(), UDI_POLYCURVE(&bundle, shape, nullptr)), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot})) << plateFirst;
        std::vector<int>& row = inks.emplace_back();
        for (int x = 8; x < 24; ++x)
            row.push_back(plates.Ink(1, x, 12));
        // Two levels mean that the spot plate carries the pattern itself. A plate that was simply
        // filled or left empty would give a single level, and the comparison of the two runs at
        // the end would not notice that.
        EXPECT_EQ(std::set(row.begin(), row.end()).size(), 2u) << plateFirst;
        EXPECT_EQ(plates.Ink(1, 28, 28), 0);
    }
    EXPECT_EQ(inks[0], inks[1]);
}

// Both stops have the same ink, so there is nothing to blend, and the plate must hold 255 across
// the shape. It still has to knock out like a fill in that ink: the cyan is gone between 8 and 24
// and remains at x 4.
TEST(SeparationPort, AFountainOfOneSpotInkPaintsItEvenly) {
    RasterPort port(32, 8, Separated({}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 32, 8), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
    TOV_FOUNTAINFILL fountain;
    fountain.SetType(ClrFountainFillType::Linear);
    fountain.GetColors().Append(kSpot, 0);
    fountain.GetColors().Append(kSpot, 100);
    Fill(*port, Box(8, 0, 24, 8), MakeFill(fountain));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types.size(), 2u);
    for (const int x : {10, 16, 22}) {
        EXPECT_EQ(plates.Ink(1, x, 4), 255) << x;
        EXPECT_EQ(plates.Process(x, 4).GetCyan(), 0) << x;
    }
    EXPECT_EQ(plates.Process(4, 4).GetCyan(), 255);
}

// With the fountain the plates are the outline's spot and then the fill's; with the PostScript
// fill the process plate keeps its place in front and the outline's spot is second. The outline's
// plate is empty at the sampled point because its pieces were never sent: announcing it in the
// bundle is enough to make the plate.
TEST(SeparationPort, AComplexFillMakesThePlatesOfItsOutlineFirst) {
    // The outline's pieces come later, but its plate comes with the fill, before those of the fill.
    for (const bool postScript : {false, true}) {
        RasterPort port(16, 8, Separated({.postScriptPlaceholder = true}), UDIPORT_RIPSEPARATION);
        TOV_FOUNTAINFILL fountain;
        fountain.SetType(ClrFountainFillType::Linear);
        fountain.GetColors().Append(kSpot, 0);
        fountain.GetColors().Append(kSpot, 100);
        const TOV_FILL fill = postScript ? MakeFill(TovFillType::PostScript) : MakeFill(fountain);
        TOV_OUTLINE outline(kOtherSpot, 0);
        outline.type = kOutlineSolid;
        DISPATTRIB bundle(&fill, &outline);
        EXPECT_EQ(Send(port.BackEnd(), UDI_POLYCURVE(&bundle, Box(0, 0, 16, 8), nullptr)), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_TRUE(plates.handle && plates.handle->deviceN) << postScript;
        const std::span<const DeviceN_Plate> space = plates.handle->deviceN->GetColorPlates();
        const size_t outlinePlate = postScript ? 1 : 0;
        ASSERT_EQ(space.size(), 2u) << postScript;
        EXPECT_EQ(space[0].type, postScript ? Plate::Process : Plate::Spot);
        EXPECT_EQ(space[outlinePlate].color, kOtherSpot) << postScript;
        EXPECT_EQ(plates.Ink(outlinePlate, 8, 4), 0) << postScript;
        if (!postScript) {
            EXPECT_EQ(plates.Ink(1, 8, 4), 255);
        }
    }
}

// Traced in degrees of hue, cyan is 180 and yellow 60. Rising, the quarters are 240, 300 and 360:
// blue, magenta and red. Falling, they are 150, 120 and 90; at 150 the colour is RGB (0, 255,
// 128), which is cyan 255, magenta 0 and yellow about 128.
TEST(SeparationPort, HuesTurnBetweenSpotInksInProcessColour) {
    // From a cyan ink to a yellow one. Turning the hue upwards goes through blue, magenta and red, downwards through
    // green, which only process colour can show, so both inks go on the process plate; without a turn each stays on
    // its own plate. Cyan, magenta and yellow at a quarter, half and three quarters of the way, worked out by hand
    // from hue, saturation and brightness. Drawn in bands, and on a plate of one tile in one go.
    const CLR_COLORSPEC cyanInk = NamedInk(u"Separation Cyan", CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0));
    const CLR_COLORSPEC yellowInk = NamedInk(u"Separation Yellow", CLR_COLORSPEC::MakeCMYK(0, 0, 100, 0));
    using Inks = std::array<int, 3>;
    // The expected inks are listed as cyan, magenta and yellow. The direct blend has none, because
    // it is checked on its two spot plates and leaves the loop before the table is used.
    const struct {
        ClrBlendMode mode;
        std::array<Inks, 3> along;
    } cases[] = {
        {ClrBlendMode::RisingHue, {Inks{255, 255, 0}, Inks{0, 255, 0}, Inks{0, 255, 255}}},
        {ClrBlendMode::FallingHue, {Inks{255, 0, 128}, Inks{255, 0, 255}, Inks{128, 0, 255}}},
        {ClrBlendMode::Direct, {}},
    };
    for (const bool oneTile : {false, true}) {
        for (const auto& entry : cases) {
            RasterPort port(64, 8, Separated({.forDisplay = oneTile}), UDIPORT_RIPSEPARATION);
            TOV_FOUNTAINFILL fountain;
            fountain.SetType(ClrFountainFillType::Linear);
            fountain.GetColors().Append(cyanInk, 0);
            fountain.GetColors().Append(yellowInk, 100);
            fountain.GetColors()[0].blendMode = entry.mode;
            Fill(*port, Box(0, 0, 64, 8), MakeFill(fountain));
            port.Finish();
            const Plates plates(port.Params());
            const std::string mode = std::to_string(static_cast<int>(entry.mode)) + (oneTile ? " one tile" : " bands");
            if (entry.mode == ClrBlendMode::Direct) {
                ASSERT_EQ(plates.types, (std::vector{Plate::Spot, Plate::Spot})) << mode;
                // A quarter of the way along, a straight blend leaves three quarters of the first
                // ink, about 191, and has reached a quarter of the second, about 64.
                EXPECT_NEAR(plates.Ink(0, 16, 4), 190, 12) << mode;
                EXPECT_NEAR(plates.Ink(1, 16, 4), 65, 12) << mode;
                continue;
            }
            ASSERT_EQ(plates.types, (std::vector{Plate::Process})) << mode;
            // The fountain is 64 pixels wide, so the quarters lie at x 16, 32 and 48.
            for (size_t quarter = 0; quarter < 3; ++quarter) {
                const CLR_COLORSPEC pixel = plates.Process(16 * static_cast<int>(quarter + 1), 4);
                const Inks& expected = entry.along[quarter];
                EXPECT_NEAR(pixel.GetCyan(), expected[0], 16) << mode << " " << quarter;
                EXPECT_NEAR(pixel.GetMagenta(), expected[1], 16) << mode << " " << quarter;
                EXPECT_NEAR(pixel.GetYellow(), expected[2], 16) << mode << " " << quarter;
                EXPECT_EQ(pixel.GetBlack(), 0) << mode << " " << quarter;
            }
        }
    }
}

TEST(SeparationPort, RegistrationWhereTheHueTurnsIsProcessColour) {
    // From all inks to cyan, turning the hue: as process colour the hue is cyan's throughout while saturation and
    // brightness rise, so half way there is C 191, M 128, Y 128 and K 128 (a straight blend keeps C at 255). Like any
    // process colour it knocks out the spot ink below it, and it leaves no marks for the plates that come later.
    RasterPort port(64, 8, Separated({}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 48, 8), TOV_FILL(kSpot));
    TOV_FOUNTAINFILL fountain;
    fountain.SetType(ClrFountainFillType::Linear);
    fountain.GetColors().Append(CLR_COLORSPEC::MakeREGCOLOR(), 0);
    fountain.GetColors().Append(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0), 100);
    fountain.GetColors()[0].blendMode = ClrBlendMode::RisingHue;
    // The shape is 48 pixels wide, so x 24 is its middle. Saturation and brightness are both a
    // half there, which gives RGB of about (64, 128, 128) and so cyan 191, magenta 128 and yellow
    // 128; the black falls from 255 to 128 alongside.
    Fill(*port, Box(0, 0, 48, 8), MakeFill(fountain));
    // This spot gets its plate after the fountain was drawn. Marks in registration colour would be
    // copied onto it; a fountain that counts as process colour must not be, so plate 2 has to be
    // empty along the fountain.
    Fill(*port, Box(56, 0, 64, 8), TOV_FILL(kOtherSpot));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot, Plate::Spot}));
    for (const int x : {1, 24, 46}) {
        EXPECT_EQ(plates.Ink(1, x, 4), 0) << x;
        EXPECT_EQ(plates.Ink(2, x, 4), 0) << x;
    }
    EXPECT_EQ(plates.Ink(2, 60, 4), 255);
    const CLR_COLORSPEC middle = plates.Process(24, 4);
    EXPECT_NEAR(middle.GetCyan(), 191, 8);
    EXPECT_NEAR(middle.GetMagenta(), 128, 8);
    EXPECT_NEAR(middle.GetYellow(), 128, 8);
    EXPECT_NEAR(middle.GetBlack(), 128, 8);
    EXPECT_GT(plates.Process(1, 4).GetBlack(), 240);
}

/// Pixels of the spot plate with less than full ink, under a line of text.
int SpotPixelsCleared(const Plates& plates, int width, int height) {
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            count += plates.Ink(1, x, y) < 255 ? 1 : 0;
    }
    return count;
}

// The group is opened and closed without a glyph in it, so the two plates can only come from the
// colours of its bundle. The outline has type 0 and still gets a plate for its colour.
TEST(SeparationPort, ATextGroupMakesThePlatesOfItsColours) {
    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    TOV_OUTLINE outline;
    outline.type = 0;
    outline.color = kOtherSpot;
    const TOV_FILL fill(kSpot);
    DISPATTRIB bundle(&fill, &outline);
    tagRECT box = Inside(0, 0, 8, 8);
    EXPECT_EQ(VekGfx::Send<UDIMSG_BEGINTEXTGROUP>(port.BackEnd(), UDI_TEXTGROUP(&bundle, nullptr, &box)), UDIRC_OK);
    EXPECT_EQ(port.BackEnd().ObjectConductor(UDIMSG_ENDTEXTGROUP, nullptr), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    EXPECT_EQ(plates.types, (std::vector{Plate::Spot, Plate::Spot}));
}

// The plates come from the bundle's colours; a text group or a stencil without one is refused.
TEST(SeparationPort, ATextGroupOrStencilWithoutABundleIsABadArgument) {
    const udi::ImagePtr image = HandleOf(RasterFromBytes(kRasterMono, 2, 1, {0x40}));
    tagRECT box = Inside(0, 0, 8, 8);
    MATRIX matrix;
    const std::function<UDI_RC(IUDI&)> sends[] = {
        [&](IUDI& port) { return VekGfx::Send<UDIMSG_BEGINTEXTGROUP>(port, UDI_TEXTGROUP(nullptr, nullptr, &box)); },
        [&](IUDI& port) {
            return Send(port, UDI_IMAGE(nullptr, {image.get(), kImageKindOneBit, &box, &matrix, nullptr}, nullptr));
        },
    };
    for (const auto& send : sends) {
        RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
        EXPECT_EQ(send(port.BackEnd()), UDIRC_BADPARAM);
        port.Finish();
        EXPECT_TRUE(Plates(port.Params()).types.empty());
    }
}

TEST(SeparationPort, BlackTextOverprintsAndWhatFollowsKnocksOut) {
    UseFixedFonts();
    const TXT_FontInfo font = FontInfo(Grid::Length(30));
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Rfg");
    const tagPOINT positions[] = {Grid::At(4, 10), Grid::At(24, 10), Grid::At(40, 10)};
    // A fountain with the same black at each of its stops. It looks like the plain black fill but
    // is still a fountain, which sends the text down the other path, drawn as curves.
    TOV_FILL curvedBlack = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    for (CLR_FOUNTCOLOR& stop : curvedBlack.GetFountain().GetColors())
        stop.color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    const TOV_FILL black(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100));
    // Through a text mask and as curves, with black overprinting by itself or not.
    for (const TOV_FILL* fill : {&black, static_cast<const TOV_FILL*>(&curvedBlack)}) {
        for (const bool overprintsBlack : {false, true}) {
            RasterPort port(64, 48, Separated({.black = overprintsBlack}), UDIPORT_RIPSEPARATION);
            Fill(*port, Box(0, 0, 64, 48), TOV_FILL(kSpot));
            DISPATTRIB bundle(fill, nullptr);
            EXPECT_EQ(Send(*port, UDI_SIMPLETEXT(&bundle, font.fontId, font.fontStyle, font.size, 0, characters.data(),
                                                 3, nullptr, positions, nullptr, false)),
                      UDIRC_OK);
            // Follows the text to see that overprinting ended with it. The box sits beyond column
            // 56 and row 40, outside the part where cleared pixels are counted, since it clears
            // the spot ink itself.
            Fill(*port, Box(56, 40, 64, 48), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
            port.Finish();
            const Plates plates(port.Params());
            ASSERT_EQ(plates.types.size(), 2u);
            const int cleared = SpotPixelsCleared(plates, 56, 40);
            if (overprintsBlack)
                EXPECT_EQ(cleared, 0) << (fill == &black);
            else
                EXPECT_GT(cleared, 100) << (fill == &black);
            EXPECT_EQ(plates.Ink(1, 60, 44), 0);
            // Two points inside the letters are added up, so the check holds when one of them
            // misses a stroke. It makes sure that the text was printed at all; text that was never
            // drawn would also leave the spot ink uncleared.
            EXPECT_GT(plates.Process(20, 12).GetBlack() + plates.Process(30, 20).GetBlack(), 0);
        }
    }
}

// Pieces of an outline arrive one by one between the begin and end messages, and the overprint
// decided at the beginning has to hold for each of them. In the last two cases the flag is not
// honoured and black decides: 255 is 100 percent and overprints, 200 is about 78 percent, below
// the threshold of 95, and knocks out.
TEST(SeparationPort, OutlinesArePaintedOnceAndMayOverprint) {
    // By its own flag, or by its black when the record does not honour the flags: either way every piece keeps it.
    const struct {
        bool ownFlag, honors, black;
        uint8_t key;
        bool overprints;
    } cases[] = {
        {false, true, false, 0, false},
        {true, true, false, 0, true},
        {false, false, true, 255, true},
        {false, false, true, 200, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.ownFlag << entry.honors << entry.black << " " << int{entry.key});
        const bool overprints = entry.overprints;
        RasterPort port(32, 16, Separated({.honors = entry.honors, .black = entry.black, .transparency = true}),
                        UDIPORT_RIPSEPARATION);
        Fill(port.BackEnd(), Box(0, 0, 32, 16), TOV_FILL(kSpot));
        TOV_OUTLINE outline(CLR_COLORSPEC::MakeCMYK255(0, 128, 0, entry.key), 0);
        // The outline's flag is set in the last case group's terms only where the table says so;
        // the expected result is looked up in the table and not derived from this flag.
        outline.screen.overprint = entry.ownFlag ? 1 : 0;
        Send<UDIMSG_BEGINOUTLINE>(port.BackEnd(), UDI_OUTLINE{&outline});
        // A polygon, painted at once, then two pieces that overlap in the middle, whose magenta must not double there.
        const CLR_COLORSPEC magenta = outline.color;
        const VekCrv::RectanglePath polygon = Box(2, 13, 30, 15);
        EXPECT_EQ(port.BackEnd().PolyFill(polygon.points.data(), 4, &magenta), UDIRC_OK);
        // The two pieces share columns 12 to 20. The samples at 6, 16 and 26 fall in the left
        // piece, the shared part and the right piece, and all three have to read the same 128.
        const VekCrv::RectanglePath left = Box(2, 4, 20, 12), right = Box(12, 4, 30, 12);
        EXPECT_EQ(port.BackEnd().PolyCurveFill(left.points.data(), left.types.data(), 5, &magenta), UDIRC_OK);
        EXPECT_EQ(port.BackEnd().PolyCurveFill(right.points.data(), right.types.data(), 5, &magenta), UDIRC_OK);
        Send<UDIMSG_ENDOUTLINE>(port.BackEnd());
        // Drawn after the outline has ended. If the overprint state of the outline were still in
        // force, the spot ink would survive at (1, 1) in the cases that overprint.
        Fill(port.BackEnd(), Box(0, 0, 2, 2), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
        for (const int x : {6, 16, 26})
            EXPECT_EQ(plates.Process(x, 8).GetMagenta(), 128) << x;
        EXPECT_EQ(plates.Process(16, 14).GetMagenta(), 128);
        EXPECT_EQ(plates.Ink(1, 16, 8), overprints ? 255 : 0);
        EXPECT_EQ(plates.Ink(1, 16, 14), overprints ? 255 : 0);
        EXPECT_EQ(plates.Ink(1, 1, 1), 0) << "the fill after the outline knocks out again";
    }
}

// A default colour means no colour, and a begin message without an outline is valid; both are
// answered with success and make no plate. The spot fill drawn between begin and end is painted as
// usual, so its plate is the only one and has index 0.
TEST(SeparationPort, NoColourAndNoOutlineMakeNoPlates) {
    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    const CLR_COLORSPEC none;
    const VekCrv::RectanglePath left = Box(0, 0, 8, 16);
    EXPECT_EQ(port.BackEnd().PolyFill(left.points.data(), 4, &none), UDIRC_OK);
    EXPECT_EQ(Send<UDIMSG_BEGINOUTLINE>(port.BackEnd(), UDI_OUTLINE{}), UDIRC_OK);
    Fill(*port, Box(8, 0, 16, 16), TOV_FILL(kSpot));
    EXPECT_EQ(Send<UDIMSG_ENDOUTLINE>(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Spot}));
    EXPECT_EQ(plates.Ink(0, 2, 8), 0);
    EXPECT_EQ(plates.Ink(0, 12, 8), 255);
}

// The answer to this request has two sources. As long as there are no plates the port gives its
// mapping rectangle; once there are plates, it gives the clip box in force on them. The limits
// around 8 pixels allow for rounding of the clip's edge.
TEST(SeparationPort, BeforeItsFirstPlateTheClipBoxIsTheMappingRectangle) {
    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    tagRECT box{};
    EXPECT_EQ(port.BackEnd().Request(UDIREQ_GETCLIPBOX, &box, nullptr), 1);
    EXPECT_EQ(box, port.Params().mappingRect);
    // The clip makes the plates of registration colour, and then it is the box.
    PushClip(*port, Box(0, 0, 8, 16));
    EXPECT_EQ(port.BackEnd().Request(UDIREQ_GETCLIPBOX, &box, nullptr), 1);
    EXPECT_GE(box.right, Grid::Length(8) - 1);
    EXPECT_LE(box.right, Grid::Length(9));
}

// On a grey separation the process plate is a grey image: a spot that knocks out leaves paper there, and one that
// overprints leaves the grey below it.
TEST(SeparationPort, AGreySeparationKeepsSpotInkOffTheProcessPlate) {
    for (const bool overprints : {false, true}) {
        RasterPort port(16, 16, Separated({.type = kRipTypeGray, .model = ClrColorType::Gray}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 16, 16), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 128)));
        Fill(*port, Box(4, 4, 12, 12), TOV_FILL(kSpot, {.overprint = overprints ? 1u : 0u}));
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
        // The two plates use opposite scales. On the grey process plate a smaller number is darker
        // and 255 is paper; on the spot plate 255 is full ink. So the spot that knocks out leaves
        // 255 on both plates in the middle.
        const int grey = plates.Ink(0, 1, 1);
        EXPECT_LT(grey, 255);
        EXPECT_EQ(plates.Ink(0, 8, 8), overprints ? grey : 255) << overprints;
        EXPECT_EQ(plates.Ink(1, 8, 8), 255);
        EXPECT_EQ(plates.Ink(1, 1, 1), 0);
    }
}

// The clip is set while only the process plate exists, and the spot plate is made afterwards. It
// has to take over the clip, so the spot ink ends at column 8. On the process plate the same fill
// has cleared the cyan at (2, 2).
TEST(SeparationPort, ClipsHoldOnEveryPlate) {
    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 4, 4), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0)));
    PushClip(port.BackEnd(), Box(0, 0, 8, 16));
    Fill(port.BackEnd(), Box(0, 0, 16, 16), TOV_FILL(kSpot));
    PopClip(port.BackEnd());
    // A clip that is still there when the port goes is freed with it.
    PushClip(port.BackEnd(), Box(0, 0, 2, 2));
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types.size(), 2u);
    EXPECT_EQ(plates.Ink(1, 4, 8), 255);
    EXPECT_EQ(plates.Ink(1, 12, 8), 0);
    EXPECT_EQ(plates.Process(2, 2).GetCyan(), 0);
}

/// Whether spots that become process colours go by their CMYK numbers, for the life of the object.
class CmykNumbersForSpots {
public:
    // The setting belongs to the whole application, so the old value is read in the initialiser
    // list, before the body changes it. Keep the object alive for as long as the drawing that
    // depends on it, port and finish included.
    explicit CmykNumbersForSpots(bool on) : m_saved(Settings().GetUseCmykPaletteNumbersForSpotColors()) {
        Settings().SetUseCmykPaletteNumbersForSpotColors(on);
    }
    // A copy would restore the setting a second time, when the copy goes, and could undo a change
    // made in between.
    CmykNumbersForSpots(const CmykNumbersForSpots&) = delete;
    ~CmykNumbersForSpots() { Settings().SetUseCmykPaletteNumbersForSpotColors(m_saved); }

private:
    static ColorSystem::ColorSettings& Settings() { return ColorSystem::ColorSettings::GetApplicationColorSettings(); }

    bool m_saved;
};
// The table separates the two kinds of black. Hatches leave 0 on a line and 255 between lines,
// whether or not they follow the shape. A box knocks out throughout, 0 and 0. Only the link's fill
// in the shape itself counts as artwork and overprints, leaving 255 and 255.
TEST(SeparationPort, MarksGoOnEveryPlateWhateverTheirColourOverprints) {
    // Black overprints by itself, but an editor's marks are no part of the artwork: a hatch and a box filled in black
    // knock the spot ink out where they lie. A fill in the object's shape stays a fill, and overprints. With and
    // without transparency.
    CLR_COLORSPEC black = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    const struct {
        bool hatches;
        bool followShape;
        int onLine, offLine;  ///< The spot ink on a line of the hatch and between lines.
    } cases[] = {{true, true, 0, 255}, {true, false, 0, 255}, {false, false, 0, 0}, {false, true, 255, 255}};
    for (const bool transparency : {false, true}) {
        for (const auto& entry : cases) {
            RasterPort port(32, 32, Separated({.black = true, .transparency = transparency, .forDisplay = true}),
                            UDIPORT_RIPSEPARATION);
            Fill(port.BackEnd(), Box(0, 0, 32, 32), TOV_FILL(kSpot));
            const TOV_FILL fill(kSpot);
            DISPATTRIB bundle(&fill, nullptr);
            TOV_OVERLAYHATCH hatch{black, entry.followShape ? 1u : 0u};
            TOV_URL link{.fillColor = &black, .followShape = entry.followShape ? 1u : 0u};
            // Only one of the two marks is attached in a run, so a change in the spot ink can be
            // put down to that mark alone.
            if (entry.hatches)
                bundle.overlayHatch = &hatch;
            else
                bundle.url = &link;
            EXPECT_EQ(Send(port.BackEnd(), UDI_POLYCURVE(&bundle, Box(4, 4, 28, 28), nullptr)), UDIRC_OK);
            port.Finish();
            const Plates plates(port.Params());
            ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
            const std::string name =
                std::to_string(entry.hatches) + std::to_string(entry.followShape) + std::to_string(transparency);
            EXPECT_EQ(plates.Ink(1, 8, 8), entry.onLine) << name;
            EXPECT_EQ(plates.Ink(1, 12, 8), entry.offLine) << name;
            // The mark's own black is on the process plate in all four cases. That tells an
            // overprinting mark from one that was not drawn, since both leave the spot ink at 255.
            EXPECT_EQ(plates.Process(8, 8).GetBlack(), 255) << name;
            EXPECT_EQ(plates.Ink(1, 2, 2), 255) << name;
        }
    }
}

TEST(SeparationPort, AHatchThatFollowsItsShapeKeepsToTheClip) {
    // On either raster port, the hatch shows only inside the clip: in its left half, and nowhere under a clip that
    // leaves nothing.
    const CLR_COLORSPEC cyan = CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0);
    for (const bool separates : {false, true}) {
        for (const bool leavesNothing : {false, true}) {
            // Both ports are set up by one function. The plain port skips the separation settings
            // but is made for the display as well, so the two runs draw the same hatch.
            RasterPort port(
                32, 32,
                [&](UDI_LAYER_RIP& params) {
                    if (separates)
                        Separated({})(params);
                    params.forDisplay = true;
                },
                separates ? UDIPORT_RIPSEPARATION : UDIPORT_RIP);
            // The box at 40 to 48 lies wholly outside the page of 32 pixels, which gives a clip
            // that leaves nothing to draw on.
            PushClip(port.BackEnd(), leavesNothing ? Box(40, 40, 48, 48) : Box(0, 0, 16, 32));
            const TOV_FILL none;
            DISPATTRIB bundle(&none, nullptr);
            TOV_OVERLAYHATCH hatch{cyan, 1};
            bundle.overlayHatch = &hatch;
            EXPECT_EQ(Send(port.BackEnd(), UDI_POLYCURVE(&bundle, Circle(16, 16, 15), nullptr)), UDIRC_OK);
            PopClip(port.BackEnd());

            std::array<int, 2> hatched{};  // left and right half
            // How a hatched pixel is recognised depends on the port: by cyan on the process plate,
            // or by any colour other than white. The functions refer to the plates and the picture
            // by reference, so both are declared outside the branches that fill them.
            std::function<bool(int, int)> isHatched;
            std::optional<Plates> plates;
            Picture picture(0, 0);
            if (separates) {
                port.Finish();
                plates.emplace(port.Params());
                ASSERT_EQ(plates->types, (std::vector{Plate::Process}));
                isHatched = [&](int x, int y) { return plates->Process(x, y).GetCyan() != 0; };
            } else {
                picture = port.Pixels();
                isHatched = [&](int x, int y) { return picture.At(x, y) != kWhite; };
            }
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x)
                    hatched[x < 16 ? 0 : 1] += isHatched(x, y) ? 1 : 0;
            }
            const std::string name = std::to_string(separates) + std::to_string(leavesNothing);
            if (leavesNothing)
                EXPECT_EQ(hatched[0], 0) << name;
            else
                EXPECT_GT(hatched[0], 40) << name;
            EXPECT_EQ(hatched[1], 0) << name;
        }
    }
}

TEST(SeparationPort, AnImageIsHatchedOnceWithTheOverlayBeforeTheLink) {
    // The overlay hatch takes the place of the link's: only with no valid overlay colour is the link's colour hatched.
    const CLR_COLORSPEC cyan = CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0);
    for (const bool overlaid : {true, false}) {
        SCOPED_TRACE(overlaid);
        RasterPort port(32, 32, Separated({.forDisplay = true}), UDIPORT_RIPSEPARATION);
        // Makes the spot plate in both runs, so that plate 1 can be read even when the link's
        // colour is not used. The counting starts at pixel 4, clear of this box.
        Fill(*port, Box(0, 0, 2, 2), TOV_FILL(kSpot));
        const udi::ImagePtr white = HandleOf(RasterOf(Picture(4, 4, kWhite)));
        PlacedImage placed{white.get(), Inside(0, 0, 32, 32)};
        CLR_COLORSPEC linkColor = kSpot;
        TOV_URL link{.hatchColor = &linkColor, .followShape = 1};
        // A default colour stands for an overlay that is present but not valid. The overlay record
        // is attached in both runs, so the choice has to go by the colour and not by the pointer.
        TOV_OVERLAYHATCH hatch{overlaid ? cyan : CLR_COLORSPEC(), 1};
        placed.bundle.url = &link;
        placed.bundle.overlayHatch = &hatch;
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
        int cyanPixels = 0;
        int spotPixels = 0;
        for (int y = 4; y < 32; ++y) {
            for (int x = 4; x < 32; ++x) {
                cyanPixels += plates.Process(x, y).GetCyan() != 0 ? 1 : 0;
                spotPixels += plates.Ink(1, x, y) != 0 ? 1 : 0;
            }
        }
        // Exactly one of the two counts may pass 40 in each run. That rules out both a second
        // hatch on top of the first and no hatch at all.
        EXPECT_EQ(cyanPixels > 40, overlaid);
        EXPECT_EQ(spotPixels > 40, !overlaid);
    }
}

// Setting and removing a clip needs plates to act on even though nothing is drawn. With spot
// plates the result is a null handle, as for an untouched port; without them the process plate is
// delivered and has to be free of ink.
TEST(SeparationPort, AClipOnAPortWithoutPlatesMakesThoseOfRegistration) {
    // They are not delivered: without spot plates they are the process plate, and the page comes out blank; with spot
    // plates there is nothing until something is drawn.
    for (const UDIOVERPRINTMODE mode : {kOverprintOff, kOverprintPlates}) {
        RasterPort port(8, 8, Separated({.mode = mode}), UDIPORT_RIPSEPARATION);
        PushClip(port.BackEnd(), Box(0, 0, 4, 4));
        PopClip(port.BackEnd());
        port.Finish();
        const Plates plates(port.Params());
        if (mode == kOverprintPlates) {
            EXPECT_EQ(plates.handle, nullptr);
            continue;
        }
        ASSERT_EQ(plates.types, (std::vector{Plate::Process}));
        EXPECT_EQ(plates.Process(2, 2), CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0));
    }
}

TEST(SeparationPort, TheCompositeEqualsTheFlattenedPlates) {
    // Flattening prints the inks by their own numbers, as the composite does when the setting asks for it.
    const CmykNumbersForSpots byNumbers(true);
    const auto draw = [](UDIOVERPRINTMODE mode, UDI_LAYER_RIP& params) {
        RasterPort port(32, 16, Separated({.mode = mode}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 20, 16), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(200, 0, 40, 0)));
        Fill(*port, Box(12, 0, 32, 16), TOV_FILL(kSpot, {.overprint = 1}));
        Fill(*port, Box(24, 4, 30, 12), TOV_FILL(kOtherSpot));
        port.Finish();
        params = port.Params();
        // Takes the handle out of the port's record after the record has been copied. The caller
        // puts the handle into an owning pointer, so the port must not find it any more when it is
        // destroyed.
        const_cast<UDI_LAYER_RIP&>(port.Params()).workingHandle = nullptr;
    };
    UDI_LAYER_RIP composite, plates;
    draw(kOverprintComposite, composite);
    draw(kOverprintPlates, plates);
    const udi::ImagePtr composed(composite.workingHandle), separated(plates.workingHandle);
    ASSERT_TRUE(composed && separated && separated->deviceN);
    const udi::ImagePtr flattened(UDIIMGOverprintDeviceN(separated.get(), ColorSystem::ColorContext(), kRasterCMYK));
    ASSERT_TRUE(flattened);
    // The points cover the different mixtures: process colour alone, the first spot overprinting
    // it, that spot alone, the second spot knocking out the first, and the first spot again at the
    // edge of the page.
    for (const auto& [x, y] : {std::pair{4, 8}, {16, 8}, {22, 8}, {27, 8}, {31, 1}}) {
        CLR_COLORSPEC a, b;
        ASSERT_TRUE(RIPGetPixelAt(a, UDIIMGGetBaseImage(composed.get()), x, y));
        ASSERT_TRUE(RIPGetPixelAt(b, UDIIMGGetBaseImage(flattened.get()), x, y));
        EXPECT_NEAR(a.GetCyan(), b.GetCyan(), 2) << x;
        EXPECT_NEAR(a.GetMagenta(), b.GetMagenta(), 2) << x;
        EXPECT_NEAR(a.GetYellow(), b.GetYellow(), 2) << x;
        EXPECT_NEAR(a.GetBlack(), b.GetBlack(), 2) << x;
    }
}

using Cmyk = std::array<uint8_t, 4>;
using Bgr = std::array<int, 3>;

/// Process cyan and yellow on the left, the violet spot overprinting it from the middle on: the composite, delivered
/// in RGB, where the process colour prints alone, where both print and where the spot prints alone.
std::array<Bgr, 3> VioletOverCyan(const std::function<void(UDI_LAYER_RIP&)>& setup) {
    InstallTestSpotPalette();
    RasterPort port(
        32, 8,
        [&](UDI_LAYER_RIP& params) {
            Separated({.mode = kOverprintComposite})(params);
            params.compositeImageType = kRasterBGR;
            setup(params);
        },
        UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 20, 8), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(200, 0, 40, 0)));
    Fill(*port, Box(12, 0, 32, 8), TOV_FILL(CLR_COLORSPEC::MakePANTONE(kSpotVioletId, 100), {.overprint = 1}));
    port.Finish();
    std::array<Bgr, 3> samples{};
    const _RIMAGE* composite = UDIIMGGetBaseImage(port.Params().workingHandle);
    EXPECT_EQ(RIPGetImageType(composite), kRasterBGR);
    if (!composite)
        return samples;
    for (size_t i = 0; const int x : {4, 16, 27}) {
        CLR_COLORSPEC pixel;
        EXPECT_TRUE(RIPGetPixelAt(pixel, composite, x, 4));
        samples[i++] = {pixel.GetBlue(), pixel.GetGreen(), pixel.GetRed()};
    }
    return samples;
}

const Cmyk kCyanYellow{200, 0, 40, 0};
const std::array<uint8_t, 3> kVioletBgr{200, 40, 120};

Bgr ToBgr(const std::vector<uint8_t>& bytes) {
    return {bytes[0], bytes[1], bytes[2]};
}

/// What is left of the light of `paper` through an ink that looks like `ink` on white.
Bgr Through(const Bgr& paper, const Bgr& ink) {
    Bgr light;
    for (size_t c = 0; c < light.size(); ++c)
        light[c] = static_cast<int>(std::lround(paper[c] * ink[c] / 255.0));
    return light;
}

/// Two sets of inks on each other.
Cmyk Over(const Cmyk& first, const Cmyk& second) {
    Cmyk inks;
    for (size_t c = 0; c < inks.size(); ++c)
        inks[c] = static_cast<uint8_t>(255 - std::lround((255 - first[c]) * (255 - second[c]) / 255.0));
    return inks;
}

void ExpectSamples(const std::array<Bgr, 3>& samples, const std::array<Bgr, 3>& expected, int tolerance) {
    for (size_t i = 0; i < samples.size(); ++i) {
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(samples[i][c], expected[i][c], tolerance) << "sample " << i << ", channel " << c;
    }
}

// The largest difference in any channel of any sample. The tests use it on two expected results,
// to make sure that they lie further apart than the tolerance with which pixels are compared.
int Distance(const std::array<Bgr, 3>& a, const std::array<Bgr, 3>& b) {
    int distance = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t c = 0; c < 3; ++c)
            distance = std::max(distance, std::abs(a[i][c] - b[i][c]));
    }
    return distance;
}

TEST(SeparationPort, SpotsInTheCompositeFollowTheCmykNumbersSetting) {
    using ColorSystem::ColorModel;
    // The expected values are worked out with transforms of the test's own, apart from the port,
    // so a wrong profile or a wrong order of conversion in the port shows up as a difference.
    const ReferenceTransform toRgb(DefaultContext(), ColorModel::Cmyk, DefaultContext(), ColorModel::Rgb);
    const ReferenceTransform toCmyk(DefaultContext(), ColorModel::Rgb, DefaultContext(), ColorModel::Cmyk);
    const Bgr process = ToBgr(toRgb.Apply(kCyanYellow));
    // By its numbers the spot is printed in CMYK with the process inks, and the composite is converted afterwards;
    // otherwise it is taken into RGB and laid over the process colour there.
    const std::vector<uint8_t> violetInks = toCmyk.Apply(kVioletBgr);
    const Cmyk violet{violetInks[0], violetInks[1], violetInks[2], violetInks[3]};
    // Only the middle sample combines the two colours, and there the order of steps counts: the
    // inks are combined in CMYK first and converted afterwards. In the other expectation the
    // colours are converted first and multiplied in RGB.
    const std::array<Bgr, 3> byNumbers{process, ToBgr(toRgb.Apply(Over(kCyanYellow, violet))),
                                       ToBgr(toRgb.Apply(violet))};
    const Bgr violetBgr{kVioletBgr[0], kVioletBgr[1], kVioletBgr[2]};
    const std::array<Bgr, 3> byLook{process, Through(process, violetBgr), violetBgr};
    // With more than 10 between the two expectations and a tolerance of 3, no result can pass for
    // both. Profiles that made them agree would leave the test without meaning, so it stops here.
    ASSERT_GT(Distance(byNumbers, byLook), 10);

    for (const bool numbers : {false, true}) {
        // Set before the drawing and restored at the end of each turn, so that neither run sees
        // the setting of the other.
        const CmykNumbersForSpots setting(numbers);
        SCOPED_TRACE(numbers ? "by CMYK numbers" : "by their look");
        ExpectSamples(VioletOverCyan([](UDI_LAYER_RIP&) {}), numbers ? byNumbers : byLook, 3);
    }
}

// The process colour is read with the CMYK profile of the port's wide context in both runs; what
// changes is the RGB it is converted to, the display's on screen and the port's own for print. The
// spot's RGB look starts from the default context and is converted to the same target before the
// two are multiplied.
TEST(SeparationPort, AScreenCompositeIsMadeForTheDisplay) {
    using ColorSystem::ColorModel;
    const CmykNumbersForSpots byLook(false);
    // The port's RGB is not the screen's, so the screen's is joined to the port's other profiles.
    const ColorSystem::ColorContext wide = WideGamutContext();
    const ColorSystem::ColorContext& display = ColorSystem::ColorContext::GetDisplayColorContext();
    std::array<std::array<Bgr, 3>, 2> expected;
    for (const bool onScreen : {false, true}) {
        const ColorSystem::ColorContext& rgb = onScreen ? display : wide;
        const Bgr process = ToBgr(ReferenceTransform(wide, ColorModel::Cmyk, rgb, ColorModel::Rgb).Apply(kCyanYellow));
        const Bgr violet =
            ToBgr(ReferenceTransform(DefaultContext(), ColorModel::Rgb, rgb, ColorModel::Rgb).Apply(kVioletBgr));
        expected[onScreen] = {process, Through(process, violet), violet};
    }
    ASSERT_GT(Distance(expected[0], expected[1]), 10);

    for (const bool onScreen : {false, true}) {
        SCOPED_TRACE(onScreen ? "for the screen" : "for print");
        ExpectSamples(VioletOverCyan([&](UDI_LAYER_RIP& params) {
                          params.colorContext = wide;
                          params.forDisplay = onScreen;
                      }),
                      expected[onScreen], 3);
    }
}

// The image is a single grey ramp printed in two inks. The spot goes on its own plate, and the
// black only into the black channel of the process plate: cyan has to be 0 even in the middle of
// the ramp, so the black was not converted into a mixture of inks.
TEST(SeparationPort, DuotoneInksGoOnTheirPlates) {
    RasterPort port(32, 8, Separated({}), UDIPORT_RIPSEPARATION);
    udi::ImagePtr duotone = DuotoneRamp(32, 8, {kSpot, CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100)});
    PlacedImage placed{duotone.get(), Inside(0, 0, 32, 8)};
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    // The ramp runs from black to white, so both inks fade from left to right.
    EXPECT_GT(plates.Ink(1, 1, 4), 200);
    EXPECT_LT(plates.Ink(1, 30, 4), 40);
    EXPECT_GT(plates.Process(1, 4).GetBlack(), 200);
    EXPECT_LT(plates.Process(30, 4).GetBlack(), 40);
    EXPECT_EQ(plates.Process(16, 4).GetCyan(), 0);
}

// A duotone that overprints prints its process inks only in their own channels, over the magenta below it.
TEST(SeparationPort, AnOverprintingDuotoneKeepsTheProcessChannelsItHasNoInkIn) {
    const CLR_COLORSPEC black = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    const struct {
        std::initializer_list<CLR_COLORSPEC> inks;
        uint32_t flags;
        RIPROP maskRop;
        int magenta;  // under the image, where the port has 255 around it
        bool hasBlack;
    } cases[] = {
        {{kSpot, black}, 0, kRopCopy, 0, true},
        {{kSpot, black}, kImageOverprint, kRopCopy, 255, true},
        {{kSpot, black}, 0, kRopOverprint, 255, true},
        {{kSpot}, kImageOverprint, kRopCopy, 255, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inks.size() << " inks, flags " << c.flags << ", merge " << c.maskRop);
        RasterPort port(32, 8, Separated({}), UDIPORT_RIPSEPARATION);
        Fill(*port, Box(0, 0, 32, 8), TOV_FILL(CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0)));
        udi::ImagePtr duotone = DuotoneRamp(32, 8, c.inks);
        duotone->flags |= c.flags;
        duotone->maskRop = c.maskRop;
        // The image covers only the left half of the page, so x 4 lies under it and x 24 shows the
        // untouched magenta.
        PlacedImage placed{duotone.get(), Inside(0, 0, 16, 8)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
        const CLR_COLORSPEC under = plates.Process(4, 4);
        EXPECT_EQ(under.GetMagenta(), c.magenta);
        EXPECT_EQ(under.GetCyan() + under.GetYellow(), 0);
        EXPECT_EQ(under.GetBlack() > 100, c.hasBlack);
        EXPECT_GT(plates.Ink(1, 4, 4), 100);
        EXPECT_EQ(plates.Process(24, 4).GetMagenta(), 255);
    }
}

/// A 256-pixel ramp of greys, 0 at the left, printed in a spot ink and in black through curves of their own.
/// The image only refers to `tints`.
udi::ImagePtr CurvedDuotone(TINT_LIST* tints) {
    DUOTONEIUI duotone{.inkCount = 2};
    duotone.inks[0].color = kSpot;
    duotone.inks[0].handles = {{0, 0}, {100, 200}, {255, 255}};
    duotone.inks[1].color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    duotone.inks[1].handles = {{55, 0}, {155, 100}};
    udi::ImagePtr image = ImageOf(RampRaster(kRasterGray, 256, 1));
    UDIIMGSetDuotoneInfo(image.get(), &duotone, ColorSystem::ColorContext());
    UDIIMGSetTintList(image.get(), tints);
    return image;
}

// For example, grey 124 has darkness 131. The spot is 31 levels past its middle handle, giving 200
// + 31 * 55 / 155 = 211, and the black is 76 levels past its first handle, giving 76. Grey 0 lies
// beyond the last handle of the black curve, which therefore stays at 100.
TEST(SeparationPort, EachPlateOfADuotoneGetsTheInkOfItsCurve) {
    // Grey level, then the spot ink and the black that the curves give at its darkness (255 - grey), worked out by
    // hand: the spot ink rises to 200 at darkness 100 and on to 255 (11 for every 31 levels); black is 0 up to
    // darkness 55, rises to 100 at 155 and stays there.
    struct Level {
        int gray, spot, black;
    };
    constexpr Level kLevels[] = {{255, 0, 0},    {205, 100, 0},  {155, 200, 45},
                                 {124, 211, 76}, {93, 222, 100}, {0, 255, 100}};
    RasterPort port(256, 2, Separated({}), UDIPORT_RIPSEPARATION);
    const udi::ImagePtr duotone = CurvedDuotone(nullptr);
    PlacedImage placed{duotone.get(), Inside(0, 0, 256, 2)};
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    for (const Level& level : kLevels) {
        // The image is placed at one pixel for each grey level, so the level serves as the x
        // coordinate on the plates.
        EXPECT_NEAR(plates.Ink(1, level.gray, 1), level.spot, 1) << level.gray;
        const CLR_COLORSPEC process = plates.Process(level.gray, 1);
        EXPECT_NEAR(process.GetBlack(), level.black, 1) << level.gray;
        EXPECT_EQ(process.GetCyan() + process.GetMagenta() + process.GetYellow(), 0) << level.gray;
    }
}

// Run with the spot plate made beforehand and without. In the first case the white result has to
// clear the ink already there; in the second the duotone still brings the spot plate, which then
// stays empty. The sampled greys include the darkest, where the untinted duotone would print the
// most ink.
TEST(SeparationPort, ATintedDuotoneIsPrintedWithItsTints) {
    // A tint cannot act on each ink alone, so the duotone is printed into process colour with its tints; a white
    // overlay at full strength leaves no ink at all, where the duotone alone inks both plates.
    TINT white;
    white.kind = TintKind::Overlay;
    white.color = CLR_COLORSPEC::MakeRGB(255, 255, 255);
    white.amount = TINT::kFullAmount;
    TINT_LIST tints = TintListOf({white});
    for (const bool spotPlateFirst : {false, true}) {
        RasterPort port(256, 2, Separated({}), UDIPORT_RIPSEPARATION);
        if (spotPlateFirst)
            Fill(*port, Box(0, 0, 256, 2), TOV_FILL(kSpot));
        const udi::ImagePtr duotone = CurvedDuotone(&tints);
        PlacedImage placed{duotone.get(), Inside(0, 0, 256, 2)};
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        port.Finish();
        const Plates plates(port.Params());
        ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
        for (const int gray : {0, 93, 155, 255}) {
            EXPECT_EQ(plates.Ink(1, gray, 1), 0) << gray << " " << spotPlateFirst;
            const CLR_COLORSPEC process = plates.Process(gray, 1);
            EXPECT_EQ(process.GetCyan() + process.GetMagenta() + process.GetYellow() + process.GetBlack(), 0)
                << gray << " " << spotPlateFirst;
        }
    }
}

/// The six plates of a port of six inks, printed into RGB.
Picture SixInkComposite(const UDIIMG& handle) {
    const udi::ImagePtr flat(
        UDIIMGOverprintDeviceN(const_cast<UDIIMG*>(&handle), ColorSystem::ColorContext(), kRasterBGR));
    return flat ? PictureOf(UDIIMGGetBaseImage(flat.get())) : Picture(0, 0);
}

// Separates a picture and prints the six plates together again. The tolerance of 40 is wide
// because the colours pass through two conversions; the test is after the right hue and lightness,
// not the exact number. The image is enlarged four times, so x * 4 + 2 lies inside the block of
// source pixel x.
TEST(SeparationPort, SixInkPlatesOfAnImageRecombineIntoIt) {
    const Rgba colors[] = {{200, 60, 40}, {120, 170, 140}, {90, 90, 200}, {128, 128, 128}};
    Picture source(4, 1);
    for (int x = 0; x < 4; ++x)
        source.At(x, 0) = colors[x];
    RasterPort port(16, 4, Separated({.type = kRipTypeSixInk, .model = ClrColorType::SixInk}), UDIPORT_RIPSEPARATION);
    udi::ImagePtr image = HandleOf(RasterOf(source));
    PlacedImage placed{image.get(), Inside(0, 0, 16, 4)};
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types.size(), 6u);
    const Picture composite = SixInkComposite(*plates.handle);
    ASSERT_EQ(composite.width, 16);
    for (int x = 0; x < 4; ++x) {
        const Rgba pixel = composite.At(x * 4 + 2, 2);
        EXPECT_NEAR(pixel.red, colors[x].red, 40) << x;
        EXPECT_NEAR(pixel.green, colors[x].green, 40) << x;
        EXPECT_NEAR(pixel.blue, colors[x].blue, 40) << x;
    }
}

// The handle that the first port delivered is used as the image for the second. It still belongs
// to the first port, which therefore has to live until the image has been sent. The six inks have
// no plates on a CMYK port, so their black has to end up in the process plate and knock the spot
// out, as an ordinary picture would.
TEST(SeparationPort, SixInkImagesArePrintedIntoProcessColour) {
    RasterPort sixInks(8, 8, Separated({.type = kRipTypeSixInk, .model = ClrColorType::SixInk}), UDIPORT_RIPSEPARATION);
    Fill(*sixInks, Box(0, 0, 8, 8), TOV_FILL(CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 255)));
    sixInks.Finish();
    ASSERT_TRUE(sixInks.Params().workingHandle && sixInks.Params().workingHandle->deviceN);

    RasterPort port(16, 16, Separated({}), UDIPORT_RIPSEPARATION);
    Fill(*port, Box(0, 0, 16, 16), TOV_FILL(kSpot));
    PlacedImage placed{sixInks.Params().workingHandle, Inside(4, 4, 12, 12)};
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types, (std::vector{Plate::Process, Plate::Spot}));
    EXPECT_GT(plates.Process(8, 8).GetBlack(), 200);
    EXPECT_EQ(plates.Ink(1, 8, 8), 0);
    EXPECT_EQ(plates.Ink(1, 1, 1), 255);
}

// The port has six plates for process colour, and the image's spot adds a seventh at the end,
// index 6. How the green is shared among the six is not fixed here, so their inks are summed and
// only the total is tested.
TEST(SeparationPort, ASpotInkImageWithProcessColourIsDrawnOnSixInks) {
    RasterPort port(16, 4, Separated({.type = kRipTypeSixInk, .model = ClrColorType::SixInk}), UDIPORT_RIPSEPARATION);
    udi::ImagePtr image = SpotImageOf(Picture(16, 4, {40, 160, 90}), {kSpot});
    ASSERT_TRUE(image && image->deviceN);
    PlacedImage placed{image.get(), Inside(0, 0, 16, 4)};
    EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
    port.Finish();
    const Plates plates(port.Params());
    ASSERT_EQ(plates.types.size(), 7u);
    EXPECT_EQ(plates.types.back(), Plate::Spot);
    int processInk = 0;
    for (size_t plate = 0; plate < 6; ++plate)
        processInk += plates.Ink(plate, 8, 2);
    EXPECT_GT(processInk, 100);
    // The spot ink of this image grows from left to right, so the comparison shows that the plate
    // received the image's own values and not a uniform ink.
    EXPECT_LT(plates.Ink(6, 1, 2), plates.Ink(6, 14, 2));
}

}  // namespace
}  // namespace rip_test
