#include "support/platform/heap.h"

#include <malloc.h>

// Present only under a sanitizer, whose heap the C library cannot see.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace support {

size_t HeapInUse() {
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

}  // namespace support
