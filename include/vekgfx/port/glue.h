// The common base of the back ends.
#pragma once

#include <memory>
#include <vector>

#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/color/color_context.h"

struct DISPATTRIB;
struct UDI_COLORCONTEXT;
struct UDI_ELLIPSE;
struct UDI_MAPPINGMODE;
struct UDI_RECTANGLE;
struct UDI_SIMPLETEXT;
struct UDI_TEXTSTREAM;
struct UDIBeginPageStruct;

namespace ColorSystem {
class ColorConverter;
}

/// Keeps the state that every back end needs, and reduces what a back end must draw: rectangles, ellipses and the
/// one-colour primitives come back to the port as poly-curves, simple text as text groups, and mapping modes as
/// `UDIMSG_SETMAPPINGMODE`. Structure that needs no drawing is acknowledged.
///
/// A back end handles what it draws and calls this class for the rest. A copy has its own stack of mappings.
class VEKGFX_API CUDIGlue : public IUDI {
public:
    using IUDI::ObjectConductor;
    using IUDI::Request;

    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;

    // These first ask the port whether it can draw such a fill or outline. If not, the polygon forms answer
    // `UDIRC_NOTHANDLED` and the curve forms `UDIRC_OK`. A polygon of fewer than two points is not sent.

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

    ~CUDIGlue() override;

    /// The context of the last `UDIMSG_SETSOURCECOLORCONTEXT`.
    virtual const ColorSystem::ColorContext& GetOriginalSourceColorContext() const;
    /// The context in which the port draws; here the source context.
    virtual const ColorSystem::ColorContext& GetColorContext() const;

    // For back ends that manage colour; here they do nothing.

    virtual void SetOutputColorContext(const ColorSystem::ColorContext& context);
    virtual void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings);
    virtual void SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter);

    /// The messages that a back end must hand to this class even after handling them, to keep its state current.
    static bool ShouldUseDefaultEvenIfHandled(UDIMSG_TYPE id);

protected:
    CUDIGlue() = default;
    CUDIGlue(const CUDIGlue&) = default;
    CUDIGlue& operator=(const CUDIGlue&) = default;

    /// `UDIRC_FAILED` when the callback refuses; without a callback there is nothing to draw.
    UDI_RC OnDrawBelowItemCallback(HMEM__* item);
    UDI_RC OnDrawItemCallback(HMEM__* item);

    /// Sends one text object for each of the outline behind the fill, the fill and the outline in front.
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT& text);

    ColorSystem::ColorContext m_colorContext;
    UDIDRAWMODE m_drawMode = kDrawModeNormal;
    UDIFILLMODE m_fillMode = kFillModeAlternate;
    TOV_CALLBACK_DATA m_callbacks;

private:
    UDI_RC Handle(UDIMSG_TYPE id, void* payload);
    UDI_RC OnSetSourceColorContext(const UDI_COLORCONTEXT& source);
    UDI_RC OnSetCallbackData(const TOV_CALLBACK_DATA* callbacks);
    UDI_RC OnSetDrawMode(UDIDRAWMODE mode);
    UDI_RC OnSetFillMode(UDIFILLMODE mode);
    UDI_RC OnPushMappingMode(const UDI_MAPPINGMODE& mapping);
    UDI_RC OnPopMappingMode();
    UDI_RC OnRectangle(const UDI_RECTANGLE& rectangle);
    UDI_RC OnEllipse(const UDI_ELLIPSE& ellipse);
    UDI_RC OnBeginPage(const UDIBeginPageStruct* page);
    UDI_RC OnTextStream(const UDI_TEXTSTREAM* stream);
    UDI_RC CallBack(TOV_CALLBACK_DATA::DrawItem callback, HMEM__* item);

    std::vector<UDX_MAP_MODE> m_outerMappings;
};
