// The silhouette port, which keeps in a one-bit image where the compositing filter still has pixels to show.
//
// The image starts clear. `DrawRasterSilhouette` sets the bits under an image that was composited off screen, and
// whatever the port is sent clears them again, since it has reached the device. The application port makes this port
// itself; the factory does not.
#pragma once

#include "backend/rip/color_glue.h"

class CShadowRIPGlue final : public CRIPGlue {
public:
    /// The record receives a new one-bit image, whatever its format. An image of the caller's only gives the size.
    explicit CShadowRIPGlue(UDI_RIP_PORT_PARAM& params) : CRIPGlue(params, Depth::OneBit) {}

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ClearDestination(const CLR_COLORSPEC& color) override;

    /// Sets the bits under all that the mask of `image` shows at all, within the clip of the last image or shape with a
    /// bitmap lens. The placement is that of a `UDI_IMAGE`. `UDIRC_FAILED` for a handle without a picture.
    UDI_RC DrawRasterSilhouette(UDIIMG* image, tagRECT* imageRect, MATRIX* matrix, tagRECT* cropRect);

private:
    UDI_RC DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) override;
    UDI_RC DrawShape(const UDI_POLYCURVE& shape) override;
    UDI_RC DrawImage(const UDI_IMAGE& image) override;
    UDI_RC PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) override;
    R_IMG_ENUM GetClipImageType() const override { return kRasterMono; }

    /// Draws a picture of the size of `raster` in one colour, through a one-bit `mask` or none.
    UDI_RC DrawFootprint(const _RIMAGE* raster, const _RIMAGE* mask, const RIPImagePlacement& placement,
                         const CLR_COLORSPEC& color);
    bool TakeClipSnapshot();

    RasterClip m_clipSnapshot;
};
