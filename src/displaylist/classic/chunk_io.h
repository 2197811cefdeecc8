// The chunk stream of the classic display list: RIFF chunks over a caller's stream, for writing and for reading.
//
// A chunk that is written gets a zero size when it is created; closing it measures what was written, adds the pad
// byte of an odd size and patches the size. A chunk that is read is checked where it stands and never searched
// for. Sizes pass through an optional byte-order callback, so that the same code handles big-endian "RIFX" files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vekgfx/port/result.h"
#include "vekplatform/io/stream.h"

/// One open chunk.
struct BUDICHUNK {
    uint32_t id = 0;  ///< "RIFF", "RIFX", "LIST" or the chunk's own code
    /// The data's size without the pad byte; 0 while the chunk is written.
    uint32_t size = 0;
    uint32_t formType = 0;  ///< for outer and list chunks the code of their contents, else 0
    /// The stream position behind the size field; for a list chunk that is where its form type stands.
    uint64_t dataOffset = 0;
    bool createdForWriting = false;
};

using BUDIChunkPtr = std::unique_ptr<BUDICHUNK>;

/// Moves `count` size values between the stream and memory with their bytes reversed, answering 0 on success.
/// A writer's callback writes the values; a reader's reads them into `values`.
using BUDIByteOrderCallback = int (*)(void* context, uint32_t* values, uint32_t count);

class CBUDISYSIO {
public:
    /// Shares `stream` with the caller. With byte order 4 the outer chunk is "RIFX", else "RIFF".
    CBUDISYSIO(TamUtils::Stream stream, uint32_t byteOrder);
    CBUDISYSIO(const CBUDISYSIO&) = delete;
    CBUDISYSIO& operator=(const CBUDISYSIO&) = delete;
    virtual ~CBUDISYSIO() = default;

    /// Starts a chunk at the position: a list chunk of form `chunkNumber` under `listId`, or, for a `listId` of 0, a
    /// plain chunk. Null when the header cannot be written.
    BUDIChunkPtr CreateChunk(uint32_t listId, uint32_t chunkNumber);
    BUDIChunkPtr CreateRiff(uint32_t chunkNumber) { return CreateChunk(m_outerId, chunkNumber); }
    BUDIChunkPtr CreateList(uint32_t chunkNumber);
    BUDIChunkPtr CreatePlainChunk(uint32_t chunkNumber) { return CreateChunk(0, chunkNumber); }

    /// Reads the chunk header at the position. For an outer or list `id` the form type must be `formType`, else the
    /// id must be `id`. Null, with the position wherever the read left it, on a mismatch or short read.
    BUDIChunkPtr Descend(const BUDICHUNK* parent, uint32_t id, uint32_t formType);
    BUDIChunkPtr FindChunk(const BUDICHUNK* parent, uint32_t chunkNumber);
    BUDIChunkPtr FindList(const BUDICHUNK* parent, uint32_t chunkNumber);
    BUDIChunkPtr FindRiff(const BUDICHUNK* parent, uint32_t chunkNumber);

    /// Whether `chunk` is the chunk of that number: outer and list chunks by their form type, others by their id.
    bool IsChunk(const BUDICHUNK& chunk, uint32_t chunkNumber) const;

    /// Closes the chunk. One that was written gets its pad byte and its size, and the position goes behind it; one
    /// that was read is left, with the position behind its pad byte. 301 when a write or seek fails.
    UDI_RC Ascend(BUDIChunkPtr chunk);

    /// The position of the chunk's header.
    static uint64_t GetChunkStart(const BUDICHUNK& chunk) { return chunk.dataOffset - 8; }
    uint64_t GetPosition() const { return m_stream.GetPosition(); }
    /// The new position, or `TamUtils::kBadPosition`.
    uint64_t Seek(int64_t offset, TamUtils::SeekOrigin origin) { return m_stream.Seek(offset, origin); }
    /// The number of bytes read; 0 on failure.
    size_t Read(void* buffer, size_t count) { return m_stream.Read(buffer, count); }
    /// The number of bytes written: `count`, or 0 on failure.
    size_t Write(const void* buffer, size_t count) { return m_stream.Write(buffer, count) ? count : 0; }

    /// Size fields pass through `callback` from now on; null puts them back to the machine's order.
    void SetByteOrderCallback(BUDIByteOrderCallback callback, void* context) {
        m_callback = callback;
        m_callbackContext = context;
    }

    uint32_t GetOuterId() const { return m_outerId; }
    const TamUtils::Stream& GetStream() const { return m_stream; }

private:
    bool WriteSize(uint32_t size);
    bool ReadSize(uint32_t& size);

    TamUtils::Stream m_stream;
    uint32_t m_outerId;
    BUDIByteOrderCallback m_callback = nullptr;
    void* m_callbackContext = nullptr;
};

/// The chunk stream that the player builds over its input.
class CBUDIMMIO final : public CBUDISYSIO {
public:
    using CBUDISYSIO::CBUDISYSIO;
};

/// Scratch room for values whose bytes are reversed on the way out, and the chunk stream they go to.
class BUDISwapBuffer {
public:
    explicit BUDISwapBuffer(CBUDISYSIO& io) : m_io(io) {}

    /// Writes `values`, each of `width` bytes (2, 4 or 8), with their bytes reversed, in one write. 201 when the
    /// scratch room cannot grow, 301 when the write comes short.
    UDI_RC WriteSwapped(const void* values, size_t count, size_t width);

    /// The callback that writes size fields through a swap buffer given as context.
    static int WriteCallback(void* context, uint32_t* values, uint32_t count);

private:
    CBUDISYSIO& m_io;
    std::vector<uint64_t> m_scratch;  ///< counted in 8-byte units
};

/// Reads `count` u32 through the chunk stream and reverses the bytes of each: 0, or 350 on a short read.
UDI_RC BUDIReadU32ArraySwapped(CBUDISYSIO& reader, uint32_t* values, uint32_t count);

/// The callback that reads size fields through the chunk stream given as context.
int BUDIReadCallback(void* context, uint32_t* values, uint32_t count);

/// The byte order of the last of the first `count` platforms whose name is `name`; 1 when none matches.
uint32_t BUDIByteOrderFromOSName(size_t count, std::string_view name);
