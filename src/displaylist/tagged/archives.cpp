// The record indices, resource frames and field forms that both archives of the 64-bit display list add.
#include "displaylist/tagged/archives.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "displaylist/tagged/format.h"
#include "render/fill/tiles/picture_tile.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekgfx/core/fill/hatch.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/image/archive.h"
#include "vekgfx/image/bitmap_view.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/stream.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"
#include "vekplatform/text/encoding.h"

namespace udi {

// Index 0 stands for no object. A null pointer gives 0 without complaint, while a pointer that was
// never registered also gives 0 but sets m_unknownPointer, so that the two cases can still be told
// apart afterwards. A resource must therefore be registered before the object that points to it is
// written.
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

// The pointer field comes back holding a record index, not an address. It must not be followed
// until ResolveFillResources or ResolveOutlineResources has exchanged it for the loaded object.
void RecordIndexRemapper::LoadPtr(InputArchive& archive, MappedPtr& reference) {
    uint32_t index = 0;
    archive.Read(index);
    reference.pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(index));
}

BUDIOutputArchive::BUDIOutputArchive(CompressIO& io, const TamClr::ColorArchiveContext& colorContext)
    : OutputArchive(remapper, io, colorContext), m_io(io) {}

// The new entry is 0 until SetEntry fills it, so an index can be handed out and named in other
// records before its own record is written.
uint32_t BUDIOutputArchive::ReserveIndex() {
    m_table.push_back(0);
    return static_cast<uint32_t>(m_table.size() - 1);
}

void BUDIOutputArchive::SetEntry(uint32_t index, uint64_t value) {
    if (index >= m_table.size())
        throw UDIRC_BADINDEX;
    m_table[index] = value;
}

// The entry takes the value that Flush returns as the position, so whatever is written next
// belongs to this index.
void BUDIOutputArchive::MarkPosition(uint32_t index) {
    SetEntry(index, m_io.Flush());
}

uint32_t BUDIOutputArchive::ReservePosition() {
    const uint32_t index = ReserveIndex();
    MarkPosition(index);
    return index;
}

// The tag and the index are the first 8 bytes inside the block. CloseRecord takes them off again,
// so nothing may be written between BeginBlock and them.
uint32_t BUDIOutputArchive::OpenRecord(uint32_t tag) {
    m_io.BeginBlock();
    const uint32_t index = ReserveIndex();
    Write(tag, index);
    return index;
}

void BUDIOutputArchive::CloseRecord(uint32_t index) {
    // The size has to be read while the block is still open. The entry holds the length of the
    // body alone: a block of 40 bytes gives 32, and a block shorter than its 8-byte header gives 0
    // instead of wrapping round to a huge number.
    const uint64_t size = m_io.GetBlockSize();
    SetEntry(index, size >= 8 ? size - 8 : 0);
    m_io.EndBlock();
}

// Writes a record already laid out as 32-bit words, without opening a block. The caller leaves the
// first two words free, as they are overwritten with the tag and the index. A record of 5 words is
// 20 bytes long and gets the entry 12, just as CloseRecord would count it.
uint32_t BUDIOutputArchive::WriteWordRecord(uint32_t tag, std::span<uint32_t> record) {
    const uint32_t index = ReserveIndex();
    // After a failure a composed record writes nothing either, and its entry stays 0.
    if (!IsOK() || record.size() < 2)
        return index;
    record[0] = tag;
    record[1] = index;
    if (!m_io.WriteThrough(record.data(), record.size_bytes()))
        throw UDIRC_WRITEFAILED;
    SetEntry(index, record.size_bytes() - 8);
    return index;
}

void BUDIOutputArchive::DropRecord(size_t openTags) {
    // Tags opened since the caller noted the count are ended first, so that the nesting is back at
    // that level when the block holding them is thrown away. The index reserved for the record is
    // not taken back.
    while (m_openTags > openTags)
        EndTag();
    m_io.DiscardBlock();
}

void BUDIOutputArchive::AddToReleaseList(std::span<const uint32_t> indices) {
    m_releaseList.insert(m_releaseList.end(), indices.begin(), indices.end());
}

void BUDIOutputArchive::WriteReleaseRecord() {
    if (m_releaseList.empty())
        return;
    // The list is emptied before the record is written, so an index is named in one release record
    // and not repeated in the next.
    const std::vector<uint32_t> released = std::exchange(m_releaseList, {});
    WriteRecord(tagged::kRelease, [&] {
        BeginTag(0);
        WriteU32List(released);
        EndTag();
    });
}

