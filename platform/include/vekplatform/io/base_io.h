// The layer that an archive reads from and writes to.
#pragma once

#include <cstring>
#include <limits>
#include <span>

#include "vekplatform/export.h"
#include "vekplatform/io/seek.h"
#include "vekplatform/io/stream.h"

namespace TamUtils::Serialization {

/// Bytes in and out. A layer that goes only one way answers false for the other.
///
/// Archives move a few bytes at a time, so a layer that has a buffer may expose part of it as a window, as a
/// std::streambuf does: `Get` and `Put` then cost a copy and no call. Such a layer works out how far its window has
/// been used whenever one of its virtual operations runs.
class VEKPLATFORM_API IBaseIO {
public:
    IBaseIO() = default;
    IBaseIO(const IBaseIO&) = delete;
    IBaseIO& operator=(const IBaseIO&) = delete;
    virtual ~IBaseIO();

    /// Reads up to `size` bytes and says in `done` how many came.
    virtual bool Read(void* data, size_t size, size_t& done) = 0;
    /// True only when all bytes came.
    virtual bool ReadExact(void* data, size_t size);
    virtual bool Write(const void* data, size_t size, size_t& done) = 0;
    /// True only when all bytes went.
    virtual bool WriteExact(const void* data, size_t size);
    virtual uint64_t GetPosition() = 0;
    /// Returns the position reached.
    virtual uint64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    /// Steps over `count` bytes; false when there are fewer. By default they are read and dropped.
    virtual bool Skip(uint64_t count);
    /// Writes `size` bytes over those at `position`, which lies before the current position, and comes back to the
    /// current position; false when either move or the write fails. By default it seeks there, writes and seeks back.
    virtual bool Overwrite(uint64_t position, const void* data, size_t size);

    /// `ReadExact`, served from the window when it can be.
    bool Get(void* data, size_t size) {
        if (size == 0 || size > m_readWindow.size())
            return size == 0 || ReadExact(data, size);
        std::memcpy(data, m_readWindow.data(), size);
        m_readWindow = m_readWindow.subspan(size);
        return true;
    }

    /// `WriteExact`, served from the window when it can be.
    bool Put(const void* data, size_t size) {
        if (size == 0 || size > m_writeWindow.size())
            return size == 0 || WriteExact(data, size);
        std::memcpy(m_writeWindow.data(), data, size);
        m_writeWindow = m_writeWindow.subspan(size);
        return true;
    }

    /// `GetPosition`, worked out from the window when the layer says where its positions are counted from.
    uint64_t Tell() {
        return m_writeOrigin ? static_cast<uint64_t>(m_writeWindow.data() - m_writeOrigin) : GetPosition();
    }

    /// `Overwrite`, done in place when the bytes lie wholly before the window of a layer that says where its
    /// positions are counted from.
    bool PutOver(uint64_t position, const void* data, size_t size) {
        if (!m_writeOrigin)
            return Overwrite(position, data, size);
        const uint64_t current = Tell();
        if (position > current || size > current - position)
            return Overwrite(position, data, size);
        std::memcpy(m_writeOrigin + position, data, size);
        return true;
    }

    /// Writes the number of bytes from `start` up to the current position into the `Length` that lies just before
    /// `start`. False when `start` is not a position before this one, or the number does not fit.
    template <class Length>
    bool FillInLength(uint64_t start) {
        const uint64_t end = Tell();
        if (start < sizeof(Length) || start > end || end == kBadPosition ||
            end - start > std::numeric_limits<Length>::max())
            return false;
        if (end == start)
            return true;
        const auto length = static_cast<Length>(end - start);
        // The length lies wholly before the position, so with a window it lies in the layer's own memory.
        if (m_writeOrigin) {
            std::memcpy(m_writeOrigin + start - sizeof(Length), &length, sizeof length);
            return true;
        }
        return Overwrite(start - sizeof(Length), &length, sizeof length);
    }

protected:
    std::span<const uint8_t> m_readWindow;  ///< The bytes that come next.
    std::span<uint8_t> m_writeWindow;       ///< The room that the next bytes go to.
    /// Where position 0 of the bytes before the write window lies, so that position `p` up to the window's start is
    /// at `m_writeOrigin + p`; null when the layer keeps its positions elsewhere.
    uint8_t* m_writeOrigin = nullptr;
};

/// Reads and writes a stream directly, so that the stream may be used between the operations of an archive.
class VEKPLATFORM_API StreamIO final : public IBaseIO {
public:
    explicit StreamIO(Stream stream) : m_stream(std::move(stream)) {}

    const Stream& GetStream() const { return m_stream; }

    bool Read(void* data, size_t size, size_t& done) override;
    bool ReadExact(void* data, size_t size) override;
    bool Write(const void* data, size_t size, size_t& done) override;
    bool WriteExact(const void* data, size_t size) override;
    uint64_t GetPosition() override;
    uint64_t Seek(int64_t offset, SeekOrigin origin) override;
    bool Skip(uint64_t count) override;

private:
    Stream m_stream;
};

}  // namespace TamUtils::Serialization
