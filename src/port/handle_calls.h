// What the flat calls share: sending one message to a handle without letting an exception out.
#pragma once

#include "port/send.h"
#include "vekgfx/port/state_calls.h"

namespace VekGfx {

template <UDIMSG_TYPE Id, typename... Payload>
UDI_RC SendToHandle(void* handle, const Payload&... payload) {
    return UDIObjectConductor(handle, Id, ToPayload<Id>(payload...));
}

}  // namespace VekGfx
