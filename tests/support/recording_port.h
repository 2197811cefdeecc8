// Ports for tests: they write down what reaches them, and answer as the test tells them to.
//
//     auto* backEnd = new RecordingBackEnd;                  // draws everything, and keeps it
//     backEnd->script.Refuse({kEffectClipStack}).FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 1);
//     const udi::PortPtr port(UDICreatePort(backEnd, {}));
//     ...
//     EXPECT_THAT(backEnd->log->Ids(), ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_POLYCURVE, UDIMSG_ENDGROUP));
//
// The log is shared, so a test may keep it beyond the port's life. These use only the exported interface.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/port/glue.h"
#include "vekgfx/port/region.h"

namespace support {

/// A message, with copies of the parts of its payload that tests usually look at. What it did not carry is empty.
/// For anything else, use `PortScript::onMessage`.
struct RecordedMessage {
    vek::PathView Path() const { return {points, nodeTypes}; }

    UDIMSG_TYPE id{};
    intptr_t value = 0;  ///< The payload argument itself: a number, 0, or an address that is no longer valid.

    /// The path of a poly-curve, clipped image, mesh, clip shape or path region; the positions of characters.
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> nodeTypes;
    std::optional<tagRECT> box;
    std::optional<tagRECT> box2;
    std::optional<MATRIX> matrix;

    /// The primary attributes of the payload's bundle.
    std::optional<TOV_FILL> fill;
    std::optional<TOV_OUTLINE> outline;
    std::optional<TOV_LENS> lens;

    std::optional<UDIRGN> region;  ///< Without its path, which is in `points`.
    UDICLIPMODE clipMode = kClipModeReplace;
    std::optional<UDX_MAP_MODE> mapping;
    std::u16string text;
};

struct PortLog {
    std::vector<UDIMSG_TYPE> Ids() const;
    std::vector<RecordedMessage> Only(UDIMSG_TYPE id) const;
    void Clear();

    std::vector<RecordedMessage> messages;
    std::vector<uint32_t> effectsAsked;
    std::vector<UDI_REQUEST_TYPE> requestsAsked;
    int destroyCalls = 0;
    bool deleted = false;
};

/// How a recording port answers. What the script leaves open is answered as the port's class describes.
struct PortScript {
    PortScript& Accept(std::initializer_list<uint32_t> ids);
    PortScript& Refuse(std::initializer_list<uint32_t> ids);
    PortScript& Answer(UDI_REQUEST_TYPE id, int64_t answer);

    /// Answers 1 and writes `value` through the request's first argument.
    template <typename Value>
    PortScript& AnswerWith(UDI_REQUEST_TYPE id, Value value) {
        requests[id] = [value](void* a, void*) {
            *static_cast<Value*>(a) = value;
            return int64_t{1};
        };
        return *this;
    }

    /// Answers every such message with `result`.
    PortScript& Fail(UDIMSG_TYPE id, UDI_RC result = UDIRC_FAILED);
    /// The same for only one of them, counted from 0 and from now.
    PortScript& FailAt(UDIMSG_TYPE id, UDI_RC result, int occurrence);

    std::optional<bool> everyEffect;  ///< The answer for effects that `effects` does not list.
    std::map<uint32_t, std::function<bool(const void* argument)>> effects;
    std::map<UDI_REQUEST_TYPE, std::function<int64_t(void* a, void* b)>> requests;
    std::map<UDIMSG_TYPE, std::function<std::optional<UDI_RC>(void* payload)>> results;
    /// Sees every message while its payload is alive.
    std::function<void(UDIMSG_TYPE id, void* payload)> onMessage;
    bool valid = true;
    UDI_RC destroyResult = UDIRC_OK;
};

/// Records each call, asks the script, and leaves the rest to `Base`.
template <typename Base>
class Recording : public Base {
public:
    explicit Recording(UDIPORT_TYPE type) : m_type(type) {}
    ~Recording() override;

    using Base::ObjectConductor;
    using Base::Request;

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDI_RC Destroy() override;
    bool IsPortValid() const override { return script.valid && Base::IsPortValid(); }
    UDIPORT_TYPE GetFilterType() const override { return m_type; }

    PortScript script;
    const std::shared_ptr<PortLog> log = std::make_shared<PortLog>();

protected:
    virtual UDI_RC Unscripted(UDIMSG_TYPE id, void* payload) { return Base::ObjectConductor(id, payload); }

private:
    UDIPORT_TYPE m_type;
};

extern template class Recording<IUDI>;
extern template class Recording<CUDIGlue>;

/// Passes everything on to its child.
using RecordingFilter = Recording<IUDI>;

/// Leaves everything to the glue, and claims no effect.
using RecordingGlue = Recording<CUDIGlue>;

/// Claims every effect and takes every message as it comes, with `UDIRC_OK`. It keeps the glue's modes, colour context
/// and callbacks, and records the one-colour primitives as the poly-curves that the glue makes of them. The effects
/// whose sense is turned round are answered 0.
class RecordingBackEnd : public RecordingGlue {
public:
    explicit RecordingBackEnd(UDIPORT_TYPE type = UDIPORT_GENERIC);

protected:
    UDI_RC Unscripted(UDIMSG_TYPE id, void* payload) override;
};

/// The types of `top` and of the ports below it.
std::vector<UDIPORT_TYPE> ChainOf(const IUDI& top);

}  // namespace support
