// The archives of the 64-bit display list: every record gets an index, pointers travel as the indices of the
// records that hold their objects, and what a load allocates lives in resource frames.
//
// Faults of indices are thrown as `UDI_RC` values (257, 301, 350); every other failure only clears the good flag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compress_io.h"
#include "vekgfx/core/archive.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/result.h"
#include "vekplatform/memory/handle.h"

struct TOV_OUTLINE;
struct UDIIMG;
struct UDI_SHAPE;

namespace udi {

/// Stores a registered pointer as the index of its record; an unknown pointer is `UDIRC_BADINDEX`.
class RecordIndexRemapper final : public PtrRemapper {
public:
    size_t GetMappedPtrSize() const override { return 4; }
    uint32_t RemapPtr(const void* pointer, std::optional<TamUtils::Guid> guid, MappedPtr::PtrType kind) override;
    void SavePtr(OutputArchive& archive, const MappedPtr& reference) override;
    /// Leaves the index that was stored in the pointer, for the owner to look up.
    void LoadPtr(InputArchive& archive, MappedPtr& reference) override;

    void Register(const void* pointer, uint32_t index) { m_indices[pointer] = index; }
    /// Whether an unknown pointer was met since the last call. Such a pointer is written as 0, so that the code
    /// that saves it, which may not expect a throw, closes its tags; the record is then dropped.
    bool TakeUnknownPointer() { return std::exchange(m_unknownPointer, false); }

private:
    std::unordered_map<const void*, uint32_t> m_indices;
    bool m_unknownPointer = false;
};

namespace detail {
struct RemapperHolder {
    RecordIndexRemapper remapper;
};
}  // namespace detail

/// Content that a payload names and that is drawn out of line, in a block of its own after the message's record.
struct PendingPicture {
    HMEM item = nullptr;
    /// The fill's own way of drawing its picture; null for a container, or to leave it to the callbacks.
    TOV_VECTORFILL::DrawFunction draw = nullptr;
    /// The draw-vector callback and its data when the picture was queued.
    TOV_CALLBACK_DATA::DrawVector drawVector = nullptr;
    void* userData = nullptr;
    /// The content of a container, which the draw-below-item callback draws.
    bool below = false;
    /// The index that the payload holds in place of the content; the block's position goes there.
    uint32_t index = 0;
    /// An embedded stream, which is recorded whole in place of a drawing.
    TamUtils::Stream stream;
};

class BUDIOutputArchive : private detail::RemapperHolder, public OutputArchive {
public:
    BUDIOutputArchive(CompressIO& io, const TamClr::ColorArchiveContext& colorContext);

    CompressIO& Output() { return m_io; }

    /// A new index whose entry is 0 until a position or a length is stored in it.
    uint32_t ReserveIndex();
    void SetEntry(uint32_t index, uint64_t value);
    const std::vector<uint64_t>& RecordTable() const { return m_table; }

    /// Flushes the compressor, so that a reader can start afresh here, and stores the position under `index`.
    void MarkPosition(uint32_t index);
    /// The same under a new index, which it returns.
    uint32_t ReservePosition();

    /// Composes a record of kind `tag` from `writeBody()` and sends it out whole; returns its index. A record that
    /// throws is dropped, with the tags that it left open.
    template <class Body>
    uint32_t WriteRecord(uint32_t tag, Body&& writeBody) {
        const uint32_t index = OpenRecord(tag);
        const size_t openTags = m_openTags;
        try {
            writeBody();
            if (remapper.TakeUnknownPointer())
                throw UDIRC_BADINDEX;
        } catch (...) {
            DropRecord(openTags);
            throw;
        }
        CloseRecord(index);
        return index;
    }
    /// Sends a record whose body is all 32-bit words in one piece, with the bytes that composing it field by field
    /// would give; returns its index. `record` holds two words of room for the header, which this fills in, and then
    /// the body. `UDIRC_WRITEFAILED` when the output fails.
    uint32_t WriteWordRecord(uint32_t tag, std::span<uint32_t> record);
    /// A record without body.
    uint32_t WriteEmptyRecord(uint32_t tag) {
        return WriteRecord(tag, [] {});
    }

