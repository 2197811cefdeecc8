// Pictures: a back end draws into a raster, which is saved as a PNG.
#include <png.h>

#include <algorithm>

#include "formats.h"
#include "vekgfx/port/port_type.h"
#include "vekgfx/rip.h"
#include "vekgfx/skia.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"

namespace play {
namespace {

/// The proportions of `bounds` at a longer side of `longer` pixels.
tagSIZE FitSize(const tagRECT& bounds, int32_t longer) {
    const auto width = static_cast<double>(TamMath::GetRectWidth(bounds));
    const auto height = static_cast<double>(TamMath::GetRectHeight(bounds));
    if (width <= 0 || height <= 0)
        throw Failure("the drawing has no extent");
    const double scale = longer / std::max(width, height);
    return {std::max(vek::Round(width * scale), 1), std::max(vek::Round(height * scale), 1)};
}

vek::RasterPtr WhiteRaster(R_IMG_ENUM type, tagSIZE size) {
    vek::RasterPtr raster(RIPCreateImageEx(type, size.cx, size.cy, 0, 0, kRasterSingleTile));
    if (!raster)
        throw Failure("no memory for a picture of that size");
    return raster;
}

}  // namespace

vek::RasterPtr DrawWithSkia(Input& input, tagSIZE size) {
    vek::RasterPtr raster = WhiteRaster(kRasterBGRA, size);
    UDI_SKIA_PARAM params{.sourceRect = input.Bounds(),
                          .raster = raster.get(),
                          .createRaster = false,
                          .width = size.cx,
                          .height = size.cy,
                          .colorContext = ColorSystem::ColorContext::GetApplicationDefaultColorContext(),
                          .alphaType = UDI_SKIA_PARAM::AlphaType::Opaque,
                          .extendedRendering = true};
    PlayAndClose(input, OpenPort(UDIPORT_SKIA, &params));
    return raster;
}

vek::RasterPtr DrawWithRasterPort(Input& input, tagSIZE size) {
    vek::RasterPtr raster = WhiteRaster(kRasterBGR, size);
    UDI_RIP_PORT_PARAM params;
    params.SetPortDestinationType(kRipDestinationRaster);
    params.SetCreateDestinationImage(false);
    params.SetWorkingImage(raster.get());
    params.SetColorCompositingSpace(ClrColorType::Rgb);
    params.SetColorContext(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    params.SetMappingRect(input.Bounds());
    params.SetAntiAliasing(true);
    PlayAndClose(input, OpenPort(UDIPORT_RIP, &params));
    return raster;
}

void WritePng(Input& input, const Options& options, const std::string& path) {
    const tagSIZE size = FitSize(input.Bounds(), options.size);
    const vek::RasterPtr drawn = FindPixelPort(options.port)->draw(input, size);
    const vek::RasterPtr picture = WhiteRaster(kRasterBGR, size);
    if (!RIPConvertImageToImage(nullptr, picture.get(), drawn.get()))
        throw Failure("cannot convert the picture to RGB");

    png_image png{.version = PNG_IMAGE_VERSION,
                  .width = static_cast<png_uint_32>(size.cx),
                  .height = static_cast<png_uint_32>(size.cy),
                  .format = PNG_FORMAT_BGR};
    // A negative stride says that the bottom row comes first.
    if (!png_image_write_to_file(&png, path.c_str(), 0, RIPGetImageDataPtr(picture.get()),
                                 -RIPGetBytesPerLine(picture.get()), nullptr))
        throw Failure("cannot write " + options.output + ": " + png.message);
}

}  // namespace play
