// Images of the classic display list: the "info" record of an image list, and the bitmap tiles of two-colour fills.
//
// An image is stored once, as an "imag" list of an "info" chunk and a "data" chunk, and records name it by number.
// A two-colour tile is a Windows bitmap file in its "data" chunk; the player keeps the bitmap without the file
// header, in the packed form that two-colour fills hold, and lends it to every fill that names it.
#include <algorithm>
#include <cstring>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekplatform/text/encoding.h"

namespace {

// Tags of a 32-bit info record.
constexpr uint8_t kTagInfoValues = 1;
constexpr uint8_t kTagInfoExtra = 4;
constexpr uint8_t kTagInfoName = 5;
constexpr uint8_t kTagInfoWideName = 6;

constexpr size_t kBitmapFileHeader = 14;
constexpr size_t kBitmapInfoHeader = 40;
constexpr uint32_t kUncompressed = 0;

uint32_t StoredU32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

uint16_t StoredU16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

/// Whether a packed bitmap of `size` bytes holds the header, the colour table and the rows that it declares.
/// One-bit rows are padded to 16 bits, the rows of other depths to 32.
bool CoversItsRows(const uint8_t* bitmap, size_t size) {
    if (size < kBitmapInfoHeader)
        return false;
    const uint32_t headerSize = StoredU32(bitmap);
    const auto width = static_cast<int32_t>(StoredU32(bitmap + 4));
    const auto height = static_cast<int32_t>(StoredU32(bitmap + 8));
    const uint16_t depth = StoredU16(bitmap + 14);
    const uint32_t compression = StoredU32(bitmap + 16);
    const uint32_t colorsUsed = StoredU32(bitmap + 32);
    if (headerSize < kBitmapInfoHeader || headerSize > size || width <= 0 || height == 0 || depth == 0 || depth > 32)
        return false;
    const uint64_t colors = colorsUsed != 0 ? colorsUsed : depth <= 8 ? uint64_t{1} << depth : 0;
    uint64_t needed = uint64_t{headerSize} + colors * 4;
    if (compression == kUncompressed) {
        const uint64_t padBits = depth == 1 ? 16 : 32;
        const uint64_t rowBytes = (uint64_t(width) * depth + padBits - 1) / padBits * (padBits / 8);
        needed += rowBytes * static_cast<uint64_t>(std::abs(int64_t{height}));
    }
    return needed <= size;
}

}  // namespace

UDI_RC CBUDIReader::ReadImageInfo(BUDIImageInfo& info) {
    if (m_input.EnterChunk(budi::kChunkImageInfo, -1) != UDIRC_OK)
        return UDIRC_IOERROR;
    const auto values = [&] {
        return m_input.ReadU16(info.kind) == UDIRC_OK && m_input.ReadU16(info.compression) == UDIRC_OK &&
                       m_input.ReadU32(info.dataSize) == UDIRC_OK && m_input.ReadU32(info.secondSize) == UDIRC_OK
                   ? UDIRC_OK
                   : UDIRC_IOERROR;
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = values();
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagInfoValues: return FromResult(values());
                case kTagInfoExtra: {
                    uint8_t block[3];
                    if (!m_input.Read(block, sizeof(block)))
                        return TagResult::kFailed;
                    info.value = static_cast<int16_t>(StoredU16(block));
                    info.flag = block[2];
                    return TagResult::kRead;
                }
                case kTagInfoName: {
                    std::u16string name;
                    if (m_input.ReadU8(info.nameKind) != UDIRC_OK || ReadNarrowText(name) != UDIRC_OK)
                        return TagResult::kFailed;
                    info.name = std::move(name);
                    return TagResult::kRead;
                }
                case kTagInfoWideName: {
                    uint8_t unused = 0;
                    uint16_t count = 0;
                    if (m_input.ReadU8(unused) != UDIRC_OK || m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 2))
                        return TagResult::kFailed;
                    std::u16string name(count, u'\0');
                    if (m_input.ReadShorts(name.data(), count) != UDIRC_OK)
                        return TagResult::kFailed;
                    info.name = name.substr(0, name.find(u'\0'));
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    const UDI_RC left = m_input.LeaveChunk(budi::kChunkImageInfo);
    return result == UDIRC_OK && left == UDIRC_OK ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadBitmapBody(vek::OwnedBlock& block) {
    uint8_t fileHeader[kBitmapFileHeader];
    const int64_t position = m_input.GetPosition();
    const int64_t end = m_input.GetChunkEnd();
    if (position < 0 || end < position + int64_t{kBitmapFileHeader} || !m_input.Read(fileHeader, sizeof(fileHeader)) ||
        fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return UDIRC_BADIMAGEBODY;
    // The size that the info record gives is not trusted: the bitmap is what the chunk holds after the file header.
    const auto size = static_cast<size_t>(end - position - int64_t{kBitmapFileHeader});
    std::vector<uint8_t> bytes(size);
    if (!m_input.Read(bytes.data(), bytes.size()) || !CoversItsRows(bytes.data(), bytes.size()))
        return UDIRC_BADIMAGEBODY;
    vek::OwnedBlock made = vek::OwnedBlock::CopyOf(bytes);
    if (!made)
        return UDIRC_BADIMAGEBODY;
    block = std::move(made);
    return UDIRC_OK;
}

HMEM CBUDIReader::LoadBitmap(uint16_t number) {
    BUDIMemEntry* entry = m_tables.bitmaps.GetNumbered(number);
    if (!entry)
        return nullptr;
    if (entry->block)
        return entry->block.get();
    const int64_t position = m_input.GetPosition();
    const size_t depth = m_input.GetChunkDepth();
    if (position < 0 || entry->storedValue == budi::kNoOffset || m_input.EnterImageList(entry->storedValue) != UDIRC_OK)
        return nullptr;
    BUDIImageInfo info;
    vek::OwnedBlock block;
    if (ReadImageInfo(info) == UDIRC_OK && info.kind == budi::kImageKindBitmap &&
        m_input.EnterChunk(budi::kChunkImageData, -1) == UDIRC_OK) {
        if (ReadBitmapBody(block) != UDIRC_OK)
            block = {};
        m_input.LeaveChunk(budi::kChunkImageData);
    }
    while (m_input.GetChunkDepth() > depth)
        m_input.LeaveChunk(budi::kChunkImage);
    m_input.SeekTo(position);
    if (!block)
        return nullptr;
    entry->block = std::move(block);
    return entry->block.get();
}

UDI_RC CBUDIReader::ReadBitmapFill(TOV_MONOBMPFILL& fill) {
    const auto read = [&] {
        uint16_t number = 0;
        if (m_input.ReadU16(number) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The table lends the tile: the fill never owns it.
        fill.bitmap = LoadBitmap(number);
        fill.ownsBitmap = false;
        if (!fill.bitmap || ReadTiling(fill.tiling) != UDIRC_OK || ReadColorRef(fill.foreground) != UDIRC_OK ||
            ReadColorRef(fill.background) != UDIRC_OK || ReadScreenRef(fill.screen) != UDIRC_OK)
            return UDIRC_IOERROR;
        return UDIRC_OK;
    };
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) { return id == 1 ? FromResult(read()) : TagResult::kUnknown; });
}
