// Sorting by a 64-bit key in passes over its digits, which beats comparisons for the long arrays of the overlay.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace VekGfx::clip {

/// Sorts `items` by `key(item)`, keeping the order of equal keys: a byte at a time from the lowest, leaving out the
/// bytes that all keys share. Short arrays are sorted by comparisons, which cost less there.
template <typename T, typename Allocator, typename Key>
void RadixSort(std::vector<T, Allocator>& items, const Key& key) {
    constexpr size_t kShort = 256;
    constexpr int kBytes = 8;
    if (items.size() <= kShort) {
        std::ranges::stable_sort(items, {}, key);
        return;
    }
    std::vector<std::array<uint32_t, 256>> counts(kBytes);
    for (const T& item : items) {
        const auto value = static_cast<uint64_t>(key(item));
        for (int byte = 0; byte < kBytes; ++byte)
            ++counts[byte][value >> 8 * byte & 0xFF];
    }
    std::vector<T, Allocator> sorted(items.size());
    for (int byte = 0; byte < kBytes; ++byte) {
        std::array<uint32_t, 256>& places = counts[byte];
        if (places[static_cast<uint64_t>(key(items.front())) >> 8 * byte & 0xFF] == items.size())
            continue;
        uint32_t sum = 0;
        for (uint32_t& count : places)
            sum += std::exchange(count, sum);
        for (const T& item : items)
            sorted[places[static_cast<uint64_t>(key(item)) >> 8 * byte & 0xFF]++] = item;
        items.swap(sorted);
    }
}

}  // namespace VekGfx::clip
