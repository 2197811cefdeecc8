// Running another program as a filter.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "vekplatform/postscript/interpreter.h"

namespace vek::postscript {

/// Starts `arguments[0]` from the search path, without a shell and with just these variables, and gives it `input`.
/// Hands what it prints to `consume` as it comes, and stops it when `consume` answers false. True when it ends by
/// itself, with success and within the limits.
using OutputSink = std::function<bool(std::string_view)>;
bool RunFilter(std::span<const char* const> arguments, std::span<const char* const> environment, std::string_view input,
               const Limits& limits, const OutputSink& consume);

}  // namespace vek::postscript
