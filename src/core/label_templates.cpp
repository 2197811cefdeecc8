// Reading label template files. A file is little-endian, with texts in the ANSI code page:
//
//     30 bytes unused, group name (15), u16 form count, then for each form its name (19) and a u32 file offset;
//     at that offset, 32 bytes of layout and the form's name again (19).
#include "vekgfx/core/label_templates.h"

#include <optional>

#include "vekplatform/host/environment.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/file_system.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

namespace {

using TamUtils::DataEncoding::AnsiDecode;
using TamUtl::StringCopy;
using FormCallback = void (*)(void*, LABEL_ENUM_CALLBACK_DATA*);

// Lists the forms in the shipped and user template files through a callback, and reads one form by
// name. Both go through TemplateFile, which takes the header when constructed, then walks the
// directory entry by entry from the stream's position. A form is fetched by jumping to its offset,
// which ends the walk.
constexpr size_t kUnusedSize = 30;
constexpr size_t kGroupNameSize = 15;
constexpr size_t kFormNameSize = 19;
// 30 + 15 + 2 = 47 bytes, after which the first 23-byte directory entry follows directly.
constexpr size_t kHeaderSize = kUnusedSize + kGroupNameSize + sizeof(uint16_t);
constexpr size_t kEntrySize = kFormNameSize + sizeof(uint32_t);
constexpr size_t kFormSize = sizeof FORM::layout + kFormNameSize;

enum class Origin { Shipped, User };

struct DirectoryEntry {
    std::string name;
    uint32_t offset;
};

/// A file that cannot be opened, or has no whole header, has no entries.
class TemplateFile {
public:
    explicit TemplateFile(std::u16string_view path) {
        // A file in use elsewhere is not opened at all; the stream stays as constructed and the
        // header comes back empty.
        if (!SystemIO::File::IsOpenElsewhere(path))
            m_stream = TamUtils::FileStream::OpenForRead(path);
        vek::ByteReader header = ReadNext(kHeaderSize);
        header.Skip(kUnusedSize);
        m_groupName = header.FixedText(kGroupNameSize);
        m_entriesLeft = header.U16();
    }

    const std::string& groupName() const { return m_groupName; }

    std::optional<DirectoryEntry> NextEntry() {
        if (m_entriesLeft == 0)
            return std::nullopt;
        --m_entriesLeft;
        vek::ByteReader reader = ReadNext(kEntrySize);
        // The braces guarantee left-to-right evaluation, so the name is read before the offset
        // that follows it.
        DirectoryEntry entry{std::string(reader.FixedText(kFormNameSize)), reader.U32()};
        return reader.ok() ? std::optional(std::move(entry)) : std::nullopt;
    }

    // Moves the stream away from the directory, so NextEntry must not be called afterwards.
    bool ReadForm(uint32_t offset, FORM& form) {
        if (!m_stream.SetPosition(offset))
            return false;
        vek::ByteReader reader = ReadNext(kFormSize);
        // Checked before the form is cleared: a short read leaves the caller's form as it was.
        if (!reader.Has(kFormSize))
            return false;
        form = {};
        reader.CopyTo(form.layout, sizeof form.layout);
        StringCopy(form.name, AnsiDecode(reader.FixedText(kFormNameSize)));
        return true;
    }

private:
    /// The reader is empty unless all the bytes came, and is good until the next call.
    vek::ByteReader ReadNext(size_t size) {
        return m_stream.ReadBytes(m_piece, size) ? vek::ByteReader(m_piece) : vek::ByteReader();
    }

    TamUtils::Stream m_stream;
    std::vector<uint8_t> m_piece;
    std::string m_groupName;
    uint16_t m_entriesLeft = 0;
};

void ListForms(std::u16string_view path, Origin origin, FormCallback callback, void* context) {
    // Holds what the forms of one file share; only the first one called back carries the flag.
    LABEL_ENUM_CALLBACK_DATA common{.isFirstForm = 1};
    if (!StringCopy(common.filePath, path))
        return;
    TemplateFile file(path);
    StringCopy(common.groupName, origin == Origin::User ? u"User Defined" : AnsiDecode(file.groupName()));

    // A name that fills all 19 bytes ends the listing, not just its own entry; 18 is the longest
    // that passes.
    for (auto entry = file.NextEntry(); entry && entry->name.size() < kFormNameSize; entry = file.NextEntry()) {
        // Each call gets its own copy, so changes made by the callback do not reach the next form.
        LABEL_ENUM_CALLBACK_DATA data = common;
        StringCopy(data.formName, AnsiDecode(entry->name));
        callback(context, &data);
        common.isFirstForm = 0;
    }
}

}  // namespace

void LABELEnumAllForms(FormCallback callback, void* context) {
    if (!callback)
        return;
    TamUtils::FileFind search;
    const std::u16string dataFolder = INIGetDataDir();
    for (bool found = search.FindFirst(dataFolder + u"*.tpl"); found; found = search.FindNext())
        ListForms(dataFolder + search.GetFileName(), Origin::Shipped, callback, context);

    const std::u16string userFolder = GetUserProfileCustomDir();
    if (search.FindFirst(userFolder + u"User.Tpl"))
        ListForms(userFolder + search.GetFileName(), Origin::User, callback, context);
}

int LABELReadForm(const char16_t* path, const char16_t* formName, FORM* form) {
    if (!path || !formName || !form)
        return 0;
    // Encoding the wanted name once lets it be compared with the file's ANSI bytes exactly, case
    // included.
    const std::string wanted = TamUtils::DataEncoding::AnsiEncode(formName);
    TemplateFile file(path);
    while (const auto entry = file.NextEntry()) {
        if (entry->name == wanted)
            return file.ReadForm(entry->offset, *form);
    }
    return 0;
}
