/*
 * Joins names to the source and build folders, which are fixed when the tests are compiled, and to
 * the corpus folder, which is looked up in the environment at each call. OutputPath builds on
 * BuildPath and creates its folder on the way. Missing inputs give empty results.
 */
#include "support/platform/paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace support {

namespace fs = std::filesystem;

std::string SourcePath(std::string_view relative) {
    return fs::path(VEKGFX_SOURCE_DIR) / relative;
}

std::string BuildPath(std::string_view relative) {
    return fs::path(VEKGFX_BUILD_DIR) / relative;
}

std::string OutputPath(std::string_view name) {
    const fs::path folder = BuildPath("output");
    fs::create_directories(folder);
    return folder / name;
}

std::vector<std::string> CorpusFiles(std::string_view folder, std::string_view ending) {
    const char* corpus = std::getenv("VEKGFX_CORPUS");
    if (!corpus)
        return {};

    std::vector<std::string> files;
    std::error_code missing;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / folder, missing)) {
        if (entry.path().string().ends_with(ending))
            files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps runs comparable.
    std::ranges::sort(files);
    return files;
}

std::string ReadFile(const std::string& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

}  // namespace support
