// Groups under a group lens on a port that keeps a plate for every ink.
#include <gtest/gtest.h>

#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port.h"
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