// Must run before the outline itself is written: registering the arrowheads is what lets RemapPtr
// turn the outline's two handles into record indices.
void BUDIOutputArchive::WriteOutlineResources(const TOV_OUTLINE& outline) {
    for (const HMEM arrowhead : {outline.startArrowhead, outline.endArrowhead})
        if (arrowhead)
            RegisterPointer(arrowhead, WriteArrowheadRecord(arrowhead));
}

uint32_t BUDIOutputArchive::WriteArrowheadRecord(HMEM arrowhead) {
    const vek::LockedBlock block(arrowhead);
    const auto* head = block.as<TOV_ARROWHEAD>();
    // The node count comes from the block itself, so it is checked against the block's real size
    // before the points and node types behind it are read.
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
    // Once listed here, the arrowhead is named by the next release record, so its index serves
    // just the objects written before that.
    AddToReleaseList(index);
    return index;
}

namespace {

// Images of up to this estimated size are staged in memory, larger ones in a temporary file.
constexpr uint64_t kMemoryStagingLimit = 0x100000;

// The tile of a two-colour bitmap as an image whose first row is the bitmap's first stored row.
ImagePtr TileImage(HMEM bitmap) {
    // The raster pointer keeps ownership until an image has been made from it. Releasing it
    // earlier would leak the raster when UDIIMGCreateFromPEXIMG fails, and not releasing it
    // afterwards would free pixels that the image now owns.
    vek::RasterPtr raster(CBMP_CopyMonoTilingBitmapToRImage(bitmap, kRasterMono, kRasterSingleTile));
    if (!raster || !RIPFlipImage(raster.get()))
        return nullptr;
    ImagePtr image(UDIIMGCreateFromPEXIMG(raster.get(), nullptr));
    if (image)
        static_cast<void>(raster.release());
    return image;
}

}  // namespace

// Writes the image to a stream of its own first, because WriteStreamRecord needs the finished size
// for the table. A null image gives an empty stream and is no error here; a failed write marks the
// archive as failed and gives an empty stream too, so the caller has a body to pass on in both
// cases.
TamUtils::Stream BUDIOutputArchive::StageImage(const UDIIMG* image) {
    if (!image)
        return TamUtils::MemStream::Create();
    // The limit is inclusive: an estimate of exactly 0x100000 bytes (1 MiB) still goes to memory.
    TamUtils::Stream stage = UDIIMGApproximateStreamSize(image) <= kMemoryStagingLimit
                                 ? TamUtils::MemStream::Create()
                                 : TamUtils::FileStream::CreateTemporary();
    bool staged = false;
    if (stage) {
        TamUtils::Serialization::StreamIO io(stage);
        TamClr::OutputArchive archive(io, static_cast<const TamClr::ColorArchiveContext&>(*this));
        staged = UDIIMGWriteToArchive(image, archive) && stage.Rewind();
    }
    if (!staged) {
        Fail();
        return TamUtils::MemStream::Create();
    }
    return stage;
}

// The header bypasses the block mechanism, so nothing has to be subtracted: the entry is the size
// of the body, which means the same as the entry that CloseRecord makes. The body must stand at
// its start, which is why StageImage rewinds it.
uint32_t BUDIOutputArchive::WriteStreamRecord(uint32_t tag, const TamUtils::Stream& body) {
    const uint32_t index = ReserveIndex();
    const uint32_t header[] = {tag, index};
    if (!m_io.WriteThrough(header, sizeof(header)) || !m_io.CopyThrough(body))
        throw UDIRC_WRITEFAILED;
    SetEntry(index, body.GetSize());
    return index;
}

