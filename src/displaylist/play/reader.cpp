// Command framing, tags, values and indices of the classic player's record readers.
#include "displaylist/play/reader.h"

#include <cstring>
#include <limits>

#include "displaylist/classic/format.h"
#include "displaylist/classic/xref_tables.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/encoding.h"

namespace {

using budi::StoredI32;
using budi::StoredU16;
using budi::StoredU32;

/// A rectangle of a fixed block: left, top, right, bottom.
tagRECT StoredRect(const uint8_t* bytes) {
    // Needs 16 readable bytes. The four values are taken as they stand, without the coordinate
    // scale that ReadRect applies.
    return {StoredI32(bytes), StoredI32(bytes + 4), StoredI32(bytes + 8), StoredI32(bytes + 12)};
}

// Tag ids of the records read here.
constexpr uint8_t kTagFixedBlock = 1;
// Tag ids count only within their own record type, so the same number recurs: 2 is the transform
// in a page record but the condition in a jump record.
constexpr uint8_t kTagTransform = 2;
constexpr uint8_t kTagMapping = 3;
constexpr uint8_t kTagPageSize = 4;
constexpr uint8_t kTagJumpTarget = 1;
constexpr uint8_t kTagJumpCondition = 2;
constexpr uint8_t kTagMappingRects = 1;
constexpr uint8_t kTagGlobalTransform = 1;
constexpr uint8_t kTagGlobalTransformAlias = 2;

}  // namespace

CBUDIReader::CBUDIReader(CBUDIInput& input, CBUDIXRefTables& tables, double scale)
    : m_input(input), m_tables(tables), m_scale(scale) {}

// The product is formed in double and brought to 32 bits once, so no precision is lost before the
// scale has been applied.
int32_t CBUDIReader::Scaled(double value) const {
    return vek::Saturate(value * m_scale);
}

// --- Command framing ---

UDI_RC CBUDIReader::ReadCommand(BUDICommand& command) {
    // Reads the size and code that open a command and leaves the position at its first value. Each
    // success that is not at the end pushes one entry on m_commandEnds, which the caller has to
    // take off again with EndCommand or DropCommand.
    const int64_t position = m_input.GetPosition();
    if (position < 0)
        return UDIRC_IOERROR;
    // A negative m_endOffset means that no end is set. The test wants the exact offset, and at the
    // end nothing is pushed, so neither EndCommand nor DropCommand belongs to such a call.
    command.atEnd = m_endOffset >= 0 && position == m_endOffset;
    if (command.atEnd)
        return UDIRC_OK;
    // Records are padded to an even size, so a header always starts at an even offset.
    if ((position & 1) != 0 && !m_input.SeekTo(position + 1))
        return UDIRC_IOERROR;

    // The size comes in two forms. A word from 0 to 32767 is the size itself; -1 announces a
    // 32-bit size behind it; other negative words are refused. The code word follows in both
    // forms.
    int16_t shortSize = 0;
    if (m_input.ReadI16(shortSize) != UDIRC_OK)
        return UDIRC_IOERROR;
    uint32_t size = 0;
    uint32_t headerSize = budi::kShortHeaderSize;
    if (shortSize == -1) {
        if (m_input.ReadU32(size) != UDIRC_OK)
            return UDIRC_IOERROR;
        headerSize = budi::kLongHeaderSize;
    } else if (shortSize < 0) {
        return UDIRC_IOERROR;
    } else {
        size = static_cast<uint32_t>(shortSize);
    }
    // The size counts the header too. One smaller than the header would put the command's end
    // inside it, and the run would read the same bytes again as a new command.
    int16_t code = 0;
    if (m_input.ReadI16(code) != UDIRC_OK || size < headerSize)
        return UDIRC_IOERROR;
    // Added in 64 bits so that an overflow shows: position 16 with size 0xFFFFFFF8 gives
    // 0x100000008 and is refused, where a 32-bit sum would wrap round to 8, in front of the
    // command.
    const uint64_t end = static_cast<uint64_t>(position) + size;
    if (end > std::numeric_limits<uint32_t>::max())
        return UDIRC_IOERROR;

    // The sign of the stored code is a flag of its own and the magnitude is the command. Widening
    // before the negation keeps -32768 representable; it becomes code 32768.
    command.negated = code < 0;
    command.code = static_cast<uint32_t>(code < 0 ? -int32_t{code} : int32_t{code});
    m_commandStart = static_cast<uint32_t>(position);
    // The ends form a stack because a command can be read while another is still open. It is
    // touched only after every check has passed, so a failed read leaves nothing to take off.
    m_commandEnds.push_back(static_cast<uint32_t>(end));
    return UDIRC_OK;
}

