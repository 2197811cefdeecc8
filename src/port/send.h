// Sending and receiving messages by type.
//
// Several payloads have more than one base, so a `void*` is right only when made from exactly the type that the
// message names. These helpers see to that, and refuse a record that does not go with the id.
//
//     Send(port, shape);                          // the id follows from the record
//     Send<UDIMSG_BEGINGROUP>(port, properties);  // a record, a pointer that may be null, a value or nothing
//     SendDown<UDIMSG_IMAGE>(*this, changedCopy); // from a filter to its child, if it has one
//
//     case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &CMyPort::OnPolyCurve);
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "port/message_traits.h"
#include "vekgfx/port/udi.h"

namespace VekGfx {

/// The type of the number that a message carries in place of a pointer.
template <UDIMSG_TYPE Id>
using ValueType = typename PayloadType<Id>::Type;

template <UDIMSG_TYPE Id>
inline constexpr bool kCarriesValue =
    std::is_same_v<PayloadType<Id>, Value<int32_t>> || std::is_same_v<PayloadType<Id>, Value<UDIDRAWMODE>> ||
    std::is_same_v<PayloadType<Id>, Value<UDIFILLMODE>>;

template <UDIMSG_TYPE Id>
concept CarriesRecord = !kCarriesValue<Id> && !std::is_same_v<PayloadType<Id>, NoPayload>;

/// A number as a pointer argument of a message or request, and back.
inline void* NumberToPointer(intptr_t number) {
    return reinterpret_cast<void*>(number);
}
inline int32_t PointerToNumber(const void* pointer) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer));
}

// The payload argument of message `Id`. Receivers write only to the fields that a record sets aside for them.

template <UDIMSG_TYPE Id>
void* ToPayload() {
    return nullptr;
}

template <UDIMSG_TYPE Id>
requires CarriesRecord<Id>
void* ToPayload(const PayloadType<Id>* record) {
    return static_cast<void*>(const_cast<PayloadType<Id>*>(record));
}

template <UDIMSG_TYPE Id>
requires CarriesRecord<Id>
void* ToPayload(const PayloadType<Id>& record) {
    return ToPayload<Id>(&record);
}

template <UDIMSG_TYPE Id>
requires kCarriesValue<Id>
void* ToPayload(ValueType<Id> value) {
    return NumberToPointer(value);
}

/// What message `Id` carries: a pointer to its record, which may be null, or its value.
template <UDIMSG_TYPE Id>
auto PayloadOf(void* payload) {
    if constexpr (kCarriesValue<Id>) {
        return static_cast<ValueType<Id>>(PointerToNumber(payload));
    } else {
        static_assert(CarriesRecord<Id>, "This message carries nothing.");
        return static_cast<PayloadType<Id>*>(payload);
    }
}

template <UDIMSG_TYPE Id, typename... Payload>
UDI_RC Send(IUDI& port, const Payload&... payload) {
    return port.ObjectConductor(Id, ToPayload<Id>(payload...));
}

/// Sends to the child of `port`; `UDIRC_NOTHANDLED` without one.
template <UDIMSG_TYPE Id, typename... Payload>
UDI_RC SendDown(IUDI& port, const Payload&... payload) {
    return port.IUDI::ObjectConductor(Id, ToPayload<Id>(payload...));
}

// The drawing payloads name their own message.
#define VEKGFX_SEND(id)                                                 \
    inline UDI_RC Send(IUDI& port, const PayloadType<id>& record) {     \
        return Send<id>(port, &record);                                 \
    }                                                                   \
    inline UDI_RC SendDown(IUDI& port, const PayloadType<id>& record) { \
        return SendDown<id>(port, &record);                             \
    }

VEKGFX_SEND(UDIMSG_POLYCURVE)
VEKGFX_SEND(UDIMSG_RECTANGLE)
VEKGFX_SEND(UDIMSG_ELLIPSE)
VEKGFX_SEND(UDIMSG_STAR)
VEKGFX_SEND(UDIMSG_CURVYGON)
VEKGFX_SEND(UDIMSG_MEGAGON)
VEKGFX_SEND(UDIMSG_BSPLINE)
VEKGFX_SEND(UDIMSG_IMAGE)
VEKGFX_SEND(UDIMSG_POLYCURVEIMAGE)
VEKGFX_SEND(UDIMSG_MESHOBJECT)
VEKGFX_SEND(UDIMSG_CLIPSHAPE)
VEKGFX_SEND(UDIMSG_SETTEXTSTYLE)
VEKGFX_SEND(UDIMSG_DRAWCHARS)
VEKGFX_SEND(UDIMSG_SIMPLETEXT)

#undef VEKGFX_SEND

/// Calls a port's handler with the payload of message `Id`. A handler that takes a reference needs the record, and
/// is spared a missing one: that answers `UDIRC_BADPARAM`. Others take a pointer that may be null, or the value.
template <UDIMSG_TYPE Id, typename Port, typename Owner, typename Argument>
UDI_RC Dispatch(void* payload, Port* port, UDI_RC (Owner::*handler)(Argument)) {
    const auto content = PayloadOf<Id>(payload);
    if constexpr (std::is_reference_v<Argument>)
        return content ? (port->*handler)(*content) : UDIRC_BADPARAM;
    else
        return (port->*handler)(content);
}

/// Keeps the first failure of several steps that all have to run.
class FirstFailure {
public:
    void Note(UDI_RC result) {
        if (!IsFailure(m_result))
            m_result = result;
    }

    /// That failure; without one the last result, and `UDIRC_OK` before the first.
    UDI_RC result() const { return m_result; }

private:
    UDI_RC m_result = UDIRC_OK;
};

}  // namespace VekGfx