// Prepares a fill for writing by giving its resources record indices. It changes the picture of
// the fill it is given, whose tempFile field carries an item index from here on, so the fill can't
// be used for drawing afterwards.
void BUDIOutputArchive::WriteFillResources(TOV_FILL& fill) {
    // The outlines of hatch lines name their arrowheads as any other outline does.
    if (fill.GetType() == TovFillType::Hatch) {
        for (const TOV_HATCHLINE& line : fill.GetHatch().lines)
            WriteOutlineResources(line.outline);
        return;
    }
    if (fill.IsMonoBitmap()) {
        // The tile goes as an image record, which the fill's form then names in place of the bitmap.
        if (const HMEM bitmap = fill.GetMonoBitmap().bitmap) {
            const ImagePtr tile = TileImage(bitmap);
            // The record is still written after this failure, with the empty body that StageImage
            // returns for a null image, so the bitmap gets a valid index either way.
            if (!tile)
                Fail();
            const uint32_t index = WriteStreamRecord(tagged::kImage, StageImage(tile.get()));
            AddToReleaseList(index);
            RegisterPointer(bitmap, index);
        }
        return;
    }
    TOV_VECTORFILL* picture = fill.GetPicture();
    if (!picture)
        return;
    // A bitmap or texture that only its temporary file holds is drawn into its block as an image, over a box of our
    // own that the fill then maps.
    if (!picture->data && !picture->draw && fill.GetType() != TovFillType::Vector) {
        if (UDIIMG* image = AnyGetImageHandle(TMPGetPrivateData(picture->tempFile))) {
            *picture = VekGfx::DrawnByEngine(*picture, image);
        }
    }
    // A picture that its own function draws needs no item to name it by.
    if (!picture->data && !picture->draw) {
        // 0 tells the reader that there is no item, since ResolveFillResources turns it into a
        // null data handle.
        picture->tempFile = 0;
        return;
    }
    const uint32_t index = ReserveIndex();
    // The content is only queued. Its index is fixed now so that the fill can name it, and
    // tempFile is free to carry that index because data or draw supplies the picture.
    m_pending.push_back({picture->data, picture->draw, m_callbacks.drawVector, m_callbacks.userData, false, index});
    picture->tempFile = index;
}

uint32_t BUDIOutputArchive::QueueEmbeddedStream(const TamUtils::Stream& stream) {
    // The queue keeps its own clone, rewound to the start, so the later write doesn't depend on
    // the caller keeping its stream object.
    TamUtils::Stream copy = stream.Clone();
    if (!copy || !copy.Rewind())
        throw UDIRC_IOERROR;
    const uint32_t index = ReserveIndex();
    m_pending.push_back({.index = index, .stream = std::move(copy)});
    return index;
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
    // The count is in bytes, not characters: the single letter é is written as the count 2
    // followed by its two UTF-8 bytes.
    return Write(static_cast<uint32_t>(bytes.size())) && WriteBytes(bytes.data(), bytes.size());
}

bool BUDIOutputArchive::WriteU32List(std::span<const uint32_t> values) {
    return Write(static_cast<uint32_t>(values.size())) && WriteArray(values);
}

// Fonts are kept once for each pair of number and masked style, so styles that differ just in bits
// outside the mask share an entry. A font whose face can't be found is left out without an error,
// and a later call tries it again.
void BUDIOutputArchive::RegisterFont(int32_t font, uint32_t style) {
    const uint32_t masked = style & tagged::kFontStyleMask;
    if (m_fonts.contains({font, masked}))
        return;
    vek::FontFaceRecord face;
    if (!CFMGetFace(font, face))
        return;
    FontEntry entry{font, face.name, face.charSet, masked, std::nullopt, CFMRetrieveEmbeddedFontHandle(font, masked)};
    if (vek::Panose panose{}; CFMGetPanoseNumber(font, masked, panose))
        entry.panose = panose;
    m_fonts.emplace(std::pair{font, masked}, std::move(entry));
}

void BUDIOutputArchive::WriteFontChunk() {
    // Picks one entry for each font number by comparing with the last one taken, which works
    // because the map keeps equal numbers next to each other. Keys (3,0), (3,1) and (5,0) give two
    // entries, those of (3,0) and (5,0). The styles are left to WriteFontExChunk.
    std::vector<const FontEntry*> first;
    for (const auto& [key, entry] : m_fonts)
        if (first.empty() || first.back()->font != key.first)
            first.push_back(&entry);
    Write(static_cast<uint32_t>(first.size()));
    for (const FontEntry* entry : first) {
        BeginTag(0);
        Write(entry->font);
        WriteUTF8String(std::u16string_view(entry->name));
        Write(entry->charSet);
        EndTag();
    }
}

void BUDIOutputArchive::WriteFontExChunk() {
    Write(static_cast<uint32_t>(m_fonts.size()));
    for (const auto& [key, entry] : m_fonts) {
        BeginTag(0);
        Write(entry.font);
        WriteUTF8String(std::u16string_view(entry.name));
        // The last byte says whether Panose bytes follow. A reader needs it, as they are left out
        // altogether when the font has none.
        Write(entry.charSet, entry.style, static_cast<uint8_t>(entry.embedded ? 1 : 0),
              static_cast<uint8_t>(entry.panose ? 1 : 0));
        if (entry.panose)
            WriteArray(*entry.panose);
        EndTag();
    }
}