// Goes to the recorded end however much of the command was read, so a reader may stop early
// without upsetting the next command.
UDI_RC CBUDIReader::EndCommand() {
    if (m_commandEnds.empty())
        return UDIRC_IOERROR;
    const uint32_t end = m_commandEnds.back();
    // Popped before the seek, so the stack stays balanced even when the seek fails.
    m_commandEnds.pop_back();
    return m_input.SeekTo(end) ? UDIRC_OK : UDIRC_IOERROR;
}

// Forgets the innermost command without moving the position, which suits a caller that has already
// gone elsewhere in the file; EndCommand would pull it back.
UDI_RC CBUDIReader::DropCommand() {
    if (m_commandEnds.empty())
        return UDIRC_IOERROR;
    m_commandEnds.pop_back();
    return UDIRC_OK;
}

// Tells whether `count` values of `width` bytes can still follow, and is asked before buffers are
// sized from a stored count. The callers here pass counts of at most 32 bits and small widths, so
// the 64-bit product cannot overflow.
bool CBUDIReader::CanRead(uint64_t count, uint64_t width) const {
    if (!m_input.CanRead(count * width))
        return false;
    const int64_t end = GetCommandEnd();
    const int64_t position = m_input.GetPosition();
    // The command's end binds only while the position lies inside the command. When a chunk
    // elsewhere in the file is read during a command, the input's own limit is the one that
    // counts.
    if (end < 0 || position < int64_t{m_commandStart} || position > end)
        return true;
    // With a command from 100 to 160 and the position at 140, 20 bytes are left: five 4-byte
    // values fit, a sixth does not.
    return count * width <= static_cast<uint64_t>(end - position);
}

// Walks tags up to the end tag, handing each id to `handler` with the position at the tag's value.
// A tag is an id byte, a 16-bit size and the value; the end tag is the id byte alone. Data that
// runs out before an end tag is an error.
UDI_RC CBUDIReader::ReadTags(const TagHandler& handler) {
    for (;;) {
        const int64_t start = m_input.GetPosition();
        uint8_t id = 0;
        if (start < 0 || m_input.ReadU8(id) != UDIRC_OK)
            return UDIRC_IOERROR;
        if (id == budi::kTagEnd)
            return UDIRC_OK;
        uint8_t sizeBytes[2];
        if (!m_input.Read(sizeBytes, sizeof(sizeBytes)))
            return UDIRC_IOERROR;
        const uint16_t size = StoredU16(sizeBytes);
        // Set before the handler runs, so that it can tell how far its tag reaches.
        m_tagStart = start;
        m_tagSize = size;
        const TagResult result = handler(id);
        // After kRead the walk goes on where the handler stopped and the stored size is not
        // consulted, so a handler must take exactly the bytes of its value. After kUnknown or
        // kPassed the size decides, counted from the id byte: a tag at 200 with size 10 leads to
        // 210.
        switch (result) {
            case TagResult::kRead: break;
            case TagResult::kFailed: return UDIRC_IOERROR;
            case TagResult::kUnknown:
            case TagResult::kPassed:
                // A size that does not cover its own header would lead back into the same tag.
                if (size < budi::kShortTagHeader || !m_input.SeekTo(start + size))
                    return UDIRC_IOERROR;
                // Only unknown tags are counted, not those a handler passed over on purpose. The
                // count stops at 65535.
                if (result == TagResult::kUnknown && m_skippedTags < std::numeric_limits<uint16_t>::max())
                    ++m_skippedTags;
                break;
        }
    }
}

// --- Values ---

