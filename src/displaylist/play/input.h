// The byte source of the classic player: the chunk stream over the caller's stream, a stack of entered chunks, and
// reads of 2-, 4- and 8-byte units in the file's byte order.
//
// Every position that the input hands out or takes is relative to its base, where the stream stood when the input was
// made: the start of the RIFF file. The file is untrusted, so each read says whether all its bytes arrived, and
// `CanRead` lets readers refuse counts whose data could not lie in the rest of the file before they allocate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "displaylist/classic/chunk_io.h"
#include "vekgfx/port/result.h"
#include "vekplatform/io/stream.h"

class CBUDIInput {
public:
    /// Reads from where `stream` stands now, sharing it with the caller.
    explicit CBUDIInput(TamUtils::Stream stream);
    CBUDIInput(const CBUDIInput&) = delete;
    CBUDIInput& operator=(const CBUDIInput&) = delete;
    ~CBUDIInput();

    /// Byte orders 0 and 2 are the machine's; any other reverses every unit and chunk size read from now on.
    UDI_RC SetByteOrder(uint32_t byteOrder);
    bool IsSwapping() const { return m_swapping; }

    /// Raw bytes, never swapped: true only when all of them arrived.
    bool Read(void* buffer, size_t size);
    UDI_RC ReadShorts(void* values, uint32_t count) { return ReadUnits(values, count, 2); }
    UDI_RC ReadLongs(void* values, uint32_t count) { return ReadUnits(values, count, 4); }
    UDI_RC ReadDoubles(void* values, uint32_t count) { return ReadUnits(values, count, 8); }
    UDI_RC ReadU8(uint8_t& value) { return Read(&value, 1) ? UDIRC_OK : UDIRC_IOERROR; }
    UDI_RC ReadU16(uint16_t& value) { return ReadShorts(&value, 1); }
    UDI_RC ReadI16(int16_t& value) { return ReadShorts(&value, 1); }
    UDI_RC ReadU32(uint32_t& value) { return ReadLongs(&value, 1); }
    UDI_RC ReadI32(int32_t& value) { return ReadLongs(&value, 1); }

    /// The position relative to the base; -1 when the stream cannot tell.
    int64_t GetPosition() const;
    /// Origin 0 counts from the base, 1 from the position; any other origin does not move. The new relative
    /// position, or -1.
    int64_t Seek(int64_t offset, int origin);
    /// Moves to `offset` from the base: true when it arrived there.
    bool SeekTo(int64_t offset) { return offset >= 0 && Seek(offset, 0) == offset; }
    /// Whether `bytes` more bytes can lie between the position and the end of the stream.
    bool CanRead(uint64_t bytes) const;

    /// Enters the chunk of `chunkNumber` that starts at `offset` (-1: at the position). 350 when another chunk, or
    /// none, stands there.
    UDI_RC EnterChunk(uint32_t chunkNumber, int64_t offset);
    /// As `EnterChunk`, for the "imag" list of an image.
    UDI_RC EnterImageList(int64_t offset);
    /// Leaves the innermost chunk, which must be that of `chunkNumber`, and moves behind it. 350, with the position
    /// unchanged, when no chunk or another one is open; the other one is taken off the stack all the same.
    UDI_RC LeaveChunk(uint32_t chunkNumber);
    size_t GetChunkDepth() const { return m_chunks.size(); }
    /// Where the data of the innermost chunk ends, relative to the base; -1 when none is open.
    int64_t GetChunkEnd() const;
    /// The caller's stream, which stands where this input stands.
    const TamUtils::Stream& GetStream() const { return m_stream; }

    /// Copies `size` bytes from the position to `target`, a block of the transfer buffer at a time. False unless all
    /// of them lie in the innermost chunk, arrived and were written, so that a stated size never reads past the chunk.
    bool CopyTo(const TamUtils::Stream& target, uint64_t size);

    /// An i16 length and that many bytes. The bytes go to `text`, which always ends up holding them whole.
    UDI_RC ReadCountedString(std::string& text);
    /// A u32 count and that many 16-bit characters, the last of which is 0. A count below 1 is the empty string.
    UDI_RC ReadCountedWideString(std::u16string& text);

private:
    UDI_RC ReadUnits(void* values, uint32_t count, uint32_t width);
    UDI_RC Enter(BUDIChunkPtr (CBUDISYSIO::*find)(const BUDICHUNK*, uint32_t), uint32_t chunkNumber, int64_t offset);

    TamUtils::Stream m_stream;
    std::unique_ptr<CBUDIMMIO> m_io;
    std::vector<BUDIChunkPtr> m_chunks;
    uint64_t m_base = 0;
    bool m_swapping = false;
    std::vector<uint8_t> m_transfer;  ///< made by the first copy
};
