/*
 * Runs a port over parameters that the object holds, and reads back what was drawn. The port is
 * given `m_params` by address, so it is destroyed before the images in them are freed. The final
 * image is read by ending the port first, an interim one by asking the port while it lives.
 */
#include "support/raster_port.h"

#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/raster/clip.h"

namespace support {

UDI_LAYER_RIP RasterPort::DefaultParams(int width, int height) {
    UDI_LAYER_RIP params;
    params.SetPortDestinationType(kRipDestinationRaster);
    params.SetRIPPortType(kRipTypeRgb);
    params.SetColorCompositingSpace(ClrColorType::Rgb);
    params.SetImageDimensions(width, height);
    // The far edges are the last units inside the image: 64 pixels map to 0 through 64 * 400 - 1 =
    // 25599.
    params.SetMappingRect({0, Length(height) - 1, Length(width) - 1, 0});
    params.SetAntiAliasing(true);
    params.exactMapping = true;
    return params;
}

RasterPort::RasterPort(int width, int height, const Setup& setup, UDIPORT_TYPE type)
    : m_params(DefaultParams(width, height)) {
    if (setup)
        setup(m_params);
    const udi::PortColorContext context(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    m_port.reset(UDICreatePort(type, &m_params, context));
}

RasterPort::~RasterPort() {
    m_port.reset();
    // This flag tells an image made for the port from one that `setup` supplied, which must not be
    // destroyed here.
    if (m_params.createDestinationImage)
        m_params.DestroyWorkImage();
    if (m_params.layerImages) {
        for (_RIMAGE* image : *m_params.layerImages)
            RIPDestroyImage(image);
    }
    delete m_params.layerImages;
    delete m_params.layerRects;
    delete m_params.layerNames;
}

const _RIMAGE* RasterPort::Finish() {
    m_port.reset();
    return m_params.GetWorkingImage();
}

Picture RasterPort::Result() {
    const _RIMAGE* image = Finish();
    return PictureOf(image, RIPGetAlpha(image));
}

Picture RasterPort::Pixels() {
    // Once the port is gone there is no back end to ask, only the delivered image.
    if (!m_port)
        return Result();
    udi::AreaImageRequest request;
    BackEnd().Request(kReqAreaImage, &request, nullptr);
    const udi::ImagePtr image(request.image);
    return PictureOf(UDIIMGGetBaseImage(image.get()));
}

}  // namespace support
