// The callbacks of an I/O record, as the readers and writers of this folder use them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vekgfx/image/raster_record.h"
#include "vekplatform/io/wire.h"

namespace TamUtils {
class Stream;
}

namespace VekGfx::image {

/// Goes on after a failure, since a record whose pixels are cut short still loads. A missing callback always fails.
class Channel {
public:
    explicit Channel(const UDIIMG_IOState* io) : m_io(io ? *io : UDIIMG_IOState()) {}
    /// The stream must outlive the channel.
    explicit Channel(const TamUtils::Stream& stream);

    bool Write(std::span<const uint8_t> bytes) const;
    /// Writes the next `count` bytes of `source`.
    bool WriteFrom(const TamUtils::Stream& source, uint64_t count) const;

    /// The number of bytes that came.
    size_t ReadSome(std::span<uint8_t> bytes) const;
    bool Read(std::span<uint8_t> bytes) const { return ReadSome(bytes) == bytes.size(); }
    /// Replaces `bytes` by the next `count`. The vector grows as they arrive, so the count may come from the file.
    bool ReadBlock(std::vector<uint8_t>& bytes, uint64_t count) const;
    bool ReadInto(const TamUtils::Stream& target, uint64_t count) const;
    bool Discard(uint64_t count) const;

    /// A number, or a record whose memory is its stored form.
    template <vek::WireField T>
    bool WriteField(const T& field) const {
        return Write({reinterpret_cast<const uint8_t*>(&field), sizeof(T)});
    }
    template <vek::WireField T>
    bool ReadField(T& field) const {
        uint8_t bytes[sizeof(T)];
        if (!Read(bytes))
            return false;
        field = vek::LoadField<T>(bytes);
        return true;
    }

    /// Positions wrap at 32 bits, and only their differences count, so an image may lie anywhere in a large file.
    bool GetPosition(uint32_t& position) const;
    bool SetPosition(uint32_t position) const;

private:
    UDIIMG_IOState m_io;
};

/// Rows taken from a stream ahead of the others, so that a reader can see that they came before it makes the raster
/// for them; they are handed out again before the rest of the stream.
class HeldRows {
public:
    /// A reader that gives nothing for cut-short rows takes this share of them first.
    static constexpr uint64_t kShareFirst = 8;

    explicit HeldRows(const Channel& rest) : m_rest(rest) {}

    /// Takes the first `count` bytes of the rows. False when the stream ends before them.
    bool Hold(uint64_t count) { return m_rest.ReadBlock(m_held, count); }

    /// The channel over the held bytes and then the rest. It reads only, and must not outlive this.
    Channel Rows();

private:
    size_t Read(std::span<uint8_t> bytes);

    const Channel& m_rest;
    std::vector<uint8_t> m_held;
    size_t m_handedOut = 0;
};

}  // namespace VekGfx::image