UDI_RC CBUDIReader::ReadMatrix(MATRIX& matrix, uint16_t* kind) {
    // A kind word comes first. The identity has no values after it, the other accepted kind has
    // six doubles, and any further kind is an error because its length would be unknown.
    uint16_t stored = 0;
    if (m_input.ReadU16(stored) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (stored == budi::kMatrixIdentity) {
        matrix = MATRIX{};
    } else if (stored == budi::kMatrixSixValues) {
        double values[6];
        if (m_input.ReadDoubles(values, 6) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The file's order differs from the structure's: stored values 1 2 3 4 5 6 fill the fields
        // as 1 3 5 2 4 6.
        matrix = {values[0], values[2], values[4], values[1], values[3], values[5]};
        if (!IsTagged()) {
            // The 16-bit form gives the translation in thousandths of an inch.
            matrix.dx *= budi::kUnitsPerCoordinate16;
            matrix.dy *= budi::kUnitsPerCoordinate16;
        }
    } else {
        return UDIRC_IOERROR;
    }
    // `kind` may be null, and it is written only when the whole matrix was read.
    if (kind)
        *kind = stored;
    return UDIRC_OK;
}

// Goes through ReadCoords, so one rectangle takes 8 bytes in the 16-bit form and 16 in the 32-bit
// form, with the scale applied in both. `rect` keeps its old value on failure.
UDI_RC CBUDIReader::ReadRect(tagRECT& rect) {
    int32_t values[4];
    if (ReadCoords(values, 4) != UDIRC_OK)
        return UDIRC_IOERROR;
    rect = {values[0], values[1], values[2], values[3]};
    return UDIRC_OK;
}

UDI_RC CBUDI16Reader::ReadCoords(int32_t* values, uint32_t count) {
    // Checked before the buffer is allocated, so a damaged count cannot ask for more memory than
    // the remaining bytes justify.
    if (!CanRead(count, 2))
        return UDIRC_IOERROR;
    std::vector<int16_t> stored(count);
    if (m_input.ReadShorts(stored.data(), count) != UDIRC_OK)
        return UDIRC_IOERROR;
    for (uint32_t i = 0; i < count; ++i)
        values[i] = vek::Saturate(stored[i] * m_scale);
    return UDIRC_OK;
}

UDI_RC CBUDI16Reader::ReadAngles(int32_t* values, uint32_t count) {
    // Angles are stored in tenths and handed on in millionths: 450 becomes 45,000,000. They take
    // 32 bits each here, although coordinates of this form take 16. Stored values beyond 21474
    // leave the 32-bit range and depend on the saturation.
    constexpr double kMillionthsPerTenth = 100000.0;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t tenths = 0;
        if (m_input.ReadI32(tenths) != UDIRC_OK)
            return UDIRC_IOERROR;
        values[i] = vek::Saturate(tenths * kMillionthsPerTenth);
    }
    return UDIRC_OK;
}

// Stored as signed 16-bit values and widened with their sign. On failure the values before the
// failing one have already been written.
UDI_RC CBUDI16Reader::ReadInts(int32_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        int16_t value = 0;
        if (m_input.ReadI16(value) != UDIRC_OK)
            return UDIRC_IOERROR;
        values[i] = value;
    }
    return UDIRC_OK;
}

