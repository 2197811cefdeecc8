// A raster port for any test, and the pixels that it has drawn. Its coordinates are those of `SkiaPort`.
//
//     RasterPort port(64, 64);
//     DrawShape(port, RasterPort::Box(8, 8, 40, 24), &fill);
//     EXPECT_EQ(port.Pixels().At(10, 10), kRed);
#pragma once

#include "support/skia_port.h"
#include "vekgfx/rip/params.h"

namespace support {

class RasterPort : public PixelGrid {
public:
    using Setup = std::function<void(UDI_LAYER_RIP&)>;

    /// Anti-aliased RGB on white, exactly mapped, in the default colour context.
    static UDI_LAYER_RIP DefaultParams(int width, int height);
    /// A setup for a port with an alpha.
    static void Transparent(UDI_LAYER_RIP& params) { params.rasterizeWithTransparency = true; }

    /// The whole chain of `UDICreatePort`. `setup` may change the parameters first; an image that it puts there stays
    /// its owner's.
    RasterPort(int width, int height, const Setup& setup = {}, UDIPORT_TYPE type = UDIPORT_RIP);
    RasterPort(const RasterPort&) = delete;
    RasterPort& operator=(const RasterPort&) = delete;
    /// Frees all that the port has delivered.
    ~RasterPort();

    /// The handle of the chain; null when no port could be made, and after `Finish`.
    IUDI* get() const { return m_port.get(); }
    operator IUDI*() const { return get(); }
    IUDI& operator*() const { return *m_port; }
    IUDI* operator->() const { return get(); }

    /// The raster port itself, for what is to reach it past all filters.
    IUDI& BackEnd() const { return *m_port->GetBottomPort(); }

    const UDI_LAYER_RIP& Params() const { return m_params; }

    /// Destroys the port, if it is still there, and answers the image that it delivered.
    const _RIMAGE* Finish();
    /// That image with its alpha.
    Picture Result();
    /// The colours of the working image now, without ending the port. After `Finish`, the result.
    Picture Pixels();

private:
    UDI_LAYER_RIP m_params;
    udi::PortPtr m_port;
};

}  // namespace support
