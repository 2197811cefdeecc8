// Making and removing a test's folder.
#include "support/platform/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace support {

namespace fs = std::filesystem;

TempFolder::TempFolder() : m_path(fs::temp_directory_path() / "vekgfx-test-XXXXXX") {
    // mkdtemp writes the unique name over the six X's in `m_path` itself.
    if (!mkdtemp(m_path.data()))
        throw std::runtime_error("Cannot make " + m_path);
}

TempFolder::~TempFolder() {
    // With an error code to fill, a failed removal cannot throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::u16string TempFolder::Path(std::u16string_view name) const {
    return (fs::path(m_path) / name).u16string();
}

std::u16string TempFolder::Add(std::u16string_view name, std::span<const uint8_t> bytes) const {
    // The unnamed stream closes at the end of this statement, so the file is written out before
    // its path is returned.
    std::ofstream(fs::path(Path(name)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Path(name);
}

}  // namespace support
