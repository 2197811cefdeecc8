// Pictures: a back end draws into a raster, which is saved as a PNG.
#include <png.h>

#include <algorithm>

#include "formats.h"
#include "vekgfx/image/handle.h"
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
    // Both sides get the same scale, so letter paper of 2159000 by 2794000 units at 1024 pixels
    // comes to 791 by 1024. The lower limit of 1 keeps a very thin drawing from rounding down to a
    // side of no pixels.
    const auto width = static_cast<double>(TamMath::GetRectWidth(bounds));
    const auto height = static_cast<double>(TamMath::GetRectHeight(bounds));
    if (width <= 0 || height <= 0)
        throw Failure("the drawing has no extent");
    const double scale = longer / std::max(width, height);
    return {std::max(vek::Round(width * scale), 1), std::max(vek::Round(height * scale), 1)};
}

// Throws instead of returning null, so the callers use the raster without a check.
vek::RasterPtr WhiteRaster(R_IMG_ENUM type, tagSIZE size) {
    vek::RasterPtr raster(RIPCreateImageEx(type, size.cx, size.cy, 0, 0, kRasterSingleTile));
    if (!raster)
        throw Failure("no memory for a picture of that size");
    return raster;
}

}  // namespace

// The raster is made and owned here, and the port gets a bare pointer to it. PlayAndClose has
// destroyed the port by the time the raster is returned, so the picture is finished and nothing
// still draws into it.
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
    // The port is to draw into the raster that the next line lends it, not into one of its own.
    params.SetCreateDestinationImage(false);
    params.SetWorkingImage(raster.get());
    params.SetColorCompositingSpace(ClrColorType::Rgb);
    params.SetColorContext(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    params.SetMappingRect(input.Bounds());
    params.SetAntiAliasing(true);
    PlayAndClose(input, OpenPort(UDIPORT_RIP, &params));
    return raster;
}

// Each plate is shown as grey, darker where it carries more ink, beside the others: the four process inks, then the
// spot inks.
vek::RasterPtr DrawPlates(Input& input, tagSIZE size) {
    // Unlike the two functions above, this one lends no raster. The port gets only the dimensions,
    // and its images are picked up from `params` afterwards, so `params` has to outlive the port.
    UDI_RIP_PORT_PARAM params;
    params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
    params.SetRIPPortType(kRipTypeCmyk);
    params.SetColorCompositingSpace(ClrColorType::Cmyk255);
    params.SetImageDimensions(static_cast<uint32_t>(size.cx), static_cast<uint32_t>(size.cy));
    params.SetColorContext(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    params.SetMappingRect(input.Bounds());
    params.SetAntiAliasing(true);
    PlayAndClose(input, OpenPort(UDIPORT_RIPSEPARATION, &params));
    std::vector<_RIMAGE*> plates;
    params.GetWorkingImages(plates);
    // Takes ownership of the handle before the check below, so it is released on the throw as
    // well. The entries of `plates` are bare pointers, which are read while `result` is still
    // alive.
    const udi::ImagePtr result(params.workingHandle);
    if (plates.empty())
        throw Failure("the drawing has no plates");

    // Every plate is an ink plate of one byte a pixel but the process plate, whose four bytes are four inks.
    std::vector<std::pair<const _RIMAGE*, int>> inks;
    // One process plate and two spot plates give six entries: the process plate four times with
    // inks 0 to 3, then each spot plate once with ink 0.
    for (const _RIMAGE* plate : plates) {
        if (RIPGetImageType(plate) == kRasterCMYK) {
            for (int ink = 0; ink < 4; ++ink)
                inks.emplace_back(plate, ink);
        } else {
            inks.emplace_back(plate, 0);
        }
    }
    // One panel of the drawing's size for each entry, side by side: six entries at 800 pixels make
    // a sheet 4800 wide.
    vek::RasterPtr sheet = WhiteRaster(kRasterBGR, {size.cx * static_cast<int32_t>(inks.size()), size.cy});
    for (size_t panel = 0; panel < inks.size(); ++panel) {
        const auto [plate, ink] = inks[panel];
        // The distance between two pixels of the same ink. On the process plate, ink 1 of pixel 2
        // is byte 2 * 4 + 1 = 9; on a spot plate, pixel 2 is byte 2.
        const int step = RIPGetImageType(plate) == kRasterCMYK ? 4 : 1;
        for (int32_t y = 0; y < size.cy; ++y) {
            // Row pointers are asked for anew at each y, so the two rasters may differ in bytes
            // per line. Full ink, 255, becomes 0 in the three bytes of the sheet, and no ink
            // becomes 255.
            const uint8_t* from = RIPGetImageDataPtr(plate, 0, y);
            uint8_t* to = RIPGetImageDataPtr(sheet.get(), static_cast<int32_t>(panel) * size.cx, y);
            for (int32_t x = 0; x < size.cx; ++x)
                std::fill_n(to + 3 * x, 3, static_cast<uint8_t>(255 - from[x * step + ink]));
        }
    }
    return sheet;
}

void WritePng(Input& input, const Options& options, const std::string& path) {
    const vek::RasterPtr drawn = FindPixelPort(options.port)->draw(input, FitSize(input.Bounds(), options.size));
    // Read back from the result, since a drawing function may return more than it was asked for:
    // DrawPlates multiplies the width by the number of inks.
    const tagSIZE size{RIPGetWidth(drawn.get()), RIPGetHeight(drawn.get())};
    // The drawn raster may be BGRA or BGR. The copy brings both to the three bytes a pixel that
    // PNG_FORMAT_BGR promises below.
    const vek::RasterPtr picture = WhiteRaster(kRasterBGR, size);
    if (!RIPConvertImageToImage(nullptr, picture.get(), drawn.get()))
        throw Failure("cannot convert the picture to RGB");

    // Members not named here are zeroed, which libpng requires of a new png_image.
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
