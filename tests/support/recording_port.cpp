// The recording ports: what is kept of each payload, and how a script is followed.
#include "support/recording_port.h"

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/text.h"

namespace support {
namespace {

// Copies `value` if there is one. Null leaves `kept` as it was, so a later source replaces an
// earlier one only when it has something to offer.
template <typename Value>
void Keep(std::optional<Value>& kept, const Value* value) {
    if (value)
        kept.emplace(*value);
}

// Copies both arrays, because the view points into a payload that need not outlive the call.
void KeepPath(RecordedMessage& message, vek::PathView path) {
    message.points.assign(path.points.begin(), path.points.end());
    message.nodeTypes.assign(path.types.begin(), path.types.end());
}

void KeepBundle(RecordedMessage& message, const DISPATTRIB* bundle) {
    Keep(message.fill, SimpleFillOrNull(bundle));
    Keep(message.outline, SimpleOutlineOrNull(bundle));
    Keep(message.lens, SimpleLensOrNull(bundle));
}

/// Keeps whichever of the usual members a record has.
template <typename Record>
void KeepRecord(RecordedMessage& message, const void* payload) {
    // The cast is unchecked: `Record` must be the type that the sender uses for this message id.
    const Record& record = *static_cast<const Record*>(payload);
    // Each test is made at compile time, and the branch for a member that `Record` lacks is
    // discarded. One template can therefore serve records of quite different shapes.
    if constexpr (requires { record.attrib; })
        KeepBundle(message, record.attrib);
    if constexpr (requires { record.bbox; })
        Keep(message.box, record.bbox);
    if constexpr (requires { record.bbox2; })
        Keep(message.box2, record.bbox2);
    if constexpr (requires { record.matrix; })
        Keep(message.matrix, record.matrix);
    // This runs after the bundle, so a record with both an `attrib` and a non-null `fill` of its
    // own ends up with the latter. The outline and lens below follow the same rule.
    if constexpr (requires { record.fill; })
        Keep(message.fill, record.fill);
    if constexpr (requires { record.outline; })
        Keep(message.outline, record.outline);
    // The lens is a value inside the record rather than a pointer, so for such records it is
    // always kept.
    if constexpr (requires { record.lens; })
        Keep(message.lens, &record.lens);
    if constexpr (requires { record.Path(); })
        KeepPath(message, record.Path());
    if constexpr (requires { record.positions; }) {
        // Positions share `points` with paths and replace whatever a path put there.
        message.points = record.positions;
        message.text = CGlbChar::GlbStrToWStr(record.characters);
    }
}

void KeepClip(RecordedMessage& message, const UDI_CLIPPINGREGION& clip) {
    // The mode is kept even when the message brings no region.
    message.clipMode = clip.mode;
    if (!clip.region)
        return;
    message.region = *clip.region;
    // The path is dropped from the copy and goes to `points` and `nodeTypes`, and only for a
    // region of kind Path. For other kinds those two stay empty.
    message.region->path = {};
    if (clip.region->kind == UDIRGN::Kind::Path)
        KeepPath(message, clip.region->path.View());
}

// The two rectangles borrow the general members: logical in `box`, target in `box2`.
void KeepMapping(RecordedMessage& message, const UDI_MAPPINGMODE& mapping) {
    Keep(message.box, mapping.logical);
    Keep(message.box2, mapping.target);
}

void KeepCharacters(RecordedMessage& message, const UDI_CHARACTERS& run) {
    // The count is signed. Without this test a negative one would turn into a huge size_t in the
    // cast.
    if (run.characters && run.count > 0)
        message.text = CGlbChar::GlbStrToWStr({run.characters, static_cast<size_t>(run.count)});
}

// Picks the payload's type from `message.id`, which must be set beforehand. Add a case only for an
// id whose non-zero payload is always a pointer to that type.
void KeepPayload(RecordedMessage& message, const void* payload) {
    switch (message.id) {
        case UDIMSG_POLYCURVE: return KeepRecord<UDI_POLYCURVE>(message, payload);
        case UDIMSG_RECTANGLE: return KeepRecord<UDI_RECTANGLE>(message, payload);
        case UDIMSG_ELLIPSE: return KeepRecord<UDI_ELLIPSE>(message, payload);
        case UDIMSG_STAR: return KeepRecord<UDI_STAR>(message, payload);
        case UDIMSG_CURVYGON: return KeepRecord<UDI_CURVYGON>(message, payload);
        case UDIMSG_MEGAGON: return KeepRecord<UDI_MEGAGON>(message, payload);
        case UDIMSG_BSPLINE: return KeepRecord<UDI_BSPLINE>(message, payload);
        case UDIMSG_IMAGE: return KeepRecord<UDI_IMAGE>(message, payload);
        case UDIMSG_POLYCURVEIMAGE: return KeepRecord<UDI_POLYCURVEIMAGE>(message, payload);
        case UDIMSG_MESHOBJECT: return KeepRecord<UDI_MESHOBJECTDATA>(message, payload);
        case UDIMSG_CLIPSHAPE: return KeepRecord<UDI_CLIP_SHAPE>(message, payload);
        case UDIMSG_BEGINFILL: return KeepRecord<UDI_FILL>(message, payload);
        case UDIMSG_BEGINOUTLINE: return KeepRecord<UDI_OUTLINE>(message, payload);
        case UDIMSG_BEGINGROUP:
        case UDIMSG_BEGINOBJECT: return KeepRecord<OBJECT_PROP>(message, payload);
        case UDIMSG_BEGINGROUPLENS: return KeepRecord<UDIGROUPLENS>(message, payload);
        case UDIMSG_BEGINTEXTOBJECT: return KeepRecord<UDITEXTINFO>(message, payload);
        case UDIMSG_BEGINTEXTGROUP: return KeepRecord<UDI_TEXTGROUP>(message, payload);
        case UDIMSG_SETTEXTSTYLE: return KeepRecord<UDI_TEXTSTYLE>(message, payload);
        case UDIMSG_DRAWCHARS: return KeepRecord<UDI_DRAWCHARS>(message, payload);
        case UDIMSG_SIMPLETEXT: return KeepRecord<UDI_SIMPLETEXT>(message, payload);
        case UDIMSG_CHARINFO: return KeepRecord<TOV_TXT_CharInfo>(message, payload);
        case UDIMSG_CHARACTERS: return KeepCharacters(message, *static_cast<const UDI_CHARACTERS*>(payload));
        // The matrix is kept as it was sent, whether it sets or adds; nothing is accumulated here.
        case UDIMSG_SETGLOBALTRANSFO:
        case UDIMSG_ADDGLOBALTRANSFO: return Keep(message.matrix, static_cast<const MATRIX*>(payload));
        case UDIMSG_SETMAPPINGMODE: return Keep(message.mapping, static_cast<const UDX_MAP_MODE*>(payload));
        case UDIMSG_PUSHMAPPINGMODE: return KeepMapping(message, *static_cast<const UDI_MAPPINGMODE*>(payload));
        case UDIMSG_ADDCLIPPINGREGION: return KeepClip(message, *static_cast<const UDI_CLIPPINGREGION*>(payload));
        // The payload may be a plain number here, so it is not dereferenced; `id` and `value` are
        // all that is kept.
        default: return;
    }
}

}  // namespace

std::vector<UDIMSG_TYPE> PortLog::Ids() const {
    std::vector<UDIMSG_TYPE> ids;
    for (const RecordedMessage& message : messages)
        ids.push_back(message.id);
    return ids;
}

// Returns copies in order of arrival, which stay usable after `Clear`.
std::vector<RecordedMessage> PortLog::Only(UDIMSG_TYPE id) const {
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& message : messages) {
        if (message.id == id)
            found.push_back(message);
    }
    return found;
}

