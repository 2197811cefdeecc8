// Groups under a group lens, and shapes under a bitmap lens, on a port that keeps a plate for every ink.
#include <gtest/gtest.h>

#include "support/fills.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/port.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace support;

constexpr int kSize = 48;
const CLR_COLORSPEC kSpot = CLR_COLORSPEC::MakePANTONE(101, 100);

// The ink of `plate` at a pixel, from 0 (paper) to 255 (solid), whatever way round the plate stores it.
int InkAt(const _RIMAGE* plate, int x, int y, bool inverted) {
    CLR_COLORSPEC color;
    EXPECT_TRUE(RIPGetPixelAt(color, plate, x, y));
    return inverted ? 255 - color.GetGray() : color.GetGray();
}

int ProcessInkAt(const _RIMAGE* plate, int x, int y) {
    CLR_COLORSPEC color;
    EXPECT_TRUE(RIPGetPixelAt(color, plate, x, y));
    return color.GetCyan() + color.GetMagenta() + color.GetYellow() + color.GetBlack();
}

void SeparatedParams(UDI_LAYER_RIP& params, bool transparency) {
    params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
    params.SetRIPPortType(kRipTypeCmyk);
    params.SetColorCompositingSpace(ClrColorType::Cmyk255);
    params.antiAliasing = false;
    params.rasterizeWithTransparency = transparency;
}

struct PlatesOf {
    explicit PlatesOf(const UDIIMG* handle) {
        if (!handle || !handle->deviceN)
            return;
        const int spotIndex = handle->deviceN->GetSpotColorPlateIndex(kSpot);
        const int processIndex = handle->deviceN->GetColorPlateIndex(DeviceN_Plate_Type::Process);
        if (spotIndex >= 0)
            spot = handle->levels.front()->plates.at(size_t(spotIndex)).get();
        if (processIndex >= 0)
            process = handle->levels.front()->plates.at(size_t(processIndex)).get();
    }
    const _RIMAGE* spot = nullptr;
    const _RIMAGE* process = nullptr;
};

TEST(SpotInkLenses, ASpotInkUnderABitmapLensStaysOnItsPlate) {
    // Half a spot square and half a cyan square lie under a lens of 50 percent, uniform or as a flat fountain, over a
    // solid spot band at the bottom; with and without transparency on the port.
    TOV_FILL flat(CLR_COLORSPEC::MakeGRAY(255));
    TOV_FOUNTAINFILL ramp;
    ramp.SetType(ClrFountainFillType::Linear);
    ramp.GetColors().Append(CLR_COLORSPEC::MakeGRAY(255), 0);
    ramp.GetColors().Append(CLR_COLORSPEC::MakeGRAY(255), 100);
    TOV_FILL fountain = MakeFill(ramp);
    for (const bool transparency : {false, true}) {
        for (TOV_FILL* lensFill : {&flat, &fountain}) {
            SCOPED_TRACE(testing::Message() << transparency << " " << (lensFill == &flat ? "uniform" : "fountain"));
            RasterPort port(
                kSize, kSize, [&](UDI_LAYER_RIP& params) { SeparatedParams(params, transparency); },
                UDIPORT_RIPSEPARATION);
            ASSERT_TRUE(port.get());
            TOV_FILL spot(kSpot);
            TOV_FILL cyan(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0));
            TOV_LENS lens;
            lens.kind = LensKind::Bitmap;
            lens.bitmap.fill = lensFill;
            lens.bitmap.startPercent = 50;
            lens.bitmap.endPercent = 50;
            lens.bitmap.target = LensTarget::FillAndOutline;
            DrawShape(port, PixelGrid::Box(0, 0, kSize, 8), &spot);
            DrawShape(port, PixelGrid::Box(0, 16, kSize, kSize), &cyan);
            DrawShape(port, PixelGrid::Box(8, 4, 24, 40), &spot, nullptr, &lens);
            DrawShape(port, PixelGrid::Box(28, 4, 40, 40), &cyan, nullptr, &lens);
            port.Finish();

            const PlatesOf plates(port.Params().workingHandle);
            ASSERT_TRUE(plates.spot && plates.process);
            CLR_COLORSPEC paper;
            ASSERT_TRUE(RIPGetPixelAt(paper, plates.spot, 44, 12));
            const bool inverted = paper.GetGray() > 128;
            // Spot over cyan: half the spot ink, and half the cyan left, with no black put on the process plate.
            CLR_COLORSPEC under;
            ASSERT_TRUE(RIPGetPixelAt(under, plates.process, 16, 30));
            EXPECT_NEAR(InkAt(plates.spot, 16, 30, inverted), 128, 4);
            EXPECT_NEAR(under.GetCyan(), 128, 4);
            EXPECT_EQ(under.GetMagenta() + under.GetYellow() + under.GetBlack(), 0);
            // Spot over paper: half its ink, or with transparency all of it at half cover. Over the solid band of
            // the same ink it stays solid.
            EXPECT_NEAR(InkAt(plates.spot, 16, 12, inverted), transparency ? 255 : 128, 4);
            EXPECT_LE(ProcessInkAt(plates.process, 16, 12), 4);
            if (transparency) {
                const _RIMAGE* mask = UDIIMGGetMask(port.Params().workingHandle);
                ASSERT_TRUE(mask);
                CLR_COLORSPEC cover;
                ASSERT_TRUE(RIPGetPixelAt(cover, mask, 16, 12));
                EXPECT_NEAR(cover.GetGray(), 128, 4);
            }
            EXPECT_NEAR(InkAt(plates.spot, 16, 6, inverted), 255, 4);
            // Cyan over the band: the spot half knocked out, the cyan half on the process plate.
            EXPECT_NEAR(InkAt(plates.spot, 34, 6, inverted), 128, 4);
            EXPECT_NEAR(ProcessInkAt(plates.process, 34, 6), 128, 4);
            EXPECT_NEAR(ProcessInkAt(plates.process, 34, 30), 255, 4);
        }
    }
}

