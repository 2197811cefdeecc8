// Chooses among the raster ports.
#include "backend/rip/create.h"

#include "backend/rip/layer_glue.h"
#include "backend/rip/separation_glue.h"
#include "backend/rip/wireframe_glue.h"

// Picks the raster port class for a port number and hands it the caller's parameter record; a null
// record or a number without a raster port gives null.
std::unique_ptr<IUDI> VekGfx::CreateRasterBackEnd(UDIPORT_TYPE type, void* params) {
    if (!params)
        return nullptr;
    switch (type) {
        case UDIPORT_RIP: return std::make_unique<CRIPGlue>(*static_cast<UDI_RIP_PORT_PARAM*>(params));
        // The untyped pointer must lead to exactly a UDI_LAYER_RIP here.
        case UDIPORT_RIPLAYER: return std::make_unique<CRIPLayerGlue>(*static_cast<UDI_LAYER_RIP*>(params));
        case UDIPORT_RIPSEPARATION: return std::make_unique<CRIPSepGlue>(*static_cast<UDI_RIP_PORT_PARAM*>(params));
        case UDIPORT_RIPWIREFRAME:
            return std::make_unique<CRIPWireframeGlue>(*static_cast<UDI_RIP_PORT_PARAM*>(params));
        default: return nullptr;
    }
}
