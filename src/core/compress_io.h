// The layers between an archive and a stream that may be compressed, as the 64-bit display list uses them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vekplatform/io/base_io.h"
#include "vekplatform/io/compression.h"

namespace udi {

/// Writes to a stream through a compressor, which starts out as a plain copy.
///
/// Compressed bytes cannot be patched, so a record is composed in a block in memory and goes out when the block
/// ends. Blocks add no framing, and one begun inside another reaches the output before the one around it.
class CompressIO final : public TamUtils::Serialization::IBaseIO {
public:
    explicit CompressIO(TamUtils::Stream output);
    /// Finishes the compressor. Blocks that are still open are lost.
    ~CompressIO() override;

    /// On a change, finishes the compressor and starts one of the other kind. False when either fails.
    bool SetCompression(bool on);

    void BeginBlock();
    /// Closes the innermost block and sends it to the output; throws `UDIRC_WRITEFAILED` when that fails. Does
    /// nothing when no block is open.
    void EndBlock();
    /// Closes the innermost block, if there is one, and drops what it holds.
    void DiscardBlock();
    /// The number of bytes in the innermost block; 0 when none is open.
    uint64_t GetBlockSize();

    /// Send bytes, or the rest of a stream, to the output ahead of any open blocks. False on failure.
    bool WriteThrough(const void* data, size_t size);
    bool CopyThrough(const TamUtils::Stream& source);

    /// Puts everything sent so far into the output and returns the output's position, at which a fresh decompressor
    /// can start. Throws `UDIRC_WRITEFAILED`.
    uint64_t Flush();

    bool Read(void* data, size_t size, size_t& done) override;
    /// Writes to the innermost block, or to the output when none is open.
    bool Write(const void* data, size_t size, size_t& done) override;
    /// Both act on the innermost block, or on the output when none is open; while that is being compressed they
    /// answer 0 and nothing moves. A block has no positions beyond its end.
    uint64_t GetPosition() override;
    uint64_t Seek(int64_t offset, TamUtils::SeekOrigin origin) override;
    /// Within a block, writes over its bytes in place.
    bool Overwrite(uint64_t position, const void* data, size_t size) override;

private:
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t capacity = 0;
        size_t size = 0;
        size_t position = 0;

        void Reserve(size_t wanted);
    };

    bool StartCompressor();
    Block* Innermost();
    void ExposeInnermost();

    TamUtils::Stream m_output;
    std::unique_ptr<VekCpr::Compressor> m_compressor;
    bool m_compressing = false;
    std::vector<Block> m_blocks;  ///< The first `m_depth` are open; the others keep their memory for the next use.
    size_t m_depth = 0;
};

/// Reads from a stream through a decompressor, which starts out as a plain copy.
///
/// Plain data is read ahead a chunk at a time, so that small fields are copied from memory; whatever was read ahead
/// goes back to the stream before the stream moves or the kind of data changes.
class DecompressIO final : public TamUtils::Serialization::IBaseIO {
public:
    explicit DecompressIO(TamUtils::Stream input);

    /// Says whether the data from the stream's position on is compressed, and starts afresh there.
    void SetCompression(bool on);
    /// Starts afresh at the stream's position.
    void ResetDecompressor();

    /// Saves the state of reading and starts afresh at `offset` of the stream. Returns the position reached.
    uint64_t BeginBlock(uint64_t offset);
    /// Goes on where the matching `BeginBlock` left off, and returns the stream's position.
    uint64_t EndBlock();

    /// Has `bytes`, which the reader has just taken, read again before anything else.
    void PutBack(std::span<const uint8_t> bytes);
    /// Has the last `count` bytes taken read again, when they all came from the buffer that the reading is in; false,
    /// changing nothing, otherwise.
    bool Unread(size_t count);

    /// The bytes read and skipped so far. A seek does not change it; `EndBlock` brings back the saved count.
    uint64_t GetByteCount() const { return m_bytesTaken - m_readWindow.size(); }

    bool Read(void* data, size_t size, size_t& done) override;
    bool Write(const void* data, size_t size, size_t& done) override;
    /// Always 0.
    uint64_t GetPosition() override;
    /// A step forward from the current position is a skip and answers 0. Any other seek moves the stream itself,
    /// starts afresh there and answers the position reached. Failure gives `TamUtils::kBadPosition`.
    uint64_t Seek(int64_t offset, TamUtils::SeekOrigin origin) override;
    bool Skip(uint64_t count) override;

private:
    struct SavedState {
        uint64_t streamPosition;
        uint64_t bytesTaken;
        std::span<const uint8_t> window;
        std::unique_ptr<VekCpr::Decompressor> decompressor;
        std::vector<uint8_t> readAhead;
    };

    std::span<const uint8_t> TakeFromWindow(uint64_t most);
    void RefillWindow();
    /// Puts the plain bytes read ahead back into the stream.
    void ReturnReadAhead();

    TamUtils::Stream m_input;
    std::unique_ptr<VekCpr::Decompressor> m_decompressor;
    bool m_compressed = false;
    uint64_t m_bytesTaken = 0;  ///< From the decompressors, including what still lies in the window.
    std::vector<SavedState> m_savedStates;
    std::vector<uint8_t> m_readAhead;  ///< Plain bytes read ahead, or bytes put back, that the window may show.
    /// The start of the buffer that the window lies in, so that bytes just taken from it can be put back in place;
    /// null when that is not known.
    const uint8_t* m_windowStart = nullptr;
    /// Whether the window's buffer is the stream's own memory, lent in place.
    bool m_windowLent = false;
};

}  // namespace udi
