// Running another program as a filter.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vekplatform/postscript/interpreter.h"

namespace vek::postscript {

/// Starts `arguments[0]` from the search path, without a shell and with just these variables, and gives it `input`.
/// Answers what it printed; nothing unless it ends by itself, with success and within the limits.
std::optional<std::string> RunFilter(std::span<const char* const> arguments, std::span<const char* const> environment,
                                     std::string_view input, const Limits& limits);

}  // namespace vek::postscript
