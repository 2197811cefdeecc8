// The table of temporary files. Ids share files, and files share one private folder, which is there only while
// something needs it. No file is kept open, so their number is not limited by descriptors.
#include "vekplatform/io/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "io/native_file.h"
#include "vekplatform/text/encoding.h"

namespace {

using TamUtils::Stream;

struct PrivateFolder {
    explicit PrivateFolder(std::string madePath) : path(std::move(madePath)) {}
    PrivateFolder(const PrivateFolder&) = delete;
    ~PrivateFolder() { rmdir(path.c_str()); }

    const std::string path;
};

struct TempFile {
    TempFile(std::shared_ptr<PrivateFolder> home, std::string madePath, TamUtils::Any data)
        : folder(std::move(home)), path(std::move(madePath)), privateData(std::move(data)) {}
    ~TempFile() { unlink(path.c_str()); }

    const std::shared_ptr<PrivateFolder> folder;
    const std::string path;
    const TamUtils::Any privateData;
    std::atomic<uint32_t> tag = 0;
};

class TempFileTable {
public:
    /// The table itself is never destroyed, because static objects of the host may still hand ids back when the
    /// process ends; only its files go then.
    static TempFileTable& Instance() {
        static TempFileTable& table = *new TempFileTable;
        static const struct Sweeper {
            ~Sweeper() { table.Clear(); }
        } sweeper;
        return table;
    }

    bool Startup() {
        const std::lock_guard lock(m_mutex);
        m_keptFolder = Folder();
        m_startups += m_keptFolder ? 1 : 0;
        return m_keptFolder != nullptr;
    }

    void Shutdown() {
        const std::lock_guard lock(m_mutex);
        if (m_startups == 0)
            return;
        if (--m_startups == 0)
            m_keptFolder.reset();
    }

    Stream Create(TMPFILEID& id, const TamUtils::Any& privateData) {
        const std::lock_guard lock(m_mutex);
        id = 0;
        std::shared_ptr<PrivateFolder> folder = Folder();
        if (!folder)
            return {};
        std::string path = folder->path + "/XXXXXX";
        vek::NativeFile file = vek::NativeFile::CreateUnique(path);
        if (file.IsOpen())
            id = Add(std::make_shared<TempFile>(std::move(folder), std::move(path), privateData));
        return id != 0 ? vek::MakeFileStream(std::move(file), vek::FileWrites::Immediate) : Stream();
    }

    TMPFILEID Duplicate(TMPFILEID id) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_files.find(id);
        return found == m_files.end() ? 0 : Add(found->second);
    }

    bool Delete(TMPFILEID id) {
        const std::lock_guard lock(m_mutex);
        return m_files.erase(id) > 0;
    }

    std::shared_ptr<TempFile> Find(TMPFILEID id) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_files.find(id);
        return found == m_files.end() ? nullptr : found->second;
    }

private:
    std::shared_ptr<PrivateFolder> Folder() {
        std::shared_ptr<PrivateFolder> folder = m_folder.lock();
        std::string path = vek::TemporaryNamePattern();
        if (!folder && mkdtemp(path.data()))
            m_folder = folder = std::make_shared<PrivateFolder>(std::move(path));
        return folder;
    }

    TMPFILEID Add(std::shared_ptr<TempFile> file) {
        if (m_lastId == UINT32_MAX)
            return 0;
        m_files.emplace(++m_lastId, std::move(file));
        return m_lastId;
    }

    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_files.clear();
        m_keptFolder.reset();
    }

    std::mutex m_mutex;
    std::unordered_map<TMPFILEID, std::shared_ptr<TempFile>> m_files;
    TMPFILEID m_lastId = 0;
    std::weak_ptr<PrivateFolder> m_folder;
    std::shared_ptr<PrivateFolder> m_keptFolder;
    int m_startups = 0;
};

std::shared_ptr<TempFile> Find(TMPFILEID id) {
    return TempFileTable::Instance().Find(id);
}

/// A new file with the rest of `source` in it, or 0.
TMPFILEID CreateFilledFrom(const Stream& source) {
    TMPFILEID id = 0;
    const Stream target = TMPCreateTmpFile(id);
    vek::ScopedTempFile file(id);
    return source.CopyTo(target) ? file.Release() : 0;
}

}  // namespace

bool TMPStartupTmpFileMgr() {
    return TempFileTable::Instance().Startup();
}

void TMPShutdownTmpFileMgr() {
    TempFileTable::Instance().Shutdown();
}

Stream TMPCreateTmpFile(TMPFILEID& id) {
    return TempFileTable::Instance().Create(id, {});
}

TMPFILEID TMPCreateFileFromMem(const void* data, size_t size) {
    if (!data && size > 0)
        return 0;
    return CreateFilledFrom(TamUtils::MemStream::OpenOnRef({static_cast<const uint8_t*>(data), size}));
}

TMPFILEID TMPCreateTmpFileCopy(TMPFILEID id) {
    uint32_t tag = 0;
    if (!TMPGetTmpFileTag(id, tag))
        return 0;
    const TMPFILEID copy = CreateFilledFrom(TMPOpenTmpFile(id));
    TMPSetTmpFileTag(copy, tag);
    return copy;
}

TMPFILEID TMPDuplicateTmpFile(TMPFILEID id) {
    return TempFileTable::Instance().Duplicate(id);
}

bool TMPDeleteTmpFile(TMPFILEID id) {
    return id != 0 && TempFileTable::Instance().Delete(id);
}

Stream TMPOpenTmpFile(TMPFILEID id) {
    const auto file = Find(id);
    return file ? vek::MakeFileStream(vek::NativeFile::Open(file->path, O_RDONLY)) : Stream();
}

std::u16string TMPGetTmpFileName(TMPFILEID id) {
    const auto file = Find(id);
    return file ? TamUtils::DataEncoding::Utf8Decode(file->path) : std::u16string();
}

uint64_t TMPGetTmpFileLength(TMPFILEID id) {
    return TMPOpenTmpFile(id).GetSize();
}

bool TMPGetTmpFileTag(TMPFILEID id, uint32_t& tag) {
    const auto file = Find(id);
    if (file)
        tag = file->tag;
    return file != nullptr;
}

bool TMPSetTmpFileTag(TMPFILEID id, uint32_t tag) {
    const auto file = Find(id);
    if (file)
        file->tag = tag;
    return file != nullptr;
}

TMPFILEID TMPRegisterPrivateData(const TamUtils::Any& data) {
    TMPFILEID id = 0;
    TempFileTable::Instance().Create(id, data);
    return id;
}

TamUtils::Any TMPGetPrivateData(TMPFILEID id) {
    const auto file = Find(id);
    return file ? file->privateData : TamUtils::Any();
}