    bool BeginTag(uint32_t tag) {
        ++m_openTags;
        return OutputArchive::BeginTag(tag);
    }
    bool BeginNullTag() {
        ++m_openTags;
        return OutputArchive::BeginNullTag();
    }
    bool EndTag() {
        if (m_openTags > 0)
            --m_openTags;
        return OutputArchive::EndTag();
    }

    void RegisterPointer(const void* pointer, uint32_t index) { remapper.Register(pointer, index); }
    /// The resources written since the last release record.
    void AddToReleaseList(uint32_t index) { m_releaseList.push_back(index); }
    void AddToReleaseList(std::span<const uint32_t> indices);
    /// Writes a release record for the list, when it is not empty, and empties it.
    void WriteReleaseRecord();

    /// Writes each arrowhead of `outline` as a resource record and registers its handle under the record's index.
    void WriteOutlineResources(const TOV_OUTLINE& outline);
    uint32_t WriteArrowheadRecord(HMEM arrowhead);

    /// The callbacks that the port was last given, which pictures queued from now on are drawn with.
    void SetCallbacks(const TOV_CALLBACK_DATA* callbacks) {
        m_callbacks = callbacks ? *callbacks : TOV_CALLBACK_DATA{};
    }
    /// Writes the tile of a two-colour bitmap fill as an image record, or queues the picture of a pattern fill, and
    /// has the fill name it by that record's index. A pattern fill without a picture names none. The arrowheads of a
    /// hatch fill's lines get their records as those of any outline.
    void WriteFillResources(TOV_FILL& fill);
    /// The image's stored form in a stream at its start: in memory up to a mebibyte, else in a temporary file. Empty
    /// for a null image; a failure also fails the archive.
    TamUtils::Stream StageImage(const UDIIMG* image);
    /// Sends a record of kind `tag` whose body is the whole of `body`, ahead of any record being composed, and returns
    /// its index. `UDIRC_WRITEFAILED` when that fails.
    uint32_t WriteStreamRecord(uint32_t tag, const TamUtils::Stream& body);
    /// Queues a copy of a stream to be recorded out of line, and returns the index of its block.
    uint32_t QueueEmbeddedStream(const TamUtils::Stream& stream);
    /// Queues the content of a container, and returns the index of its block.
    uint32_t QueueContainer(HMEM content);
    std::vector<PendingPicture> TakePendingPictures() { return std::exchange(m_pending, {}); }
    size_t PendingPictureCount() const { return m_pending.size(); }
    /// Forgets the pictures queued after the first `count`, whose record did not reach the file.
    void DropPendingPictures(size_t count) {
        if (count < m_pending.size())
            m_pending.resize(count);
    }

    bool WriteUTF8String(std::u16string_view text);
    bool WriteUTF8String(std::string_view bytes);
    bool WriteU32List(std::span<const uint32_t> values);

    /// Adds the font that a payload names to the file's font table, unless it is there or the font is unknown.
    void RegisterFont(int32_t font, uint32_t style);
    bool HasFonts() const { return !m_fonts.empty(); }
    /// The table with one entry for each font number, in the style that sorts first; then with all its entries.
    void WriteFontChunk();
    void WriteFontExChunk();

private:
    /// What a reader needs to find the font again in another process.
    struct FontEntry {
        int32_t font = 0;
        std::u16string name;
        uint8_t charSet = 0;
        uint32_t style = 0;
        std::optional<std::array<uint8_t, 10>> panose;
        bool embedded = false;
    };

    uint32_t OpenRecord(uint32_t tag);
    void CloseRecord(uint32_t index);
    void DropRecord(size_t openTags);

    CompressIO& m_io;
    std::vector<uint64_t> m_table;
    std::vector<uint32_t> m_releaseList;
    std::vector<PendingPicture> m_pending;
    TOV_CALLBACK_DATA m_callbacks;
    size_t m_openTags = 0;
    std::map<std::pair<int32_t, uint32_t>, FontEntry> m_fonts;
};

/// The holder of one object that a load allocated.
struct BUDIResourceBase {
    virtual ~BUDIResourceBase() = default;

