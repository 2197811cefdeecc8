// Every input kept beside a fuzz target once made it crash, leak or run away; each must now play cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/target.h"
#include "support/platform/paths.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> TargetFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(support::SourcePath("fuzz")))
        if (entry.is_regular_file() && entry.path().extension() == ".cpp")
            names.push_back(entry.path().stem().string());
    // A directory is listed in no particular order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FuzzRegressions, EveryTargetFileIsLinked) {
    std::vector<std::string> linked;
    for (const fuzz::Target& target : fuzz::Targets())
        linked.emplace_back(target.name);
    // Sorted like the file names, so link order does not matter, but a missing, doubled or
    // differently named target fails.
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(linked, TargetFiles());
}

TEST(FuzzRegressions, KeptInputsPlayCleanly) {
    for (const fuzz::Target& target : fuzz::Targets()) {
        const fs::path folder = support::SourcePath("fuzz/" + std::string(target.name));
        // A target without kept inputs may have no folder, and iterating a missing one would
        // throw.
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = support::ReadFile(entry.path().string());
            // Nothing is expected of the result: a bad input shows by crashing the run or tripping
            // a sanitizer. The bytes stay alive throughout the call.
            target.function({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        }
    }
}

}  // namespace
