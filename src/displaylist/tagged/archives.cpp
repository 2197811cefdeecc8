// The record indices, resource frames and field forms that both archives of the 64-bit display list add.
#include "displaylist/tagged/archives.h"

#include "displaylist/tagged/format.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/text/encoding.h"

namespace udi {

uint32_t RecordIndexRemapper::RemapPtr(const void* pointer, std::optional<TamUtils::Guid>, MappedPtr::PtrType) {
    if (!pointer)
        return 0;
    const auto found = m_indices.find(pointer);
    if (found != m_indices.end())
        return found->second;
    m_unknownPointer = true;
    return 0;
}

void RecordIndexRemapper::SavePtr(OutputArchive& archive, const MappedPtr& reference) {
    archive.Write(RemapPtr(reference.pointer, reference.guid, reference.kind));
}

void RecordIndexRemapper::LoadPtr(InputArchive& archive, MappedPtr& reference) {
    uint32_t index = 0;
    archive.Read(index);
    reference.pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(index));
}

BUDIOutputArchive::BUDIOutputArchive(CompressIO& io, const TamClr::ColorArchiveContext& colorContext)
    : OutputArchive(remapper, io, colorContext), m_io(io) {}

uint32_t BUDIOutputArchive::ReserveIndex() {
    m_table.push_back(0);
    return static_cast<uint32_t>(m_table.size() - 1);
}

void BUDIOutputArchive::SetEntry(uint32_t index, uint64_t value) {
    if (index >= m_table.size())
        throw UDIRC_BADINDEX;
    m_table[index] = value;
}

void BUDIOutputArchive::MarkPosition(uint32_t index) {
    SetEntry(index, m_io.Flush());
}

uint32_t BUDIOutputArchive::ReservePosition() {
    const uint32_t index = ReserveIndex();
    MarkPosition(index);
    return index;
}

uint32_t BUDIOutputArchive::OpenRecord(uint32_t tag) {
    m_io.BeginBlock();
    const uint32_t index = ReserveIndex();
    Write(tag, index);
    return index;
}

void BUDIOutputArchive::CloseRecord(uint32_t index) {
    const uint64_t size = m_io.GetBlockSize();
    SetEntry(index, size >= 8 ? size - 8 : 0);
    m_io.EndBlock();
}

void BUDIOutputArchive::DropRecord(size_t openTags) {
    while (m_openTags > openTags)
        EndTag();
    m_io.DiscardBlock();
}

bool BUDIOutputArchive::BeginTag(uint32_t tag) {
    ++m_openTags;
    return OutputArchive::BeginTag(tag);
}

bool BUDIOutputArchive::BeginNullTag() {
    ++m_openTags;
    return OutputArchive::BeginNullTag();
}

bool BUDIOutputArchive::EndTag() {
    if (m_openTags > 0)
        --m_openTags;
    return OutputArchive::EndTag();
}

void BUDIOutputArchive::AppendRelease(std::span<const uint32_t> indices) {
    m_releaseList.insert(m_releaseList.end(), indices.begin(), indices.end());
}

void BUDIOutputArchive::WriteReleaseRecord() {
    if (m_releaseList.empty())
        return;
    const std::vector<uint32_t> released = std::exchange(m_releaseList, {});
    WriteRecord(tagged::kRelease, [&] {
        BeginTag(0);
        WriteList(released);
        EndTag();
    });
}

void BUDIOutputArchive::WriteOutlineResources(const TOV_OUTLINE& outline) {
    for (const HMEM arrowhead : {outline.startArrowhead, outline.endArrowhead})
        if (arrowhead)
            RegisterPointer(arrowhead, WriteArrowheadRecord(arrowhead));
}

uint32_t BUDIOutputArchive::WriteArrowheadRecord(HMEM arrowhead) {
    const vek::LockedBlock block(arrowhead);
    const auto* head = block.as<TOV_ARROWHEAD>();
    if (!head || !head->FitsIn(block.bytes().size()))
        throw UDIRC_BADPARAM;
    const uint32_t index = WriteRecord(tagged::kArrowhead, [&] {
        Write(static_cast<uint32_t>(head->nodeCount), head->shortenLength, head->hostValue);
        const size_t nameLength = std::char_traits<char16_t>::length(head->name.data());
        WriteUTF8String(std::u16string_view(head->name.data(), std::min(nameLength, head->name.size())));
        for (size_t node = 0; node < head->nodeCount; ++node)
            Write(head->GetPoint(node));
        WriteArray(head->NodeTypes());
    });
    AppendRelease(index);
    return index;
}