    /// The holder that the same frame took next.
    BUDIResourceBase* nextHeld = nullptr;
    /// Whether it lives in the frame's own room rather than on the heap.
    bool inFrame = false;
};

template <class T, class Deleter = std::default_delete<T>>
struct BUDIResource final : BUDIResourceBase {
    explicit BUDIResource(std::unique_ptr<T, Deleter> held) : object(std::move(held)) {}
    std::unique_ptr<T, Deleter> object;
};

/// Holds an object of a load in itself.
template <class T>
struct BUDIValueResource final : BUDIResourceBase {
    template <class... Args>
    explicit BUDIValueResource(Args&&... args) : object(std::forward<Args>(args)...) {}
    T object;
};

/// Frees a memory-manager block that a load allocated.
struct BlockRelease {
    void operator()(HMEM__* handle) const { MEMMANFree(handle); }
};

/// What a record's frame stands for once it is kept under the record's index.
enum class ResourceKind : uint8_t { None, Shape, AttributeNode, Image, Arrowhead };

/// Owns what one record's loads allocated, releasing it in the order that it was taken. The holders of a shape or a
/// node fit in the frame itself, so that a record costs few allocations; larger ones go to the heap.
struct ResourceFrame {
    // Provided, so that a new frame leaves its room as it is rather than clearing it.
    ResourceFrame() {}
    ResourceFrame(const ResourceFrame&) = delete;
    ResourceFrame& operator=(const ResourceFrame&) = delete;
    ~ResourceFrame() { ReleaseHolders(); }

    template <class Holder, class... Args>
    Holder* Emplace(Args&&... args) {
        void* place = TakeRoom(sizeof(Holder), alignof(Holder));
        Holder* holder =
            place ? new (place) Holder(std::forward<Args>(args)...) : new Holder(std::forward<Args>(args)...);
        holder->inFrame = place != nullptr;
        (m_last ? m_last->nextHeld : m_first) = holder;
        m_last = holder;
        return holder;
    }
    /// Room in the frame itself for `count` plain values; null when they do not fit.
    template <class T>
    T* TakeArray(size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        return count <= kRoom / sizeof(T) ? static_cast<T*>(TakeRoom(count * sizeof(T), alignof(T))) : nullptr;
    }
    /// Releases every holder and makes the frame as new.
    void Clear() {
        ReleaseHolders();
        object = nullptr;
        kind = ResourceKind::None;
    }

    void* object = nullptr;
    ResourceKind kind = ResourceKind::None;

private:
    /// Room for a shape's holder, its bundle, its box and some twenty points. Most frames that stay in memory until
    /// the player goes are those of shapes, so any more than they need would cost a whole file's worth of memory.
    static constexpr size_t kRoom = 576;

    void ReleaseHolders() {
        for (BUDIResourceBase* holder = std::exchange(m_first, nullptr); holder;) {
            BUDIResourceBase* next = holder->nextHeld;
            if (holder->inFrame)
                holder->~BUDIResourceBase();
            else
                delete holder;
            holder = next;
        }
        m_last = nullptr;
        m_used = 0;
    }

    void* TakeRoom(size_t size, size_t alignment) {
        const size_t start = (m_used + alignment - 1) / alignment * alignment;
        if (alignment > alignof(std::max_align_t) || start + size > kRoom)
            return nullptr;
        m_used = start + size;
        return m_room + start;
    }

    BUDIResourceBase* m_first = nullptr;
    BUDIResourceBase* m_last = nullptr;
    size_t m_used = 0;
    alignas(std::max_align_t) std::byte m_room[kRoom];
};
using FramePtr = std::shared_ptr<ResourceFrame>;

/// Room for the frames of one player, taken in runs of many. A frame that goes gives its place to the next one, and
/// the runs go back to the heap together once the last frame has gone: a file keeps a frame for each of its shapes
/// until the player ends, and releasing a hundred thousand of them one by one costs more than reading them. Frames
/// are made and released on the thread that plays.
class FramePool {
public:
    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    /// Room for `size` bytes at the heap's usual alignment; a size other than the first one asked goes to the heap.
    void* Take(size_t size);
    /// Gives back what `Take` handed out for the same `size`.
    void Give(void* place, size_t size);

private:
    /// The first run holds a few frames, for the many files that need few; each next one twice as many as the last,
    /// up to a few megabytes.
    static constexpr size_t kFirstRun = 64;
    static constexpr size_t kLongestRun = 4096;
    static constexpr size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    struct FreePlace {
        FreePlace* next;
    };

