// The back end that records the message stream into a classic display-list file.
#include "displaylist/record/recorder.h"

#include <algorithm>
#include <cmath>

#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/request_id.h"

namespace {

bool IsEmpty(const tagRECT& box) {
    return box.left > box.right || box.bottom > box.top;
}

int32_t ScaledTruncated(int32_t value, double scale) {
    const double scaled = std::trunc(value * scale);
    return static_cast<int32_t>(std::clamp(scaled, double{INT32_MIN}, double{INT32_MAX}));
}

}  // namespace

CBUDIRecorder::CBUDIRecorder(UDI_BUDI_PORT_PARAM& params)
    : m_tables(std::make_unique<CBUDIXRefTables>()), m_notes(params.notes), m_keywords(params.keywords) {
    // The classic file is always written in the machine's own byte order.
    params.byteOrder = budi::kByteOrderNative;
    m_callbacks = params.callbacks;
    const bool form16 = params.coordinateForm != UDI_BUDI_PORT_PARAM::kCoordinates32;
    m_writer = std::make_unique<CBUDIWriter>(params.stream, budi::kByteOrderNative, *m_tables, form16);

    UDI_RC result = m_writer->OpenRiff(budi::kChunkFile);
    uint32_t headerField = 0;
    if (result == UDIRC_OK)
        result = m_writer->WriteFileHeader(&headerField);
    PushStructure(StructureFrame::kDocument, headerField + 4);

    const tagRECT& extent = params.previewExtent;
    const bool hasExtent = extent.left != 0 || extent.top != 0 || extent.right != 0 || extent.bottom != 0;
    if (result == UDIRC_OK && hasExtent) {
        const double scale = m_writer->GetCoordScale();
        const uint32_t values[] = {static_cast<uint32_t>(ScaledTruncated(extent.left, scale)),
                                   static_cast<uint32_t>(ScaledTruncated(extent.top, scale)),
                                   static_cast<uint32_t>(ScaledTruncated(extent.right, scale)),
                                   static_cast<uint32_t>(ScaledTruncated(extent.bottom, scale))};
        result = m_writer->OpenChunk(budi::kChunkExtent, &m_extentOffset);
        if (result == UDIRC_OK)
            result = m_writer->WriteLongs(values);
        if (result == UDIRC_OK)
            result = m_writer->PopChunk(budi::kChunkExtent);
    }
    Note(result == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED);
}

CBUDIRecorder::~CBUDIRecorder() = default;

UDI_RC CBUDIRecorder::Note(UDI_RC result) {
    // A record that failed half way is dropped whole, so that the file stays framed.
    if (result != UDIRC_OK && m_writer)
        m_writer->AbandonRecords();
    if (result != UDIRC_OK && result != UDIRC_NOTHANDLED && m_failure == UDIRC_OK)
        m_failure = result;
    return result;
}

void CBUDIRecorder::PushStructure(uint32_t kind, uint32_t offset) {
    StructureFrame frame;
    frame.kind = kind;
    frame.groupCount = m_groupCount;
    frame.offset = offset;
    m_structures.push_back(frame);
}

std::optional<CBUDIRecorder::StructureFrame> CBUDIRecorder::PopStructure(uint32_t kind) {
    const auto found = std::find_if(m_structures.rbegin(), m_structures.rend(),
                                    [kind](const StructureFrame& frame) { return frame.kind == kind; });
    if (found == m_structures.rend())
        return std::nullopt;
    const StructureFrame frame = *found;
    m_structures.erase(std::prev(found.base()));
    if (!m_structures.empty()) {
        StructureFrame& outer = m_structures.back();
        ++outer.childCount;
        outer.recordCount += frame.recordCount;
    }
    if (!IsEmpty(frame.box))
        ExtendExtent(frame.box);
    return frame;
}

void CBUDIRecorder::ExtendExtent(const tagRECT& box) {
    if (m_structures.empty())
        return;
    tagRECT& extent = m_structures.back().box;
    extent.left = std::min(extent.left, box.left);
    extent.right = std::max(extent.right, box.right);
    extent.top = std::max(extent.top, box.top);
    extent.bottom = std::min(extent.bottom, box.bottom);
}

