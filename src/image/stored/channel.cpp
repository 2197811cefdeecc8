// Moving bytes through an I/O record, and the records for streams and archives.
#include "image/stored/channel.h"

#include <algorithm>

#include "vekplatform/io/archive.h"
#include "vekplatform/io/stream.h"

using TamUtils::SeekOrigin;
using TamUtils::Stream;
using TamUtils::Serialization::InputArchive;
using TamUtils::Serialization::OutputArchive;

namespace {

// Bounds the buffer of Pump, so a huge count claimed by a file costs no more memory than this, and
// each piece fits the 32-bit counts of the callbacks.
constexpr uint64_t kPieceBytes = 65536;

bool IsOrigin(SeekOrigin origin) {
    return origin == SeekOrigin::Begin || origin == SeekOrigin::Current || origin == SeekOrigin::End;
}

/// Passes `count` bytes from `fill` to `take` through a small buffer.
template <typename Fill, typename Take>
bool Pump(uint64_t count, Fill fill, Take take) {
    std::vector<uint8_t> piece;
    // A count of 150000 moves as 65536, 65536 and 18928 bytes. A count of 0 succeeds without
    // calling either function.
    for (uint64_t left = count; left > 0; left -= piece.size()) {
        piece.resize(std::min(left, kPieceBytes));
        // `fill` has to deliver the whole piece before `take` sees it, so a piece that comes short
        // is dropped, while those before it stay delivered.
        if (!fill(std::span(piece)) || !take(std::span<const uint8_t>(piece)))
            return false;
    }
    return true;
}

template <typename Take>
bool ReadPieces(const VekGfx::image::Channel& channel, uint64_t count, Take take) {
    const auto fill = [&](std::span<uint8_t> piece) { return channel.Read(piece); };
    return Pump(count, fill, take);
}

}  // namespace

uint32_t UDII_StreamRead(void* handle, void* buffer, uint32_t count) {
    return handle ? static_cast<uint32_t>(static_cast<TamUtils::IStream*>(handle)->Read(buffer, count)) : 0;
}

uint32_t UDII_StreamWrite(void* handle, const void* buffer, uint32_t count) {
    return Stream(static_cast<TamUtils::IStream*>(handle)).Write(buffer, count) ? count : 0;
}

int32_t UDII_StreamSeek(void* handle, int32_t offset, SeekOrigin origin) {
    const Stream stream(static_cast<TamUtils::IStream*>(handle));
    return IsOrigin(origin) ? static_cast<int32_t>(stream.Seek(offset, origin)) : 0;
}

// A block that fails counts as no bytes at all, so ReadSome cannot report a partial read here as
// it can with UDII_StreamRead.
uint32_t UDII_ArchiveRead(void* handle, void* buffer, uint32_t count) {
    return static_cast<InputArchive*>(handle)->ReadBytes(buffer, count) ? count : 0;
}

uint32_t UDII_ArchiveWrite(void* handle, const void* buffer, uint32_t count) {
    return static_cast<OutputArchive*>(handle)->WriteBytes(buffer, count) ? count : 0;
}

int32_t UDII_ArchiveSeek(void* handle, int32_t offset, SeekOrigin origin) {
    auto& io = static_cast<InputArchive*>(handle)->GetIO();
    return IsOrigin(origin) ? static_cast<int32_t>(io.Seek(offset, origin)) : 0;
}

namespace VekGfx::image {

Channel::Channel(const Stream& stream) : m_io{stream.Get(), UDII_StreamRead, UDII_StreamWrite, UDII_StreamSeek} {}

bool Channel::Write(std::span<const uint8_t> bytes) const {
    const auto count = static_cast<uint32_t>(bytes.size());
    // Comparing with the full size rather than `count` makes a span of 4 GiB or more fail, because
    // its count was cut to 32 bits. An empty span succeeds without a callback.
    return bytes.empty() || (m_io.write && m_io.write(m_io.handle, bytes.data(), count) == bytes.size());
}

bool Channel::WriteFrom(const Stream& source, uint64_t count) const {
    const auto fill = [&](std::span<uint8_t> piece) { return source.ReadExact(piece.data(), piece.size()); };
    return Pump(count, fill, [&](std::span<const uint8_t> piece) { return Write(piece); });
}

size_t Channel::ReadSome(std::span<uint8_t> bytes) const {
    const auto count = static_cast<uint32_t>(bytes.size());
    // The minimum keeps a callback that reports too much from exceeding the span; the zero filling
    // in ReadOrZero counts on that.
    return count > 0 && m_io.read ? std::min(count, m_io.read(m_io.handle, bytes.data(), count)) : 0;
}

bool Channel::ReadBlock(std::vector<uint8_t>& bytes, uint64_t count) const {
    bytes.clear();
    return ReadPieces(*this, count, [&](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    });
}

bool Channel::ReadInto(const Stream& target, uint64_t count) const {
    return ReadPieces(*this, count, [&](std::span<const uint8_t> piece) { return target.Write(piece); });
}

// Reads instead of seeking, so it also works on the channel of HeldRows::Rows, which sets no seek
// callback, and it notices when the data ends.
bool Channel::Discard(uint64_t count) const {
    return ReadPieces(*this, count, [](std::span<const uint8_t>) { return true; });
}

// The channel copies the record, so `io` may be a local, but its handle points at this object.
// Channels from repeated calls share m_handedOut and go on where the last read stopped.
Channel HeldRows::Rows() {
    UDIIMG_IOState io;
    io.handle = this;
    io.read = [](void* handle, void* buffer, uint32_t count) {
        return static_cast<uint32_t>(static_cast<HeldRows*>(handle)->Read({static_cast<uint8_t*>(buffer), count}));
    };
    return Channel(&io);
}

size_t HeldRows::Read(std::span<uint8_t> bytes) {
    // With 100 bytes held, two reads of 60 take 60 held bytes, then 40 held ones and 20 from the
    // stream.
    const size_t fromHeld = std::min(bytes.size(), m_held.size() - m_handedOut);
    std::copy_n(m_held.begin() + static_cast<ptrdiff_t>(m_handedOut), fromHeld, bytes.begin());
    m_handedOut += fromHeld;
    return fromHeld + m_rest.ReadSome(bytes.subspan(fromHeld));
}

bool Channel::GetPosition(uint32_t& position) const {
    const int32_t answer = m_io.seek ? m_io.seek(m_io.handle, 0, SeekOrigin::Current) : UDIIMG_IOState::kSeekFailed;
    position = static_cast<uint32_t>(answer);
    return answer != UDIIMG_IOState::kSeekFailed;
}

bool Channel::SetPosition(uint32_t position) const {
    uint32_t now = 0;
    if (!GetPosition(now))
        return false;
    // Unsigned subtraction and the signed cast give the short way across the wrap: from 0xFFFFFFF0
    // to 0x10 the step is +32. The seek callback exists here, since GetPosition fails without it.
    const auto step = static_cast<int32_t>(position - now);
    return step == 0 || m_io.seek(m_io.handle, step, SeekOrigin::Current) != UDIIMG_IOState::kSeekFailed;
}

}  // namespace VekGfx::image
