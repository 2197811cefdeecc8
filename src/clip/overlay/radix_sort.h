// Sorting by a 64-bit key in passes over its digits, which beats comparisons for the long arrays of the overlay.
//
// A pass reads the array once and writes each item to the end of its digit's run. Over an array larger than the
// cache every pass goes to memory, so a long array is first split by the highest digit into runs that fit the cache,
// and each run then takes its remaining passes there. Digits are as wide as the array is long, up to 11 bits: each
// pass also clears and sums a count for every value of its digit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace VekGfx::clip {
namespace radix {

/// Shorter arrays are sorted by comparisons, which cost less there.
inline constexpr size_t kShort = 256;
inline constexpr int kWidestDigit = 11;
/// Somewhat less than a core's own cache, which must also hold the scratch half.
inline constexpr size_t kCachedBytes = size_t{192} << 10;
/// Arrays up to this size stay in the shared cache, and the split would only add a pass.
inline constexpr size_t kSplitBytes = size_t{1} << 20;

/// The width of a digit for `count` items: about as many values as items.
inline int DigitBits(size_t count) {
    return std::clamp(static_cast<int>(std::bit_width(count)) - 1, 4, kWidestDigit);
}

/// Sorts `data` by `key`, keeping the order of equal keys, where all keys agree above their low `width` bits.
/// `scratch` is as long. Answers whether the result lies in `scratch` rather than in `data`.
template <typename T, typename Key>
bool SortBits(std::span<T> data, std::span<T> scratch, const Key& key, int width) {
    const auto keyOf = [&](const T& item) { return static_cast<uint64_t>(key(item)); };
    if (width == 0)
        return false;
    if (data.size() <= kShort) {
        std::ranges::stable_sort(data, {}, keyOf);
        return false;
    }

    if (data.size() * sizeof(T) > kSplitBytes && width > kWidestDigit) {
        // Split by the highest digit into runs that fit the cache, and sort each run there.
        const size_t runs = (data.size() * sizeof(T) + kCachedBytes - 1) / kCachedBytes;
        const int top = std::clamp(static_cast<int>(std::bit_width(runs - 1)), 1, kWidestDigit);
        const int shift = width - top;
        const uint64_t topMask = (uint64_t{1} << top) - 1;
        std::vector<uint32_t> starts((size_t{1} << top) + 1);
        for (const T& item : data)
            ++starts[(keyOf(item) >> shift & topMask) + 1];
        for (size_t digit = 1; digit < starts.size(); ++digit)
            starts[digit] += starts[digit - 1];
        std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
        for (const T& item : data)
            scratch[next[keyOf(item) >> shift & topMask]++] = item;
        for (size_t digit = 0; digit + 1 < starts.size(); ++digit) {
            const size_t begin = starts[digit];
            const size_t size = starts[digit + 1] - begin;
            const std::span<T> run = scratch.subspan(begin, size);
            const std::span<T> spare = data.subspan(begin, size);
            // The run is still in the cache: moving it back costs little, and spares the caller a pass.
            if (!SortBits(run, spare, key, shift))
                std::ranges::copy(run, spare.begin());
        }
        return false;
    }

    // From the lowest digit up, skipping those that all keys share. One reading counts every digit.
    const int passes = (width + DigitBits(data.size()) - 1) / DigitBits(data.size());
    const int bits = (width + passes - 1) / passes;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    const size_t values = size_t{1} << bits;
    std::vector<uint32_t> counts(passes * values);
    for (const T& item : data) {
        const uint64_t value = keyOf(item);
        for (int pass = 0; pass < passes; ++pass)
            ++counts[pass * values + (value >> pass * bits & mask)];
    }
    std::span<T> from = data;
    std::span<T> to = scratch;
    bool swapped = false;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * bits;
        const std::span<uint32_t> places(counts.data() + pass * values, values);
        if (places[keyOf(from.front()) >> shift & mask] == from.size())
            continue;
        uint32_t sum = 0;
        for (uint32_t& count : places)
            sum += std::exchange(count, sum);
        for (const T& item : from)
            to[places[keyOf(item) >> shift & mask]++] = item;
        std::swap(from, to);
        swapped = !swapped;
    }
    return swapped;
}

}  // namespace radix

/// Sorts `items` by `key(item)`, keeping the order of equal keys. The bits above the highest in which two keys differ
/// take no pass.
template <typename T, typename Allocator, typename Key>
void RadixSort(std::vector<T, Allocator>& items, const Key& key) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (items.size() <= radix::kShort) {
        std::ranges::stable_sort(items, {}, key);
        return;
    }
    const auto first = static_cast<uint64_t>(key(items.front()));
    uint64_t differ = 0;
    for (const T& item : items)
        differ |= static_cast<uint64_t>(key(item)) ^ first;
    // Every item of the scratch half is written before it is read, so it is left as it comes.
    Allocator allocator = items.get_allocator();
    T* const scratch = std::allocator_traits<Allocator>::allocate(allocator, items.size());
    const std::span<T> data(items);
    if (radix::SortBits(data, std::span(scratch, items.size()), key, std::bit_width(differ)))
        std::ranges::copy(std::span(scratch, items.size()), data.begin());
    std::allocator_traits<Allocator>::deallocate(allocator, scratch, items.size());
}

}  // namespace VekGfx::clip
