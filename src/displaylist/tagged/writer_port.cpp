// Recording the port stream: the dispatch of messages to records, pages, shapes and the directory.
#include "displaylist/tagged/writer_port.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/preferences.h"
#include "displaylist/tagged/color_forms.h"
#include "displaylist/tagged/format.h"
#include "displaylist/tagged/message_forms.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/fill/mirrored_tiles.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/request_id.h"
#include "vekplatform/host/product.h"

namespace udi::tagged {

namespace {

/// The form of a message that the table holds. Only a table without it could throw, and the record then fails.
MessageForm FormOf(UDIMSG_TYPE id) {
    const std::optional<MessageForm> form = FindMessageForm(id);
    if (!form)
        throw UDIRC_BADPARAM;
    return *form;
}

/// A set of message ids, as one bit for each, since every message asks several of them.
class MessageSet {
public:
    constexpr MessageSet(std::initializer_list<uint32_t> ids) {
        // Id 77 lands in word 1, bit 13. Ids must stay below 256: in a constexpr set a larger one
        // would index past the array and fail to compile.
        for (const uint32_t id : ids)
            m_bits[id / 64] |= uint64_t{1} << (id % 64);
    }

    constexpr bool Has(UDIMSG_TYPE id) const {
        const auto value = static_cast<uint32_t>(id);
        // The range test comes first, so an id of 256 or more is simply not in the set and never
        // indexes the array.
        return value < 64 * m_bits.size() && (m_bits[value / 64] >> (value % 64) & 1) != 0;
    }

private:
    std::array<uint64_t, 4> m_bits{};
};

// Id 37 is in this set and in the next one, so that message sets both the text and the graphics
// flag.
constexpr MessageSet kTextMessages{37, 49, 62, 77, 79, 101, 103, 114, 115, 116, 118, 121};
constexpr MessageSet kGraphicMessages{3, 13, 16, 17, 18, 27, 35, 37, 51, 52, 73, 89, 90, 91, 92, 93, 94, 136};

// Record casts the payload of these messages to UDI_SHAPE, so an id may be added only if its
// payload derives from that type.
bool IsShapeMessage(UDIMSG_TYPE id) {
    switch (id) {
        case UDIMSG_STAR:
        case UDIMSG_CURVYGON:
        case UDIMSG_MEGAGON:
        case UDIMSG_BSPLINE:
        case UDIMSG_POLYCURVE:
        case UDIMSG_RECTANGLE:
        case UDIMSG_ELLIPSE: return true;
        default: return false;
    }
}

/// Whether a port above `port` takes visual effects apart for the ports below.
bool IsBelowVisualFilter(const IUDI& port) {
    // The walk starts at the parent, so the port's own type does not count.
    for (const IUDI* above = port.GetParentPort(); above; above = above->GetParentPort()) {
        if (above->GetFilterType() == UDIPORT_VISUAL)
            return true;
    }
    return false;
}

/// Messages that have no record and need none: they only concern the live chain.
constexpr MessageSet kIgnoredMessages{46,  48,  54,  55,  65,  66,  123, 124, 125, 137,
                                      138, 139, 140, 141, 147, 148, 149, 150, 151, 152};

constexpr uint32_t kEffectRenderOutline = 17;

constexpr MessageSet kMessagesNeedingPayload{101, 113, 115, 122, 143};

}  // namespace

// Writes the file's opening: reserved indexes, an uncompressed title block, then the first scope.
// A failure marks the archive as failed instead of leaving the constructor, and Destroy reports
// it.
CBUDI64Glue::CBUDI64Glue(const UDI_BUDI_PORT_PARAM& params) : m_params(params) {
    m_io = std::make_unique<CompressIO>(m_params.stream);
    m_archive = std::make_unique<BUDIOutputArchive>(*m_io, TamClr::ColorArchiveContext{m_params.colorContext});
    try {
        // These must be the first indexes handed out, because the start, the thumbnail and the
        // style sheet are marked under fixed indexes instead of newly reserved ones.
        for (uint32_t reserved = 0; reserved < 3; ++reserved)
            m_archive->ReserveIndex();
        m_io->BeginBlock();
        // The size has to agree with what follows: the title, the single compression byte and four
        // bytes more. A field added to this record must be added to the sum.
        m_archive->Write(kFileKey, uint32_t{4 + kFileTitleLength + 1});
        m_archive->WriteUTF8String(std::string_view(kFileTitle, kFileTitleLength));
        m_archive->Write(static_cast<uint8_t>(m_params.compressionOff ? 0 : 1));
        m_archive->WriteEndTag();
        m_io->EndBlock();
        m_archive->MarkPosition(kIndexStart);
        // Compression starts only after the title block has ended, since the byte in that block is
        // what says whether the rest is compressed.
        if (!m_params.compressionOff && !m_io->SetCompression(true))
            m_archive->Fail();
        m_archive->WriteEmptyRecord(kScope);
        // Entry 0 stands for what is recorded before the first page. BeginPage and Destroy
        // therefore take a size of 1 to mean that no page has begun.
        m_pages.push_back(m_archive->ReservePosition());
    } catch (UDI_RC) {
        m_archive->Fail();
    }
    // The extent port must exist before the first message goes through ObjectConductor, or that
    // message would not be measured.
    StartExtentPort();
    ObjectConductor(UDIMSG_SETCALLBACKDATA, &m_params.callbacks);
    // The file starts in the document's colours, as the caller gave them.
    if (m_params.colorContext) {
        UDI_COLORCONTEXT colors{*m_params.colorContext};
        ObjectConductor(UDIMSG_SETSOURCECOLORCONTEXT, &colors);
    }
}

CBUDI64Glue::~CBUDI64Glue() = default;

// Adds an empty extent and a port that measures into it. The constructor makes entry 0 and
// BeginPage one more for each page, so extents and m_pages share their numbering. The port is
// given the address of its entry, so entries must stay where they are while a port uses them; the
// old port is replaced only after the list has grown.
void CBUDI64Glue::StartExtentPort() {
    m_pageExtents.push_back(kEmptyExtent);
    PortColorContext colors;
    if (m_params.colorContext)
        colors = PortColorContext(*m_params.colorContext);
    PortPtr next(UDICreatePort(UDIPORT_BBOX, &m_pageExtents.back(), colors));
    m_extentPort = std::move(next);
}

// The version limits for outlines come first, and the capability callback cannot overrule a
// refusal made there. Everything else goes to the callback together with the default answer, which
// is 0 for effects 70 and 71 and 1 for the others. Without a callback the default stands.
int CBUDI64Glue::CanDoEffect(uint32_t effect, void* argument) {
    if (effect == kEffectRenderOutline && argument) {
        const auto& outline = *static_cast<const TOV_OUTLINE*>(argument);
        if (m_params.targetVersion < kVersionVariableWidths && outline.HasVariableWidth())
            return 0;
        // With the preference on, adjusted dashes are not refused here, and the question goes on
        // to the callback or the default.
        if (m_params.targetVersion < kVersionDashAdjust && outline.IsDashAdjusted() &&
            !VekGfx::GetPreferences().oldZulOutlineSupportCornerEffect.GetValue())
            return 0;
    }
    const uint32_t defaultAnswer = (effect == 70 || effect == 71) ? 0 : 1;
    if (m_params.capabilityCallback)
        return static_cast<int>(
            m_params.capabilityCallback(m_params.capabilityContext, effect, argument, defaultAnswer));
    return static_cast<int>(defaultAnswer);
}

int64_t CBUDI64Glue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    if (id == UDIREQ_MUSTPREPROCESSLENS)
        return 0;
    return CUDIGlue::Request(id, a, b);
}

