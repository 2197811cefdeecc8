// The back end that records a classic metafile: no curves, paths or clip paths, and at most 32767 points a polygon.
#pragma once

#include <cstdint>

#include "backend/gdi/display_glue.h"

class CWMFGlue : public CDisplayGlue {
public:
    /// Type 6 reads its object limit from the preferences; type 2 has none.
    CWMFGlue(TOV_GRAPHICSTATE* state, UDIPORT_TYPE type);

    using CDisplayGlue::ObjectConductor;
    using CDisplayGlue::PolyCurveFill;
    using CDisplayGlue::PolyFill;
    using CDisplayGlue::Request;
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return m_type; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    /// Draws the outline with a pen as polylines of at most 16000 points.
    virtual UDI_RC PolyCurveOutline(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                    const TOV_OUTLINE& outline);

    /// Writes a filled shape as polygons with the selected brush, in pieces when one record cannot hold it.
    bool WMFPolyPolygonFill(const tagPOINT* points, const NODETYPE* types, uint32_t count);

private:
    UDI_RC HandleWmf(UDIMSG_TYPE id, void* payload);
    UDI_RC OnWmfPolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC OnWmfImage(const UDI_IMAGE& image);
    UDI_RC WMFDrawChars(const UDI_DRAWCHARS& run);
    UDI_RC OnWmfPlayEnhMetaFile(const UDI_METAFILE& metafile);
    bool WritePolygons(const VekCrv::Polycurve& flattened);

    UDIPORT_TYPE m_type;
    uint32_t m_objectLimit = 0;
    uint32_t m_objectCount = 0;
};
