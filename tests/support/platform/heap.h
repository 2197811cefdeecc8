// How much of the heap the process holds, for tests that show a piece of work does not grow it.
#pragma once

#include <cstddef>

namespace support {

/// The bytes that live allocations hold, from the sanitizer's heap where there is one and from the C library's else.
size_t HeapInUse();

}  // namespace support
