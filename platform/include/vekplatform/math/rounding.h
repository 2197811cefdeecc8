// The conversions to integers. All of them saturate, so no input is undefined behaviour.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace vek {

/// `value` limited to the range of `To`. A fraction is cut off towards zero, and NaN gives 0.
template <std::integral To = int32_t, typename From>
constexpr To Saturate(From value) {
    using Limits = std::numeric_limits<To>;
    if constexpr (std::floating_point<From>) {
        if (value >= static_cast<From>(Limits::max()))
            return Limits::max();
        if (value > static_cast<From>(Limits::min()))
            return static_cast<To>(value);
        return value == value ? Limits::min() : To{0};
    } else {
        if (std::cmp_greater(value, Limits::max()))
            return Limits::max();
        return std::cmp_less(value, Limits::min()) ? Limits::min() : static_cast<To>(value);
    }
}

/// The nearest integer, halves going away from zero.
template <std::integral To = int32_t>
constexpr To Round(double value) {
    return Saturate<To>(value < 0 ? value - 0.5 : value + 0.5);
}

}  // namespace vek
