// The three-way comparison behind the CompareTo members.
#pragma once

#include <compare>
#include <tuple>

namespace vek::color {

/// -1, 0 or 1.
template <class T>
int Compare(const T& first, const T& second) {
    const auto order = first <=> second;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace vek::color