    /// The size of the first request, which the runs are cut for, and of one place in them.
    size_t m_asked = 0;
    size_t m_size = 0;
    size_t m_runLength = 0;
    size_t m_usedInRun = 0;
    FreePlace* m_free = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> m_runs;
};

/// Makes the shared frames of a player inside its pool; every frame holds the pool until it goes.
template <class T>
struct FramePoolAllocator {
    using value_type = T;

    explicit FramePoolAllocator(std::shared_ptr<FramePool> owner) : pool(std::move(owner)) {}
    template <class U>
    FramePoolAllocator(const FramePoolAllocator<U>& other) : pool(other.pool) {}

    T* allocate(size_t count) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return static_cast<T*>(pool->Take(count * sizeof(T)));
    }
    void deallocate(T* place, size_t count) { pool->Give(place, count * sizeof(T)); }

    template <class U>
    bool operator==(const FramePoolAllocator<U>& other) const {
        return pool == other.pool;
    }

    std::shared_ptr<FramePool> pool;
};

/// Copies of short records, taken in long runs so that none of them moves until the store is made anew. It counts
/// how many of the bytes taken are still kept, so that its owner can copy those into a new store once most are not.
class RecordStore {
public:
    /// The longest record that is copied.
    static constexpr size_t kLongestRecord = 4096;

    /// Room for `size` bytes, at most `kLongestRecord`.
    std::span<uint8_t> Take(size_t size);
    /// The bytes of a copy from this store are kept from now on, or no longer.
    void Keep(size_t size) { m_kept += size; }
    void Drop(size_t size) { m_kept -= size; }
    /// Whether more than a run's worth of its bytes is no longer kept, and more than are.
    bool MostlyDropped() const { return m_taken - m_kept > m_kept + kRun; }

private:
    static constexpr size_t kRun = size_t{1} << 20;

    std::vector<std::unique_ptr<uint8_t[]>> m_runs;
    size_t m_usedInRun = kRun;
    size_t m_taken = 0;
    size_t m_kept = 0;
};

namespace detail {
struct InputRemapperHolder {
    RecordIndexRemapper remapper;
};
}  // namespace detail

class BUDIInputArchive : private detail::InputRemapperHolder, public InputArchive {
public:
    BUDIInputArchive(DecompressIO& io, const TamClr::ColorArchiveContext& colorContext);
    ~BUDIInputArchive() override;

    DecompressIO& Input() { return m_io; }

    /// Reads the table of the directory; an empty one fails the archive.
    bool ReadRecordTable();
    size_t TableSize() const { return m_table.size(); }
    /// The entry of `index`; `UDIRC_BADINDEX` beyond the table.
    uint64_t GetRecordPosition(uint64_t index) const;
    /// Starts afresh at the position under `index`: `UDIRC_BADINDEX` beyond the table, `UDIRC_IOERROR` when the
    /// stream cannot get there.
    void SeekToEntry(uint64_t index);

    void PushResourceFrame();
    /// Takes the innermost frame off the stack; what the stack alone held is released.
    void PopFrame();
    size_t FrameDepth() const { return m_frames.size(); }
    ResourceFrame& CurrentFrame() { return *m_frames.back(); }
    FramePtr CurrentFramePtr() const { return m_frames.back(); }

    /// Hands `object` to the current frame and returns it.
    template <class T, class Deleter>
    T* AddResource(std::unique_ptr<T, Deleter> object) {
        T* raw = object.get();
        if (raw)
            CurrentFrame().Emplace<BUDIResource<T, Deleter>>(std::move(object));
        return raw;
    }
    /// Moves `object` into the current frame and returns where it now lives.
    template <class T>
    T* AddValue(T object) {
        return &CurrentFrame().Emplace<BUDIValueResource<T>>(std::move(object))->object;
    }
    /// A new default-constructed object in the current frame.
    template <class T>
    T* AddNew() {
        return &CurrentFrame().Emplace<BUDIValueResource<T>>()->object;
    }
    template <class T>
    T* AddResource(T* object) {
        return AddResource(std::unique_ptr<T>(object));
    }