// The flags are only ever set, and the directory stores them at the end. They are noted before the
// record is made, so a message whose record fails still counts.
void CBUDI64Glue::NoteFlags(UDIMSG_TYPE id) {
    if (kTextMessages.Has(id))
        m_hasText = 1;
    if (kGraphicMessages.Has(id))
        m_hasGraphics = 1;
}

// Entry point for each message. The checks come first, so a message rejected by them changes no
// flag, no extent and no base state. A failure inside Record comes after those steps, and they are
// not undone. Codes thrown while recording become the return value here.
UDI_RC CBUDI64Glue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    // These records are made from fields of their payloads, so without one there is nothing to record.
    if (!payload && kMessagesNeedingPayload.Has(id))
        return UDIRC_NOPAYLOAD;
    // A mesh is stored through its model, so one without a model cannot be recorded.
    if (id == UDIMSG_MESHOBJECT && payload) {
        // A payload that is not a CMeshDrawing gives a null cast and passes on unchecked; only a
        // mesh known to lack its model is turned away.
        const auto* mesh = dynamic_cast<const CMeshDrawing*>(static_cast<const UDI_MESHOBJECTDATA*>(payload));
        if (mesh && !mesh->model)
            return UDIRC_NOPAYLOAD;
    }
    // A count of steps or lights without them would make a record that no reader can load.
    if ((id == UDIMSG_BEGINTWEEN || id == UDIMSG_BEGINTWEEN2) && payload) {
        const auto* begin = static_cast<const UDIBEGINTWEEN*>(payload);
        // A count of 3 with no steps is refused, while a count of 0 with no steps is a valid empty
        // tween. The lights of an extrusion follow the same rule.
        if (begin->count > 0 && !begin->steps)
            return UDIRC_BADPARAM;
    }
    if (id == UDIMSG_EXTRUDE && payload) {
        const auto* extrusion = static_cast<const UDI_EXTRUDE*>(payload);
        if (extrusion->lightCount > 0 && !extrusion->lights)
            return UDIRC_BADPARAM;
    }
    NoteFlags(id);
    if (m_extentPort)
        m_extentPort->ObjectConductor(id, payload);
    if (ShouldUseDefaultEvenIfHandled(id))
        CUDIGlue::ObjectConductor(id, payload);
    // A message that fails leaves no record, so the pictures that it queued have no block to be drawn into.
    const size_t pending = m_archive->PendingPictureCount();
    // The count was taken before recording, so a failure drops only what this message queued;
    // pictures that were already waiting stay in the queue.
    try {
        return Record(id, payload);
    } catch (UDI_RC code) {
        m_archive->DropPendingPictures(pending);
        // A failed write is remembered, so Destroy reports it even if later messages succeed.
        // Other codes go back to the sender without setting the flag.
        if (code == UDIRC_WRITEFAILED)
            m_writeFailed = true;
        return code;
    } catch (const std::bad_alloc&) {
        m_archive->DropPendingPictures(pending);
        return UDIRC_NOMEMORY;
    }
}

