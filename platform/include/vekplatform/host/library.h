// Libraries that are opened at run time and whose functions are looked up by name.
#pragma once

#include <string_view>

#include "vekplatform/export.h"

namespace TamUtils {

/// The suite's own libraries ("VekCpr") are part of this one and are answered from a table, whatever folder is named.
/// "vulkan-1" opens the system's Vulkan loader. Any other name goes to the dynamic linker as it is.
class VEKPLATFORM_API TamLibrary {
public:
    TamLibrary() = default;
    explicit TamLibrary(std::u16string_view path) { Load(path); }
    TamLibrary(const TamLibrary&) = delete;
    TamLibrary& operator=(const TamLibrary&) = delete;
    ~TamLibrary() { Unload(); }

    /// Closes what was open and opens `path`. Returns false when there is no such library.
    bool Load(std::u16string_view path);
    void Unload();
    bool IsLoaded() const { return m_handle || !m_builtInName.empty(); }

    /// The address of an export, valid while the library is open; null when it has none of that name.
    void* GetProcAddress(const char* name) const;

    /// The same as a pointer of the type `FunctionPointer`.
    template <class FunctionPointer>
    FunctionPointer GetFunction(const char* name) const {
        return reinterpret_cast<FunctionPointer>(GetProcAddress(name));
    }

private:
    void* m_handle = nullptr;
    std::string_view m_builtInName;
};

}  // namespace TamUtils
