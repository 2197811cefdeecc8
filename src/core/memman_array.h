// A growing array of plain records in one block of the handle memory manager.
#pragma once

#include <cstdint>

#include "vekplatform/memory/block.h"

/// Elements lie at multiples of 8 bytes, and move when the array grows.
class MEMMANArray {
public:
    /// Allocates nothing yet. All three numbers are positive.
    MEMMANArray(int32_t elementSize, int32_t initialCapacity, int32_t growStep);
    MEMMANArray(const MEMMANArray&) = delete;
    MEMMANArray& operator=(const MEMMANArray&) = delete;

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }

    /// Copies an element from outside the array to its end and returns the copy; null, with nothing changed, when
    /// there is no room.
    void* Append(const void* element);

    /// The element `index` places from the end, 0 being the last; null when there is none.
    void* GetFromEnd(int32_t index) const;

    /// Removes the last element and copies it to `element`, unless that is null. False when the array is empty.
    bool RemoveLast(void* element = nullptr);

private:
    bool Grow();

    size_t m_elementSize;
    size_t m_stride;
    int32_t m_initialCapacity;
    int32_t m_growStep;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    vek::OwnedBlock m_block;  ///< Locked once, at `m_address`.
    void* m_address = nullptr;
};
