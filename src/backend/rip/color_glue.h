// The colour raster port, which renders the stream into one image.
//
// It composes in a working image of its compositing model, and converts that into the record's format when it is
// destroyed. With transparency, primitives go into a coverage image first, through which colour and alpha are painted.
#pragma once

#include "backend/rip/bands.h"
#include "backend/rip/common_glue.h"
#include "backend/rip/destination.h"

struct GLASS_LENS;
struct RIPImagePlacement;
struct TOV_FOUNTAINFILL;

namespace udi {
struct AreaImageRequest;
}

class CRIPGlue : public CRIPCommonGlue {
public:
    using CRIPCommonGlue::ObjectConductor;
    using CRIPCommonGlue::Request;

    /// Invalid for a format or colour model that it cannot draw in, and when memory runs out.
    explicit CRIPGlue(UDI_RIP_PORT_PARAM& params) : CRIPGlue(params, Depth::Color) {}
    /// Delivers the picture into the record.
    ~CRIPGlue() override;

    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_RIP; }
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;

    /// With transparency, only the alpha is cleared.
    UDI_RC ClearDestination(const CLR_COLORSPEC& color) override;

protected:
    enum class Depth {
        Color,
        OneBit,  ///< A new black image of one bit is drawn into and delivered, whatever the record says.
    };

    CRIPGlue(UDI_RIP_PORT_PARAM& params, Depth depth);

    UDI_RC DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) override;
    UDI_RC DrawImage(const UDI_IMAGE& image) override;
    UDI_RC PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) override;
    void AttachClip() override;
    UDI_RC OnEndOutline() override;

    /// The fill, lens and marks of a shape. Outlines arrive as primitives.
    virtual UDI_RC DrawShape(const UDI_POLYCURVE& shape);

    /// Gives the port an alpha if it has none, and draws through coverage from now on.
    bool EnableTransparency();

    VekGfx::rip::DestinationFormat m_destination;
    vek::RasterPtr m_image;  ///< The working image, which may share the pixels of the caller's.
    vek::RasterPtr m_alpha;  ///< Null without transparency. It may share the pixels of the caller's.

private:
    bool ChooseFormats();
    vek::RasterPtr CreateWorkingImage(Depth depth) const;
    bool TakeCallersAlpha();
    vek::RasterPtr CreateBlankCoverage() const;
    void Deliver();
    int64_t AnswerAreaImage(udi::AreaImageRequest* request) const;

    /// Paints through the coverage image, and clears it again.
    bool PaintCoverage(const tagRECT& pixels, const CLR_COLORSPEC& color);

    UDI_RC DrawFill(const UDI_POLYCURVE& shape) override;
    UDI_RC DrawTintLensShape(vek::PathView path, const GLASS_LENS& lens);
    UDI_RC DrawFountain(vek::PathView path, const TOV_FOUNTAINFILL& fountain, const tagRECT& box);
    UDI_RC DrawPostScriptPlaceholder(vek::PathView path);
    /// Fills the part of `path` in `area` with what `render(buffer, band)` puts at the origin of the buffer.
    template <typename Render>
    UDI_RC DrawComplexFill(vek::PathView path, const tagRECT& area, const Render& render);

    ClrColorType m_compositingModel = ClrColorType::Invalid;
    _RIMAGE* m_callersImage = nullptr;  ///< Null when the port makes the image that it delivers.
    vek::RasterPtr m_coverage;  ///< All zero between drawings. Null: primitives go straight into the working image.
    VekGfx::rip::FillBands m_bands;
};
