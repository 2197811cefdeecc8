// Paths, file queries and file search. Paths are UTF-16 and reach the operating system as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"

namespace SystemIO::Path {

/// `folder` and `name` with one separator between them; `name` alone when it is absolute or `folder` is empty.
VEKPLATFORM_API std::u16string Combine(std::u16string_view folder, std::u16string_view name);

/// Creates an empty file that only this user can read and returns its path, or an empty one on failure. The caller
/// deletes the file.
VEKPLATFORM_API std::u16string GetTempFileNameW();

}  // namespace SystemIO::Path

namespace SystemIO::File {

/// Whether `path` names a regular file.
VEKPLATFORM_API bool Exists(std::u16string_view path);

VEKPLATFORM_API bool Delete(std::u16string_view path);

/// Whether someone holds the file under an exclusive lock (flock), as an editor does while it changes it.
VEKPLATFORM_API bool IsOpenElsewhere(std::u16string_view path);

}  // namespace SystemIO::File

namespace SystemIO::URL {

/// Whether `url` is a scheme, a colon and something more, without blanks or control characters.
VEKPLATFORM_API bool IsValid(std::u16string_view url);

}  // namespace SystemIO::URL

namespace TamUtils {

/// Lists the regular files of one folder whose names match a pattern, in order of name.
class VEKPLATFORM_API FileFind {
public:
    /// Starts a search and says whether it found a file. The last component of `pattern` may hold `*` and `?`, and
    /// the case of its ASCII letters does not matter.
    bool FindFirst(std::u16string_view pattern);
    /// Steps to the next file; false when there is none.
    bool FindNext();
    /// The current file's name, without its folder; empty when there is none.
    std::u16string GetFileName() const;

private:
    std::vector<std::u16string> m_names;
    size_t m_current = 0;
};

}  // namespace TamUtils
