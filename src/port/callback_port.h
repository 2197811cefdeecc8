// The back end that draws nothing, but hands each message to one function of the caller as an event.
#pragma once

#include "vekgfx/port/events.h"
#include "vekgfx/port/glue.h"

namespace udi {

/// It claims nearly every effect, so that the caller sees the stream much as it was sent.
class CXUDI : public CUDIGlue {
public:
    explicit CXUDI(const XUDI_PORT_PARAM& params) : m_params(params) {}

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_CALLBACK; }

    /// Calls the callback, if there is one. Always `UDIRC_OK`.
    virtual UDI_RC DispatchEvent(XUDI_EVENT* event);

private:
    UDI_RC Translate(UDIMSG_TYPE id, void* payload);
    UDI_RC Emit(EventId id, void* data = nullptr);

    /// Emits the record that repeats the payload of `Message`; `UDIRC_BADPARAM` when that is missing.
    template <UDIMSG_TYPE Message>
    UDI_RC EmitRecord(EventId id, void* payload);

    UDI_RC OnBeginPage(UDIBeginPageStruct* page);
    UDI_RC OnPushMapping(const UDI_MAPPINGMODE& mapping);
    UDI_RC OnOther(UDIMSG_TYPE id, void* payload);

    XUDI_PORT_PARAM m_params;
};

}  // namespace udi
