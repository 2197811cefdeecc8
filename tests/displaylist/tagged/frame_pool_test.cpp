// The pool that a player's frames live in: places that do not overlap, given again once they are back, other sizes
// left to the heap, and frames that stay usable after the pool's first owner has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "displaylist/tagged/archives.h"

namespace {

using udi::FramePool;

constexpr size_t kSize = 200;

TEST(FramePool, PlacesDoNotOverlapAndComeBackOnceGiven) {
    FramePool pool;
    std::vector<std::byte*> places;
    // More places than one run holds, so that a second and third run are taken.
    for (int i = 0; i < 300; ++i) {
        auto* place = static_cast<std::byte*>(pool.Take(kSize));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(place) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        std::memset(place, i & 0xFF, kSize);
        places.push_back(place);
    }
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(std::count(places[i], places[i] + kSize, static_cast<std::byte>(i & 0xFF)), kSize) << i;

    pool.Give(places[17], kSize);
    pool.Give(places[250], kSize);
    EXPECT_EQ(pool.Take(kSize), places[250]);
    EXPECT_EQ(pool.Take(kSize), places[17]);
}

TEST(FramePool, OtherSizesAreLeftToTheHeap) {
    FramePool pool;
    void* first = pool.Take(kSize);
    void* other = pool.Take(kSize * 4);
    std::memset(other, 0xAB, kSize * 4);
    pool.Give(other, kSize * 4);
    void* next = pool.Take(kSize);
    EXPECT_NE(next, other);
    EXPECT_NE(next, first);
    pool.Give(first, kSize);
    pool.Give(next, kSize);
}

TEST(FramePool, FramesOutliveTheArchivesHold) {
    auto pool = std::make_shared<FramePool>();
    const udi::FramePtr kept =
        std::allocate_shared<udi::ResourceFrame>(udi::FramePoolAllocator<udi::ResourceFrame>(pool));
    auto* value = kept->Emplace<udi::BUDIValueResource<std::vector<int>>>(std::vector<int>(1000, 7));
    pool.reset();
    EXPECT_EQ(value->object.size(), 1000u);
    EXPECT_EQ(value->object.back(), 7);
}

}  // namespace