// Chooses the writer for a message. Shapes, pages, thumbnails, style sheets and image messages
// have writers of their own and return at once. Text messages write their attribute set and then
// break, to get their ordinary record from the form table below.
UDI_RC CBUDI64Glue::Record(UDIMSG_TYPE id, void* payload) {
    if (IsShapeMessage(id)) {
        // A shape without a payload leaves no record, yet the call succeeds and still flushes
        // waiting pictures.
        if (payload)
            WriteShape(id, *static_cast<const UDI_SHAPE*>(payload));
        FlushPendingPictures();
        return UDIRC_OK;
    }
    switch (id) {
        case UDIMSG_BEGINPAGE:
            BeginPage(static_cast<const UDIBeginPageStruct*>(payload));
            FlushPendingPictures();
            return UDIRC_OK;
        case UDIMSG_ENDPAGE: EndPage(); return UDIRC_OK;
        case UDIMSG_SETCALLBACKDATA:
            m_archive->SetCallbacks(static_cast<const TOV_CALLBACK_DATA*>(payload));
            return UDIRC_OK;
        case UDIMSG_THUMBNAIL: WriteThumbnail(static_cast<const udi::Thumbnail*>(payload)); return UDIRC_OK;
        case UDIMSG_COLORSTYLESHEET:
            WriteStyleSheet(*static_cast<const UDI_COLORSTYLESHEET*>(payload));
            return UDIRC_OK;
        // The attribute set has to be written ahead of the message's record, because a text bundle
        // is not part of that record but takes the set that precedes it.
        case UDIMSG_BEGINTEXTGROUP: WriteTextAttributeSet(static_cast<const UDI_TEXTGROUP*>(payload)->attrib); break;
        case UDIMSG_SETTEXTSTYLE: WriteTextAttributeSet(static_cast<const UDI_TEXTSTYLE*>(payload)->attrib); break;
        case UDIMSG_SIMPLETEXT: WriteTextAttributeSet(static_cast<const UDI_SIMPLETEXT*>(payload)->attrib); break;
        case UDIMSG_IMAGE:
        case UDIMSG_POLYCURVEIMAGE:
        case UDIMSG_MODEL3D:
        case UDIMSG_BEGINTWEEN:
        case UDIMSG_BEGINTWEEN2:
            WriteImageMessage(id, payload);
            FlushPendingPictures();
            return UDIRC_OK;
        default: break;
    }
    if (kIgnoredMessages.Has(id))
        return UDIRC_OK;
    if (const std::optional<MessageForm> form = FindMessageForm(id)) {
        WriteMessage(*form, payload);
        // A message with no framing stores two zeros and so names no picture itself. Pictures that
        // are already waiting stay queued until a later flush.
        if (form->framing != Framing::None)
            FlushPendingPictures();
        return UDIRC_OK;
    }
    // An id without a form still causes a release record, and the sender is told that the message
    // was not handled.
    m_archive->WriteReleaseRecord();
    return UDIRC_NOTHANDLED;
}

