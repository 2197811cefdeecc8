// Where tests and benchmarks find their inputs and leave their pictures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

/// The path of `relative` in the source tree.
std::string SourcePath(std::string_view relative);

/// The path of `relative` in the build folder.
std::string BuildPath(std::string_view relative);

/// A path for a file that a test writes, in the build folder's "output" folder, which is made when missing.
std::string OutputPath(std::string_view name);

/// The files in `folder` of the third-party corpus whose names end in `ending`, sorted. The corpus is the folder named
/// by the environment variable VEKGFX_CORPUS; without it the list is empty, and the test should skip.
std::vector<std::string> CorpusFiles(std::string_view folder, std::string_view ending = "");

/// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace support
