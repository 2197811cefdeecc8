// The callback port: the translation of messages into events.
#include "port/callback_port.h"

#include "port/send.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/text.h"

using namespace VekGfx;

namespace udi {
namespace {

// The `EventOf` overloads fill their events by position, so the order of the values must follow
// the order of the event's fields. `EmitRecord` picks the overload by the payload's type.
PolyCurveEvent EventOf(const UDI_POLYCURVE& c) {
    return {c.attrib, c.count, c.points, c.nodeTypes, c.bbox, c.bbox2};
}

RectangleEvent EventOf(const UDI_RECTANGLE& r) {
    return {r.attrib, r, r.bbox, r.bbox2};
}

EllipseEvent EventOf(const UDI_ELLIPSE& e) {
    return {e.attrib, e, e.bbox, e.bbox2};
}

// Both `UDIMSG_IMAGE` and `UDIMSG_POLYCURVEIMAGE` end up here and give the same `Image` event, so
// the callback cannot tell them apart by the id. The cast is explicit because braces refuse a
// narrowing conversion.
ImageEvent EventOf(const UDI_IMAGE& i) {
    return {i.attrib, i.imageRect, i.cropRect, i.bbox, i.matrix, static_cast<uint16_t>(i.kind), i.image, i.fileId};
}

MeshEvent EventOf(const UDI_MESHOBJECTDATA& m) {
    return {m.attrib, m.renderMesh, m.count, m.points, m.nodeTypes, m.bbox};
}

// Only the region and the mode are passed on; whether the sender allowed emulation is not
// reported.
ClipEvent EventOf(const UDI_CLIPPINGREGION& clip) {
    return {clip.region, clip.mode};
}

TextGroupEvent EventOf(const UDI_TEXTGROUP& group) {
    return {group.attrib, group.matrix, group.bbox};
}

// Shared by the text style and simple text events, so that both describe a font alike.
EventFont FontOf(const UDI_TEXTSTYLE& style) {
    return {style.fontId, style.fontStyle, style.size, style.angle};
}

TextStyleEvent EventOf(const UDI_TEXTSTYLE& style) {
    return {style.attrib, FontOf(style), style.features, style.glyphIndices};
}

// The event carries a single count, taken from the characters; the positions go along as a bare
// pointer without a length of their own.
DrawCharsEvent EventOf(const UDI_DRAWCHARS& run) {
    return {static_cast<uint32_t>(run.characters.size()), run.characters.data(), run.positions.data()};
}

SimpleTextEvent EventOf(const UDI_SIMPLETEXT& text) {
    const auto count = static_cast<uint32_t>(text.characters.size());
    return {text.attrib, FontOf(text), text.matrix, text.positions.data(), text.characters.data(), count, text.bbox};
}

// The first value is the address of the payload itself, so the callback can reach the whole frame
// record, but only while the message is being handled.
TextFrameEvent EventOf(const UDI_TEXTFRAME& f) {
    return {&f, f.height, f.width, f.matrix, f.verticalJustify, f.hostFlag, f.path, f.hostTexts};
}

CharactersEvent EventOf(const UDI_CHARACTERS& run) {
    return {run.characters, run.charInfoIndices, static_cast<uint32_t>(run.count), run.fitShifts};
}

ThumbnailEvent EventOf(const Thumbnail& thumbnail) {
    return {thumbnail.data, thumbnail.size};
}

// The mode is told by the event id alone, and the event has no data. A value outside the three
// known modes still yields an event, `FillModeUnknown`.
EventId FillModeEvent(UDIFILLMODE mode) {
    switch (mode) {
        case kFillModeAlternate: return EventId::FillModeAlternate;
        case kFillModeWinding: return EventId::FillModeWinding;
        case kFillModeHost: return EventId::FillModeHost;
        default: return EventId::FillModeUnknown;
    }
}

// A null name counts as unsupported, and case does not matter: "prc" passes as well as "PRC".
bool IsSupportedModelFormat(const char16_t* name) {
    return name && vek::EqualsNoCase(name, u"PRC");
}

}  // namespace

// `argument` is read only for the 3D model effect, where it must be null or a zero-terminated
// UTF-16 format name. For other effects the answer depends on the id alone: 0 for containers and
// host rendering, 1 for the rest.
int CXUDI::CanDoEffect(uint32_t effect, void* argument) {
    if (effect == kEffectModel3D)
        return IsSupportedModelFormat(static_cast<const char16_t*>(argument));
    return effect != UDIEFFECT_CONTAINER && effect != kEffectHostRendering;
}

// Each rectangle counts as visible, so a sender that asks first has no reason to leave an object
// out of the event stream.
int64_t CXUDI::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case UDIREQ_RECTVISIBLE: return 1;
        case UDIREQ_MUSTPREPROCESSLENS: return 0;
        default: return CUDIGlue::Request(id, a, b);
    }
}

