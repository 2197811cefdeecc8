// Plate lists, and the rasters of an image at a device's resolution.
#include "image/device_raster.h"

#include "support/platform/colors.h"
#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

namespace {

using namespace support;

TEST(PlateImages, FreeOnlyWhatTheyMade) {
    const vek::RasterPtr handedIn = BlankRaster(kRasterInk, 2, 2);
    RIPPlateImages images(handedIn.get());
    EXPECT_TRUE(images.IsMultiPlate());
    // From here the list holds copies of its own. The raster that was handed in still belongs to
    // the test.
    ASSERT_TRUE(images.DuplicateImages());
    EXPECT_NE(images.First(), handedIn.get());
    EXPECT_TRUE(images.CreateImage(kRasterGray, 3, 3, 0, 0, nullptr, kRasterTiled));
    EXPECT_FALSE(images.IsMultiPlate());
    // A width of zero fails, and the list is left with a single null entry instead of the earlier
    // image.
    EXPECT_FALSE(images.CreateImage(kRasterGray, 0, 3, 0, 0, nullptr, kRasterTiled));
    EXPECT_EQ(images.Images(), std::vector<_RIMAGE*>{nullptr});
    // The list is destroyed before handedIn. If it freed what it had merely borrowed, the raster
    // would be freed twice.
    images.Borrow({handedIn.get()});
}

TEST(DeviceRaster, HasTheResolutionThatThePortAsksFor) {
    struct Device : IUDI {
        UDIPORT_TYPE GetFilterType() const override { return kPortTypeNone; }
        // A return of zero means that the port does not answer. The size is written and
        // acknowledged when one is set, and a dpi of zero counts as no resolution.
        int64_t Request(UDI_REQUEST_TYPE id, void* out, void*) override {
            if (id == UDIREQ_BITMAPDEVSIZE && pixels.cx != 0)
                *static_cast<tagSIZE*>(out) = pixels;
            return id == kReqImageResolution ? dpi : id == UDIREQ_BITMAPDEVSIZE && pixels.cx != 0;
        }
        int32_t dpi = 0;
        tagSIZE pixels{};
    } device;
    const tagRECT inch{0, 16'000, 253'999, 0};
    // The matrix turns the image's width to run upwards and doubles it, so the box of one inch
    // takes two inches along the 900 pixels.
    const RIPImagePlacement turnedAndDoubled{inch, inch, {0, -1, 0, 2, 0, 0}};
    const auto widthShown = [&] {
        // Each call starts from a new image, so no raster made for an earlier answer can be
        // reused.
        const udi::ImagePtr image(UDIIMGCreate(kRasterGray, nullptr, 900, 60, 0, 0));
        return RIPGetWidth(GetImageRasterForDevice(image.get(), nullptr, &device, &turnedAndDoubled));
    };
    EXPECT_EQ(widthShown(), 900) << "a port that tells neither gets the image as stored";
    device.pixels = {300, 20};
    EXPECT_EQ(widthShown(), 300) << "the device size is made, not the nearest reduced copy";
    // The device size of 300 pixels is still set at this point, so the result of 600 also shows
    // that the resolution takes precedence.
    device.dpi = 300;
    EXPECT_EQ(widthShown(), 600) << "two inches of box at 300 pixels an inch";
}

TEST(DeviceRaster, NewHandleTakesAfterItsModel) {
    udi::ImagePtr model(UDIIMGCreate(kRasterGray, nullptr, 1, 1, 0, 0));
    model->opacity = 9;
    UDIIMGSetOverprint(model.get(), true);
    UDIIMGSetOPIPath(model.get(), u"a.tif", 5);
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 2));
    _RIMAGE* raster = RIPCreatePalettedImageEx(palette.get(), 1, 1, 8, 1, 0, 0, kRasterTiled);

    const udi::ImagePtr image(CreateImageHandleLike(model.get(), raster, nullptr, nullptr, nullptr, DefaultContext()));
    EXPECT_EQ(image->opacity, 9);
    EXPECT_TRUE(UDIIMGGetOverprint(image.get()));
    EXPECT_EQ(std::u16string(image->linkPath.data()), u"a.tif");
    // The test frees its palette at the end, so the raster must not be left holding that same
    // object.
    EXPECT_NE(RIPGetPalette(raster), palette.get());
}

TEST(DeviceRaster, ResamplingLaysThePlacementOnTheGrid) {
    const vek::RasterPtr source = RasterFromBytes(kRasterGray, 2, 1, {10, 20});
    const tagRECT rect{200, 199, 399, 100};
    // The grid has 4 by 3 cells of 100 units. Unturned, the two pixels land in row 1, columns 2
    // and 3. The quarter turn pivots on the rectangle's lower left corner, so they stand in column
    // 1, rows 1 and 2.
    const std::pair<MATRIX, std::vector<uint8_t>> cases[] = {
        {MATRIX(), {0, 0, 0, 0, 0, 0, 10, 20, 0, 0, 0, 0}},
        {{0, -1, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0}},
    };
    for (const auto& [matrix, expected] : cases) {
        RIPImagePlacement placement{rect, rect, matrix};
        RIPNormalizePlacement(placement);
        RIPPlateImages images(source.get());
        ASSERT_TRUE(ResampleImageToRaster(images, placement, {0, 299, 399, 0}, {0, 2, 3, 0}, 4, 3, DefaultContext()));
        EXPECT_EQ(StoredBytes(images.First()), expected);
    }
}

}  // namespace
