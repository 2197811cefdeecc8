// The operating system's files, for the services of this folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vekplatform/io/stream.h"

namespace vek {

/// The path as the operating system takes it. One with a zero inside, which would name another file, becomes the
/// empty path, which names none.
std::string NativePath(std::u16string_view path);

/// The pattern for mkstemp or mkdtemp of a new name in the user's folder for temporary files.
std::string TemporaryNamePattern();

/// An open regular file. It has no position, so several streams can share it.
class NativeFile {
public:
    /// Takes the flags of open(2). Anything but a regular file stays closed: a pipe or a device could block for good.
    static NativeFile Open(const std::string& path, int flags);
    /// Creates a file that only this user can read, and completes `pattern` with the name it got.
    static NativeFile CreateUnique(std::string& pattern);

    NativeFile(NativeFile&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    ~NativeFile();

    bool IsOpen() const { return m_descriptor >= 0; }
    bool IsWritable() const;
    bool IsLockedExclusively() const;
    uint64_t GetSize() const;

    /// The number of bytes read, which is short only at the end; nothing on failure.
    std::optional<size_t> ReadAt(uint64_t offset, void* data, size_t size) const;
    bool WriteAt(uint64_t offset, const void* data, size_t size) const;

private:
    explicit NativeFile(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor;
};

enum class FileWrites {
    Buffered,
    Immediate,  ///< For a file that others open by name while the stream is still there.
};

/// A stream over the file; empty when it is not open.
TamUtils::Stream MakeFileStream(NativeFile file, FileWrites writes = FileWrites::Buffered);

}  // namespace vek
