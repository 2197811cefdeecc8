// The message records: for each message id that a file carries, how its payload is framed and laid out.
//
// One table serves the writer and the player, and each payload type has one form that both directions follow.
#pragma once

#include <cstdint>
#include <optional>

#include "displaylist/tagged/model_forms.h"
#include "displaylist/tagged/paragraph_forms.h"
#include "displaylist/tagged/shape_forms.h"
#include "displaylist/tagged/structure_forms.h"
#include "displaylist/tagged/text_forms.h"
#include "vekgfx/core/clipping_region.h"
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
#include "vekgfx/port/modes.h"
#include "vekgfx/port/region.h"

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
/// The file keeps a rectangle region's edges as top, left, bottom, right.
template <class Io>
void RegionForm(Io& io, UDIRGN& region) {
    io.Tag(0, [&] {
        auto kind = static_cast<uint32_t>(region.kind);
        io.Value(kind);
        region.kind = static_cast<UDIRGN::Kind>(kind);
        switch (region.kind) {
            case UDIRGN::Kind::XRange:
            case UDIRGN::Kind::YRange:
                io.Tag(0, [&] { io.Value(region.range.low), io.Value(region.range.high); });
                break;
            case UDIRGN::Kind::Rectangle:
                io.Tag(0, [&] {
                    io.Value(region.rect.top), io.Value(region.rect.left);
                    io.Value(region.rect.bottom), io.Value(region.rect.right);
                });
                break;
            case UDIRGN::Kind::Path:
                io.Tag(0, [&] {
                    io.Value(region.path.count);
                    const tagPOINT* points = region.path.points;
                    const NODETYPE* types = region.path.nodeTypes;
                    io.Array(region.path.count, points);
                    io.Array(region.path.count, types);
                    region.path.points = const_cast<tagPOINT*>(points);
                    region.path.nodeTypes = const_cast<NODETYPE*>(types);
                });
                break;
            default: break;
        }
    });
}

/// A path region that a file gives a count without its points is no region: receivers read as many as it says.
inline bool IsWhole(const UDIRGN& region) {
    return region.kind != UDIRGN::Kind::Path || region.path.count == 0 || (region.path.points && region.path.nodeTypes);
}

/// A loaded region starts with emulation allowed; the older tag, when the file has it, gives the stored flag.
template <class Io>
void PayloadForm(Io& io, UDI_CLIPPINGREGION& clip) {
    if constexpr (Io::kLoading)
        clip.allowEmulation = 1;
    io.Tag(1, [&] {
        auto aliasing = static_cast<uint32_t>(clip.aliasing);
        io.Value(aliasing);
        clip.aliasing = static_cast<UDICLIPALIASING>(aliasing);
    });
    io.Tag(0, [&] {
        io.OptionalRegion(clip.region);
        auto mode = static_cast<uint32_t>(clip.mode);
        io.Value(mode);
        clip.mode = static_cast<UDICLIPMODE>(mode);
        io.Value(clip.allowEmulation), io.Value(clip.tag), io.Value(clip.level);
    });
}

template <class Io>
void PayloadForm(Io& io, UDX_MAP_MODE& mapping) {
    io.Tag(0, [&] {
        io.Value(mapping.logicalOrigin), io.Value(mapping.logicalExtent);
        io.Value(mapping.deviceOrigin), io.Value(mapping.deviceExtent);
    });
}

template <class Io>
void PayloadForm(Io& io, UDIBeginPageStruct& page) {
    PageForm(io, page);
}

/// How a record carries what follows its message id.
enum class Framing : uint8_t {
    None,     ///< Two zero words.
    Value,    ///< The payload argument is a signed number, stored as a u32 and widened with its sign.
    Count,    ///< The payload argument is an unsigned number, stored as a u32.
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
