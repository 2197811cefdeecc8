// Streams with a state, and their presets.
#include "vekplatform/io/archive_creator.h"

#include <algorithm>
#include <cstdlib>

using TamUtils::Stream;

// Wraps a stream and remembers trouble: a short read or a bad seek clears m_good, and no later
// call here sets it again. Writes report all or nothing and leave that flag alone. The creators
// choose a stream by preset, and a preset that does not suit the constructor gives an empty one.
size_t AbstractFileStream::Read(void* data, size_t size) {
    const size_t done = m_stream.Read(data, size);
    m_good = m_good && done == size;
    return done;
}

size_t AbstractFileStream::Write(const void* data, size_t size) {
    return m_stream.Write(data, size) ? size : 0;
}

uint64_t AbstractFileStream::Seek(int64_t offset, TamUtils::SeekOrigin origin) {
    const uint64_t position = m_stream.Seek(offset, origin);
    m_good = m_good && position != TamUtils::kBadPosition;
    return position;
}

// The stream is given up even on failure. The caller must release the result with free().
unsigned char* AbstractFileStream::DetachBuffer() {
    const Stream stream = std::move(m_stream);
    const uint64_t size = stream.GetSize();
    // At least one byte, since malloc(0) may return null and an empty stream would then look like
    // a failure.
    void* buffer = std::malloc(std::max<uint64_t>(size, 1));
    if (buffer && stream.Rewind() && stream.ReadExact(buffer, size))
        return static_cast<unsigned char*>(buffer);
    std::free(buffer);
    return nullptr;
}

ArchiveCreator::ArchiveCreator(std::u16string_view path, Preset preset)
    : m_stream(preset == Preset::ReadFile || preset == Preset::ReadSharedFile ? TamUtils::FileStream::OpenForRead(path)
                                                                              : Stream()) {}

ArchiveCreator::ArchiveCreator(Preset preset)
    : m_stream(preset == Preset::WriteMemory ? TamUtils::MemStream::Create() : Stream()) {}

ArchiveCreator::ArchiveCreator(const void* data, size_t size)
    : m_stream(data ? TamUtils::MemStream::OpenOnRef({static_cast<const uint8_t*>(data), size}) : Stream()) {}