void CBUDI64Glue::WriteMessage(const MessageForm& form, const void* payload) {
    m_archive->WriteRecord(kMessage, [&] {
        m_archive->Write(form.id);
        switch (form.framing) {
            case Framing::None: m_archive->Write(0u, 0u); return;
            case Framing::Value:
            // For these framings the pointer itself is the number and is never dereferenced: a
            // payload of 5 is stored as 5. Only its low 32 bits are kept.
            case Framing::Count: m_archive->Write(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(payload))); return;
            case Framing::Payload: {
                FormWriter io(*m_archive);
                form.save(io, payload);
                return;
            }
        }
    });
}

namespace {

/// The images that a payload names, each once.
std::vector<const UDIIMG*> ImagesOf(UDIMSG_TYPE id, const void* payload) {
    // Order of first appearance is kept: tween steps with the images A, B, A give A, B. Null
    // images are skipped.
    std::vector<const UDIIMG*> images;
    const auto add = [&](const UDIIMG* image) {
        if (image && std::ranges::find(images, image) == images.end())
            images.push_back(image);
    };
    if (!payload)
        return images;
    switch (id) {
        case UDIMSG_IMAGE: add(static_cast<const UDI_IMAGE*>(payload)->image); break;
        case UDIMSG_POLYCURVEIMAGE: add(static_cast<const UDI_POLYCURVEIMAGE*>(payload)->image); break;
        case UDIMSG_MODEL3D: add(static_cast<const UDI_MODEL3D*>(payload)->preview); break;
        case UDIMSG_BEGINTWEEN:
        case UDIMSG_BEGINTWEEN2: {
            const auto* begin = static_cast<const UDIBEGINTWEEN*>(payload);
            for (uint32_t step = 0; begin->steps && step < begin->count; ++step)
                add(begin->steps[step].image);
            break;
        }
        default: break;
    }
    return images;
}

}  // namespace

void CBUDI64Glue::WriteImageMessage(UDIMSG_TYPE id, const void* payload) {
    // Each image goes in a record of its own first, which the payload's form names by its index.
    std::vector<uint32_t> imageRecords;
    for (const UDIIMG* image : ImagesOf(id, payload)) {
        imageRecords.push_back(m_archive->WriteStreamRecord(kImage, m_archive->StageImage(image)));
        // The pointer must be registered before the message is written, since the form looks up
        // the image's index by it.
        m_archive->RegisterPointer(image, imageRecords.back());
    }
    WriteMessage(FormOf(id), payload);
    // The images are handed over for release only once the message that names them has been
    // written; if that throws, they are not added.
    m_archive->AddToReleaseList(imageRecords);
}

void CBUDI64Glue::BeginPage(const UDIBeginPageStruct* page) {
    // At the first page the opening scope is still open, so it is closed here before the page's
    // own scope starts.
    if (m_pages.size() == 1)
        m_archive->WriteEmptyRecord(kReturn);
    m_archive->WriteEmptyRecord(kScope);
    m_pages.push_back(m_archive->ReservePosition());
    ++m_openPages;
    // ObjectConductor has already passed the begin message to the previous extent port; the new
    // one measures what comes after it.
    StartExtentPort();
    WriteMessage(FormOf(UDIMSG_BEGINPAGE), page);
}

// Writes the queued pictures as blocks that normal playback jumps over. For two pictures the order
// is: jump to the end, block 1, return, block 2, return, end. Each block is marked with the index
// that the earlier record used for its picture.
void CBUDI64Glue::FlushPendingPictures() {
    // The queue is emptied first, because drawing a picture sends messages back through the chain,
    // and these may queue and flush pictures of their own.
    std::vector<PendingPicture> pictures = m_archive->TakePendingPictures();
    if (pictures.empty())
        return;
    const uint32_t after = m_archive->ReserveIndex();
    m_archive->WriteRecord(kJump, [&] { m_archive->Write(after); });
    UDI_RC failure = UDIRC_OK;
    for (const PendingPicture& picture : pictures) {
        m_archive->MarkPosition(picture.index);
        // A stream is its block's only record, written even after a failed picture, since it cannot fail to draw.
        if (picture.stream) {
            m_archive->WriteStreamRecord(kEmbeddedStream, picture.stream);
            continue;
        }
        // Once one picture has failed, the others get empty blocks, so that every index still leads somewhere.
        if (failure == UDIRC_OK)
            failure = DrawPicture(picture);
        m_archive->WriteEmptyRecord(kReturn);
    }
    m_archive->MarkPosition(after);
    // Thrown only after the end mark is set, so the jump written above has its target even when a
    // picture failed.
    if (failure != UDIRC_OK)
        throw failure;
}

