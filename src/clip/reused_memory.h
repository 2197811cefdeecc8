// Memory for the large arrays of an operation that the thread's next operation can take over.
//
// A large block that is given back to the system and asked for again costs a fault on each of its pages, which on
// large operands comes to a fifth of the work. Blocks given back here are kept, a few of them, for the thread's next
// request of a similar size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace VekGfx::clip {

void* TakeReusedBlock(size_t bytes);
void GiveBackBlock(void* block, size_t bytes) noexcept;

template <typename T>
struct ReusingAllocator {
    using value_type = T;

    ReusingAllocator() = default;
    template <typename U>
    ReusingAllocator(const ReusingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

    T* allocate(size_t count) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(TakeReusedBlock(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { GiveBackBlock(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const ReusingAllocator<U>&) const noexcept {
        return true;
    }
};

/// An array whose memory the thread's next operation can take over.
template <typename T>
using ReusedVector = std::vector<T, ReusingAllocator<T>>;

}  // namespace VekGfx::clip