UDI_RC CXUDI::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    // These two messages go to the base alone and raise no event.
    if (id == UDIMSG_SETCALLBACKDATA || id == UDIMSG_DRAWBELOWITEMCALLBACK)
        return CUDIGlue::ObjectConductor(id, payload);
    // The port goes on answering for these settings, so it keeps them as well as reporting them.
    if (id == UDIMSG_SETSOURCECOLORCONTEXT || id == UDIMSG_SETDRAWMODE || id == UDIMSG_SETFILLMODE)
        CUDIGlue::ObjectConductor(id, payload);
    // The base's answer to the settings above is dropped; the sender gets the answer of the
    // translation.
    return Translate(id, payload);
}

// Messages that need no conversion hand their payload over as it is, null included. Those with an
// `EventOf` overload are repacked first and refuse a null payload. Closing messages emit an id
// without data.
UDI_RC CXUDI::Translate(UDIMSG_TYPE id, void* payload) {
    using enum EventId;
    switch (id) {
        case UDIMSG_BEGINDOCUMENT: return Emit(BeginDocument, payload);
        case UDIMSG_BEGINPAGE: return Dispatch<UDIMSG_BEGINPAGE>(payload, this, &CXUDI::OnBeginPage);
        case UDIMSG_ENDPAGE: return Emit(EndPage);
        case UDIMSG_BEGINGROUP: return Emit(BeginGroup, payload);
        case UDIMSG_ENDGROUP: return Emit(EndGroup);
        case UDIMSG_BEGINOBJECT: return Emit(BeginObject, payload);
        case UDIMSG_ENDOBJECT: return Emit(EndObject);
        case UDIMSG_THUMBNAIL: return EmitRecord<UDIMSG_THUMBNAIL>(EventId::Thumbnail, payload);
        case UDIMSG_PLAYWAVESOUND: return Emit(WaveSound);
        case UDIMSG_MODEL3D: return Emit(Model3D, payload);

        case UDIMSG_POLYCURVE: return EmitRecord<UDIMSG_POLYCURVE>(PolyCurve, payload);
        case UDIMSG_RECTANGLE: return EmitRecord<UDIMSG_RECTANGLE>(Rectangle, payload);
        case UDIMSG_ELLIPSE: return EmitRecord<UDIMSG_ELLIPSE>(Ellipse, payload);
        case UDIMSG_IMAGE: return EmitRecord<UDIMSG_IMAGE>(Image, payload);
        case UDIMSG_POLYCURVEIMAGE: return EmitRecord<UDIMSG_POLYCURVEIMAGE>(Image, payload);
        case UDIMSG_MESHOBJECT: return EmitRecord<UDIMSG_MESHOBJECT>(Mesh, payload);

        case UDIMSG_ADDCLIPPINGREGION: return EmitRecord<UDIMSG_ADDCLIPPINGREGION>(AddClip, payload);
        case UDIMSG_REMOVELASTCLIPPINGREGION: return Emit(RemoveLastClip);
        case UDIMSG_CLEARCLIPPING: return Emit(ClearClipping);
        case UDIMSG_PUSHMAPPINGMODE: return Dispatch<UDIMSG_PUSHMAPPINGMODE>(payload, this, &CXUDI::OnPushMapping);
        case UDIMSG_POPMAPPINGMODE: return Emit(PopMapping);
        case UDIMSG_PUSHTINT: return Emit(PushTint, payload);
        case UDIMSG_POPTINT: return Emit(PopTint);
        case UDIMSG_SETFILLMODE: return Emit(FillModeEvent(PayloadOf<UDIMSG_SETFILLMODE>(payload)));

        case UDIMSG_BEGINTEXTOBJECT: return Emit(BeginTextObject, payload);
        case UDIMSG_ENDTEXTOBJECT: return Emit(EndTextObject);
        case UDIMSG_BEGINTEXTGROUP: return EmitRecord<UDIMSG_BEGINTEXTGROUP>(BeginTextGroup, payload);
        case UDIMSG_ENDTEXTGROUP: return Emit(EndTextGroup);
        case UDIMSG_SETTEXTSTYLE: return EmitRecord<UDIMSG_SETTEXTSTYLE>(TextStyle, payload);
        case UDIMSG_DRAWCHARS: return EmitRecord<UDIMSG_DRAWCHARS>(DrawChars, payload);
        case UDIMSG_SIMPLETEXT: return EmitRecord<UDIMSG_SIMPLETEXT>(SimpleText, payload);
        case UDIMSG_BEGINTEXTSTREAM: return Emit(BeginTextStream, payload);
        case UDIMSG_ENDTEXTSTREAM: return Emit(EndTextStream);
        case UDIMSG_TEXTFRAME: return EmitRecord<UDIMSG_TEXTFRAME>(TextFrame, payload);
        case UDIMSG_BEGINPARAGRAPH: return Emit(BeginParagraph, payload);
        case UDIMSG_ENDPARAGRAPH: return Emit(EndParagraph);
        case UDIMSG_CHARINFO: return Emit(CharInfo, payload);
        case UDIMSG_CHARACTERS: return EmitRecord<UDIMSG_CHARACTERS>(Characters, payload);
        // A message without a case of its own still reaches the callback, wrapped with its id, so
        // a new message type is reported even before it gets a case here.
        default: return OnOther(id, payload);
    }
}

