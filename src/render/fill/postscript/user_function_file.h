// The text of "userproc.ps": the procedures that it lists, and their code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vekgfx/fill/user_functions.h"

namespace VekGfx {

/// Texts are in the code page of the user interface.
struct UFN_ENTRY {
    struct Parameter {
        std::string name;
        uint16_t defaultValue = 0;
    };

    uint16_t id = 0;
    std::string key;
    std::string displayName;
    size_t parameterCount = 0;
    std::array<Parameter, kUserFunctionMaxParameters> parameters;
};

/// The file, with line feeds alone between its lines; nothing when it cannot be read.
std::optional<std::string> ReadUserFunctionFile();

/// The first hundred procedures, in the order of the file.
std::vector<UFN_ENTRY> ListUserFunctions(std::string_view text);

/// The code of the first procedure whose key is wanted.
std::optional<std::string> FindUserFunctionCode(std::string_view text,
                                                const std::function<bool(std::string_view key)>& isWanted);

/// The name in capitals without accents, by which lists are sorted.
std::string FoldUserFunctionName(std::string name);

}  // namespace VekGfx