// Draws one picture by calling back to its owner, with the top of the port chain as the target, so
// its messages pass through the ports above before they are recorded here.
UDI_RC CBUDI64Glue::DrawPicture(const PendingPicture& picture) {
    if (!picture.item && !picture.draw)
        return UDIRC_NOPAYLOAD;
    TOV_CALLBACK_DATA current{};
    // The callbacks are asked for at the time of drawing, and without an answer the picture counts
    // as not drawn.
    if (Request(UDIREQ_GETCALLBACKDATA, &current, nullptr) == 0)
        return UDIRC_PICTURENOTDRAWN;
    IUDI* top = GetTopPort();
    // The counter must be back at this value when the callback returns. Starting from 0, nesting
    // is 1; if the counter then reads 2, it is set back to 0 and the picture fails with
    // UDIRC_BADNESTING.
    const uint32_t nesting = ++m_pictureNesting;
    int drawn = 0;
    try {
        // The first match wins: the item below, the picture's own draw function, its own vector
        // callback with its own user data, then the current vector callback. If none applies,
        // drawn stays 0 and the picture is reported as not drawn.
        if (picture.below)
            drawn = current.drawBelowItem ? current.drawBelowItem(top, picture.item, current.userData) : 0;
        else if (picture.draw)
            drawn = picture.draw(top, picture.item);
        else if (picture.drawVector)
            drawn = picture.drawVector(top, picture.item, picture.userData);
        else if (current.drawVector)
            drawn = current.drawVector(top, picture.item, current.userData);
    } catch (...) {
        // Restored before the exception goes on, so that later pictures start from the right
        // level.
        m_pictureNesting = nesting - 1;
        throw;
    }
    if (m_pictureNesting != nesting) {
        m_pictureNesting = nesting - 1;
        return UDIRC_BADNESTING;
    }
    --m_pictureNesting;
    return drawn ? UDIRC_OK : UDIRC_PICTURENOTDRAWN;
}

void CBUDI64Glue::WriteThumbnail(const udi::Thumbnail* thumbnail) {
    if (m_params.noThumbnail || VekGfx::GetPreferences().noThumbnailsInZul.GetValue())
        return;
    // Missing data or a size of 0 or less still gives a record, with nothing in its tag.
    const size_t size = thumbnail->data && thumbnail->size > 0 ? static_cast<size_t>(thumbnail->size) : 0;
    m_archive->MarkPosition(kIndexThumbnail);
    m_archive->WriteRecord(kThumbnail, [&] {
        m_archive->BeginTag(0);
        m_archive->WriteBytes(thumbnail->data, size);
        m_archive->EndTag();
    });
}

void CBUDI64Glue::WriteStyleSheet(const UDI_COLORSTYLESHEET& record) {
    m_archive->MarkPosition(kIndexStyleSheet);
    m_archive->WriteRecord(kStyleSheet, [&] {
        FormWriter io(*m_archive);
        SaveStyleSheet(io, record.sheet);
    });
    // The colours that follow are written against it.
    m_archive->styleSheet = record.sheet;
}

void CBUDI64Glue::EndPage() {
    WriteMessage(FormOf(UDIMSG_ENDPAGE), nullptr);
    // An end without its begin gets its record, but closes no scope: that would hide the records after it.
    if (m_openPages == 0)
        return;
    --m_openPages;
    m_archive->WriteEmptyRecord(kReturn);
}

// Writes the resources first and then the draw records that name them by index. Without an outline
// alternative one draw record is enough; otherwise two renderings follow, of which a reader plays
// one.
void CBUDI64Glue::WriteShape(UDIMSG_TYPE id, const UDI_SHAPE& shape) {
    const std::vector<uint32_t> attributes = WriteAttributeSet(shape.attrib);
    m_archive->AddToReleaseList(attributes);
    const uint32_t shapeIndex = WriteShapeResource(id, shape);
    const std::optional<OutlineShape> outlineShape = WriteOutlineAsShape(id, shape);
    const std::optional<std::vector<uint32_t>> mirrored = WriteMirroredPatternAlternative(shape.attrib, true);
    const std::vector<uint32_t>* alternative = mirrored ? &*mirrored : nullptr;
    if (!outlineShape) {
        WriteDrawRecord(shapeIndex, attributes, alternative);
        return;
    }
    // Older readers draw the shape without its outline and the outline as a shape; newer ones jump to the shape.
    std::vector<uint32_t> fillOnly;
    // The mirrored set is already on the release list, so only a set made here has to be added.
    if (mirrored) {
        fillOnly = *mirrored;
    } else {
        // The change is made on a copy, so the sender's bundle keeps its outline. The bundle
        // cannot be null here, because an outline shape exists only if the bundle supplied the
        // outline.
        DISPATTRIB withoutOutline = *shape.attrib;
        TOV_OUTLINE none;
        none.Clear();
        withoutOutline.SetPrimaryOutline(&none);
        fillOnly = WriteAttributeSet(&withoutOutline);
        m_archive->AddToReleaseList(fillOnly);
    }
    // The records run: version jump to native, older rendering, jump to after, native draw, after.
    // Both indexes are reserved first and marked once their place is reached. The older rendering
    // draws the outline shape before the fill if the outline lies behind it, and after the fill
    // otherwise.
    const uint32_t native = m_archive->ReserveIndex();
    m_archive->WriteRecord(kVersionJump, [&] { m_archive->Write(outlineShape->needed, native); });
    if (outlineShape->behindFill)
        WriteDrawRecord(outlineShape->shape, outlineShape->attributes);
    WriteDrawRecord(shapeIndex, fillOnly);
    if (!outlineShape->behindFill)
        WriteDrawRecord(outlineShape->shape, outlineShape->attributes);
    const uint32_t after = m_archive->ReserveIndex();
    m_archive->WriteRecord(kJump, [&] { m_archive->Write(after); });
    m_archive->MarkPosition(native);
    WriteDrawRecord(shapeIndex, attributes, alternative);
    m_archive->MarkPosition(after);
}

