/*
 * Turns a port type into its back end. The untyped `params` is cast by that type alone, so the
 * caller must pass the matching record: wire frames take their own parameters, the others a
 * graphic state.
 */
#include "backend/gdi/create.h"

#include "backend/gdi/display_glue.h"
#include "backend/gdi/emf_glue.h"
#include "backend/gdi/wireframe_glue.h"
#include "backend/gdi/wmf_glue.h"

std::unique_ptr<IUDI> VekGfx::CreateGdiBackEnd(UDIPORT_TYPE type, void* params) {
    switch (type) {
        case UDIPORT_DISPLAY: return std::make_unique<CDisplayGlue>(static_cast<TOV_GRAPHICSTATE*>(params));
        case UDIPORT_EMF: return std::make_unique<CEMFGlue>(static_cast<TOV_GRAPHICSTATE*>(params));
        case UDIPORT_WMFDISPLAY:
        // Both metafile types share one class, which is told which of them it serves.
        case UDIPORT_WMF: return std::make_unique<CWMFGlue>(static_cast<TOV_GRAPHICSTATE*>(params), type);
        case UDIPORT_WIREFRAME:
            return std::make_unique<CUDXToWireFrame>(static_cast<const UDI_WIREFRAME_PORT_PARAM*>(params));
        default: return nullptr;
    }
}