BUDIInputArchive::BUDIInputArchive(DecompressIO& io, const TamClr::ColorArchiveContext& colorContext)
    : InputArchive(remapper, io, colorContext), m_io(io) {
    // The bottom frame gives resources loaded outside any record an owner, and makes sure that
    // there is a current frame from the start.
    PushResourceFrame();
}

BUDIInputArchive::~BUDIInputArchive() {
    // The last records loaded are released first, which gives their memory back in the order that it was taken.
    for (auto slot = m_slots.rbegin(); slot != m_slots.rend(); ++slot)
        slot->frame.reset();
}

bool BUDIInputArchive::ReadRecordTable() {
    uint32_t count = 0;
    if (!Read(count) || !ReadArray(m_table, count))
        m_table.clear();
    // Slots and table entries are kept equal in number, so one index is valid for both or for
    // neither. A table that can't be read in full is cleared first, and an empty one marks the
    // archive as failed.
    m_slots.resize(m_table.size());
    if (m_table.empty())
        Fail();
    return IsOK();
}

// What the entry means depends on the index: for a reserved position it is a place in the file,
// for a record it is the length of the body. ReadEmbeddedStream uses this method for both.
uint64_t BUDIInputArchive::GetRecordPosition(uint64_t index) const {
    if (index >= m_table.size())
        throw UDIRC_BADINDEX;
    return m_table[index];
}

void BUDIInputArchive::SeekToEntry(uint64_t index) {
    const uint64_t position = GetRecordPosition(index);
    // Bytes that were put back would otherwise be read ahead of those at the new position.
    DiscardPushedBack();
    // A position beyond INT64_MAX would turn negative in the cast, so it is refused before the
    // seek.
    if (position > static_cast<uint64_t>(INT64_MAX) ||
        m_io.Seek(static_cast<int64_t>(position), TamUtils::SeekOrigin::Begin) != position)
        throw UDIRC_IOERROR;
}

// The first request settles the one size that the pool serves; other sizes go to the general heap.
// Places given back are used first, then the unused rest of the newest run, and then a new run,
// twice as long as the last up to kLongestRun.
void* FramePool::Take(size_t size) {
    if (m_asked == 0) {
        m_asked = size;
        // A place must be large enough to hold the link of the free list once it is given back,
        // and is rounded up so that its neighbour is aligned as well. With an alignment of 16, a
        // request of 100 bytes takes 112.
        m_size = (std::max(size, sizeof(FreePlace)) + kAlignment - 1) / kAlignment * kAlignment;
    }
    if (size != m_asked)
        return ::operator new(size);
    if (FreePlace* place = m_free) {
        m_free = place->next;
        return place;
    }
    if (m_usedInRun == m_runLength) {
        m_runLength = m_runLength == 0 ? kFirstRun : std::min(2 * m_runLength, kLongestRun);
        m_runs.push_back(std::make_unique_for_overwrite<std::byte[]>(m_runLength * m_size));
        m_usedInRun = 0;
    }
    return m_runs.back().get() + m_size * m_usedInRun++;
}

// The size must be the one passed to Take, as it alone decides whether the memory came from the
// heap or from a run. A place from a run goes to the head of the free list and is handed out next.
void FramePool::Give(void* place, size_t size) {
    if (size != m_asked) {
        ::operator delete(place);
        return;
    }
    m_free = new (place) FreePlace{m_free};
}

void BUDIInputArchive::PushResourceFrame() {
    FramePtr frame = std::move(m_spareFrame);
    // allocate_shared puts the frame and its reference count in one allocation, so every frame
    // asks the pool for the same size.
    m_frames.push_back(frame ? std::move(frame)
                             : std::allocate_shared<ResourceFrame>(FramePoolAllocator<ResourceFrame>(m_framePool)));
}

void BUDIInputArchive::PopFrame() {
    FramePtr frame = std::move(m_frames.back());
    m_frames.pop_back();
    // Another owner, such as the slot of a kept record, keeps the frame and its resources alive. A
    // frame that nobody else holds is cleared and set aside, to spare PushResourceFrame an
    // allocation.
    if (frame.use_count() != 1)
        return;
    frame->Clear();
    m_spareFrame = std::move(frame);
}

