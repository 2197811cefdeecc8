// The raster port that cuts an image out for every layer of the document.
//
// A layer starts by clearing the alpha, and at its end the area that it touched is copied. Layers inside a layer belong
// to that layer.
#pragma once

#include "backend/rip/color_glue.h"

struct UDIBeginLayerStruct;

class CRIPLayerGlue final : public CRIPGlue {
public:
    using CRIPGlue::ObjectConductor;

    explicit CRIPLayerGlue(UDI_LAYER_RIP& params);
    /// Converts the layer images into the record's format.
    ~CRIPLayerGlue() override;

    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_RIPLAYER; }
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;

private:
    UDI_RC DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) override;
    UDI_RC DrawShape(const UDI_POLYCURVE& shape) override;
    UDI_RC DrawImage(const UDI_IMAGE& image) override;
    UDI_RC PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) override;
    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group) override;

    UDI_RC OnBeginLayer(const UDIBeginLayerStruct* layer);
    UDI_RC OnEndLayer();
    void Touch(const tagRECT& logical);
    bool KeepBackground();
    vek::RasterPtr CutOut(const tagRECT& pixels) const;
    void AddLayer(vek::RasterPtr image, const tagRECT& pixels, std::u16string name);

    UDI_LAYER_RIP& m_layers;
    uint32_t m_depth = 0;
    bool m_hadLayer = false;

    // Of the outermost open layer.
    std::u16string m_name;
    tagRECT m_touched = vek::kEmptyRRect;  ///< In pixels.
};
