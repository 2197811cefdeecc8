// Starts the engine, makes a port, draws a shape and saves it:  first-drawing [OUTPUT.png]
#include <png.h>

#include "vekgfx/core.h"
#include "vekgfx/port.h"
#include "vekgfx/skia.h"
#include "vekplatform/raster/image.h"

int main(int argc, char** argv) {
    constexpr int32_t kInch = 254'000;
    UDIInitialize(/*wantFonts=*/0);

    // Four by three inches of the document, as left, top, right and bottom, on a raster that the port makes.
    UDI_SKIA_PARAM params{.sourceRect = {0, 3 * kInch, 4 * kInch, 0}, .noFlip = true, .width = 800, .height = 600};
    params.alphaType = UDI_SKIA_PARAM::AlphaType::Unpremultiplied;
    const udi::PortColorContext colors(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    IUDI* port = UDICreatePort(UDIPORT_SKIA, &params, colors);
    if (!port)
        return 1;

    const TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 35, 90, 0));
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(30, 50, 90), kInch / 10);
    DISPATTRIB attributes(&fill, &outline);
    tagRECT box{kInch / 2, 5 * kInch / 2, 7 * kInch / 2, kInch / 2};
    UDISimpleEllipseA(port, &attributes, &box, &box, nullptr);
    UDIDestroyPort(port);

    png_image png{.version = PNG_IMAGE_VERSION, .width = 800, .height = 600, .format = PNG_FORMAT_BGRA};
    const int saved = png_image_write_to_file(&png, argc > 1 ? argv[1] : "first-drawing.png", 0,
                                              RIPGetImageDataPtr(params.raster), 0, nullptr);
    RIPDestroyImage(params.raster);
    UDIShutdown();
    return saved ? 0 : 1;
}