// Empties the slot for a new use. The bytes of its shape record are merely counted as dropped;
// they stay in the store until RenewRecordStore moves to a new one.
BUDIInputArchive::Slot& BUDIInputArchive::ResetSlot(uint64_t index) {
    if (index >= m_slots.size())
        throw UDIRC_BADINDEX;
    Slot& slot = m_slots[index];
    slot.frame.reset();
    m_records.Drop(std::exchange(slot.shapeRecord, {}).size());
    return slot;
}

// Copies the records that slots still name into a new store and points the slots at the copies.
// The old store must last until the loop is done, since it is the source. A span from CopyRecord
// that no slot has taken over yet would be left pointing at freed memory, so KeepShape has to come
// before the next CopyRecord.
void BUDIInputArchive::RenewRecordStore() {
    RecordStore renewed;
    for (Slot& slot : m_slots) {
        if (slot.shapeRecord.empty())
            continue;
        const std::span<uint8_t> copy = renewed.Take(slot.shapeRecord.size());
        std::ranges::copy(slot.shapeRecord, copy.begin());
        slot.shapeRecord = copy;
        renewed.Keep(copy.size());
    }
    m_records = std::move(renewed);
}

// Several slots may hold one frame, which lasts until the last of them lets go. Taking the pointer
// by value keeps the frame alive even if the slot being reset was holding it.
void BUDIInputArchive::ShareFrame(uint32_t index, FramePtr frame) {
    ResetSlot(index).frame = std::move(frame);
}

void BUDIInputArchive::KeepFrame(uint32_t index, void* object, ResourceKind kind) {
    // Resetting comes first, so a bad index throws before the current frame is changed. The slot
    // then shares that frame, which is why PopFrame leaves it alone afterwards.
    Slot& slot = ResetSlot(index);
    ResourceFrame& frame = CurrentFrame();
    frame.object = object;
    frame.kind = object ? kind : ResourceKind::None;
    slot.frame = m_frames.back();
}

std::span<uint8_t> RecordStore::Take(size_t size) {
    // A record has to lie in one piece, so one that doesn't fit starts a new run and the rest of
    // the old run stays unused. The size must not exceed kRun; CopyRecord sees to that with its
    // limit on the length.
    if (m_usedInRun + size > kRun) {
        m_runs.push_back(std::make_unique_for_overwrite<uint8_t[]>(kRun));
        m_usedInRun = 0;
    }
    const std::span<uint8_t> room(m_runs.back().get() + m_usedInRun, size);
    m_usedInRun += size;
    m_taken += size;
    return room;
}

// Takes a copy of the record that comes next and then steps back, so that it can be read again in
// the normal way. An empty result means that no copy was made, and KeepShape then keeps the loaded
// shape itself for as long as the slot is in use.
std::span<const uint8_t> BUDIInputArchive::CopyRecord(uint64_t length) {
    if (length == 0 || length > RecordStore::kLongestRecord)
        return {};
    // Plays of the same file again and again, and records of shapes that are not kept, leave copies that no slot
    // names any longer.
    if (m_records.MostlyDropped())
        RenewRecordStore();
    const std::span<uint8_t> copy = m_records.Take(static_cast<size_t>(length));
    if (!ReadBytes(copy.data(), copy.size()))
        throw UDIRC_IOERROR;
    if (!m_io.Unread(copy.size()))
        m_io.PutBack(copy);
    return copy;
}

// Holds one loaded shape at a time among those that have a record. After shapes 4 and 7 are kept,
// slot 4 has just its bytes: FindFrame(4) gives null and ShapeRecord(4) gives the record to load
// it from again.
void BUDIInputArchive::KeepShape(uint32_t index, UDI_SHAPE* shape, std::span<const uint8_t> record) {
    if (index >= m_slots.size())
        throw UDIRC_BADINDEX;
    // The shape kept before this one is let go; its record, which the slot still remembers, stands for it. A slot
    // that was used for anything else since has forgotten that record.
    if (const std::optional<uint64_t> last = std::exchange(m_lastKeptShape, std::nullopt);
        last && *last != index && *last < m_slots.size()) {
        Slot& previous = m_slots[*last];
        if (!previous.shapeRecord.empty()) {
            // Its frame serves the next record when nothing else holds it.
            FramePtr frame = std::move(previous.frame);
            if (frame && frame.use_count() == 1 && !m_spareFrame) {
                frame->Clear();
                m_spareFrame = std::move(frame);
            }
        }
    }
    KeepFrame(index, shape, ResourceKind::Shape);
    if (shape && !record.empty()) {
        // This must follow KeepFrame, which resets the slot and would wipe the record and its
        // count.
        m_slots[index].shapeRecord = record;
        m_records.Keep(record.size());
        m_lastKeptShape = index;
    }
}