// Makes a second attribute set in which a mirrored pattern is replaced by a simulated fill.
// Nothing is returned when the fill is missing, is not mirrored or cannot be simulated. The new
// set is put on the release list here, so callers must not add it again.
std::optional<std::vector<uint32_t>> CBUDI64Glue::WriteMirroredPatternAlternative(const DISPATTRIB* bundle,
                                                                                  bool forShape) {
    // Shapes need this only for targets below kVersionOutlines; text is checked for every target.
    if (forShape &&
        (m_params.targetVersion == UDI_BUDI_PORT_PARAM::kCurrentVersion || m_params.targetVersion >= kVersionOutlines))
        return std::nullopt;
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    if (!fill || GFXIsMirroredPattern(fill, true) == 0)
        return std::nullopt;
    auto simulated = std::make_unique<TOV_FILL>();
    if (GFXSimulateMirroredPattern(simulated.get(), fill, 1) == 0)
        return std::nullopt;
    DISPATTRIB copy = *bundle;
    copy.SetSimpleFill(simulated.get());
    // The copy was given a plain pointer to the fill. Moving the unique_ptr leaves the fill at its
    // address, and the port keeps it alive after this call.
    m_ownedFills.push_back(std::move(simulated));
    TOV_OUTLINE none;
    none.Clear();
    const TOV_OUTLINE* outline = bundle->GetPrimaryOutline();
    // Under this same condition WriteOutlineAsShape tries to record the outline as a filled shape,
    // so it is taken out of the set. Text keeps its outline.
    if (forShape && outline && !outline->IsNone() && outline->strokePosition != StrokePosition::Centered)
        copy.SetPrimaryOutline(&none);
    std::vector<uint32_t> attributes = WriteAttributeSet(&copy);
    m_archive->AddToReleaseList(attributes);
    return attributes;
}

// The record is separate from any drawing, so that WriteShape can name one index in both the
// native and the older draw. It goes on the release list here, not in the caller.
uint32_t CBUDI64Glue::WriteShapeResource(UDIMSG_TYPE id, const UDI_SHAPE& shape) {
    const uint32_t index = m_archive->WriteRecord(kShape, [&] {
        m_archive->BeginTag(id);
        m_archive->Write(static_cast<uint32_t>(shape.SerialID()));
        FormWriter io(*m_archive);
        io.NullTag([&] { ShapeForm(io, Fields(shape)); });
        m_archive->EndTag();
        m_archive->WriteEndTag();
    });
    m_archive->AddToReleaseList(index);
    return index;
}

void CBUDI64Glue::WriteDrawRecord(uint32_t shape, const std::vector<uint32_t>& attributes,
                                  const std::vector<uint32_t>* alternative) {
    // Every shape has one, and it is all words: a tag for each set, holding the shape and the list of the set.
    std::vector<uint32_t>& record = m_drawRecord;
    // The buffer is a member, so its memory is reused from shape to shape; assign clears the
    // previous record and leaves two zero words in front.
    record.assign(2, 0);
    const auto addSet = [&](uint32_t version, const std::vector<uint32_t>& set) {
        const auto count = static_cast<uint32_t>(set.size());
        // The second word is the size in bytes of what follows it in the set. Three attributes
        // give 4 * (2 + 3) = 20 bytes: the shape, the count and three indexes.
        record.insert(record.end(), {version, 4 * (2 + count), shape, count});
        record.insert(record.end(), set.begin(), set.end());
    };
    // With an alternative, the full set is tagged 1 and goes first, and the simpler one gets 0. A
    // lone set is always tagged 0.
    addSet(alternative ? 1 : 0, attributes);
    if (alternative)
        addSet(0, *alternative);
    m_archive->WriteWordRecord(kDraw, record);
}

