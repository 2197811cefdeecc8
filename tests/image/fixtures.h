// What the tests of image handles have in common.
#pragma once

#include <gmock/gmock.h>

#include "support/images.h"
#include "support/platform/colors.h"
#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "vekgfx/image.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/palette.h"

namespace support {

using testing::ElementsAre;
using udi::ImagePtr;
using vek::RasterPtr;
using Bytes = std::vector<uint8_t>;

inline CLR_COLORSPEC RedInk() {
    return NamedInk(u"Image Red", CLR_COLORSPEC::MakeRGB(255, 0, 0));
}

// The second ink that tests pair with the red one. The names given to NamedInk differ too, so a
// space holding both has a plate for either.
inline CLR_COLORSPEC BlueInk() {
    return NamedInk(u"Image Blue", CLR_COLORSPEC::MakeRGB(0, 0, 255));
}

inline CLR_COLORSPEC BlackInk() {
    return CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
}

inline TINT Inversion() {
    return {.kind = TintKind::Invert, .amount = TINT::kFullAmount};
}

// Alpha is kept: {200, 10, 10} turns into {55, 245, 245} at the same alpha. The picture is taken
// by value, so the caller's own stays as it was.
inline Picture Inverted(Picture picture) {
    for (Rgba& pixel : picture.pixels)
        pixel = {uint8_t(255 - pixel.red), uint8_t(255 - pixel.green), uint8_t(255 - pixel.blue), pixel.alpha};
    return picture;
}

// Needs an image with a base level, whose size the ramp takes. The ramp raster dies at the end of
// the statement, so this relies on the setter copying it.
inline ImagePtr WithRampMask(ImagePtr image) {
    const UDIIMG_LEVEL& base = *image->baseLevel();
    UDIIMGSetMaskFromHPEXIMG(image.get(), RampRaster(kRasterGray, base.width, base.height).get());
    return image;
}

inline Bytes PlateBytes(const ImagePtr& image, size_t plate = 0) {
    return StoredBytes(image->baseLevel()->plates.at(plate).get());
}

inline std::vector<int> LevelWidths(const ImagePtr& image) {
    std::vector<int> widths;
    for (const auto& level : image->levels)
        widths.push_back(level->width);
    return widths;
}

// The wait matters: the levels may still be in the making when the first call returns, and
// LevelWidths would then read an unfinished list.
inline void BuildLevels(const ImagePtr& image) {
    UDIIMGGenerateMultiRes(image.get());
    UDIIMGWaitGenerateMultiResTask(image.get());
}

}  // namespace support
