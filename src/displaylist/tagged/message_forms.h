// The message records: for each message id that a file carries, how its payload is framed and laid out.
//
// One table serves the writer and the player, and each payload type has one form that both directions follow.
#pragma once

#include <cstdint>
#include <optional>

#include "displaylist/tagged/shape_forms.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/payload/interactive.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/payload/technical.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/core/watermark.h"

namespace udi::tagged {

template <class Io>
void PayloadForm(Io& io, UDIBUTTONSOUND&) {
    io.Tag(0, [] {});
}
template <class Io>
void PayloadForm(Io& io, UDIGuidelineStruct& guide) {
    io.Tag(0, [&] { io.Value(guide.orientation), io.Value(guide.position); });
}
template <class Io>
void PayloadForm(Io& io, UDI_WRAPTEXT& wrap) {
    io.Tag(0, [&] { io.Value(wrap.wrapStyle), io.Value(wrap.distance); });
}
template <class Io>
void PayloadForm(Io& io, UDIStartBlendGroupStruct& group) {
    io.Tag(0, [&] { io.Value(group.stepCount); });
}
template <class Io>
void PayloadForm(Io& io, UDIBeginBlendEntityStruct& entity) {
    io.Tag(0, [&] { io.Value(entity.role); });
}
template <class Io>
void PayloadForm(Io& io, UDIACTIVEPAGEDATA& active) {
    io.Tag(0, [&] { io.Value(active.page); });
}
template <class Io>
void PayloadForm(Io& io, UDILINKGROUPOBJDATA& link) {
    io.Tag(0, [&] { io.Value(link.linkId); });
}
template <class Io>
void PayloadForm(Io& io, UDIRANGEKERNING& kerning) {
    io.Tag(0, [&] { io.Value(kerning.hostValue); });
}
/// The rectangle that a port writes back is not stored.
template <class Io>
void PayloadForm(Io& io, UDI_ENDTABLE& end) {
    io.Tag(0, [&] { io.Value(end.hostFlags[0]), io.Value(end.hostFlags[1]); });
}
template <class Io>
void PayloadForm(Io& io, UDI_DOC_PROPERTY& property) {
    io.Tag(0, [&] { io.WideString(property.name), io.WideString(property.value); });
}
template <class Io>
void PayloadForm(Io& io, UDI_COMPOBJECT& object) {
    io.Tag(0, [&] { io.WideString(object.className), io.WideString(object.content); });
}
/// The bundle is not stored.
template <class Io>
void PayloadForm(Io& io, UDITEXTINFO& info) {
    io.Tag(0, [&] {
        io.Value(info.textKind);
        auto hint = static_cast<uint32_t>(info.renderingHint);
        io.Value(hint);
        info.renderingHint = static_cast<UDITEXTINFO::Hint>(hint);
        io.Value(info.hostValue);
    });
}
template <class Io>
void PayloadForm(Io& io, UDI_CONNECTORLABEL& label) {
    io.Tag(0, [&] { io.String(label.label); });
}
/// The file keeps room for a second text, which stays empty.
template <class Io>
void PayloadForm(Io& io, UDI_WATERMARKENTITY& watermark) {
    io.Tag(0, [&] {
        io.String(watermark.url);
        std::u16string unused;
        io.String(unused);
        auto status = static_cast<uint32_t>(watermark.status);
        io.Value(status);
        watermark.status = static_cast<UDI_WATERMARKSTATUS>(status);
    });
}
template <class Io>
void PayloadForm(Io& io, UDI_FILL& fill) {
    io.Tag(0, [&] {
        io.OptionalFill(fill.fill);
        io.OptionalOutline(fill.outline);
        io.Optional(fill.bbox);
    });
}
template <class Io>
void PayloadForm(Io& io, UDI_OUTLINE& outline) {
    io.Tag(0, [&] {
        io.OptionalOutline(outline.outline);
        io.Value(outline.thin);
    });
}
template <class Io>
void PayloadForm(Io& io, UDI_MAPPINGMODE& mapping) {
    io.Tag(0, [&] { io.Optional(mapping.logical), io.Optional(mapping.target); });
}
template <class Io>
void PayloadForm(Io& io, UDI_CLIP_SHAPE& clip) {
    io.Tag(0, [&] {
        DataForm(io, static_cast<UDI_POLYCURVEDATA&>(clip));
        io.Value(clip.strokePosition), io.Value(clip.winding);
    });
}
/// The matrix that places the lens's fill is not stored.
template <class Io>
void PayloadForm(Io& io, UDIGROUPLENS& lens) {
    io.Tag(0, [&] { io.Lens(lens.lens); });
}
template <class Io>
void PayloadForm(Io& io, UDIBeginPageStruct& page) {
    PageForm(io, page);
}

/// How a record carries what follows its message id.
enum class Framing : uint8_t {
    None,     ///< Two zero words.
    Value,    ///< The payload argument is a number, stored as a u32.
    Payload,  ///< A presence byte, then the payload's form.
};

struct MessageForm {
    uint32_t id;
    Framing framing;
    /// Writes the presence byte and the form; null for the other framings.
    void (*save)(FormWriter& io, const void* payload) = nullptr;
    /// Reads them, and gives the payload that the frame now owns, or null for a presence byte of 0.
    void* (*load)(FormReader& io) = nullptr;
};

/// The form of `id`, or nothing when the file does not carry the message as a record of its own.
std::optional<MessageForm> FindMessageForm(uint32_t id);

}  // namespace udi::tagged
