// Paths, file queries and file search.
#include "vekplatform/io/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "io/native_file.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

namespace {

// Answers questions about paths and files with POSIX calls, converting each UTF-16 path by
// NativePath first. A search reads the whole folder in FindFirst, keeps the sorted names of the
// regular files that match, and then only moves an index through them. Failures show as false or
// an empty string.
constexpr char16_t kSeparator = u'/';

/// On a mismatch only the last `*` needs to take one more character: it can absorb whatever an earlier one could.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    size_t at = 0;
    size_t afterStar = pattern.npos;
    size_t starEnd = 0;
    for (size_t i = 0; i < name.size();) {
        // Names from readdir hold no zero, so the zero that stands for the end of the pattern
        // matches nothing and leads back to the last star.
        const char16_t wanted = at < pattern.size() ? pattern[at] : u'\0';
        if (wanted == u'*') {
            afterStar = ++at;
            starEnd = i;
        } else if (wanted == u'?' || vek::ToAsciiLower(wanted) == vek::ToAsciiLower(name[i])) {
            ++at;
            ++i;
        } else if (afterStar != pattern.npos) {
            // For "aab" and "*ab", the second "a" fails against "b"; the star then takes the first
            // "a" and matching resumes at the second.
            at = afterStar;
            i = ++starEnd;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars: "a" fits "a**" but
    // not "a?".
    return pattern.find_first_not_of(u'*', at) == pattern.npos;
}

}  // namespace

namespace SystemIO {

std::u16string Path::Combine(std::u16string_view folder, std::u16string_view name) {
    // An absolute name replaces the folder, and an empty folder adds no separator, which would
    // turn a relative name into one from the root.
    if (folder.empty() || name.starts_with(kSeparator))
        return std::u16string(name);
    std::u16string path(folder);
    if (!path.ends_with(kSeparator))
        path += kSeparator;
    return path.append(name);
}

std::u16string Path::GetTempFileNameW() {
    std::string path = vek::TemporaryNamePattern();
    // The descriptor is closed again but the file stays on disk, so the name remains taken.
    return vek::NativeFile::CreateUnique(path).IsOpen() ? TamUtils::DataEncoding::Utf8Decode(path) : std::u16string();
}

bool File::Exists(std::u16string_view path) {
    struct stat status {};
    return stat(vek::NativePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool File::Delete(std::u16string_view path) {
    return unlink(vek::NativePath(path).c_str()) == 0;
}

bool File::IsOpenElsewhere(std::u16string_view path) {
    const vek::NativeFile file = vek::NativeFile::Open(vek::NativePath(path), O_RDONLY);
    // flock locks belong to one opening of a file, so this fresh one also notices an exclusive
    // lock that the same process holds through another.
    return file.IsOpen() && file.IsLockedExclusively();
}

bool URL::IsValid(std::u16string_view url) {
    const auto fitsScheme = [](char16_t c) {
        return vek::IsAsciiLetter(c) || vek::IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.';
    };
    const auto isBlankOrControl = [](char16_t c) { return c <= u' ' || c == u'\x7F'; };
    const size_t colon = url.find(u':');
    // The second test rules out an empty text before front() is called. "a:b" passes; "http:",
    // ":x" and "1a:b" do not.
    return colon != url.npos && colon + 1 < url.size() && vek::IsAsciiLetter(url.front()) &&
           std::ranges::all_of(url.substr(0, colon), fitsScheme) && std::ranges::none_of(url, isBlankOrControl);
}

}  // namespace SystemIO

namespace TamUtils {

bool FileFind::FindFirst(std::u16string_view pattern) {
    m_names.clear();
    m_current = 0;

    const size_t nameStart = pattern.rfind(kSeparator) + 1;
    const std::u16string_view folder = nameStart > 0 ? pattern.substr(0, nameStart) : u"./";
    const auto close = [](DIR* directory) { closedir(directory); };
    const std::unique_ptr<DIR, decltype(close)> directory(opendir(vek::NativePath(folder).c_str()), close);
    if (!directory)
        return false;

    while (const dirent* entry = readdir(directory.get())) {
        std::u16string name = DataEncoding::Utf8Decode(entry->d_name);
        if (MatchesPattern(name, pattern.substr(nameStart)) &&
            SystemIO::File::Exists(SystemIO::Path::Combine(folder, name)))
            m_names.push_back(std::move(name));
    }
    // readdir promises no order.
    std::ranges::sort(m_names);
    return !m_names.empty();
}

bool FileFind::FindNext() {
    // Stops at the size, so calls after the last name keep returning false.
    m_current = std::min(m_current + 1, m_names.size());
    return m_current < m_names.size();
}

std::u16string FileFind::GetFileName() const {
    return m_current < m_names.size() ? m_names[m_current] : std::u16string();
}

}  // namespace TamUtils
