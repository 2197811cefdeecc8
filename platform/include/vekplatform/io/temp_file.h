// Temporary files known by number.
//
// Each has a real file that only this user can reach, a tag word, and private data that the service stores but
// does not own. Ids are never reused, and every call refuses one that is not live, so an id read from a file is
// harmless. A file goes with its last id, or when the process ends. All calls may come from any thread.
#pragma once

#include <string>
#include <utility>

#include "vekplatform/export.h"
#include "vekplatform/host/any.h"
#include "vekplatform/io/stream.h"

/// 0 is no file.
using TMPFILEID = uint32_t;

/// Keeps the private folder of the temporary files in place until the matching shutdown; false when it cannot be
/// made. The pair nests, and the other calls work without it.
VEKPLATFORM_API bool TMPStartupTmpFileMgr();
VEKPLATFORM_API void TMPShutdownTmpFileMgr();

/// Creates an empty file and returns a stream that reads and writes it. What is written is in the file at once,
/// and closing the stream deletes nothing. On failure the stream is empty and `id` is 0.
VEKPLATFORM_API TamUtils::Stream TMPCreateTmpFile(TMPFILEID& id);

/// A new file that holds these bytes, or 0.
VEKPLATFORM_API TMPFILEID TMPCreateFileFromMem(const void* data, size_t size);

/// A new file with the content and tag of `id` and no private data, or 0.
VEKPLATFORM_API TMPFILEID TMPCreateTmpFileCopy(TMPFILEID id);

/// A new id that shares the file, tag and private data of `id`, or 0.
VEKPLATFORM_API TMPFILEID TMPDuplicateTmpFile(TMPFILEID id);

/// Ends `id`; false when it was not live. Streams that are open on the file go on working.
VEKPLATFORM_API bool TMPDeleteTmpFile(TMPFILEID id);

/// A stream that reads the file from its start; empty on failure.
VEKPLATFORM_API TamUtils::Stream TMPOpenTmpFile(TMPFILEID id);

/// The file's path; empty on failure.
VEKPLATFORM_API std::u16string TMPGetTmpFileName(TMPFILEID id);

/// The file's size in bytes; 0 on failure.
VEKPLATFORM_API uint64_t TMPGetTmpFileLength(TMPFILEID id);

/// The tag starts as 0. On failure `tag` is untouched.
VEKPLATFORM_API bool TMPGetTmpFileTag(TMPFILEID id, uint32_t& tag);
VEKPLATFORM_API bool TMPSetTmpFileTag(TMPFILEID id, uint32_t tag);

/// A new empty file that carries `data`, or 0.
VEKPLATFORM_API TMPFILEID TMPRegisterPrivateData(const TamUtils::Any& data);

/// The file's private data; empty when it has none or on failure.
VEKPLATFORM_API TamUtils::Any TMPGetPrivateData(TMPFILEID id);

namespace vek {

/// Owns a temporary-file id and deletes it unless it is released first.
class ScopedTempFile {
public:
    explicit ScopedTempFile(TMPFILEID id = 0) : m_id(id) {}
    ScopedTempFile(ScopedTempFile&& other) noexcept : m_id(other.Release()) {}
    ScopedTempFile& operator=(ScopedTempFile other) noexcept {
        std::swap(m_id, other.m_id);
        return *this;
    }
    ~ScopedTempFile() { TMPDeleteTmpFile(m_id); }

    TMPFILEID id() const { return m_id; }
    TMPFILEID Release() { return std::exchange(m_id, 0); }

private:
    TMPFILEID m_id;
};

}  // namespace vek
