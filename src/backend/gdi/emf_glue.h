// The back end that records an enhanced metafile: curves as Bézier paths, outlines as pens, clips as clip paths.
#pragma once

#include "backend/gdi/display_glue.h"

// Adapts the display back end to a port that reports itself as UDIPORT_EMF. Effect queries,
// requests and messages enter through the overridden entry points, while fills and lines arrive as
// point arrays, the curves with node types beside them. The private handlers each take one payload
// type where they need data, and the path helpers work on a vek::PathView. Behaviour not
// overridden here is inherited from CDisplayGlue.
class CEMFGlue : public CDisplayGlue {
public:
    explicit CEMFGlue(TOV_GRAPHICSTATE* state);

    using CDisplayGlue::ObjectConductor;
    using CDisplayGlue::PolyCurveFill;
    using CDisplayGlue::PolyFill;
    using CDisplayGlue::Request;
    int CanDoEffect(uint32_t effect, void* argument) override;
    // An override hides the base's other overloads of the same name, so the using-declaration
    // above is what keeps them callable on this class.
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_EMF; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count, const TOV_FILL* fill,
                         const tagRECT* box) override;

private:
    UDI_RC HandleEmf(UDIMSG_TYPE id, void* payload);
    UDI_RC OnEmfPolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC OnEmfPushClip(const UDI_CLIPPINGREGION& clip);
    UDI_RC OnEmfPopClip();
    UDI_RC OnEmfDrawChars(const UDI_DRAWCHARS& run);
    UDI_RC OnEmfPlayMetaFile(const UDI_METAFILE& metafile);
    /// Gathers the path into the context's path, in device units.
    bool BuildEMFPath(vek::PathView path);
    HPEN CreateEMFOutlinePen(const TOV_OUTLINE& outline) const;
    UDI_RC Stroke(vek::PathView path, const TOV_OUTLINE& outline);

    int m_clipPushes = 0;
};
