// RIFF chunks over a stream, and the byte-order helpers of the classic display list.
#include "displaylist/classic/chunk_io.h"

#include <algorithm>
#include <cstring>

#include "displaylist/classic/format.h"
#include "vekplatform/io/wire.h"

namespace budi {

// Searches the table from the top. Numbers 10 and 11 share a code, so a chunk that is found by one
// also matches the other.
uint32_t ChunkNumberToFourCC(uint32_t chunkNumber) {
    struct Entry {
        uint32_t number;
        char code[5];
    };
    static constexpr Entry kCodes[] = {
        {kChunkFile, "ZUL1"},
        {kChunkFileAlias, "ZUL1"},
        {kChunkHeader, "cont"},
        {kChunkInfo, "INFO"},
        {kChunkKeywords, "IKEY"},
        {kChunkNotes, "ICMT"},
        {kChunkImage, "imag"},
        {kChunkImageInfo, "info"},
        {kChunkImageData, "data"},
        {kChunkImageMask, "mask"},
        {kChunkProcedure, "proc"},
        {kChunkProcedureContent, "pcnt"},
        {kChunkProcedureVector, "pvtr"},
        {kChunkStoredBlock, "plns"},
        {kChunkPage, "page"},
        {kChunkReferences, "ref "},
        {kChunkBitmaps, "rbmp"},
        {kChunkArrowheads, "rarw"},
        {kChunkFonts, "rfnt"},
        {kChunkDisk, "rdsk"},
        {kChunkReferenceList, "rlst"},
        {kChunkOutlines, "rotl"},
        {kChunkOutlineStyles, "rott"},
        {kChunkArrowheadPairs, "rota"},
        {kChunkScreens, "rscr"},
        {kChunkPens, "rpen"},
        {kChunkDotDashes, "rdot"},
        {kChunkColors, "rclr"},
        {kChunkIndex, "indx"},
        {kChunkMasterIndex, "ixmr"},
        {kChunkPageIndex, "ixpg"},
        {kChunkPaletteIndex, "ixpl"},
        {kChunkProcedureIndex, "ixpc"},
        {kChunkBitmapIndex, "ixbm"},
        {kChunkArrowheadIndex, "ixaw"},
        {kChunkFontIndex, "ixft"},
        {kChunkFileIndex, "ixef"},
        {kChunkLayerIndex, "ixlr"},
        {kChunkTableIndex, "ixtl"},
        {kChunkThumbnail, "DISP"},
        {kChunkExtent, "xtnt"},
    };
    for (const Entry& entry : kCodes) {
        if (entry.number == chunkNumber)
            return FourCC(entry.code);
    }
    // An unknown number is no error here: `CreateChunk` would write a chunk with this code, and
    // all unknown numbers look alike to `IsChunk`.
    return FourCC("err ");
}

// The first match wins, so byte order 2 gives "Windows 3.1" and never "MacOSX" or "WASM", which
// stand further down.
std::string_view PlatformNameOf(uint32_t byteOrder) {
    for (const PlatformName& platform : kPlatforms) {
        if (platform.byteOrder == byteOrder)
            return platform.name;
    }
    return {};
}

}  // namespace budi

CBUDISYSIO::CBUDISYSIO(TamUtils::Stream stream, uint32_t byteOrder)
    : m_stream(std::move(stream)), m_outerId(byteOrder == budi::kByteOrderBigEndian ? budi::kRifxId : budi::kRiffId) {}

BUDIChunkPtr CBUDISYSIO::CreateList(uint32_t chunkNumber) {
    return CreateChunk(budi::kListId, chunkNumber);
}

