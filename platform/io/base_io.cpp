// The default operations of an archive's layer, and the layer over a plain stream.
#include "vekplatform/io/base_io.h"

#include <algorithm>
#include <array>

namespace TamUtils::Serialization {

// Builds the exact, skipping and overwriting operations of an archive's layer from its plain
// reads, writes and seeks, and fits a Stream to the same interface. A plain read may succeed with
// fewer bytes than asked, so the exact forms also compare the count. StreamIO replaces these
// defaults where its stream offers the operation itself.
IBaseIO::~IBaseIO() = default;

bool IBaseIO::ReadExact(void* data, size_t size) {
    size_t done = 0;
    return Read(data, size, done) && done == size;
}

bool IBaseIO::WriteExact(const void* data, size_t size) {
    size_t done = 0;
    return Write(data, size, done) && done == size;
}

bool IBaseIO::Skip(uint64_t count) {
    std::array<uint8_t, 4096> dropped;
    while (count > 0) {
        const size_t size = std::min<uint64_t>(count, dropped.size());
        if (!ReadExact(dropped.data(), size))
            return false;
        count -= size;
    }
    return true;
}

// The range must end at or before the present position, where writing resumes; the tail of a
// longer one would be written over. After a failure the position is not restored.
bool IBaseIO::Overwrite(uint64_t position, const void* data, size_t size) {
    const uint64_t end = GetPosition();
    return end != kBadPosition && Seek(static_cast<int64_t>(position), SeekOrigin::Begin) == position &&
           WriteExact(data, size) && Seek(static_cast<int64_t>(end), SeekOrigin::Begin) == end;
}

bool StreamIO::Read(void* data, size_t size, size_t& done) {
    done = m_stream.Read(data, size);
    // A short read without a failure is the end of the data, and `done` tells how much came.
    return done == size || !m_stream.HasFailed();
}

bool StreamIO::ReadExact(void* data, size_t size) {
    return m_stream.ReadExact(data, size);
}

bool StreamIO::Write(const void* data, size_t size, size_t& done) {
    const bool written = m_stream.Write(data, size);
    done = written ? size : 0;
    return written;
}

bool StreamIO::WriteExact(const void* data, size_t size) {
    return m_stream.Write(data, size);
}

uint64_t StreamIO::GetPosition() {
    return m_stream.GetPosition();
}

uint64_t StreamIO::Seek(int64_t offset, SeekOrigin origin) {
    return m_stream.Seek(offset, origin);
}

bool StreamIO::Skip(uint64_t count) {
    return m_stream.Skip(count);
}

}  // namespace TamUtils::Serialization
