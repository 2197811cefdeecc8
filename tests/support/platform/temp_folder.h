// A folder of a test's own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace support {

/// A new empty folder that goes, with all that is in it, when the object does.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();

    /// The path of `name` in the folder; without a name, the folder's own path with a separator at its end.
    std::u16string Path(std::u16string_view name = {}) const;

    /// Writes a file and returns its path.
    std::u16string Add(std::u16string_view name, std::span<const uint8_t> bytes = {}) const;

private:
    std::string m_path;
};

}  // namespace support