// Writes the id, a size of 0 and, for a list, the form type. `Ascend` puts in the real size later,
// so the stream must be able to seek back.
BUDIChunkPtr CBUDISYSIO::CreateChunk(uint32_t listId, uint32_t chunkNumber) {
    const uint64_t position = GetPosition();
    if (position == TamUtils::kBadPosition)
        return nullptr;
    auto chunk = std::make_unique<BUDICHUNK>();
    chunk->createdForWriting = true;
    // The id and the size take four bytes each. A header at 100 gives a data offset of 108, and
    // the size field lies at 104, where `Ascend` looks for it.
    chunk->dataOffset = position + 8;
    const uint32_t code = budi::ChunkNumberToFourCC(chunkNumber);
    chunk->id = listId != 0 ? listId : code;
    chunk->formType = listId != 0 ? code : 0;

    const auto id = budi::FourCCBytes(chunk->id);
    if (Write(id.data(), id.size()) != id.size() || !WriteSize(0))
        return nullptr;
    if (listId != 0) {
        const auto form = budi::FourCCBytes(chunk->formType);
        if (Write(form.data(), form.size()) != form.size())
            return nullptr;
    }
    return chunk;
}

// Reads the header in stream order: id, size, then the form type for an outer or list chunk.
// Nothing is rewound on a mismatch, so a caller that wants to try another chunk must seek back
// itself.
BUDIChunkPtr CBUDISYSIO::Descend(const BUDICHUNK* /*parent*/, uint32_t id, uint32_t formType) {
    std::array<uint8_t, 4> bytes{};
    auto chunk = std::make_unique<BUDICHUNK>();
    if (Read(bytes.data(), bytes.size()) != bytes.size() || !ReadSize(chunk->size))
        return nullptr;
    chunk->id = vek::LoadField<uint32_t>(bytes.data());
    // An outer chunk and a list are known by their form alone, whichever of the two was asked for.
    if (chunk->id == m_outerId || chunk->id == budi::kListId) {
        if (Read(bytes.data(), bytes.size()) != bytes.size())
            return nullptr;
        chunk->formType = vek::LoadField<uint32_t>(bytes.data());
        if (chunk->formType != formType)
            return nullptr;
        // Steps back over the form type, which counts as part of the data. Offset and size then
        // mean the same as for a chunk made by `CreateChunk`, and `GetChunkStart` works for both.
        chunk->dataOffset = GetPosition() - 4;
        return chunk;
    }
    if (chunk->id != id)
        return nullptr;
    chunk->dataOffset = GetPosition();
    return chunk;
}

BUDIChunkPtr CBUDISYSIO::FindChunk(const BUDICHUNK* parent, uint32_t chunkNumber) {
    return Descend(parent, budi::ChunkNumberToFourCC(chunkNumber), 0);
}

BUDIChunkPtr CBUDISYSIO::FindList(const BUDICHUNK* parent, uint32_t chunkNumber) {
    return Descend(parent, budi::kListId, budi::ChunkNumberToFourCC(chunkNumber));
}

BUDIChunkPtr CBUDISYSIO::FindRiff(const BUDICHUNK* parent, uint32_t chunkNumber) {
    return Descend(parent, m_outerId, budi::ChunkNumberToFourCC(chunkNumber));
}

bool CBUDISYSIO::IsChunk(const BUDICHUNK& chunk, uint32_t chunkNumber) const {
    const uint32_t code = budi::ChunkNumberToFourCC(chunkNumber);
    const bool container = chunk.id == m_outerId || chunk.id == budi::kListId;
    return (container ? chunk.formType : chunk.id) == code;
}

// Takes over the chunk and frees it on return, whether or not closing succeeds. Inner chunks must
// be closed before the outer one, since its size is measured from the current position.
UDI_RC CBUDISYSIO::Ascend(BUDIChunkPtr chunk) {
    if (!chunk)
        return UDIRC_WRITEFAILED;
    if (!chunk->createdForWriting) {
        // The stored size leaves out the pad byte. Data at 108 with size 5 ends at 113, and the
        // next chunk starts at 114.
        const uint64_t end = chunk->dataOffset + chunk->size + (chunk->size & 1);
        return Seek(static_cast<int64_t>(end), TamUtils::SeekOrigin::Begin) == end ? UDIRC_OK : UDIRC_WRITEFAILED;
    }
    uint64_t end = GetPosition();
    // The size field has 32 bits, so longer data is refused, as is a position before the data.
    if (end == TamUtils::kBadPosition || end < chunk->dataOffset || end - chunk->dataOffset > UINT32_MAX)
        return UDIRC_WRITEFAILED;
    // Measured before the pad byte is written, because the size must not count it. With data from
    // 108 to 113 the size is 5, the pad goes to 113 and `end` becomes 114.
    const auto size = static_cast<uint32_t>(end - chunk->dataOffset);
    if (size & 1) {
        const uint8_t pad = 0;
        if (Write(&pad, 1) != 1)
            return UDIRC_WRITEFAILED;
        ++end;
    }
    // The size field is the four bytes before the data. After the patch the position must return
    // to `end`, or the next chunk would overwrite this one's data.
    if (Seek(static_cast<int64_t>(chunk->dataOffset - 4), TamUtils::SeekOrigin::Begin) != chunk->dataOffset - 4 ||
        !WriteSize(size))
        return UDIRC_WRITEFAILED;
    return Seek(static_cast<int64_t>(end), TamUtils::SeekOrigin::Begin) == end ? UDIRC_OK : UDIRC_WRITEFAILED;
}