// The events emitted by this class all pass through here, so an override sees the whole stream.
// Without a callback the event is dropped and the answer stays `UDIRC_OK`; whatever the callback
// may return is ignored.
UDI_RC CXUDI::DispatchEvent(XUDI_EVENT* event) {
    if (m_params.callback)
        m_params.callback(event, m_params.userData);
    return UDIRC_OK;
}

// The event lives on this stack frame, so a callback must copy what it wants to keep beyond the
// call.
UDI_RC CXUDI::Emit(EventId id, void* data) {
    XUDI_EVENT event{data, id};
    return DispatchEvent(&event);
}

// The null check must come before the payload is dereferenced. The record is a local that lasts
// until `Emit` returns: a `UDIMSG_RECTANGLE` becomes a `RectangleEvent` here, the callback sees
// its address as the event's data, and then it is gone.
template <UDIMSG_TYPE Message>
UDI_RC CXUDI::EmitRecord(EventId id, void* payload) {
    if (!payload)
        return UDIRC_BADPARAM;
    auto record = EventOf(*PayloadOf<Message>(payload));
    return Emit(id, &record);
}

// A page with a fill is reported as `Other` with the id `UDIMSG_BEGINPAGE`, one without as
// `BeginPage`. A null page takes the second way and gives an event with null data.
UDI_RC CXUDI::OnBeginPage(UDIBeginPageStruct* page) {
    return page && page->fill ? OnOther(UDIMSG_BEGINPAGE, page) : Emit(EventId::BeginPage, page);
}

// Both rectangles are copied into the event, so the two pointers are checked first. If either is
// missing, no event goes out, yet a later `UDIMSG_POPMAPPINGMODE` would still be reported.
UDI_RC CXUDI::OnPushMapping(const UDI_MAPPINGMODE& mapping) {
    if (!mapping.logical || !mapping.target)
        return UDIRC_BADPARAM;
    MappingEvent record{*mapping.logical, *mapping.target};
    return Emit(EventId::PushMapping, &record);
}

// The payload is passed on untouched and unchecked, so the callback has to interpret it by the
// message id beside it, and must expect null.
UDI_RC CXUDI::OnOther(UDIMSG_TYPE id, void* payload) {
    OtherEvent record{id, payload};
    return Emit(EventId::Other, &record);
}

}  // namespace udi