FramePtr BUDIInputArchive::FindFrame(uint64_t index) const {
    if (index >= m_slots.size())
        throw UDIRC_BADINDEX;
    return m_slots[index].frame;
}

// The bytes are given out just when the shape's frame is gone, so a loaded shape is not built a
// second time.
std::span<const uint8_t> BUDIInputArchive::ShapeRecord(uint64_t index) const {
    if (index >= m_slots.size())
        throw UDIRC_BADINDEX;
    const Slot& slot = m_slots[index];
    return slot.frame ? std::span<const uint8_t>() : slot.shapeRecord;
}

const FramePtr& BUDIInputArchive::GetFrame(uint64_t index) const {
    if (index >= m_slots.size() || !m_slots[index].frame)
        throw UDIRC_BADINDEX;
    return m_slots[index].frame;
}

// The kind is compared before the untyped pointer is handed out, because callers cast it straight
// to the type they expect. An index that names a record of another kind throws.
void* BUDIInputArchive::GetResource(uint64_t index, ResourceKind kind) const {
    const FramePtr& frame = GetFrame(index);
    if (!frame->object || frame->kind != kind)
        throw UDIRC_BADINDEX;
    return frame->object;
}

void BUDIInputArchive::ReleaseSlot(uint64_t index) {
    ResetSlot(index);
}

namespace {

// The packed bitmap of a two-colour tile: header, black and white, and rows padded to 16 bits in the image's order.
vek::OwnedBlock TileBitmap(const UDIIMG& image) {
    const UDIIMG_LEVEL* base = image.baseLevel();
    const _RIMAGE* source = base && !base->plates.empty() ? base->image() : nullptr;
    if (!source)
        throw UDIRC_IOERROR;
    const int32_t width = RIPGetWidth(source);
    const int32_t height = RIPGetHeight(source);
    vek::RasterPtr converted;
    if (RIPGetBitsPerPlane(source) != 1 || RIPGetImageType(source) != kRasterMono) {
        converted.reset(
            RIPCreateImageEx2(kRasterMono, width, height, RIPGetHRes(source), RIPGetVRes(source), kRasterSingleTile));
        const vek::RenderStatePtr state(RIPCreateRS());
        // A tile that cannot become one bit deep is not drawn from pixels of another depth.
        if (!converted || !state || !RIPConvertImageToImage(state.get(), converted.get(), source))
            throw UDIRC_IOERROR;
        // The pixels belong to the converted raster from here on, so it has to live until the rows
        // have been copied.
        source = converted.get();
    }
    // Rows take whole 16-bit words: 16 pixels need 2 bytes, 17 pixels need 4.
    const size_t stride = (static_cast<size_t>(width) + 15) / 16 * 2;
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 1;
    header.biSizeImage = static_cast<uint32_t>(stride * static_cast<size_t>(height));
    header.biClrUsed = 2;
    vek::ByteWriter writer;
    vek::WriteDibHeader(writer, header);
    writer.U32(0).U32(0xFFFFFF);
    std::vector<uint8_t> bytes = writer.Take();
    const size_t bitsOffset = bytes.size();
    bytes.resize(bitsOffset + header.biSizeImage);
    // The source rows may be longer or shorter than the packed ones. The smaller length is copied,
    // and the bytes that are not covered keep the zeros from the resize.
    const size_t taken = std::min(stride, static_cast<size_t>(std::max(RIPGetBytesPerLine(source), 0)));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = RIPGetImageDataPtr(source, 0, y);
        if (!row)
            throw UDIRC_IOERROR;
        std::memcpy(bytes.data() + bitsOffset + stride * static_cast<size_t>(y), row, taken);
    }
    vek::OwnedBlock block = vek::OwnedBlock::CopyOf(bytes);
    if (!block)
        throw UDIRC_NOMEMORY;
    return block;
}

}  // namespace

