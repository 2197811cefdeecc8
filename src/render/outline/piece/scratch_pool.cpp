// The pool of scratch buffers.
#include "render/outline/piece/scratch_pool.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

struct ScratchBufferSlot {
    std::array<tagPOINT, kScratchCapacity> points;
    std::array<NODETYPE, kScratchCapacity> types{};
    // A slot is born claimed, so no other thread can take it between its entry into the list and
    // the return to its creator.
    std::atomic<bool> inUse = true;
};

/// The lock guards only the list: a slot is claimed and given back through its flag.
struct Pool {
    std::shared_mutex lock;
    // Growing the list moves only the pointers, so buffer addresses held by a `Piece` stay good.
    std::vector<std::unique_ptr<ScratchBufferSlot>> slots;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

// The result is used after the lock is gone, which works because slots are never removed.
ScratchBufferSlot* Find(size_t slot) {
    Pool& pool = ThePool();
    const std::shared_lock reading(pool.lock);
    return slot < pool.slots.size() ? pool.slots[slot].get() : nullptr;
}

}  // namespace

void AcquireScratchBuffers(size_t& slot) {
    Pool& pool = ThePool();
    {
        const std::shared_lock reading(pool.lock);
        for (slot = 0; slot < pool.slots.size(); ++slot) {
            // The exchange tests and claims in one step: of two threads racing for a slot, just
            // one sees false.
            if (!pool.slots[slot]->inUse.exchange(true))
                return;
        }
    }
    // Allocated before the exclusive lock is taken, to hold that briefly.
    auto fresh = std::make_unique<ScratchBufferSlot>();
    const std::lock_guard writing(pool.lock);
    // Read again under this lock, since other threads may have appended since the search.
    slot = pool.slots.size();
    pool.slots.push_back(std::move(fresh));
}

void ReleaseScratchBuffers(size_t slot) {
    if (ScratchBufferSlot* found = Find(slot))
        found->inUse = false;
}

tagPOINT* GetScratchPointBuffer(size_t slot) {
    ScratchBufferSlot* found = Find(slot);
    return found ? found->points.data() : nullptr;
}

NODETYPE* GetScratchTypeBuffer(size_t slot) {
    ScratchBufferSlot* found = Find(slot);
    return found ? found->types.data() : nullptr;
}
