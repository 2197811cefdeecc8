// Blocks and restart points over a compressor and a decompressor. The open block, and whatever the decompressor has
// decoded ahead, are the windows of these layers, so that a small field costs an archive only a copy.
#include "core/compress_io.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vekgfx/port/result.h"

namespace udi {
namespace {

using TamUtils::kBadPosition;
using TamUtils::SeekOrigin;
using TamUtils::Stream;

// Buffers an archive's writes in nested memory blocks in front of a compressor, and serves its
// reads from a window in front of a decompressor. On the writing side the window is the free part
// of the innermost block, and a block's bytes reach the compressor when it ends. On the reading
// side the window holds bytes that were decoded, read ahead or lent by the input but not yet
// taken. Both sides can switch between deflate and plain data, which replaces the compressor or
// decompressor. Since the windows move without these classes being told, positions are worked out
// from what is left of them.
constexpr size_t kOutermostBlockCapacity = 0x40000;
constexpr size_t kNestedBlockCapacity = 0x1000;
// Plain data is read ahead by this much when a read asks for less.
constexpr size_t kReadAheadSize = 0x4000;
/// How much of a stream over memory is taken in place at a time, and how much of what it lent before comes along.
constexpr size_t kLentSize = 0x40000;
constexpr size_t kKeptBehind = 0x2000;

VekCpr::Compression KindOf(bool compressed) {
    return compressed ? VekCpr::Compression::Deflate : VekCpr::Compression::None;
}

}  // namespace

// Growth at least doubles the capacity, so many small writes stay cheap: 0x1000 bytes asked for
// 0x1001 become 0x2000. Only the first size bytes are copied, so size must be up to date, and a
// window into the old buffer must be exposed again afterwards.
void CompressIO::Block::Reserve(size_t wanted) {
    if (wanted <= capacity)
        return;
    const size_t grown = std::max(wanted, 2 * capacity);
    auto larger = std::make_unique_for_overwrite<uint8_t[]>(grown);
    std::copy_n(bytes.get(), size, larger.get());
    bytes = std::move(larger);
    capacity = grown;
}

CompressIO::CompressIO(Stream output) : m_output(std::move(output)) {
    m_blocks.emplace_back().Reserve(kOutermostBlockCapacity);
    StartCompressor();
}

CompressIO::~CompressIO() {
    m_compressor->Finish();
}

bool CompressIO::StartCompressor() {
    m_compressor = VekCpr::Compressor::Create(KindOf(m_compressing));
    return m_compressor->Start(m_output, VekCpr::UDeflateParams{});
}

bool CompressIO::SetCompression(bool on) {
    if (on == m_compressing)
        return true;
    m_compressing = on;
    // The old compressor has to finish first, because both write to the same output. The new one
    // is started even if that fails. Blocks still open are compressed in whichever way is set when
    // they end.
    const bool finished = m_compressor->Finish();
    return StartCompressor() && finished;
}

/// The innermost open block, brought up to date with what went through the window; null when none is open.
CompressIO::Block* CompressIO::Innermost() {
    if (m_depth == 0)
        return nullptr;
    Block& block = m_blocks[m_depth - 1];
    // Writing through the window shortens it from the front: a capacity of 0x1000 with 0xF00 left
    // means position 0x100.
    block.position = block.capacity - m_writeWindow.size();
    // Going back to write over earlier bytes does not shorten the block.
    block.size = std::max(block.size, block.position);
    return &block;
}

void CompressIO::ExposeInnermost() {
    if (m_depth == 0) {
        m_writeWindow = {};
        m_writeOrigin = nullptr;
        return;
    }
    const Block& block = m_blocks[m_depth - 1];
    // The window runs to the capacity, not to the size, so that the block can grow within it.
    m_writeWindow = std::span(block.bytes.get(), block.capacity).subspan(block.position);
    m_writeOrigin = block.bytes.get();
}

void CompressIO::BeginBlock() {
    // Called for its effect: it records the outer block's position before the window moves to the
    // new one.
    Innermost();
    if (m_depth == m_blocks.size())
        m_blocks.emplace_back().Reserve(kNestedBlockCapacity);
    Block& block = m_blocks[m_depth++];
    // A block that was ended keeps its buffer, and the next one at that depth uses it again.
    block.size = block.position = 0;
    ExposeInnermost();
}

void CompressIO::EndBlock() {
    const Block* block = Innermost();
    // The bytes go straight to the compressor, not into the enclosing block, so an inner block
    // comes out ahead of the outer one around it.
    const bool written = !block || WriteThrough(block->bytes.get(), block->size);
    // The block is closed before the throw, so a failed write does not leave it open.
    DiscardBlock();
    if (!written)
        throw UDIRC_WRITEFAILED;
}

void CompressIO::DiscardBlock() {
    if (m_depth > 0)
        --m_depth;
    ExposeInnermost();
}

uint64_t CompressIO::GetBlockSize() {
    const Block* block = Innermost();
    return block ? block->size : 0;
}

bool CompressIO::WriteThrough(const void* data, size_t size) {
    return m_compressor->Write(data, size);
}

bool CompressIO::CopyThrough(const Stream& source) {
    std::array<uint8_t, 16384> piece;
    while (const size_t size = source.Read(piece.data(), piece.size())) {
        if (!WriteThrough(piece.data(), size))
            return false;
    }
    // A read of nothing can mean the end or a failure; only at the end does nothing remain.
    return source.GetRemaining() == 0;
}

uint64_t CompressIO::Flush() {
    if (!m_compressor->Flush())
        throw UDIRC_WRITEFAILED;
    // Taken after the flush, so that it covers what the compressor still held. Bytes in open
    // blocks are not part of it.
    return m_output.GetPosition();
}

bool CompressIO::Read(void*, size_t, size_t& done) {
    done = 0;
    return false;
}

bool CompressIO::Write(const void* data, size_t size, size_t& done) {
    done = 0;
    if (Block* block = Innermost()) {
        block->Reserve(block->position + size);
        std::copy_n(static_cast<const uint8_t*>(data), size, block->bytes.get() + block->position);
        block->position += size;
        // Reserve may have moved the buffer, and the next call of Innermost derives position and
        // size from this window.
        ExposeInnermost();
    } else if (!WriteThrough(data, size)) {
        return false;
    }
    done = size;
    return true;
}

uint64_t CompressIO::GetPosition() {
    if (const Block* block = Innermost())
        return block->position;
    return m_compressing ? 0 : m_output.GetPosition();
}

uint64_t CompressIO::Seek(int64_t offset, SeekOrigin origin) {
    Block* block = Innermost();
    if (!block)
        return m_compressing ? 0 : m_output.Seek(offset, origin);
    const uint64_t target = TamUtils::ResolveSeek(offset, origin, block->position, block->size);
    // Within a block, a seek may reach the end of the written bytes but not go past it.
    if (target > block->size)
        return kBadPosition;
    block->position = target;
    ExposeInnermost();
    return target;
}

bool CompressIO::Overwrite(uint64_t position, const void* data, size_t size) {
    const Block* block = Innermost();
    if (!block)
        return IBaseIO::Overwrite(position, data, size);
    // Subtracting after the first check cannot wrap around: in a block of 10 bytes, 2 fit at
    // position 8 and 3 do not.
    if (position > block->size || size > block->size - position)
        return false;
    std::copy_n(static_cast<const uint8_t*>(data), size, block->bytes.get() + position);
    return true;
}

DecompressIO::DecompressIO(Stream input) : m_input(std::move(input)) {
    ResetDecompressor();
}

void DecompressIO::SetCompression(bool on) {
    // Must come before the flag changes, since read-ahead is returned only while the flag still
    // says plain.
    ReturnReadAhead();
    m_compressed = on;
    ResetDecompressor();
}

void DecompressIO::ResetDecompressor() {
    ReturnReadAhead();
    m_bytesTaken = GetByteCount();
    m_readWindow = {};
    m_windowStart = nullptr;
    m_windowLent = false;
    m_decompressor = VekCpr::Decompressor::Create(KindOf(m_compressed));
    m_decompressor->Start(m_input, VekCpr::UDeflateParams{});
}

uint64_t DecompressIO::BeginBlock(uint64_t offset) {
    // The saved position is then the one that the reader has reached.
    ReturnReadAhead();
    // The window may point into the read-ahead or the decompressor's buffer. Both are moved along
    // with it, which leaves those buffers where they are.
    m_savedStates.push_back(
        {m_input.GetPosition(), m_bytesTaken, m_readWindow, std::move(m_decompressor), std::move(m_readAhead)});
    m_readAhead.clear();
    // The seek also creates a new decompressor in place of the one just moved away.
    return Seek(static_cast<int64_t>(offset), SeekOrigin::Begin);
}

uint64_t DecompressIO::EndBlock() {
    if (!m_savedStates.empty()) {
        SavedState& saved = m_savedStates.back();
        // The position is set outright, so whatever the inner block read ahead needs no returning.
        m_input.SetPosition(saved.streamPosition);
        m_bytesTaken = saved.bytesTaken;
        m_readWindow = saved.window;
        // Bytes taken before the block began can no longer be unread.
        m_windowStart = m_readWindow.data();
        m_windowLent = false;
        m_decompressor = std::move(saved.decompressor);
        m_readAhead = std::move(saved.readAhead);
        m_savedStates.pop_back();
    }
    return m_input.GetPosition();
}

std::span<const uint8_t> DecompressIO::TakeFromWindow(uint64_t most) {
    const std::span<const uint8_t> taken = m_readWindow.first(std::min<uint64_t>(most, m_readWindow.size()));
    m_readWindow = m_readWindow.subspan(taken.size());
    return taken;
}

bool DecompressIO::Unread(size_t count) {
    // The window's buffer holds, before the window, what was taken from it in order since it was filled.
    const uint8_t* next = m_readWindow.data();
    // The limit is what was taken since the window was filled, plus any lent bytes kept in front
    // of it.
    if (!m_windowStart || !next || static_cast<size_t>(next - m_windowStart) < count)
        return false;
    m_readWindow = std::span<const uint8_t>(next - count, count + m_readWindow.size());
    return true;
}

void DecompressIO::PutBack(std::span<const uint8_t> bytes) {
    // Bytes that came from the window's buffer, the read-ahead or the decompressor's, are usually still in it, just
    // before the window.
    const uint8_t* next = m_readWindow.data();
    if (m_windowStart && next && static_cast<size_t>(next - m_windowStart) >= bytes.size() &&
        std::equal(bytes.begin(), bytes.end(), next - bytes.size())) {
        m_readWindow = std::span<const uint8_t>(next - bytes.size(), bytes.size() + m_readWindow.size());
        return;
    }
    // Joined in a separate buffer, because the window may lie in the read-ahead that is replaced
    // below.
    std::vector<uint8_t> joined(bytes.begin(), bytes.end());
    joined.insert(joined.end(), m_readWindow.begin(), m_readWindow.end());
    m_readAhead = std::move(joined);
    m_readWindow = m_readAhead;
    m_windowStart = m_readAhead.data();
    m_windowLent = false;
}

void DecompressIO::ReturnReadAhead() {
    // Decoded bytes do not match input bytes one for one, so only plain data can be given back by
    // seeking. With 0x4000 read ahead and 0x100 taken, the input goes back by 0x3F00.
    if (m_compressed || m_readWindow.empty())
        return;
    m_input.Seek(-static_cast<int64_t>(m_readWindow.size()), SeekOrigin::Current);
    m_bytesTaken -= m_readWindow.size();
    m_readWindow = {};
    m_windowStart = nullptr;
    m_windowLent = false;
}

void DecompressIO::RefillWindow() {
    m_readWindow = m_decompressor->TakeBuffered();
    m_windowStart = m_readWindow.data();
    m_windowLent = false;
    // Bytes are counted when they enter the window, not when a reader takes them.
    m_bytesTaken += m_readWindow.size();
}

bool DecompressIO::Read(void* data, size_t size, size_t& done) {
    const std::span<const uint8_t> ready = TakeFromWindow(size);
    uint8_t* rest = std::ranges::copy(ready, static_cast<uint8_t*>(data)).out;
    done = ready.size();
    if (done == size)
        return true;

    size_t decoded = 0;
    if (!m_compressed && size - done < kReadAheadSize) {
        // A stream over memory that stays put lends its bytes, which then need no copy ahead. When what went before
        // was lent too, its end comes along, so that bytes taken across the edge can still be read again in place.
        bool read = true;
        size_t behind = 0;
        if (m_windowLent) {
            // The window is used up here, so its start marks the end of the last loan. After a
            // full loan of 0x40000 bytes, 0x2000 come along and 0x42000 are asked for.
            behind = std::min<size_t>(kKeptBehind, static_cast<size_t>(m_readWindow.data() - m_windowStart));
            if (m_input.Seek(-static_cast<int64_t>(behind), SeekOrigin::Current) == kBadPosition)
                behind = 0;
        }
        if (const std::span<const uint8_t> lent = m_input.ReadInPlace(kLentSize + behind); lent.size() > behind) {
            // The bytes kept from the last loan were counted then, so only the new ones are added.
            m_bytesTaken += lent.size() - behind;
            m_readWindow = lent.subspan(behind);
            m_windowStart = lent.data();
            m_windowLent = true;
        } else {
            m_windowLent = false;
            m_readAhead.resize(kReadAheadSize);
            read = m_decompressor->Read(m_readAhead.data(), m_readAhead.size(), decoded);
            m_bytesTaken += decoded;
            m_readWindow = std::span<const uint8_t>(m_readAhead).first(decoded);
            m_windowStart = m_readWindow.data();
        }
        const std::span<const uint8_t> more = TakeFromWindow(size - done);
        std::ranges::copy(more, rest);
        done += more.size();
        // A loan that is too short still returns true, so the caller has to look at done to see
        // how much came.
        return done == size || read;
    }
    // Compressed data and large plain reads go directly into the caller's memory, without passing
    // through the window.
    const bool read = m_decompressor->Read(rest, size - done, decoded);
    done += decoded;
    m_bytesTaken += decoded;
    RefillWindow();
    return read;
}

bool DecompressIO::Skip(uint64_t count) {
    count -= TakeFromWindow(count).size();
    if (count == 0)
        return true;
    // The window gave less than was asked and is therefore empty, so the refill below loses
    // nothing.
    m_bytesTaken += count;
    const bool skipped = m_decompressor->Skip(count);
    RefillWindow();
    return skipped;
}

bool DecompressIO::Write(const void*, size_t, size_t& done) {
    done = 0;
    return false;
}

uint64_t DecompressIO::GetPosition() {
    return 0;
}

uint64_t DecompressIO::Seek(int64_t offset, SeekOrigin origin) {
    // Only a move forward from the current position keeps the decoder's state, and it counts
    // decoded bytes. Other moves count bytes of the input and start decoding anew, so compressed
    // data must be able to start at the target.
    if (origin == SeekOrigin::Current && offset >= 0)
        return Skip(offset) ? 0 : kBadPosition;
    // Resetting may move the input back over read-ahead, so it has to come before the seek.
    ResetDecompressor();
    return m_input.Seek(offset, origin);
}

}  // namespace udi