// The callback writes to the stream itself, so nothing more is written here after it.
bool CBUDISYSIO::WriteSize(uint32_t size) {
    if (m_callback)
        return m_callback(m_callbackContext, &size, 1) == 0;
    uint8_t bytes[4];
    std::memcpy(bytes, &size, sizeof(bytes));
    return Write(bytes, sizeof(bytes)) == sizeof(bytes);
}

bool CBUDISYSIO::ReadSize(uint32_t& size) {
    if (m_callback)
        return m_callback(m_callbackContext, &size, 1) == 0;
    return Read(&size, sizeof(size)) == sizeof(size);
}

// The values are reversed in the scratch room, so the caller's array is left unchanged.
UDI_RC BUDISwapBuffer::WriteSwapped(const void* values, size_t count, size_t width) {
    if (count == 0)
        return UDIRC_OK;
    // One 8-byte unit is kept for each value, which is enough for any allowed width: three u32
    // values need 12 bytes and get 24.
    if (m_scratch.size() < count) {
        // Old contents are not needed, so they are dropped before growing, which spares a copy.
        m_scratch.clear();
        m_scratch.shrink_to_fit();
        try {
            m_scratch.resize(count);
        } catch (const std::bad_alloc&) {
            return UDIRC_NOMEMORY;
        }
    }
    auto* target = reinterpret_cast<uint8_t*>(m_scratch.data());
    const auto* source = static_cast<const uint8_t*>(values);
    for (size_t i = 0; i < count; ++i) {
        std::reverse_copy(source + i * width, source + (i + 1) * width, target + i * width);
    }
    const size_t bytes = count * width;
    return m_io.Write(target, bytes) == bytes ? UDIRC_OK : UDIRC_WRITEFAILED;
}

// Goes through `WriteSwapped` to the plain `Write`, not to `WriteSize`, so it does not call itself
// again.
int BUDISwapBuffer::WriteCallback(void* context, uint32_t* values, uint32_t count) {
    return static_cast<BUDISwapBuffer*>(context)->WriteSwapped(values, count, sizeof(uint32_t));
}

// The values are reversed in place only after a full read. On a short read the array may hold part
// of the data, still in file order.
UDI_RC BUDIReadU32ArraySwapped(CBUDISYSIO& reader, uint32_t* values, uint32_t count) {
    const size_t bytes = size_t{count} * sizeof(uint32_t);
    if (reader.Read(values, bytes) != bytes)
        return UDIRC_IOERROR;
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = budi::ByteReversed(values[i]);
    }
    return UDIRC_OK;
}

int BUDIReadCallback(void* context, uint32_t* values, uint32_t count) {
    return BUDIReadU32ArraySwapped(*static_cast<CBUDISYSIO*>(context), values, count);
}

// Searches from the end, so "Windows 3.1" gives 2 when `count` is at least 3, but 0 when only the
// first one or two entries are looked at.
uint32_t BUDIByteOrderFromOSName(size_t count, std::string_view name) {
    // The index is tested before it is decremented, so a count of 0 ends the loop at once without
    // wrapping round.
    for (size_t i = std::min(count, budi::kPlatforms.size()); i-- > 0;) {
        if (budi::kPlatforms[i].name == name)
            return budi::kPlatforms[i].byteOrder;
    }
    return budi::kByteOrderUnknown;
}