void CBUDI64Glue::WriteTextAttributeSet(const DISPATTRIB* bundle) {
    const std::vector<uint32_t> attributes = WriteAttributeSet(bundle);
    const std::optional<std::vector<uint32_t>> mirrored = WriteMirroredPatternAlternative(bundle, false);
    m_archive->WriteRecord(kTextAttributes, [&] {
        // The tags follow the same rule as in WriteDrawRecord: the full set is 1 only when a
        // mirrored alternative follows as 0.
        m_archive->BeginTag(mirrored ? 1 : 0);
        m_archive->WriteU32List(attributes);
        m_archive->EndTag();
        if (!mirrored)
            return;
        m_archive->BeginTag(0);
        m_archive->WriteU32List(*mirrored);
        m_archive->EndTag();
    });
    m_archive->AddToReleaseList(attributes);
}

// Writes the trees of visuals of a bundle and returns the index of each root. A null bundle gives
// an empty list, and null roots are skipped. The caller has to put the indexes on the release
// list.
std::vector<uint32_t> CBUDI64Glue::WriteAttributeSet(const DISPATTRIB* bundle) {
    std::vector<uint32_t> roots;
    if (!bundle)
        return roots;
    // Below the visual filter, a bundle that holds a single visual carries one layer that the filter sends alone, and
    // the plain shape after it draws the simple attributes: built beside the layer they would be stored, and drawn,
    // twice. Such a layer is written as it stands.
    const bool oneLayer = bundle->CurrentVisuals().size() == 1 && IsBelowVisualFilter(*this);
    const std::vector<const TOV_VISUAL*>& visuals = oneLayer ? bundle->CurrentVisuals() : bundle->VisualElements(true);
    // Three separate passes: all attribute caches are updated first, then the outline resources
    // are written, and only then the nodes, so no node is written before the outline resources of
    // the whole set.
    for (const TOV_VISUAL* root : visuals)
        if (root)
            root->ForEachVisualInTree([&](const TOV_VISUAL* node) { node->UpdateAttributeCache(bundle); });
    for (const TOV_VISUAL* root : visuals)
        if (root)
            root->ForEachVisualInTree([&](const TOV_VISUAL* node) {
                node->ForEachOutlineResource([&](TOV_OUTLINE* outline) { m_archive->WriteOutlineResources(*outline); });
            });
    for (const TOV_VISUAL* root : visuals)
        if (root)
            roots.push_back(WriteAttributeNode(*root, 0));
    return roots;
}

// Children are written before their parent, since the parent's record lists their indexes: a root
// with two children gives child, child, root. Roots have depth 0, and a node deeper than
// kMaxNesting ends the whole message with UDIRC_BADPARAM.
uint32_t CBUDI64Glue::WriteAttributeNode(const TOV_VISUAL& node, uint32_t depth) {
    if (depth > kMaxNesting)
        throw UDIRC_BADPARAM;
    std::vector<uint32_t> children;
    if (const TOV_VISUAL::List* list = node.GetChildren())
        for (const TOV_VISUAL* child : *list)
            if (child)
                children.push_back(WriteAttributeNode(*child, depth + 1));
    // The node's fills name their pictures by block while it is written, and then get their own ids back, the
    // last changed first, so that a fill met twice ends with its first value. Only a fill with a picture has one.
    std::vector<std::unique_ptr<FillIndexKeeper>> keepers;
    // The keeper is made before WriteFillResources, so that it holds the fill's id from before any
    // change. The keepers live until the function returns, which is after the node's record has
    // been written.
    node.ForEachFillResource([&](TOV_FILL* fill) {
        if (fill->GetPicture())
            keepers.insert(keepers.begin(), std::make_unique<FillIndexKeeper>(fill));
        m_archive->WriteFillResources(*fill);
    });
    return m_archive->WriteRecord(kAttributeNode, [&] {
        m_archive->BeginTag(0);
        m_archive->WriteU32List(children);
        const TamUtils::Guid guid = node.SerialID();
        m_archive->WriteBytes(&guid, sizeof(guid));
        m_archive->BeginNullTag();
        node.SaveIn(*m_archive);
        m_archive->EndTag();
        m_archive->EndTag();
    });
}