void CBUDIRecorder::Count() {
    if (!m_structures.empty())
        ++m_structures.back().recordCount;
}

UDI_RC CBUDIRecorder::BeginPage(bool automatic, const UDIBeginPageStruct* page) {
    if (m_page != 0) {
        if (const UDI_RC result = EndPage())
            return result;
    }
    m_pageFlags = automatic ? kPageBegunAutomatically : 0;
    uint16_t number = 0;
    uint32_t chunkOffset = 0;
    if (m_writer->WriteBeginPage(m_pageFlags, MATRIX(), nullptr, page, number, chunkOffset) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    PushStructure(StructureFrame::kPage, chunkOffset);
    m_page = number;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::EnsurePage() {
    return m_page != 0 ? UDIRC_OK : BeginPage(true, nullptr);
}

UDI_RC CBUDIRecorder::EndPage() {
    if (m_page == 0)
        return UDIRC_OK;
    if (const UDI_RC result = EndLayer())
        return result;
    Count();
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kPage);
    if (!frame)
        return UDIRC_WRITEFAILED;
    BUDIClosingValues values;
    values.flags = m_pageFlags;
    values.box = IsEmpty(frame->box) ? tagRECT{} : frame->box;
    values.childCount = frame->childCount;
    values.recordCount = frame->recordCount;
    const uint16_t page = m_page;
    m_page = 0;
    if (m_writer->WriteEndPage(frame->offset, values) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    if (m_writer->WriteReferenceList(budi::kKindPage, 0, page) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    const BUDIPageEntry* entry = m_tables->pages.GetNumbered(page);
    const uint16_t layers = entry && entry->layers ? entry->layers->GetCount() : 0;
    for (uint16_t layer = 1; layer <= layers; ++layer) {
        if (m_writer->WriteReferenceList(budi::kKindLayer, page, layer) != UDIRC_OK)
            return UDIRC_WRITEFAILED;
    }
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::BeginLayer(const UDIBeginLayerStruct* layer) {
    if (const UDI_RC result = EndLayer())
        return result;
    if (const UDI_RC result = EnsurePage())
        return result;
    // A missing name is an empty one, which the page's table replaces by a name of its own when it is taken.
    const std::u16string_view name = layer && layer->name ? std::u16string_view(layer->name) : std::u16string_view();
    uint16_t number = 0;
    uint32_t offset = 0;
    if (m_writer->WriteBeginLayer(m_page, name, MATRIX(), nullptr, layer, number, offset) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    m_layer = number;
    PushStructure(StructureFrame::kLayer, offset);
    if (m_tables->AddItem(budi::kKindPage, 0, m_page, {budi::kItemTableReference, budi::kKindLayer, number}) !=
        UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::EndLayer() {
    while (m_groupCount > 0) {
        if (const UDI_RC result = EndGroup())
            return result;
    }
    if (m_layer == 0)
        return UDIRC_OK;
    Count();
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kLayer);
    m_layer = 0;
    if (!frame)
        return UDIRC_WRITEFAILED;
    return m_writer->WriteEndLayer(frame->offset, 0, frame->recordCount) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIRecorder::BeginGroup() {
    if (const UDI_RC result = EnsurePage())
        return result;
    uint32_t offset = 0;
    if (m_writer->WriteBeginGroup(offset) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    ++m_groupCount;
    PushStructure(StructureFrame::kGroup, offset);
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::EndGroup() {
    if (m_groupCount == 0)
        return UDIRC_OK;
    Count();
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kGroup);
    --m_groupCount;
    if (!frame)
        return UDIRC_WRITEFAILED;
    BUDIClosingValues values;
    values.box = IsEmpty(frame->box) ? tagRECT{} : frame->box;
    values.childCount = frame->childCount;
    values.recordCount = frame->recordCount;
    return m_writer->WriteEndGroup(frame->offset, values) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

template <class Shape, class Write>
UDI_RC CBUDIRecorder::RecordShape(const Shape* shape, Write write) {
    if (!shape)
        return UDIRC_NOPAYLOAD;
    if (const UDI_RC result = EnsurePage())
        return result;
    const tagRECT box = shape->bbox ? *shape->bbox : tagRECT{};
    if (write(*shape, box) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    const tagRECT* drawn = shape->bbox2 ? shape->bbox2 : shape->bbox;
    if (drawn && !IsEmpty(*drawn))
        ExtendExtent(*drawn);
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (m_destroyed)
        return UDIRC_WRITEFAILED;
    switch (id) {
        case UDIMSG_BEGINPAGE: {
            const auto* page = static_cast<const UDIBeginPageStruct*>(payload);
            // A page with a fill of its own is drawn by the stages before this one.
            if (page && page->fill)
                return CUDIGlue::ObjectConductor(id, payload);
            return Note(BeginPage(false, page));
        }
        case UDIMSG_ENDPAGE: return Note(EndPage());
        case UDIMSG_BEGINLAYER: return Note(BeginLayer(static_cast<const UDIBeginLayerStruct*>(payload)));
        case UDIMSG_ENDLAYER: return Note(EndLayer());
        case UDIMSG_BEGINGROUP: return Note(BeginGroup());
        case UDIMSG_ENDGROUP: return Note(EndGroup());
        case UDIMSG_POLYCURVE:
            return Note(RecordShape(static_cast<const UDI_POLYCURVE*>(payload),
                                    [this](const UDI_POLYCURVE& curve, const tagRECT& box) {
                                        return m_writer->WritePolyCurve(curve, box);
                                    }));
        case UDIMSG_RECTANGLE:
            return Note(RecordShape(static_cast<const UDI_RECTANGLE*>(payload),
                                    [this](const UDI_RECTANGLE& rectangle, const tagRECT& box) {
                                        return m_writer->WriteRectangle(rectangle, box);
                                    }));
        case UDIMSG_ELLIPSE:
            return Note(RecordShape(static_cast<const UDI_ELLIPSE*>(payload),
                                    [this](const UDI_ELLIPSE& ellipse, const tagRECT& box) {
                                        return m_writer->WriteEllipse(ellipse, box);
                                    }));
        default: return CUDIGlue::ObjectConductor(id, payload);
    }
}

int64_t CBUDIRecorder::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (static_cast<uint32_t>(id)) {
        case 17:
        case 39: return 1;
        case 42: return 0;
        default: return CUDIGlue::Request(id, a, b);
    }
}

UDI_RC CBUDIRecorder::Finish() {
    if (EndPage() != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    std::array<uint32_t, budi::kMasterIndexEntries> offsets{};
    if (m_writer->WriteReferenceChunks(m_colorContext, offsets) != UDIRC_OK)
        return UDIRC_WRITEFAILED;

    if (m_writer->OpenList(budi::kChunkIndex) != UDIRC_OK || m_writer->WriteIndexChunks(offsets) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    offsets[budi::kMasterExtent] = m_extentOffset;
    const uint32_t masterIndex = m_writer->WriteMasterIndex(offsets);
    if (masterIndex == budi::kNoOffset || masterIndex < 1 || m_writer->PopChunk(budi::kChunkIndex) != UDIRC_OK)
        return UDIRC_WRITEFAILED;

    uint32_t info = 0;
    if (m_writer->OpenList(budi::kChunkInfo, &info) != UDIRC_OK || m_writer->WriteKeywords(m_keywords) != UDIRC_OK ||
        m_writer->WriteNotes(m_notes) != UDIRC_OK || m_writer->PopChunk(budi::kChunkInfo) != UDIRC_OK)
        return UDIRC_WRITEFAILED;

    const std::optional<StructureFrame> document = PopStructure(StructureFrame::kDocument);
    if (!document)
        return UDIRC_WRITEFAILED;
    const tagRECT box = IsEmpty(document->box) ? tagRECT{} : document->box;
    if (m_writer->CompleteFileHeader(masterIndex, info, budi::kNoOffset, box, document->recordCount) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    return m_writer->PopChunk(budi::kChunkFile) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIRecorder::Destroy() {
    if (m_destroyed)
        return m_failure;
    Note(Finish());
    m_destroyed = true;
    m_writer.reset();
    m_tables.reset();
    const UDI_RC child = CUDIGlue::Destroy();
    return m_failure != UDIRC_OK ? m_failure : child;
}
