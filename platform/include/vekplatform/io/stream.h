// Seekable byte streams over memory and files, and the shared handle through which they are used.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/io/seek.h"

namespace TamUtils {

/// A source or sink of bytes with one position. Derive from it for a new kind of stream, and own it through a
/// shared pointer. No operation throws.
class VEKPLATFORM_API IStream : public std::enable_shared_from_this<IStream> {
public:
    virtual ~IStream();

    /// Returns the number of bytes read, which is less than `size` only at the end or after `MarkFailed`.
    virtual size_t Read(void* data, size_t size) = 0;
    /// Reads up to `size` bytes where they lie, for a stream over bytes that stay where they are for as long as it
    /// lives. Empty, reading nothing, at the end and for every other kind of stream.
    virtual std::span<const uint8_t> ReadInPlace(size_t /*size*/) { return {}; }
    /// Writes over what is there and grows the stream as needed. False unless all bytes were written.
    virtual bool Write(const void* data, size_t size) = 0;
    /// Any position up to 2^63 - 1 can be set. Beyond the end nothing is read, and a write fills the gap with zeros.
    virtual bool SetPosition(uint64_t position) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t GetSize() const = 0;
    /// Passes on what is buffered.
    virtual bool Flush() { return true; }
    /// A stream over the same bytes with a position of its own, which starts at this one's; null on failure.
    virtual std::shared_ptr<IStream> Clone() = 0;

    bool HasFailed() const { return m_failed; }
    void MarkFailed() { m_failed = true; }

private:
    bool m_failed = false;
};

/// A handle on a stream. Copies share the stream and its position, and the last one closes it. Every operation of
/// an empty handle fails. A stream is used by one thread at a time.
class VEKPLATFORM_API Stream {
public:
    Stream() = default;
    explicit Stream(std::shared_ptr<IStream> stream) : m_stream(std::move(stream)) {}
    /// Another handle on a stream that `Get` returned.
    explicit Stream(IStream* stream);

    bool IsValid() const { return m_stream != nullptr; }
    explicit operator bool() const { return IsValid(); }
    IStream* Get() const { return m_stream.get(); }

    /// Whether the handle is empty or a read, write or flush has ever gone wrong. Reaching the end is no failure.
    bool HasFailed() const { return !m_stream || m_stream->HasFailed(); }

    /// Reads up to `size` bytes and returns how many came.
    size_t Read(void* data, size_t size) const { return m_stream ? m_stream->Read(data, size) : 0; }
    /// The same for bytes that a stream can lend where they lie; empty when it cannot.
    std::span<const uint8_t> ReadInPlace(size_t size) const {
        return m_stream ? m_stream->ReadInPlace(size) : std::span<const uint8_t>();
    }
    bool ReadExact(void* data, size_t size) const { return m_stream && m_stream->Read(data, size) == size; }

    /// Replaces `bytes` by the next `count` bytes. False, without allocating, when the stream has fewer.
    bool ReadBytes(std::vector<uint8_t>& bytes, uint64_t count) const;
    /// Replaces `bytes` by everything from the position to the end.
    bool ReadToEnd(std::vector<uint8_t>& bytes) const { return ReadBytes(bytes, GetRemaining()); }

    /// True when all bytes were written.
    bool Write(const void* data, size_t size) const;
    bool Write(std::span<const uint8_t> bytes) const { return Write(bytes.data(), bytes.size()); }
    bool Write(std::string_view text) const { return Write(text.data(), text.size()); }

    /// Returns the new position, or `kBadPosition` without moving. The position may lie beyond the end.
    uint64_t Seek(int64_t offset, SeekOrigin origin = SeekOrigin::Begin) const;
    bool SetPosition(uint64_t position) const;
    /// Steps over `count` bytes. False, at the end, when there are fewer.
    bool Skip(uint64_t count) const;
    bool Rewind() const { return SetPosition(0); }
    /// `kBadPosition` for an empty handle.
    uint64_t GetPosition() const { return m_stream ? m_stream->GetPosition() : kBadPosition; }
    uint64_t GetSize() const { return m_stream ? m_stream->GetSize() : 0; }
    /// The number of bytes between the position and the end.
    uint64_t GetRemaining() const;

    /// Writes buffered bytes out. Closing does so too, but cannot report a failure.
    bool Flush() const;

    /// Copies the next `count` bytes to `target`. False when fewer are there or a write fails.
    bool CopyTo(const Stream& target, uint64_t count) const;
    /// Copies everything from the position to the end.
    bool CopyTo(const Stream& target) const { return CopyTo(target, GetRemaining()); }

    /// A handle on the same bytes with a position of its own, which starts at this one's.
    Stream Clone() const;

    /// Empties this handle.
    void Release() { m_stream.reset(); }

private:
    std::shared_ptr<IStream> m_stream;
};

/// Streams over memory. All start at position 0.
struct VEKPLATFORM_API MemStream {
    /// Reads and writes memory of its own, which starts as `bytes`.
    static Stream Create(std::vector<uint8_t> bytes = {});
    /// Empties `bytes`, then reads and writes it. The vector is always up to date and must outlive the stream.
    static Stream CreateOnRef(std::vector<uint8_t>& bytes);
    /// Only reads `bytes`, which must outlive the stream and stay where they are.
    static Stream OpenOnRef(std::span<const uint8_t> bytes);
};

/// Buffered streams over regular files. A file that cannot be opened gives an empty handle.
struct VEKPLATFORM_API FileStream {
    static Stream OpenForRead(std::u16string_view path);
    /// Creates or empties the file, for reading and writing.
    static Stream Create(std::u16string_view path);
    /// A new private file without a name, which goes with the stream.
    static Stream CreateTemporary();
};

}  // namespace TamUtils