TEST(SpotInkLenses, ASpotInkImageUnderAFountainLensStaysOnItsPlate) {
    // An image of the spot ink alone, solid, under a flat fountain lens of 50 percent, over cyan.
    RasterPort port(
        kSize, kSize, [&](UDI_LAYER_RIP& params) { SeparatedParams(params, false); }, UDIPORT_RIPSEPARATION);
    ASSERT_TRUE(port.get());
    TOV_FILL cyan(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0));
    DrawShape(port, PixelGrid::Box(0, 0, kSize, kSize), &cyan);
    auto space = std::make_unique<WClrColorSpaceDeviceN>();
    ASSERT_GE(space->AddColorPlate(kSpot, ColorSystem::ColorContext()), 0);
    const CLR_COLORSPEC solid = CLR_COLORSPEC::MakeGRAY(255);
    _RIMAGE* plate = RIPCreateImageEx2(kRasterInk, 4, 4, 0, 0, kRasterTiled, &solid, nullptr, nullptr);
    udi::ImagePtr image(UDIIMGCreateDeviceNFromPEXIMG_Ex(space.get(), &plate, nullptr, false));
    ASSERT_TRUE(image);
    space.release();

    TOV_FOUNTAINFILL ramp;
    ramp.SetType(ClrFountainFillType::Linear);
    ramp.GetColors().Append(CLR_COLORSPEC::MakeGRAY(255), 0);
    ramp.GetColors().Append(CLR_COLORSPEC::MakeGRAY(255), 100);
    TOV_FILL fountain = MakeFill(ramp);
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.fill = &fountain;
    lens.bitmap.startPercent = 50;
    lens.bitmap.endPercent = 50;
    lens.bitmap.target = LensTarget::FillAndOutline;
    DISPATTRIB bundle(nullptr, nullptr, &lens);
    tagRECT imageRect = PixelGrid::Rect(8, 8, 40, 40);
    tagRECT cropRect = imageRect;
    MATRIX identity;
    ASSERT_EQ(UDIDrawImage(port, &bundle, image.get(), kImageKindOrdinary, &imageRect, &identity, &cropRect, nullptr, 0,
                           nullptr),
              UDIRC_OK);
    port.Finish();

    const PlatesOf plates(port.Params().workingHandle);
    ASSERT_TRUE(plates.spot && plates.process);
    CLR_COLORSPEC paper;
    ASSERT_TRUE(RIPGetPixelAt(paper, plates.spot, 44, 44));
    const bool inverted = paper.GetGray() > 128;
    EXPECT_NEAR(InkAt(plates.spot, 24, 24, inverted), 128, 4);
    CLR_COLORSPEC under;
    ASSERT_TRUE(RIPGetPixelAt(under, plates.process, 24, 24));
    EXPECT_NEAR(under.GetCyan(), 128, 4);
    EXPECT_EQ(under.GetMagenta() + under.GetYellow() + under.GetBlack(), 0);
    EXPECT_NEAR(ProcessInkAt(plates.process, 44, 44), 255, 4);
}