// Forgets the three lists, but not `destroyCalls` or `deleted`, which describe the port's whole
// life.
void PortLog::Clear() {
    messages.clear();
    effectsAsked.clear();
    requestsAsked.clear();
}

// Shares the `effects` map with `Refuse`, so for any id the latest call decides.
PortScript& PortScript::Accept(std::initializer_list<uint32_t> ids) {
    for (const uint32_t id : ids)
        effects[id] = [](const void*) { return true; };
    return *this;
}

PortScript& PortScript::Refuse(std::initializer_list<uint32_t> ids) {
    for (const uint32_t id : ids)
        effects[id] = [](const void*) { return false; };
    return *this;
}

PortScript& PortScript::Answer(UDI_REQUEST_TYPE id, int64_t answer) {
    // Both arguments are ignored, so nothing is written through them; `AnswerWith` is for requests
    // that return data that way.
    requests[id] = [answer](void*, void*) { return answer; };
    return *this;
}

// Uses the same slot as `FailAt`: a later call of either for this id replaces the earlier rule.
PortScript& PortScript::Fail(UDIMSG_TYPE id, UDI_RC result) {
    results[id] = [result](void*) { return result; };
    return *this;
}

PortScript& PortScript::FailAt(UDIMSG_TYPE id, UDI_RC result, int occurrence) {
    // The counter lives in the stored closure and drops with each message of this id. With
    // `occurrence` 1 the first message finds 1 and gets nullopt, so it is handled as unscripted;
    // the second finds 0 and gets `result`; later ones find negative numbers and pass again.
    results[id] = [=](void*) mutable { return occurrence-- == 0 ? std::optional(result) : std::nullopt; };
    return *this;
}