UDI_RC CBUDI32Reader::ReadCoords(int32_t* values, uint32_t count) {
    // Reads straight into the caller's array, since stored and returned values have the same
    // width; after a failure its contents must not be used.
    if (!CanRead(count, 4) || m_input.ReadLongs(values, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    // With a scale of exactly 1 the stored values are already the result.
    if (m_scale != 1.0) {
        for (uint32_t i = 0; i < count; ++i)
            values[i] = vek::Saturate(values[i] * m_scale);
    }
    return UDIRC_OK;
}

// --- Master index and indices ---

UDI_RC CBUDIReader::ReadMasterIndex(uint32_t offset, BUDIMasterIndex& index) {
    // The body runs in a lambda so that each early return inside still reaches LeaveChunk. If
    // entering fails, there is nothing to leave. The index readers below follow the same pattern.
    if (m_input.EnterChunk(budi::kChunkMasterIndex, offset) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = [&] {
        uint16_t header[3];  // kind, table size, entry count
        if (m_input.ReadShorts(header, 3) != UDIRC_OK || header[0] != budi::kMasterIndexVersion)
            return UDIRC_IOERROR;
        // A table smaller than the known number of entries is enlarged, so that every known id has
        // a slot. A size of zero stays zero, and then any entry fails the id check below; only an
        // empty index passes.
        uint32_t tableSize = header[1];
        if (tableSize > 0 && tableSize < budi::kMasterIndexEntries)
            tableSize = budi::kMasterIndexEntries;
        // An entry is a 16-bit id followed by a 32-bit offset, without padding.
        constexpr uint32_t kEntryBytes = 6;
        if (!CanRead(header[2], kEntryBytes))
            return UDIRC_IOERROR;
        std::vector<uint8_t> entries(size_t{header[2]} * kEntryBytes);
        if (!m_input.Read(entries.data(), entries.size()))
            return UDIRC_IOERROR;
        // Ids that the file does not list keep the offset 0.
        std::vector<uint32_t> offsets(tableSize, 0);
        for (size_t i = 0; i < header[2]; ++i) {
            const uint8_t* entry = entries.data() + i * kEntryBytes;
            const auto id = static_cast<int16_t>(StoredU16(entry));
            // The id is read as signed, so 0x8000 and above are refused as negative before the
            // comparison with the table size.
            if (id < 0 || static_cast<uint32_t>(id) >= tableSize)
                return UDIRC_IOERROR;
            // When an id occurs twice, the later entry wins.
            offsets[static_cast<size_t>(id)] = StoredU32(entry + 2);
        }
        // Handed over only at the very end, so a damaged index leaves the caller's table as it
        // was.
        index.offsets = std::move(offsets);
        return UDIRC_OK;
    }();
    m_input.LeaveChunk(budi::kChunkMasterIndex);
    return result;
}

// Enters the chunk and reads the entry count that opens it. On success the chunk is open and the
// caller has to leave it; on failure it has been left already.
UDI_RC CBUDIReader::EnterIndex(uint32_t chunkNumber, uint32_t offset, uint16_t& count) {
    if (m_input.EnterChunk(chunkNumber, offset) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (m_input.ReadU16(count) != UDIRC_OK) {
        m_input.LeaveChunk(chunkNumber);
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

// Reads the size word in front of a tagged entry. The size does not count the word itself: with 16
// fixed bytes, a size of 20 gives a rest of 4, and a size of 15 is an error.
UDI_RC CBUDIReader::ReadEntrySize(uint32_t fixed, uint32_t& rest) {
    uint8_t bytes[2];
    if (!m_input.Read(bytes, sizeof(bytes)))
        return UDIRC_IOERROR;
    const uint16_t size = StoredU16(bytes);
    if (size < fixed)
        return UDIRC_IOERROR;
    rest = size - fixed;
    return UDIRC_OK;
}

// Passes over the bytes that a longer entry holds beyond the known fields. Without any it does not
// touch the position.
UDI_RC CBUDIReader::SkipEntryRest(uint32_t rest) {
    if (rest == 0)
        return UDIRC_OK;
    const int64_t position = m_input.GetPosition();
    return position >= 0 && m_input.SeekTo(position + rest) ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadPageIndex(uint32_t offset, std::vector<BUDIPageIndexEntry>& entries) {
    uint16_t count = 0;
    if (EnterIndex(budi::kChunkPageIndex, offset, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = [&] {
        constexpr uint32_t kFixed = 16;
        // The least that `count` entries can take, tested before the vector is sized. A tagged
        // entry has a size word besides its fields, so three page entries need 54 bytes instead of
        // 48.
        if (!CanRead(count, IsTagged() ? kFixed + 2 : kFixed))
            return UDIRC_IOERROR;
        std::vector<BUDIPageIndexEntry> read(count);
        for (BUDIPageIndexEntry& entry : read) {
            uint32_t values[4];
            uint32_t rest = 0;
            if (IsTagged()) {
                uint8_t bytes[kFixed];
                if (ReadEntrySize(kFixed, rest) != UDIRC_OK || !m_input.Read(bytes, kFixed))
                    return UDIRC_IOERROR;
                for (int i = 0; i < 4; ++i)
                    values[i] = StoredU32(bytes + 4 * i);
            } else if (m_input.ReadLongs(values, 4) != UDIRC_OK) {
                return UDIRC_IOERROR;
            }
            // `rest` is still 0 for an untagged entry, so this step does nothing there.
            if (SkipEntryRest(rest) != UDIRC_OK)
                return UDIRC_IOERROR;
            entry = {values[0], values[1], values[2], values[3]};
        }
        entries = std::move(read);
        return UDIRC_OK;
    }();
    m_input.LeaveChunk(budi::kChunkPageIndex);
    return result;
}

UDI_RC CBUDIReader::ReadLayerIndex(uint32_t offset, BUDILayerIndex& index) {
    uint16_t count = 0;
    if (EnterIndex(budi::kChunkLayerIndex, offset, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = [&] {
        uint16_t secondValue = 0;
        constexpr uint32_t kFixed = 8;  // both values; the name's length word is not counted
        // The extra two bytes are the name's length word. Ten bytes per entry is a lower bound, as
        // names and tagged size words add to it; the reads below still check each entry.
        if (m_input.ReadU16(secondValue) != UDIRC_OK || !CanRead(count, kFixed + 2))
            return UDIRC_IOERROR;
        std::vector<BUDILayerIndexEntry> read(count);
        for (BUDILayerIndexEntry& entry : read) {
            uint32_t size = 0;
            if (IsTagged()) {
                // The size word and the second value, taken together. The name and the first value
                // follow in this order in both forms.
                uint8_t bytes[6];
                if (!m_input.Read(bytes, sizeof(bytes)))
                    return UDIRC_IOERROR;
                size = StoredU16(bytes);
                entry.secondValue = StoredU32(bytes + 2);
            } else if (m_input.ReadU32(entry.secondValue) != UDIRC_OK) {
                return UDIRC_IOERROR;
            }
            std::string name;
            if (m_input.ReadCountedString(name) != UDIRC_OK || m_input.ReadU32(entry.value) != UDIRC_OK)
                return UDIRC_IOERROR;
            entry.name = TamUtils::DataEncoding::AnsiDecode(name);
            if (IsTagged()) {
                // Uses the length of the name as stored, because the decoded name can differ in
                // length. A 5-byte name makes 13 bytes taken: a size of 15 skips two more, a size
                // of 12 fails.
                const uint32_t taken = kFixed + static_cast<uint32_t>(name.size());
                if (size < taken || SkipEntryRest(size - taken) != UDIRC_OK)
                    return UDIRC_IOERROR;
            }
        }
        index.secondValue = secondValue;
        index.entries = std::move(read);
        return UDIRC_OK;
    }();
    m_input.LeaveChunk(budi::kChunkLayerIndex);
    return result;
}

UDI_RC CBUDIReader::ReadProcedureIndex(uint32_t offset, std::vector<BUDIProcIndexEntry>& entries) {
    uint16_t count = 0;
    if (EnterIndex(budi::kChunkProcedureIndex, offset, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = [&] {
        constexpr uint32_t kFixed = 8;
        if (!CanRead(count, IsTagged() ? kFixed + 2 : kFixed))
            return UDIRC_IOERROR;
        std::vector<BUDIProcIndexEntry> read(count);
        for (BUDIProcIndexEntry& entry : read) {
            uint32_t rest = 0;
            uint32_t values[2];
            if (IsTagged()) {
                uint8_t bytes[kFixed];
                // The conditions run from left to right, in the order of the bytes: size word,
                // fixed part, then the unknown rest.
                if (ReadEntrySize(kFixed, rest) != UDIRC_OK || !m_input.Read(bytes, kFixed) ||
                    SkipEntryRest(rest) != UDIRC_OK)
                    return UDIRC_IOERROR;
                values[0] = StoredU32(bytes);
                values[1] = StoredU32(bytes + 4);
            } else if (m_input.ReadLongs(values, 2) != UDIRC_OK) {
                return UDIRC_IOERROR;
            }
            entry = {values[0], values[1]};
        }
        entries = std::move(read);
        return UDIRC_OK;
    }();
    m_input.LeaveChunk(budi::kChunkProcedureIndex);
    return result;
}

UDI_RC CBUDIReader::ReadFileIndex(uint32_t offset, std::vector<BUDIFileIndexEntry>& entries) {
    uint16_t count = 0;
    if (EnterIndex(budi::kChunkFileIndex, offset, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = [&] {
        constexpr uint32_t kFixed = 6;
        if (!CanRead(count, IsTagged() ? kFixed + 2 : kFixed))
            return UDIRC_IOERROR;
        std::vector<BUDIFileIndexEntry> read(count);
        for (BUDIFileIndexEntry& entry : read) {
            if (IsTagged()) {
                uint32_t rest = 0;
                uint8_t bytes[kFixed];
                if (ReadEntrySize(kFixed, rest) != UDIRC_OK || !m_input.Read(bytes, kFixed) ||
                    SkipEntryRest(rest) != UDIRC_OK)
                    return UDIRC_IOERROR;
                // The file has the 32-bit offset first and the 16-bit value after it, the reverse
                // of the order in which the structure is filled.
                entry = {StoredU16(bytes + 4), StoredU32(bytes)};
            } else if (m_input.ReadU32(entry.offset) != UDIRC_OK || m_input.ReadU16(entry.value) != UDIRC_OK) {
                return UDIRC_IOERROR;
            }
        }
        entries = std::move(read);
        return UDIRC_OK;
    }();
    m_input.LeaveChunk(budi::kChunkFileIndex);
    return result;
}

// Unlike the other indices, a tagged list gives one entry size for all its entries. It stands
// between the count and the second value, so the reads must keep this order.
UDI_RC CBUDIReader::ReadOffsetList(uint32_t offset, BUDIOffsetList& list) {
    uint16_t count = 0;
    if (EnterIndex(budi::kChunkTableIndex, offset, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = [&] {
        constexpr uint32_t kFixed = 4;
        uint16_t entrySize = kFixed;
        if (IsTagged() && m_input.ReadU16(entrySize) != UDIRC_OK)
            return UDIRC_IOERROR;
        uint16_t secondValue = 0;
        if (m_input.ReadU16(secondValue) != UDIRC_OK)
            return UDIRC_IOERROR;
        // A list without entries has no entry size to check.
        if (count == 0) {
            list.secondValue = secondValue;
            list.offsets.clear();
            return UDIRC_OK;
        }
        // An entry must hold at least its offset. With an entry size of 6, each entry gives a
        // 4-byte offset and two bytes are skipped.
        if (entrySize < kFixed || !CanRead(count, entrySize))
            return UDIRC_IOERROR;
        std::vector<uint32_t> offsets(count);
        if (!IsTagged()) {
            // Untagged offsets lie next to each other and are read in one block.
            if (m_input.ReadLongs(offsets.data(), count) != UDIRC_OK)
                return UDIRC_IOERROR;
        } else {
            for (uint32_t& value : offsets) {
                uint8_t bytes[kFixed];
                if (!m_input.Read(bytes, kFixed) || SkipEntryRest(entrySize - kFixed) != UDIRC_OK)
                    return UDIRC_IOERROR;
                value = StoredU32(bytes);
            }
        }
        list.secondValue = secondValue;
        list.offsets = std::move(offsets);
        return UDIRC_OK;
    }();
    m_input.LeaveChunk(budi::kChunkTableIndex);
    return result;
}

UDI_RC CBUDIReader::ReadPlnsRecord(BUDIPlnsRecord& record) {
    int16_t kind = 0;
    // The order of the conditions is the order of the fields in the file. Fields are written as
    // they are read, so a failure can leave the record partly filled.
    if (m_input.ReadI16(kind) != UDIRC_OK || m_input.ReadU16(record.firstValue) != UDIRC_OK ||
        m_input.ReadU16(record.secondValue) != UDIRC_OK || m_input.ReadU32(record.start) != UDIRC_OK ||
        m_input.ReadU32(record.end) != UDIRC_OK || ReadRect(record.rect) != UDIRC_OK)
        return UDIRC_IOERROR;
    record.kind = kind;
    return UDIRC_OK;
}

// The counterpart of ReadProcedureHeader, which leaves the procedure's chunk open when it succeeds
// so that the commands inside can be read.
UDI_RC CBUDIReader::CloseProcedure() {
    return m_input.LeaveChunk(budi::kChunkProcedure);
}

// --- Document structure, 16-bit form ---

UDI_RC CBUDI16Reader::ReadBeginPage(BUDIPageRecord& record) {
    // Clears values from an earlier page, among them those that only the 32-bit form stores.
    record = BUDIPageRecord{};
    uint8_t hasMapping = 0;
    if (m_input.ReadU16(record.secondValue) != UDIRC_OK || m_input.ReadU32(record.flags) != UDIRC_OK ||
        ReadRect(record.box) != UDIRC_OK || m_input.ReadU32(record.firstValue) != UDIRC_OK ||
        m_input.ReadU16(record.thirdValue) != UDIRC_OK || m_input.ReadU32(record.fourthValue) != UDIRC_OK ||
        ReadMatrix(record.transform) != UDIRC_OK || m_input.ReadU8(hasMapping) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The writer sets the mapping flag for a mapping in force when the page ended, which the record need not hold.
    record.flags &= ~BUDIPageRecord::kFlagMapping;
    // The two rectangles are stored only behind a nonzero byte; reading them regardless would take
    // whatever follows as coordinates.
    if (hasMapping == 0)
        return UDIRC_OK;
    record.flags |= BUDIPageRecord::kFlagMapping;
    return ReadRect(record.mappingSource) == UDIRC_OK && ReadRect(record.mappingTarget) == UDIRC_OK ? UDIRC_OK
                                                                                                    : UDIRC_IOERROR;
}

UDI_RC CBUDI16Reader::ReadProcedureHeader(BUDIProcedureHeader& header) {
    // `header.chunkOffset` is an input that the caller sets beforehand; the other fields are
    // filled in here.
    if (m_input.EnterChunk(budi::kChunkProcedure, header.chunkOffset) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Four bytes that are read only to get past them; the 32-bit form seeks over the same stretch.
    uint16_t dropped[2];
    if (m_input.ReadShorts(dropped, 2) != UDIRC_OK || m_input.ReadU32(header.firstValue) != UDIRC_OK ||
        ReadRect(header.box) != UDIRC_OK || m_input.ReadU32(header.secondValue) != UDIRC_OK ||
        m_input.ReadU16(header.thirdValue) != UDIRC_OK || m_input.ReadU32(header.fourthValue) != UDIRC_OK) {
        m_input.LeaveChunk(budi::kChunkProcedure);
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

UDI_RC CBUDI16Reader::ReadJump(BUDIJumpRecord& record) {
    record = BUDIJumpRecord{};
    // This form stores no condition, so the record keeps its default for it.
    return m_input.ReadU32(record.target);
}

UDI_RC CBUDI16Reader::ReadMappingMode(BUDIMappingRecord& record) {
    record = BUDIMappingRecord{};
    return ReadRect(record.source) == UDIRC_OK && ReadRect(record.target) == UDIRC_OK ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDI16Reader::ReadGlobalTransform(MATRIX& matrix, uint32_t mode) {
    // Mode 2 has no matrix behind it, so nothing is read and `matrix` keeps its value. Modes 0 and
    // 1 read one, and others are refused.
    if (mode == 2)
        return UDIRC_OK;
    return mode <= 1 ? ReadMatrix(matrix) : UDIRC_IOERROR;
}

// --- Document structure, 32-bit form ---

UDI_RC CBUDI32Reader::ReadBeginPage(BUDIPageRecord& record) {
    record = BUDIPageRecord{};
    // Kept apart from the record because tags may come in any order: a fixed block after the
    // mapping tag would overwrite a flag set directly. When the mapping tag is repeated, the last
    // one decides.
    bool hasMapping = false;
    const UDI_RC result = ReadTags([&](uint8_t id) {
        switch (id) {
            case kTagFixedBlock: {
                // The block is packed: 2 + 4 + 16 + 4 + 2 + 4 = 32 bytes, which gives the offsets
                // 0, 2, 6, 22, 26 and 28 used below.
                uint8_t bytes[32];
                if (!m_input.Read(bytes, sizeof(bytes)))
                    return TagResult::kFailed;
                record.secondValue = StoredU16(bytes);
                record.flags = StoredU32(bytes + 2);
                record.box = StoredRect(bytes + 6);
                record.firstValue = StoredU32(bytes + 22);
                record.thirdValue = StoredU16(bytes + 26);
                record.fourthValue = StoredU32(bytes + 28);
                return TagResult::kRead;
            }
            case kTagTransform: return FromResult(ReadMatrix(record.transform));
            case kTagMapping: {
                uint8_t present = 0;
                if (m_input.ReadU8(present) != UDIRC_OK)
                    return TagResult::kFailed;
                hasMapping = present != 0;
                if (!hasMapping)
                    return TagResult::kRead;
                return FromResult(ReadRect(record.mappingSource) == UDIRC_OK ? ReadRect(record.mappingTarget)
                                                                             : UDIRC_IOERROR);
            }
            case kTagPageSize: {
                uint32_t size[2];
                if (m_input.ReadLongs(size, 2) != UDIRC_OK)
                    return TagResult::kFailed;
                // Created only for this tag, so a record without it keeps the payload it was reset
                // to. A second such tag replaces the first.
                record.payload = std::make_unique<UDIBeginPageStruct>();
                record.payload->width = static_cast<int32_t>(size[0]);
                record.payload->height = static_cast<int32_t>(size[1]);
                return TagResult::kRead;
            }
            default: return TagResult::kUnknown;
        }
    });
    // As in the 16-bit form, the flag counts only when the record holds the mapping.
    record.flags &= ~BUDIPageRecord::kFlagMapping;
    if (hasMapping)
        record.flags |= BUDIPageRecord::kFlagMapping;
    return result;
}

UDI_RC CBUDI32Reader::ReadProcedureHeader(BUDIProcedureHeader& header) {
    if (m_input.EnterChunk(budi::kChunkProcedure, header.chunkOffset) != UDIRC_OK)
        return UDIRC_IOERROR;
    const int64_t position = m_input.GetPosition();
    // The tags begin four bytes into the chunk.
    UDI_RC result = position >= 0 && m_input.SeekTo(position + 4) ? UDIRC_OK : UDIRC_IOERROR;
    if (result == UDIRC_OK) {
        result = ReadTags([&](uint8_t id) {
            // Without a fixed block the header's fields keep what the caller put there, as nothing
            // resets them here.
            if (id != kTagFixedBlock)
                return TagResult::kUnknown;
            // Packed as 4 + 16 + 4 + 2 + 4 = 30 bytes. It lacks the leading 16-bit value and the
            // flags of the page's block, so the offsets differ.
            uint8_t bytes[30];
            if (!m_input.Read(bytes, sizeof(bytes)))
                return TagResult::kFailed;
            header.firstValue = StoredU32(bytes);
            header.box = StoredRect(bytes + 4);
            header.secondValue = StoredU32(bytes + 20);
            header.thirdValue = StoredU16(bytes + 24);
            header.fourthValue = StoredU32(bytes + 26);
            return TagResult::kRead;
        });
    }
    // Only a failure leaves the chunk here; after a success that is up to CloseProcedure.
    if (result != UDIRC_OK)
        m_input.LeaveChunk(budi::kChunkProcedure);
    return result;
}

UDI_RC CBUDI32Reader::ReadJump(BUDIJumpRecord& record) {
    // Either tag may be absent; its field then keeps the default set here.
    record = BUDIJumpRecord{};
    return ReadTags([&](uint8_t id) {
        if (id == kTagJumpTarget)
            return FromResult(m_input.ReadU32(record.target));
        if (id == kTagJumpCondition)
            return FromResult(m_input.ReadU32(record.condition));
        return TagResult::kUnknown;
    });
}

UDI_RC CBUDI32Reader::ReadMappingMode(BUDIMappingRecord& record) {
    record = BUDIMappingRecord{};
    return ReadTags([&](uint8_t id) {
        if (id != kTagMappingRects)
            return TagResult::kUnknown;
        return FromResult(ReadRect(record.source) == UDIRC_OK ? ReadRect(record.target) : UDIRC_IOERROR);
    });
}

UDI_RC CBUDI32Reader::ReadGlobalTransform(MATRIX& matrix, uint32_t mode) {
    // For mode 2 not even the tags are walked, so the position stays where the record's values
    // would start.
    if (mode == 2)
        return UDIRC_OK;
    return ReadTags([&](uint8_t id) {
        if (id != kTagGlobalTransform && id != kTagGlobalTransformAlias)
            return TagResult::kUnknown;
        // An unknown mode fails only when a matrix tag turns up. Unlike in the 16-bit form, a
        // record without one returns success and leaves `matrix` alone.
        return mode <= 1 ? FromResult(ReadMatrix(matrix)) : TagResult::kFailed;
    });
}

UDI_RC CBUDI32Reader::ReadSnapMode(uint32_t& value) {
    // A bare byte without tags around it. `value` is written only when the read succeeds.
    uint8_t mode = 0;
    if (m_input.ReadU8(mode) != UDIRC_OK)
        return UDIRC_IOERROR;
    value = mode;
    return UDIRC_OK;
}
