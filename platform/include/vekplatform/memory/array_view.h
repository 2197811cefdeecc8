// The suite's name for a view of an array.
#pragma once

#include <span>

namespace TamUtils {

template <class T>
using array_view = std::span<T>;

}  // namespace TamUtils