template <typename Base>
Recording<Base>::~Recording() {
    // Tests can read this afterwards because they may hold their own share of the log.
    log->deleted = true;
}

template <typename Base>
int Recording<Base>::CanDoEffect(uint32_t effect, void* argument) {
    log->effectsAsked.push_back(effect);
    // An entry for this very effect comes first, then the blanket answer, and `Base` is asked only
    // when neither is set.
    if (const auto listed = script.effects.find(effect); listed != script.effects.end())
        return listed->second(argument);
    return script.everyEffect ? *script.everyEffect : Base::CanDoEffect(effect, argument);
}

template <typename Base>
int64_t Recording<Base>::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    // The question is logged before it is answered, so scripted requests appear too, though they
    // never reach `Base`.
    log->requestsAsked.push_back(id);
    const auto listed = script.requests.find(id);
    return listed != script.requests.end() ? listed->second(a, b) : Base::Request(id, a, b);
}

template <typename Base>
UDI_RC Recording<Base>::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    // The entry goes in before the callback and the forwarding, so messages sent from within
    // either of them come after it in the log.
    log->messages.push_back({.id = id, .value = reinterpret_cast<intptr_t>(payload)});
    if (payload)
        KeepPayload(log->messages.back(), payload);
    if (script.onMessage)
        script.onMessage(id, payload);

    // The script is looked up only after `onMessage` has run, so that callback can still decide
    // the result of the message it is seeing.
    const auto listed = script.results.find(id);
    const std::optional<UDI_RC> result = listed != script.results.end() ? listed->second(payload) : std::nullopt;
    // A scripted result ends the matter here: the message is not handed on. Otherwise the virtual
    // `Unscripted` lets a derived port choose its own default.
    return result ? *result : Unscripted(id, payload);
}

template <typename Base>
UDI_RC Recording<Base>::Destroy() {
    ++log->destroyCalls;
    // `Base` is destroyed even when the script wants a failure, and its own error takes
    // precedence. `destroyResult` shows only if `below` is UDIRC_OK.
    const UDI_RC below = Base::Destroy();
    return below != UDIRC_OK ? below : script.destroyResult;
}

// The member bodies are in this source file, so a further `Base` needs a line here and a matching
// extern declaration in the header.
template class Recording<IUDI>;
template class Recording<CUDIGlue>;

RecordingBackEnd::RecordingBackEnd(UDIPORT_TYPE type) : RecordingGlue(type) {
    script.everyEffect = true;
    // Listed effects outrank `everyEffect`, so these four are answered 0 while the rest are
    // claimed. A test can still turn one round with `Accept`.
    script.Refuse({kEffectNeedsTransformedShapes, kEffectOpacityInMask, kEffectNeedsMergeComposited,
                   kEffectNeedsDeviceNExpanded});
}

UDI_RC RecordingBackEnd::Unscripted(UDIMSG_TYPE id, void* payload) {
    // Messages that the glue must process in any case go to it, and their result is the glue's.
    // The others stop here and succeed.
    return ShouldUseDefaultEvenIfHandled(id) ? CUDIGlue::ObjectConductor(id, payload) : UDIRC_OK;
}

// Walks from `top` downwards until a port has no child, so the result holds at least the type of
// `top`.
std::vector<UDIPORT_TYPE> ChainOf(const IUDI& top) {
    std::vector<UDIPORT_TYPE> types;
    for (const IUDI* port = &top; port; port = port->GetChildPort())
        types.push_back(port->GetFilterType());
    return types;
}

}  // namespace support
