// Opens libraries through the dynamic linker, or from the table of those that are built in.
#include "vekplatform/host/library.h"

#include <dlfcn.h>

#include <span>

#include "vekplatform/io/image_decoders.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

namespace TamUtils {
namespace {

// Opens a library by path and finds its functions by name. Load tries the built-in table first and
// calls dlopen only when no entry matches; GetProcAddress then asks dlsym or searches the table,
// depending on whether m_handle is set. Load begins with Unload, which clears both members, so one
// object refers to at most one library.
struct BuiltInExport {
    std::string_view library;
    std::string_view name;
    void* address;
};

std::span<const BuiltInExport> BuiltInExports() {
    static const BuiltInExport exports[] = {
        {"VekCpr", "CPRDecompressJPEG", reinterpret_cast<void*>(&CPRDecompressJPEG)},
        {"VekCpr", "CPRGetInfoJPEG", reinterpret_cast<void*>(&CPRGetInfoJPEG)},
    };
    return exports;
}

/// The file's name without its folder and its ".dll".
std::string_view LibraryName(std::string_view path) {
    constexpr std::string_view kExtension = ".dll";
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path.
    std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    if (name.size() > kExtension.size() && vek::EqualsNoCase(name.substr(name.size() - kExtension.size()), kExtension))
        name.remove_suffix(kExtension.size());
    return name;
}

}  // namespace

bool TamLibrary::Load(std::u16string_view path) {
    Unload();
    const std::string file = DataEncoding::Utf8Encode(path);
    const std::string_view name = LibraryName(file);
    for (const BuiltInExport& entry : BuiltInExports()) {
        if (vek::EqualsNoCase(name, entry.library)) {
            // Keeps the table's spelling, not the caller's, because GetProcAddress compares
            // exactly: "VEKCPR.DLL" is remembered as "VekCpr".
            m_builtInName = entry.library;
            return true;
        }
    }
    // An empty name would open the program itself.
    if (!name.empty())
        m_handle = dlopen(name == "vulkan-1" ? "libvulkan.so.1" : file.c_str(), RTLD_NOW | RTLD_LOCAL);
    return IsLoaded();
}

void TamLibrary::Unload() {
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_builtInName = {};
}

void* TamLibrary::GetProcAddress(const char* name) const {
    if (m_handle)
        return dlsym(m_handle, name);
    for (const BuiltInExport& entry : BuiltInExports()) {
        if (entry.library == m_builtInName && entry.name == name)
            return entry.address;
    }
    return nullptr;
}

}  // namespace TamUtils
