// The colour-correction filter: converts the stream from the document's colour context into that of the ports below.
#pragma once

#include <memory>

#include "vekgfx/image/handle.h"
#include "vekgfx/port/udi.h"

struct UDI_COLORCONTEXT;
struct UDI_MESHOBJECTDATA;

/// While the two contexts agree it has no converter, and passes on the very records that it is given.
class CColorCorrectionFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_COLORCORRECTION; }

private:
    UDI_RC OnSetColorContexts(const UDI_COLORCONTEXT& source);
    void ChooseConverter(const ColorSystem::ColorContext& source);

    /// Sends a converted copy of the payload; `UDIRC_NOTHANDLED` for one that has nothing to convert.
    UDI_RC FilterMessage(UDIMSG_TYPE id, void* payload);
    template <UDIMSG_TYPE Id>
    UDI_RC SendConverted(void* payload);
    template <UDIMSG_TYPE Id, typename Owner>
    UDI_RC SendWithImage(void* payload, UDIIMG* Owner::*image);
    UDI_RC SendMesh(const UDI_MESHOBJECTDATA& mesh);

    std::shared_ptr<ColorSystem::ColorConverter> m_converter;
    bool m_enabled = true;
    bool m_dropsIdleLenses = false;
};