void BUDIOutputArchive::WriteFillResources(TOV_FILL& fill) {
    TOV_VECTORFILL* picture = fill.GetPicture();
    if (!picture)
        return;
    if (!picture->data) {
        picture->tempFile = 0;
        return;
    }
    const uint32_t index = ReserveIndex();
    m_pending.push_back({picture->data, picture->draw, m_callbacks.drawVector, m_callbacks.userData, false, index});
    picture->tempFile = index;
}

uint32_t BUDIOutputArchive::QueueContainer(HMEM content) {
    const uint32_t index = ReserveIndex();
    m_pending.push_back({content, nullptr, nullptr, nullptr, true, index});
    return index;
}

bool BUDIOutputArchive::WriteUTF8String(std::u16string_view text) {
    return WriteUTF8String(std::string_view(TamUtils::DataEncoding::Utf8Encode(text)));
}

bool BUDIOutputArchive::WriteUTF8String(std::string_view bytes) {
    return Write(static_cast<uint32_t>(bytes.size())) && WriteBytes(bytes.data(), bytes.size());
}

bool BUDIOutputArchive::WriteList(std::span<const uint32_t> values) {
    return Write(static_cast<uint32_t>(values.size())) && WriteArray(values);
}

BUDIInputArchive::BUDIInputArchive(DecompressIO& io, const TamClr::ColorArchiveContext& colorContext)
    : InputArchive(remapper, io, colorContext), m_io(io) {
    PushFrame();
}

bool BUDIInputArchive::ReadRecordTable() {
    uint32_t count = 0;
    if (!Read(count) || !ReadArray(m_table, count))
        m_table.clear();
    m_slots.resize(m_table.size());
    if (m_table.empty())
        Fail();
    return IsOK();
}

uint64_t BUDIInputArchive::Entry(uint64_t index) const {
    if (index >= m_table.size())
        throw UDIRC_BADINDEX;
    return m_table[index];
}

void BUDIInputArchive::SeekToEntry(uint64_t index) {
    const uint64_t position = Entry(index);
    DiscardPushedBack();
    if (position > static_cast<uint64_t>(INT64_MAX) ||
        m_io.Seek(static_cast<int64_t>(position), TamUtils::SeekOrigin::Begin) != position)
        throw UDIRC_IOERROR;
}

void BUDIInputArchive::KeepFrame(uint32_t index, void* object, ResourceKind kind) {
    if (index >= m_slots.size())
        throw UDIRC_BADINDEX;
    ResourceFrame& frame = CurrentFrame();
    frame.object = object;
    frame.kind = object ? kind : ResourceKind::None;
    m_slots[index] = m_frames.back();
}

FramePtr BUDIInputArchive::GetFrame(uint64_t index) const {
    if (index >= m_slots.size() || !m_slots[index])
        throw UDIRC_BADINDEX;
    return m_slots[index];
}

void* BUDIInputArchive::GetResource(uint64_t index, ResourceKind kind) const {
    const FramePtr frame = GetFrame(index);
    if (!frame->object || frame->kind != kind)
        throw UDIRC_BADINDEX;
    return frame->object;
}

void BUDIInputArchive::ReleaseSlot(uint64_t index) {
    if (index >= m_slots.size())
        throw UDIRC_BADINDEX;
    m_slots[index].reset();
}

void BUDIInputArchive::ResolveFillResources(TOV_FILL& fill) {
    if (TOV_VECTORFILL* picture = fill.GetPicture()) {
        picture->data = reinterpret_cast<HMEM>(static_cast<uintptr_t>(picture->tempFile));
        picture->tempFile = 0;
        picture->draw = nullptr;
    }
}

void BUDIInputArchive::ResolveOutlineResources(TOV_OUTLINE& outline) const {
    for (HMEM* field : {&outline.startArrowhead, &outline.endArrowhead}) {
        if (*field)
            *field = static_cast<HMEM>(GetResource(reinterpret_cast<uintptr_t>(*field), ResourceKind::Arrowhead));
    }
}

bool BUDIInputArchive::ReadUTF8String(std::string& bytes) {
    uint32_t count = 0;
    if (!Read(count))
        return false;
    return ReadArray(bytes, count);
}

bool BUDIInputArchive::ReadWideString(std::u16string& text) {
    std::string bytes;
    if (!ReadUTF8String(bytes))
        return false;
    text = TamUtils::DataEncoding::Utf8Decode(bytes);
    return true;
}

bool BUDIInputArchive::ReadList(std::vector<uint32_t>& values) {
    uint32_t count = 0;
    values.clear();
    return Read(count) && ReadArray(values, count);
}

}  // namespace udi
