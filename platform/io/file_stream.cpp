// Streams over files. One buffer mirrors a stretch of the file and serves reads, writes and seeks alike, so going
// back a few bytes to patch a length or to put a character back costs no system call.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "io/native_file.h"
#include "vekplatform/io/stream.h"

namespace vek {
namespace {

// Serves reads, writes and seeks on a regular file through one window of 32 KiB that starts at
// m_start and knows which of its bytes are valid and which still have to reach the file. Small
// requests use the window when the position falls inside it; otherwise it is written back and
// restarted at the position. Large requests and immediate writes go straight to the file, after
// the same restart.
constexpr size_t kBufferSize = 32 * 1024;

class BufferedFileStream final : public TamUtils::IStream {
public:
    BufferedFileStream(std::shared_ptr<const NativeFile> file, FileWrites writes, uint64_t position)
        : m_file(std::move(file)), m_writes(writes), m_writable(m_file->IsWritable()), m_position(position) {}
    ~BufferedFileStream() override { Flush(); }

    size_t Read(void* data, size_t size) override {
        auto* target = static_cast<uint8_t*>(data);
        const size_t buffered = ReadBuffered(target, size);
        return buffered == size ? size : buffered + ReadFromFile(target + buffered, size - buffered);
    }

    bool Write(const void* data, size_t size) override {
        if (!m_writable)
            return false;
        const bool direct = m_writes == FileWrites::Immediate || size >= kBufferSize;
        // A position before the buffer or beyond its valid bytes fails the first test, which also
        // keeps the subtraction in the second from wrapping.
        const bool fitsBuffer = BufferOffset() <= m_filled && size <= kBufferSize - BufferOffset();
        // A direct write empties the buffer too: dirty bytes flushed later would land on top of
        // newer ones, and reads would still find the old ones.
        if ((direct || !fitsBuffer) && !RestartBuffer())
            return false;
        if (!direct)
            WriteBuffered(data, size);
        else if (!m_file->WriteAt(m_position, data, size))
            return false;
        m_position += size;
        return true;
    }

    bool SetPosition(uint64_t position) override {
        m_position = position;
        return true;
    }

    uint64_t GetPosition() const override { return m_position; }
    // Unflushed bytes may reach past the end of the file: with 100 bytes on disk and dirty ones up
    // to offset 140, the size is 140.
    uint64_t GetSize() const override { return std::max(m_file->GetSize(), IsDirty() ? m_start + m_dirtyEnd : 0); }

    bool Flush() override {
        if (!IsDirty())
            return true;
        const bool written =
            m_file->WriteAt(m_start + m_dirtyBegin, &m_buffer[m_dirtyBegin], m_dirtyEnd - m_dirtyBegin);
        // With this empty range, min and max in WriteBuffered take the bounds of the next write as
        // they are. It is set even after a failure, so the same bytes are not written again.
        m_dirtyBegin = kBufferSize;
        m_dirtyEnd = 0;
        if (!written)
            MarkFailed();
        return written;
    }

    std::shared_ptr<IStream> Clone() override {
        // The clone has an empty buffer of its own and sees only what is in the file.
        return Flush() ? std::make_shared<BufferedFileStream>(m_file, m_writes, m_position) : nullptr;
    }

private:
    bool IsDirty() const { return m_dirtyBegin < m_dirtyEnd; }

    /// Wraps to a huge value for a position before the buffer.
    uint64_t BufferOffset() const { return m_position - m_start; }

    bool RestartBuffer() {
        const bool flushed = Flush();
        m_start = m_position;
        m_filled = 0;
        return flushed;
    }

    size_t ReadBuffered(uint8_t* target, size_t size) {
        const uint64_t offset = BufferOffset();
        if (offset >= m_filled || size == 0)
            return 0;
        size = std::min(size, m_filled - offset);
        std::memcpy(target, &m_buffer[offset], size);
        m_position += size;
        return size;
    }

    size_t ReadFromFile(uint8_t* target, size_t size) {
        if (!RestartBuffer())
            return 0;
        const bool direct = size >= kBufferSize;
        // A small read still asks for a full buffer: 10 bytes wanted at 5000 fetch up to 32768,
        // and the reads that follow come from memory.
        const auto count = m_file->ReadAt(m_position, direct ? target : m_buffer.data(), direct ? size : kBufferSize);
        if (!count) {
            MarkFailed();
            return 0;
        }
        if (direct) {
            m_position += *count;
            return *count;
        }
        m_filled = *count;
        return ReadBuffered(target, size);
    }

    void WriteBuffered(const void* data, size_t size) {
        const size_t offset = BufferOffset();
        std::memcpy(m_buffer.data() + offset, data, size);
        // The range may span bytes that were only read: writes to 20-30 and 50-55 make 20-55
        // dirty. Those between are valid, since Write admits no gap after m_filled, and go back
        // unchanged.
        m_dirtyBegin = std::min(m_dirtyBegin, offset);
        m_dirtyEnd = std::max(m_dirtyEnd, offset + size);
        m_filled = std::max(m_filled, m_dirtyEnd);
    }

    // Must stay declared before m_writable, whose initializer already asks the file.
    std::shared_ptr<const NativeFile> m_file;
    FileWrites m_writes;
    bool m_writable;
    uint64_t m_position;
    uint64_t m_start = 0;  ///< The file offset of the buffer.
    size_t m_filled = 0;
    size_t m_dirtyBegin = kBufferSize;
    size_t m_dirtyEnd = 0;
    std::array<uint8_t, kBufferSize> m_buffer;
};

}  // namespace

TamUtils::Stream MakeFileStream(NativeFile file, FileWrites writes) {
    if (!file.IsOpen())
        return {};
    return TamUtils::Stream(
        std::make_shared<BufferedFileStream>(std::make_shared<const NativeFile>(std::move(file)), writes, 0));
}

}  // namespace vek

namespace TamUtils {

Stream FileStream::OpenForRead(std::u16string_view path) {
    return vek::MakeFileStream(vek::NativeFile::Open(vek::NativePath(path), O_RDONLY));
}

Stream FileStream::Create(std::u16string_view path) {
    return vek::MakeFileStream(vek::NativeFile::Open(vek::NativePath(path), O_RDWR | O_CREAT | O_TRUNC));
}

Stream FileStream::CreateTemporary() {
    std::string path = vek::TemporaryNamePattern();
    vek::NativeFile file = vek::NativeFile::CreateUnique(path);
    // The name goes at once; the open descriptor keeps the file alive until the last stream that
    // shares it is gone.
    if (file.IsOpen())
        unlink(path.c_str());
    return vek::MakeFileStream(std::move(file));
}

}  // namespace TamUtils
