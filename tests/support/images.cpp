// Image handles for tests.
#include "support/images.h"

#include <algorithm>
#include <vector>

#include "support/platform/colors.h"
#include "support/platform/rasters.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/transform.h"

namespace support {

// Both rasters are released into the call; without a mask it receives null.
udi::ImagePtr ImageOf(vek::RasterPtr raster, vek::RasterPtr mask) {
    return udi::ImagePtr(UDIIMGCreateFromPEXIMG(raster.release(), mask.release()));
}

udi::ImagePtr ImageOf(const Picture& picture, R_IMG_ENUM type) {
    return ImageOf(RasterOf(picture, type));
}

// Writes one byte per pixel, so `type` must be an 8-bit format. A width of 5 gives 0, 63, 127,
// 191, 255; a width of 1 gives a single 0, as the divisor is kept at 1 or more.
vek::RasterPtr RampRaster(R_IMG_ENUM type, int width, int height) {
    vek::RasterPtr ramp = BlankRaster(type, width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = RIPGetImageDataPtr(ramp.get(), 0, y);
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uint8_t>(x * 255 / std::max(width - 1, 1));
    }
    return ramp;
}

udi::ImagePtr SpotImageOf(const Picture& picture, std::initializer_list<CLR_COLORSPEC> inks, R_IMG_ENUM processType) {
    // Every process type other than CMYK is treated as RGB.
    const auto family = processType == kRasterCMYK ? DeviceN_Process_Type::Cmyk : DeviceN_Process_Type::Rgb;
    auto* space = new WClrColorSpaceDeviceN(DeviceN_Process_Layout::Packed, family);
    space->AddColorPlate(DeviceN_Plate_Type::Process);
    // The rasters must stand in the order of the plates in `space`, so the process raster goes
    // first, like its plate.
    std::vector<_RIMAGE*> plates{RasterOf(picture, processType).release()};
    for (const CLR_COLORSPEC& ink : inks) {
        // A process colour adds no plate, and a plate is there once: only new plates get a raster.
        space->AddColorPlate(ink, DefaultContext());
        while (std::ssize(plates) < space->GetNumPlates()) {
            // The first spot raster brings the count to 2 and keeps its ramp; the second brings it
            // to 3 and is mirrored; the third rises again.
            plates.push_back(RampRaster(kRasterGray, picture.width, picture.height).release());
            if (plates.size() % 2 == 1)
                RIPMirrorImage(plates.back());
        }
    }
    return udi::ImagePtr(UDIIMGCreateDeviceNFromPEXIMG_Ex(space, plates.data(), nullptr, false));
}

// The grey ramp holds the tones, and the inks are attached to it as duotone information. `at`
// throws when there are more inks than `DUOTONEIUI` has room for.
udi::ImagePtr DuotoneRamp(int width, int height, std::initializer_list<CLR_COLORSPEC> inks) {
    DUOTONEIUI duotone{.inkCount = 0};
    for (const CLR_COLORSPEC& ink : inks)
        duotone.inks.at(duotone.inkCount++).color = ink;
    udi::ImagePtr image = ImageOf(RampRaster(kRasterGray, width, height));
    UDIIMGSetDuotoneInfo(image.get(), &duotone, DefaultContext());
    return image;
}

Picture PictureOf(UDIIMG* image) {
    // The composite can be null, and then the image's own base level is read. The mask comes from
    // `image` in both cases. The composite is freed only after the picture has been made from it.
    const udi::ImagePtr composite(UDIIMGOverprintDeviceN(image, DefaultContext(), kRasterBGR));
    return PictureOf(UDIIMGGetBaseImage(composite ? composite.get() : image), UDIIMGGetMask(image));
}

// Each tint is copied into an object of its own, since the elements of an initializer list are
// const and cannot be moved out.
TINT_LIST TintListOf(std::initializer_list<TINT> tints) {
    TINT_LIST list;
    for (const TINT& tint : tints)
        list.tints.push_back(std::make_unique<TINT>(tint));
    return list;
}

std::unique_ptr<TINT_LIST> TakeTintList(const udi::ImagePtr& image) {
    // Setting a null list makes the call return the previous one, which then belongs to the
    // caller.
    return std::unique_ptr<TINT_LIST>(UDIIMGSetTintList(image.get(), nullptr));
}

}  // namespace support
