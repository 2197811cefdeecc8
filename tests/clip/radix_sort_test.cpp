// The sort of the overlay's long arrays, against the standard library's stable sort.
#include "clip/overlay/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using VekGfx::clip::RadixSort;

// Sorts arrays of keyed items with RadixSort and with std::stable_sort and expects the same order
// from both. Every item carries its place before the sort, so items with equal keys can still be
// told apart. The key patterns and the array sizes are combined in full.
struct Item {
    uint64_t key;
    uint32_t given;  ///< Its place before the sort.
};

TEST(RadixSort, AgreesWithAStableSort) {
    struct Case {
        const char* name;
        uint64_t (*key)(uint64_t random, size_t index);
    };
    const Case cases[] = {
        {"points of 20 bits on each axis", [](uint64_t r, size_t) { return r & ((uint64_t{1} << 41) - 1); }},
        {"a few values", [](uint64_t r, size_t) { return r % 7; }},
        {"all 64 bits", [](uint64_t r, size_t) { return r; }},
        {"most in one narrow run, a few spread",
         [](uint64_t r, size_t i) { return i % 1000 == 0 ? r : 0x123456789 + (r & 0xFF); }},
        {"high bits shared", [](uint64_t r, size_t) { return 0xFFFF000000000000 | (r & 0xFFFFFF); }},
        {"the top bit and the lowest", [](uint64_t r, size_t) { return (r & 1) << 63 | (r >> 1 & 0xF); }},
        {"all equal", [](uint64_t, size_t) { return uint64_t{42}; }},
    };
    // Short arrays go by comparisons, long ones are first split into runs that fit the cache.
    const size_t sizes[] = {0, 1, 200, 257, 5000, 70000, 600000};
    // The fixed seed gives the same keys on every run, so a failure can be repeated.
    std::mt19937_64 random(5);
    for (const Case& c : cases) {
        for (const size_t size : sizes) {
            std::vector<Item> items;
            for (size_t i = 0; i < size; ++i)
                items.push_back({c.key(random(), i), static_cast<uint32_t>(i)});
            std::vector<Item> expected = items;
            std::ranges::stable_sort(expected, {}, &Item::key);

            RadixSort(items, [](const Item& item) { return item.key; });
            // The search below stops at the end of the shorter array, so a difference in length
            // has to be ruled out first.
            ASSERT_EQ(items.size(), size);
            // Comparing keys alone would accept a sort that mixes up equal items. With "all
            // equal", the places before the sort are all that can differ.
            const auto differs = std::ranges::mismatch(items, expected, [](const Item& a, const Item& b) {
                                     return a.key == b.key && a.given == b.given;
                                 }).in1;
            EXPECT_EQ(differs, items.end())
                << c.name << ", " << size << " items, first difference at " << differs - items.begin();
        }
    }
}

}  // namespace
