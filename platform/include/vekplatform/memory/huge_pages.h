// Large buffers that are about to be written from end to end.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace vek {

/// Asks the system to back the whole 2 MB pages within `size` bytes at `data` with huge pages, where it can. Most of
/// the cost of filling fresh memory is the system handing it out one small page at a time, so this pays only for
/// memory that nothing has touched yet. Smaller buffers and systems without huge pages are left as they are.
inline void AdviseHugePages(void* data, size_t size) {
    constexpr uintptr_t kHugePage = 0x200000;
    const auto start = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace vek