// Undoes what WriteFillResources did to the fill: indices that were loaded in place of handles are
// exchanged for objects. It must run once, after the fill is read, as a second pass would take
// real handles for indices.
void BUDIInputArchive::ResolveFillResources(TOV_FILL& fill) {
    if (fill.GetType() == TovFillType::Hatch) {
        for (TOV_HATCHLINE& line : fill.GetHatch().lines)
            ResolveOutlineResources(line.outline);
        return;
    }
    if (fill.IsMonoBitmap()) {
        TOV_MONOBMPFILL& mono = fill.GetMonoBitmap();
        // The field is cleared while the index is looked up, so if GetResource throws, the fill is
        // left with no bitmap instead of a number posing as a handle.
        const auto index = reinterpret_cast<uintptr_t>(std::exchange(mono.bitmap, nullptr));
        mono.ownsBitmap = false;
        if (index != 0) {
            const auto* image = static_cast<const UDIIMG*>(GetResource(index, ResourceKind::Image));
            // The new block is handed over to AddResource, which is why ownsBitmap is false: the
            // fill must not free it as well.
            mono.bitmap = AddResource(std::unique_ptr<HMEM__, BlockRelease>(TileBitmap(*image).release()));
        }
        return;
    }
    if (TOV_VECTORFILL* picture = fill.GetPicture()) {
        // The data field now holds an item index in the form of a handle. It must not be locked as
        // memory until that item has been looked up.
        picture->data = reinterpret_cast<HMEM>(static_cast<uintptr_t>(picture->tempFile));
        picture->tempFile = 0;
        picture->draw = nullptr;
    }
}

TamUtils::Stream BUDIInputArchive::ReadEmbeddedStream(uint64_t index) {
    if (index == 0)
        return {};
    const uint64_t position = GetRecordPosition(index);
    DiscardPushedBack();
    // Set up before the block is opened, so that each way out of the method, the throws included,
    // drops the put-back bytes and ends the block.
    const vek::ScopeExit back([&] {
        DiscardPushedBack();
        m_io.EndBlock();
    });
    if (m_io.BeginBlock(position) != position)
        throw UDIRC_IOERROR;
    uint32_t tag = 0;
    uint32_t recordIndex = 0;
    if (!Read(tag, recordIndex) || tag != tagged::kEmbeddedStream)
        throw UDIRC_IOERROR;
    // Two entries are involved: the one passed in gives the record's position, and the one named
    // in its header gives the length of the body.
    uint64_t left = GetRecordPosition(recordIndex);
    TamUtils::Stream copy = TamUtils::FileStream::CreateTemporary();
    if (!copy)
        throw UDIRC_WRITEFAILED;
    std::array<uint8_t, 16384> piece;
    while (left > 0) {
        // A body of 40000 bytes is copied in pieces of 16384, 16384 and 7232. A length larger than
        // the data ends in a failed read and a throw.
        const size_t size = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
        if (!ReadBytes(piece.data(), size))
            throw UDIRC_IOERROR;
        if (!copy.Write(piece.data(), size))
            throw UDIRC_WRITEFAILED;
        left -= size;
    }
    if (!copy.Rewind())
        throw UDIRC_WRITEFAILED;
    return copy;
}

void BUDIInputArchive::ResolveOutlineResources(TOV_OUTLINE& outline) {
    for (HMEM* field : {&outline.startArrowhead, &outline.endArrowhead}) {
        if (!*field)
            continue;
        const auto index = reinterpret_cast<uintptr_t>(*field);
        *field = static_cast<HMEM>(GetResource(index, ResourceKind::Arrowhead));
        // The outline holds the arrowhead's record, which a release of its index alone must not take away.
        AddResource(std::make_unique<FramePtr>(GetFrame(index)));
    }
}

void BUDIInputArchive::MapFont(int32_t& font, uint32_t& style) {
    // Without a mapper, or when it finds no match, the font number stays as it was read.
    auto number = static_cast<uint32_t>(font);
    if (m_fontMapper && m_fontMapper->MapFontStyle(&number, &style))
        font = static_cast<int32_t>(number);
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
    // The text is replaced after the bytes have been read in full, so a failed read leaves the
    // caller's string as it was.
    text = TamUtils::DataEncoding::Utf8Decode(bytes);
    return true;
}

bool BUDIInputArchive::ReadList(std::vector<uint32_t>& values) {
    uint32_t count = 0;
    // Cleared first, so that old values don't remain when the count can't be read.
    values.clear();
    return Read(count) && ReadArray(values, count);
}

}  // namespace udi