// Closes the open scopes, then writes the directory and a trailer that leads to it. The order
// matters: the directory lists the records before it, and the trailer must come last.
UDI_RC CBUDI64Glue::Destroy() {
    UDI_RC result = UDIRC_OK;
    try {
        // If no page ever began, the opening scope has not been closed yet, as BeginPage does
        // that.
        if (m_pages.size() == 1)
            m_archive->WriteEmptyRecord(kReturn);
        // Pages that were begun but not ended are closed here, one return for each.
        for (; m_openPages > 0; --m_openPages)
            m_archive->WriteEmptyRecord(kReturn);
        m_archive->WriteEmptyRecord(kReturn);
        // Taken before the directory is written, this is the position at which its record starts.
        const uint64_t directory = m_io->Flush();
        WriteDirectory();
        if (!m_io->SetCompression(false))
            m_archive->Fail();
        // The trailer is the plain eight-byte position, written after compression is off, so it
        // can be read before anything is unpacked.
        if (!m_io->WriteThrough(&directory, sizeof(directory)))
            m_archive->Fail();
        m_params.stream.Flush();
    } catch (UDI_RC) {
        m_writeFailed = true;
    }
    if (m_writeFailed || !m_archive->IsOK())
        result = UDIRC_WRITEFAILED;
    // The child port is destroyed even if writing failed. Its result is used only when this port
    // has no error, so the first failure is the one returned.
    if (IUDI* child = GetChildPort()) {
        const UDI_RC childResult = child->Destroy();
        if (result == UDIRC_OK)
            result = childResult;
    }
    return result;
}

void CBUDI64Glue::WriteDirectory() {
    m_archive->WriteRecord(kDirectory, [&] {
        BUDIOutputArchive& out = *m_archive;
        const auto chunk = [&](uint32_t key, auto&& body) {
            out.BeginTag(key);
            body();
            out.EndTag();
        };
        chunk(kChunkVersion, [&] {
            out.Write(static_cast<uint16_t>(TamBoxInfo::GetVersionMajor()),
                      static_cast<uint16_t>(TamBoxInfo::GetVersionMinor()),
                      static_cast<uint16_t>(TamBoxInfo::GetVersionSKU()),
                      static_cast<uint16_t>(TamBoxInfo::GetVersionBuild()));
        });
        chunk(kChunkTarget, [&] { out.Write(m_params.targetVersion); });
        chunk(kChunkProduct, [&] { out.WriteUTF8String(ApplicationInfo::Settings::GetProductText()); });
        if (!m_params.notes.empty())
            chunk(kChunkNotes, [&] { out.WriteUTF8String(std::u16string_view(m_params.notes)); });
        if (!m_params.keywords.empty())
            chunk(kChunkKeywords, [&] { out.WriteUTF8String(std::u16string_view(m_params.keywords)); });
        const tagRECT& box = m_params.previewExtent;
        // The top must lie above the bottom, as y grows upwards; a box without width or height is
        // left out.
        if (box.right > box.left && box.top > box.bottom)
            chunk(kChunkBox, [&] { out.Write(box); });
        // The directory's own entry is still open, so it is stored as 0; the trailer leads to it.
        chunk(kChunkIndex, [&] {
            std::vector<uint64_t> table = out.RecordTable();
            table.back() = 0;
            out.Write(static_cast<uint32_t>(table.size()));
            out.WriteArray(table);
        });
        chunk(kChunkPages, [&] { out.WriteU32List(m_pages); });
        // This port was given the address of the last extent, so it is let go before the extents
        // are read. From then on ObjectConductor finds no extent port and skips the measuring.
        m_extentPort.reset();
        chunk(kChunkPageExtents, [&] {
            // The union starts from kEmptyExtent, which must therefore not widen any real box, and
            // it includes entry 0, the content before the first page.
            tagRECT all = kEmptyExtent;
            for (const tagRECT& page : m_pageExtents) {
                all.left = std::min(all.left, page.left), all.bottom = std::min(all.bottom, page.bottom);
                all.right = std::max(all.right, page.right), all.top = std::max(all.top, page.top);
            }
            out.Write(static_cast<uint32_t>(m_pageExtents.size()));
            out.Write(all);
            // Entry 0 is not written by itself, because the union stands in its place: three
            // extents give the count 3, the union, then entries 1 and 2.
            for (size_t page = 1; page < m_pageExtents.size(); ++page)
                out.Write(m_pageExtents[page]);
        });
        chunk(kChunkText, [&] { out.Write(m_hasText); });
        chunk(kChunkGraphics, [&] { out.Write(m_hasGraphics); });
        chunk(kChunkFonts, [&] { out.WriteFontChunk(); });
        chunk(kChunkFontsEx, [&] { out.WriteFontExChunk(); });
        out.WriteEndTag();
    });
}

}  // namespace udi::tagged
