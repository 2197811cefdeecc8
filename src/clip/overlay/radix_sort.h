// Sorting by a 64-bit key in passes over its digits, which beats comparisons for the long arrays of the overlay.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace VekGfx::clip {

/// Sorts `items` by `key(item)`, sixteen bits at a time from the lowest, keeping the order of equal keys. A pass in
/// which all keys share the digit is left out.
template <typename T, typename Key>
void RadixSort(std::vector<T>& items, const Key& key) {
    constexpr int kDigitBits = 16;
    constexpr uint64_t kMask = (uint64_t{1} << kDigitBits) - 1;
    if (items.size() < 2)
        return;
    std::vector<T> sorted(items.size());
    std::vector<uint32_t> counts(kMask + 1);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        const auto digit = [&](const T& item) { return static_cast<uint64_t>(key(item)) >> shift & kMask; };
        std::ranges::fill(counts, 0);
        for (const T& item : items)
            ++counts[digit(item)];
        if (counts[digit(items.front())] == items.size())
            continue;
        uint32_t sum = 0;
        for (uint32_t& count : counts)
            sum += std::exchange(count, sum);
        for (const T& item : items)
            sorted[counts[digit(item)]++] = item;
        items.swap(sorted);
    }
}

}  // namespace VekGfx::clip
