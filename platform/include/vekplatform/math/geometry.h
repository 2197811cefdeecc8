// Integer points, sizes and rectangles: the plain records that every interface passes around.
#pragma once

#include <cstdint>

struct tagPOINT {
    int32_t x;
    int32_t y;

    friend constexpr bool operator==(const tagPOINT&, const tagPOINT&) = default;
};

struct tagSIZE {
    int32_t cx;
    int32_t cy;

    friend constexpr bool operator==(const tagSIZE&, const tagSIZE&) = default;
};

/// In document space y runs up, so `top` is the larger y. On a device context it is the smaller one.
struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    friend constexpr bool operator==(const tagRECT&, const tagRECT&) = default;
};
