// The POSIX calls behind files.
#include "io/native_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "vekplatform/text/encoding.h"

namespace vek {

// Wraps a POSIX descriptor that closes with its owner, and reads and writes at explicit offsets so
// that no shared file position is involved. Open and CreateUnique report failure as a file that is
// not open, which callers test first. Transfers repeat until they are complete, since the system
// may move fewer bytes than asked.
std::string NativePath(std::u16string_view path) {
    return path.find(u'\0') == path.npos ? TamUtils::DataEncoding::Utf8Encode(path) : std::string();
}

std::string TemporaryNamePattern() {
    // Ignores the variable in a program that runs with raised privileges.
    const char* folder = secure_getenv("TMPDIR");
    return std::string(folder && *folder ? folder : P_tmpdir) + "/vekgfx-XXXXXX";
}

NativeFile NativeFile::Open(const std::string& path, int flags) {
    constexpr mode_t kAsTheUmaskAllows = 0666;
    // Without O_NONBLOCK, opening a pipe that has no writer would hang before fstat could reject
    // it.
    NativeFile file(open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, kAsTheUmaskAllows));
    struct stat status {};
    if (!file.IsOpen() || fstat(file.m_descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return NativeFile(-1);
    return file;
}

NativeFile NativeFile::CreateUnique(std::string& pattern) {
    // mkostemp replaces the X's in place, so the caller's string becomes the real name.
    return NativeFile(mkostemp(pattern.data(), O_CLOEXEC));
}

NativeFile::~NativeFile() {
    if (IsOpen())
        close(m_descriptor);
}

bool NativeFile::IsWritable() const {
    return (fcntl(m_descriptor, F_GETFL) & O_ACCMODE) != O_RDONLY;
}

bool NativeFile::IsLockedExclusively() const {
    // A shared lock is refused only while another opening holds an exclusive one; shared locks go
    // unnoticed.
    if (flock(m_descriptor, LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    flock(m_descriptor, LOCK_UN);
    return false;
}

uint64_t NativeFile::GetSize() const {
    struct stat status {};
    return fstat(m_descriptor, &status) == 0 ? status.st_size : 0;
}

std::optional<size_t> NativeFile::ReadAt(uint64_t offset, void* data, size_t size) const {
    // Keeps the end within the signed file offset: 100 bytes wanted 10 before the limit become 10.
    if (size > INT64_MAX - offset)
        size = INT64_MAX - offset;
    size_t done = 0;
    while (done < size) {
        const ssize_t count = pread(m_descriptor, static_cast<char*>(data) + done, size - done, offset + done);
        if (count == 0)
            break;
        if (count > 0)
            done += count;
        else if (errno != EINTR)
            return std::nullopt;
    }
    return done;
}

bool NativeFile::WriteAt(uint64_t offset, const void* data, size_t size) const {
    size_t done = 0;
    while (done < size) {
        const ssize_t count = pwrite(m_descriptor, static_cast<const char*>(data) + done, size - done, offset + done);
        // Bytes written before a failure stay in the file. No progress counts as failure, or the
        // loop might never end.
        if (count > 0)
            done += count;
        else if (count == 0 || errno != EINTR)
            return false;
    }
    return true;
}

}  // namespace vek