TEST(SpotInkGroups, HalfTransparentGroupKeepsItsSpotInkOnItsPlate) {
    RasterPort port(
        kSize, kSize,
        [](UDI_LAYER_RIP& params) {
            params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
            params.SetRIPPortType(kRipTypeCmyk);
            params.SetColorCompositingSpace(ClrColorType::Cmyk255);
            params.antiAliasing = false;
        },
        UDIPORT_RIPSEPARATION);
    ASSERT_TRUE(port.get());
    TOV_FILL spot(kSpot);
    TOV_FILL cyan(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0));
    TOV_FILL lensFill(CLR_COLORSPEC::MakeRGB(255, 255, 255));
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.fill = &lensFill;
    lens.bitmap.startPercent = 50;
    lens.bitmap.endPercent = 50;
    lens.bitmap.target = LensTarget::FillAndOutline;

    // A solid square first, so that the spot plate exists and its paper can be told from its ink.
    DrawShape(port, PixelGrid::Box(0, 0, 8, 8), &spot);
    tagRECT box = PixelGrid::Rect(8, 8, 40, 40);
    OBJECT_PROP properties;
    properties.bbox = &box;
    const UDIGROUPLENS groupLens{lens};
    ASSERT_EQ(UDIBeginGroup(port, &properties), UDIRC_OK);
    ASSERT_EQ(UDIBeginGroupLens(port, &groupLens), UDIRC_OK);
    DrawShape(port, PixelGrid::Box(8, 8, 32, 32), &spot);
    DrawShape(port, PixelGrid::Box(34, 34, 40, 40), &cyan);
    ASSERT_EQ(UDIEndGroup(port), UDIRC_OK);
    port.Finish();

    const UDIIMG* handle = port.Params().workingHandle;
    ASSERT_TRUE(handle && handle->deviceN);
    const int spotIndex = handle->deviceN->GetSpotColorPlateIndex(kSpot);
    const int processIndex = handle->deviceN->GetColorPlateIndex(DeviceN_Plate_Type::Process);
    ASSERT_GE(spotIndex, 0);
    const _RIMAGE* spotPlate = handle->levels.front()->plates.at(size_t(spotIndex)).get();
    CLR_COLORSPEC paper;
    ASSERT_TRUE(RIPGetPixelAt(paper, spotPlate, 44, 44));
    const bool inverted = paper.GetGray() > 128;
    EXPECT_NEAR(InkAt(spotPlate, 4, 4, inverted), 255, 3);
    EXPECT_NEAR(InkAt(spotPlate, 20, 20, inverted), 128, 4);
    EXPECT_NEAR(InkAt(spotPlate, 36, 36, inverted), 0, 3);
    // The process colour of the group is half there on its own plate, and the spot ink went nowhere else.
    ASSERT_GE(processIndex, 0);
    const _RIMAGE* processPlate = handle->levels.front()->plates.at(size_t(processIndex)).get();
    EXPECT_LE(ProcessInkAt(processPlate, 20, 20), 4);
    EXPECT_NEAR(ProcessInkAt(processPlate, 37, 37), 128, 4);
    EXPECT_LE(ProcessInkAt(processPlate, 44, 44), 4);
}

}  // namespace
