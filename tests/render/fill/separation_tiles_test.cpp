// Tiled fills on a port that keeps a plate for every ink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "support/fills.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace support;

constexpr int kTilePixels = 40;
constexpr int32_t kTile = kTilePixels * PixelGrid::kPixel;
// The box is 200 by 180 pixels, so it holds five tiles across but four and a half up, and the
// topmost row shows only the lower half of its tiles. The top is the larger number because y grows
// upward.
constexpr tagRECT kBox{20 * PixelGrid::kPixel, 190 * PixelGrid::kPixel, 220 * PixelGrid::kPixel,
                       10 * PixelGrid::kPixel};
const CLR_COLORSPEC kSpot = CLR_COLORSPEC::MakePANTONE(101, 100);

// A tile whose lower left quarter is the spot ink and whose lower right eighth is process blue.
int DrawSpotTile(IUDI* port, HMEM) {
    // Rectangles are given in the 1000 unit square that the test sets as mappingRect. A tile is 40
    // pixels wide, so a pixel is 25 units: 500 comes to 20 pixels and 250 to 10. Expected relies
    // on these limits and must change with them.
    const auto paint = [&](tagRECT rect, const CLR_COLORSPEC& color) {
        const TOV_FILL fill(color);
        const TOV_OUTLINE none;
        DISPATTRIB bundle(&fill, &none);
        return UDISimpleRectB(port, &bundle, &rect, nullptr, nullptr) == UDIRC_OK;
    };
    // The second rectangle is tried only if the first succeeded; the result is 1 when both did and
    // 0 otherwise.
    return paint({0, 500, 500, 0}, kSpot) && paint({500, 250, 1000, 0}, CLR_COLORSPEC::MakeRGB(0, 0, 255));
}

RasterPort::Setup Separated(UDIOVERPRINTMODE mode) {
    // The mode is captured by value because the callback is used after this function has returned.
    return [=](UDI_LAYER_RIP& params) {
        params.SetPortDestinationType(kRipDestinationHandle, mode);
        params.SetRIPPortType(kRipTypeCmyk);
        params.SetColorCompositingSpace(ClrColorType::Cmyk255);
        params.antiAliasing = false;
    };
}

// The sum shows whether there is any process ink without fixing how blue is split among the four.
int InkOf(const CLR_COLORSPEC& color) {
    return color.GetCyan() + color.GetMagenta() + color.GetYellow() + color.GetBlack();
}

// What the tile puts at the centre of device pixel (x, y): 1 spot, 2 process blue, 0 paper; -1 near an edge.
int Expected(int x, int y) {
    // A ring one pixel wide around the box is left undecided: column 19 gives -1, column 18 gives
    // 0.
    if (x < 20 || x >= 220 || y < 10 || y >= 190)
        return x < 19 || x >= 221 || y < 9 || y >= 191 ? 0 : -1;
    // u and v are the place within a tile, counted from the box's lower left corner. Pixel (25,
    // 15) gives 5, 5 and so spot; (45, 15) gives 25, 5 and so blue; (45, 25) gives 25, 15 and so
    // paper.
    const int u = (x - 20) % kTilePixels;
    const int v = (y - 10) % kTilePixels;
    // The pixels on both sides of a boundary are skipped, in u and v alike: 0, 9, 10, 19, 20, 38
    // and 39 drop out, leaving 33 of 40.
    for (const int edge : {0, 10, 20, kTilePixels - 1}) {
        if (u == edge || v == edge || u == edge - 1 || v == edge - 1)
            return -1;
    }
    return u < 20 && v < 20 ? 1 : u >= 20 && v < 10 ? 2 : 0;
}

// The pixels whose plates differ from what the tile puts there, out of those checked.
std::pair<int, int> CountWrongPixels(const UDIIMG& handle, int width, int height) {
    const UDIIMG_LEVEL& level = *handle.levels.front();
    const int spotPlate = handle.deviceN->GetSpotColorPlateIndex(kSpot);
    const int processPlate = handle.deviceN->GetColorPlateIndex(DeviceN_Plate_Type::Process);
    EXPECT_GE(spotPlate, 0);
    EXPECT_GE(processPlate, 0);
    // EXPECT does not leave the function, and ASSERT needs one that returns void, hence this
    // explicit exit. A negative index cast to size_t would be huge. The zero count returned also
    // fails the caller's minimum.
    if (spotPlate < 0 || processPlate < 0)
        return {0, 0};
    const _RIMAGE* spot = level.plates.at(size_t(spotPlate)).get();
    const _RIMAGE* process = level.plates.at(size_t(processPlate)).get();
    CLR_COLORSPEC paper;
    // Pixel (0, 0) lies outside the box and so gives the bare spot plate. Measuring the distance
    // from it works whether ink raises or lowers the gray.
    EXPECT_TRUE(RIPGetPixelAt(paper, spot, 0, 0));
    int checked = 0;
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int expected = Expected(x, y);
            if (expected < 0)
                continue;
            CLR_COLORSPEC ink, colour;
            EXPECT_TRUE(RIPGetPixelAt(ink, spot, x, y));
            EXPECT_TRUE(RIPGetPixelAt(colour, process, x, y));
            const bool hasSpot = std::abs(ink.GetGray() - paper.GetGray()) > 128;
            const bool hasProcess = InkOf(colour) > 64;
            ++checked;
            // Both plates have to match, so spot ink that also shows on the process plate is
            // wrong. Five pixels at most are described, but the count goes on.
            if (hasSpot != (expected == 1) || hasProcess != (expected == 2)) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": spot " << hasSpot << ", process " << hasProcess
                                  << " for " << expected;
            }
        }
    }
    return {wrong, checked};
}

TEST(SeparationTiles, KeepSpotInksOnTheirOwnPlate) {
    RasterPort port(240, 200, Separated(kOverprintPlates), UDIPORT_RIPSEPARATION);
    ASSERT_TRUE(port.get());
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    TOV_VECTORFILL& picture = fill.GetVector();
    picture.tiling = {kTile, kTile, 0, 0, 0, 0};
    picture.mappingRect = {0, 1000, 1000, 0};
    picture.draw = DrawSpotTile;
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
    MATRIX matrix;
    const DISPATTRIB bundle(&fill, nullptr);
    ASSERT_EQ(RenderPatternFillViaRasterPort(port, port, path.size(), path.points.data(), path.types.data(), &bundle,
                                             &kBox, &matrix, 0),
              UDIRC_OK);
    port.Finish();
    const UDIIMG* handle = port.Params().workingHandle;
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->deviceN);
    // The spot quarter of every tile lies on the spot plate alone, and the blue eighth on the process plate.
    const auto [wrong, checked] = CountWrongPixels(*handle, 240, 200);
    // Of 48000 pixels 35656 qualify: 165 by 148 inside the box and 11236 outside. The floor stops
    // the test from passing when little was compared.
    EXPECT_GT(checked, 30000);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
