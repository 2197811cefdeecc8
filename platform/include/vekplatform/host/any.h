// A value of any type. Read it with std::any_cast.
#pragma once

#include <any>

namespace TamUtils {

using Any = std::any;

}  // namespace TamUtils