    /// Keeps the current frame under `index`, standing for `object`; the frame that was there is dropped.
    void KeepFrame(uint32_t index, void* object, ResourceKind kind);
    /// Reads the next `length` bytes into a copy that lasts as long as the archive, and has them read again, so that
    /// the record that they hold loads as usual. Empty, having read nothing, for a length of 0 or one above
    /// `RecordStore::kLongestRecord`; `UDIRC_IOERROR` when the data ends before them.
    std::span<const uint8_t> CopyRecord(uint64_t length);
    /// Keeps the current frame under `index` for `shape` as `KeepFrame` does. When `record`, the copy that the shape
    /// was loaded from, is given, the slot remembers it, and the next shape kept in this way lets this one go and
    /// leaves only its record under its index: a file holds a shape for each that it draws, nearly always drawn
    /// once right after it was read.
    void KeepShape(uint32_t index, UDI_SHAPE* shape, std::span<const uint8_t> record);
    /// The frame under `index`, null for an empty slot; `UDIRC_BADINDEX` beyond the table.
    FramePtr FindFrame(uint64_t index) const;
    /// The record of the shape that was let go under `index`; empty when the slot holds a frame or nothing.
    /// `UDIRC_BADINDEX` beyond the table.
    std::span<const uint8_t> ShapeRecord(uint64_t index) const;
    /// Keeps a frame that is already kept elsewhere under `index` too.
    void ShareFrame(uint32_t index, FramePtr frame);
    /// The frame under `index`, which keeps its objects alive for as long as it is held.
    const FramePtr& GetFrame(uint64_t index) const;
    /// The object of `kind` kept under `index`: `UDIRC_BADINDEX` for a slot beyond the table, an empty one or one of
    /// another kind.
    void* GetResource(uint64_t index, ResourceKind kind) const;
    /// Drops the slot's reference; `UDIRC_BADINDEX` beyond the table.
    void ReleaseSlot(uint64_t index);

    /// A pattern fill names its picture by the index of the block that draws it, a two-colour bitmap fill its tile by
    /// the index of the image kept for it, whose bitmap is rebuilt in the current frame, and the outlines of a hatch
    /// fill's lines their arrowheads.
    void ResolveFillResources(TOV_FILL& fill);
    /// Replaces the record indices in the arrowhead fields by the arrowheads kept under them, whose records the
    /// current frame then holds.
    void ResolveOutlineResources(TOV_OUTLINE& outline);

    /// A temporary copy, at its start, of the embedded stream recorded in the block under `index`; an empty handle for
    /// 0. `UDIRC_IOERROR` when the block holds no such stream or cannot be read, `UDIRC_WRITEFAILED` when the copy
    /// cannot be written. The reading goes on where it was.
    TamUtils::Stream ReadEmbeddedStream(uint64_t index);

    /// Reads a u32 count and that many UTF-8 bytes, as the data arrives.
    bool ReadUTF8String(std::string& bytes);
    bool ReadWideString(std::u16string& text);
    bool ReadList(std::vector<uint32_t>& values);

    /// Turns the font numbers of the writing process into those of this one.
    class FontMapper {
    public:
        /// May replace both; answers whether it did.
        virtual bool MapFontStyle(uint32_t* font, uint32_t* style) = 0;

    protected:
        ~FontMapper() = default;
    };
    void SetFontMapper(FontMapper* mapper) { m_fontMapper = mapper; }
    /// Hands a font that a payload names to the mapper.
    void MapFont(int32_t& font, uint32_t& style);

private:
    DecompressIO& m_io;
    FontMapper* m_fontMapper = nullptr;
    /// What a record index stands for: the frame of its record, or the record of a shape that was let go.
    struct Slot {
        FramePtr frame;
        std::span<const uint8_t> shapeRecord;
    };

    /// Empties the slot; `UDIRC_BADINDEX` beyond the table.
    Slot& ResetSlot(uint64_t index);
    /// Moves the records that slots still name into a new store, and lets the old one go.
    void RenewRecordStore();

    std::vector<uint64_t> m_table;
    std::vector<Slot> m_slots;
    std::vector<FramePtr> m_frames;
    RecordStore m_records;
    /// The slot of the shape that `KeepShape` kept last with its record, which the next one lets go.
    std::optional<uint64_t> m_lastKeptShape;
    std::shared_ptr<FramePool> m_framePool = std::make_shared<FramePool>();
    /// A frame that nothing holds any longer, emptied for the next record; most records keep nothing.
    FramePtr m_spareFrame;
};

}  // namespace udi
