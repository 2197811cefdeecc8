// The array on the handle memory manager.
#include "core/memman_array.h"

#include <cstring>

namespace {

// Keeps equal-sized records in one locked block, appended and removed at the end like a stack.
// Append enlarges the block when it is full; removal lowers the count and keeps the memory.
constexpr size_t kAlignment = 8;

}  // namespace

// The stride rounds the element size up to a multiple of 8: a 12-byte element takes (12 + 7) / 8 *
// 8 = 16 bytes.
MEMMANArray::MEMMANArray(int32_t elementSize, int32_t initialCapacity, int32_t growStep)
    : m_elementSize(elementSize),
      m_stride((m_elementSize + kAlignment - 1) / kAlignment * kAlignment),
      m_initialCapacity(initialCapacity),
      m_growStep(growStep) {}

void* MEMMANArray::Append(const void* element) {
    if (m_count == m_capacity && !Grow())
        return nullptr;
    // The count rises before the copy, so that GetFromEnd(0) finds the new slot.
    ++m_count;
    return std::memcpy(GetFromEnd(0), element, m_elementSize);
}

void* MEMMANArray::GetFromEnd(int32_t index) const {
    if (index < 0 || index >= m_count)
        return nullptr;
    return static_cast<uint8_t*>(m_address) + (m_count - index - 1) * m_stride;
}

bool MEMMANArray::RemoveLast(void* element) {
    const void* last = GetFromEnd(0);
    if (!last)
        return false;
    if (element)
        std::memcpy(element, last, m_elementSize);
    --m_count;
    return true;
}

bool MEMMANArray::Grow() {
    // Computed in 64 bits, so a sum beyond the 32-bit range is refused below instead of wrapping.
    const int64_t capacity = m_capacity == 0 ? m_initialCapacity : int64_t{m_capacity} + m_growStep;
    HMEM handle = m_block.get();
    if (capacity <= m_capacity || capacity > INT32_MAX || !MEMMANReAllocLock(&handle, &m_address, capacity * m_stride))
        return false;
    // Each reallocation adds a lock, so one is released to keep a single lock. The first time, the
    // owner takes the handle with its lock.
    if (m_block)
        MEMMANUnlock(handle);
    else
        m_block.reset(handle);
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}
