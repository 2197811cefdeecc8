#include "backend/gdi/create.h"

#include "backend/gdi/display_glue.h"

std::unique_ptr<IUDI> VekGfx::CreateGdiBackEnd(UDIPORT_TYPE type, void* params) {
    switch (type) {
        case UDIPORT_DISPLAY: return std::make_unique<CDisplayGlue>(static_cast<TOV_GRAPHICSTATE*>(params));
        default: return nullptr;
    }
}
