// The table of memory blocks. Blocks move only when they are resized, so locking needs no count: it is a look-up.
#include "vekplatform/memory/handle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "memory/lasting.h"
#include "vekplatform/memory/block.h"

namespace {

// The highest value a handle may carry. NextFreeHandle starts over at vek::kFirstHandleValue after
// it, and the counter also begins here, so the first block gets that first value.
constexpr uint32_t kLastHandleValue = INT32_MAX;

/// Sizes that come with handles are 32-bit, so anything larger is a negative or corrupt one.
constexpr size_t kMaxBlockSize = INT32_MAX;

// The bytes come from calloc and realloc, so unique_ptr must give them back with free; its default
// delete would be undefined.
struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

// The size is what the caller asked for, not what was allocated: an empty block has size 0 but
// owns one byte.
struct Block {
    std::unique_ptr<uint8_t, FreeBytes> bytes;
    size_t size = 0;
};

/// An empty block still needs an address.
size_t RoomFor(size_t size) {
    return std::max<size_t>(size, 1);
}

class BlockTable {
public:
    // calloc zeroes the block, and runs before the lock is taken, so that other threads wait only
    // for the table entry.
    HMEM Add(size_t size) {
        if (size > kMaxBlockSize)
            return nullptr;
        Block block{{static_cast<uint8_t*>(std::calloc(RoomFor(size), 1)), {}}, size};
        if (!block.bytes)
            return nullptr;
        const std::lock_guard lock(m_mutex);
        // Choosing and entering the handle share one lock; otherwise two threads could pick the
        // same free value, and emplace would drop the second block.
        const HMEM handle = NextFreeHandle();
        m_blocks.emplace(handle, std::move(block));
        return handle;
    }

    /// Has no address when the handle is not live.
    std::span<uint8_t> Find(HMEM handle) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_blocks.find(handle);
        return found == m_blocks.end() ? std::span<uint8_t>()
                                       : std::span(found->second.bytes.get(), found->second.size);
    }

    bool Resize(HMEM handle, size_t size) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_blocks.find(handle);
        if (found == m_blocks.end() || size > kMaxBlockSize)
            return false;
        Block& block = found->second;
        // realloc frees the old bytes itself when it moves them, so the owner must let go first.
        // On failure the old bytes are still valid and go back to the owner, leaving block and
        // size as they were.
        uint8_t* const old = block.bytes.release();
        auto* const moved = static_cast<uint8_t*>(std::realloc(old, RoomFor(size)));
        if (!moved) {
            block.bytes.reset(old);
            return false;
        }
        block.bytes.reset(moved);
        // realloc leaves the growth undefined, whereas new blocks start as zeros. Growing from 10
        // to 16 clears bytes 10 to 15; shrinking clears nothing.
        if (size > block.size)
            std::memset(moved + block.size, 0, size - block.size);
        block.size = size;
        return true;
    }

    bool Remove(HMEM handle) {
        const std::lock_guard lock(m_mutex);
        return m_blocks.erase(handle) != 0;
    }

    size_t Count() {
        const std::lock_guard lock(m_mutex);
        return m_blocks.size();
    }

private:
    /// Values come round again only after a billion others, so a stale handle finds nothing, not a stranger's block.
    HMEM NextFreeHandle() {
        do
            m_lastValue = m_lastValue == kLastHandleValue ? vek::kFirstHandleValue : m_lastValue + 1;
        while (m_blocks.contains(vek::HandleFromValue(m_lastValue)));
        return vek::HandleFromValue(m_lastValue);
    }

    std::mutex m_mutex;
    std::map<HMEM, Block> m_blocks;
    uint32_t m_lastValue = kLastHandleValue;
};

BlockTable& Table() {
    static vek::Lasting<BlockTable> table;
    return *table;
}

}  // namespace

HMEM MEMMANAlloc(size_t size) {
    return Table().Add(size);
}

bool MEMMANAllocLock(HMEM* handle, void** address, size_t size) {
    *handle = MEMMANAlloc(size);
    *address = MEMMANLock(*handle);
    return *handle != nullptr;
}

HMEM MEMMANReAlloc(HMEM handle, size_t size) {
    return Table().Resize(handle, size) ? handle : nullptr;
}

// Handle and address change only on success, so a caller whose request fails still holds its old
// block. A null handle asks for a new block.
bool MEMMANReAllocLock(HMEM* handle, void** address, size_t size) {
    const HMEM resized = *handle ? MEMMANReAlloc(*handle, size) : MEMMANAlloc(size);
    if (!resized)
        return false;
    *handle = resized;
    *address = MEMMANLock(resized);
    return true;
}

HMEM MEMMANDuplicate(HMEM handle) {
    const vek::LockedBlock source(handle);
    return source ? vek::OwnedBlock::CopyOf(source.bytes()).release() : nullptr;
}

// The mutex covers the look-up, not the use of the bytes: the address holds until the block is
// resized or freed.
void* MEMMANLock(HMEM handle) {
    return Table().Find(handle).data();
}

bool MEMMANUnlock(HMEM handle) {
    return MEMMANLock(handle) != nullptr;
}

bool MEMMANFree(HMEM handle) {
    return Table().Remove(handle);
}

bool MEMMANUnlockFree(HMEM handle) {
    return MEMMANFree(handle);
}

size_t MEMMANSize(HMEM handle) {
    return Table().Find(handle).size();
}

void* MMAllocLockTemp(HMEM* handle, size_t size) {
    void* address = nullptr;
    MEMMANAllocLock(handle, &address, size);
    return address;
}

void MMUnlockFreeTemp(HMEM handle) {
    MEMMANUnlockFree(handle);
}

namespace vek {

size_t LiveHandleCount() {
    return Table().Count();
}

OwnedBlock OwnedBlock::CopyOf(std::span<const uint8_t> bytes) {
    OwnedBlock block(MEMMANAlloc(bytes.size()));
    if (block)
        std::ranges::copy(bytes, Table().Find(block.get()).begin());
    return block;
}

LockedBlock::LockedBlock(HMEM handle) : m_handle(handle), m_bytes(Table().Find(handle)) {}

}  // namespace vek
