// A few blocks kept for each thread.
#include "clip/reused_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

#include "vekplatform/memory/huge_pages.h"

namespace VekGfx::clip {
namespace {

/// Smaller blocks come from the heap's own free lists, whose pages stay mapped.
constexpr size_t kLeastKept = size_t{16} << 10;
/// Beyond this a block is rare enough, and its pages few enough beside the work on them, not to be held.
constexpr size_t kMostKept = size_t{16} << 20;
/// All that a thread holds between its operations.
constexpr size_t kMostHeld = size_t{32} << 20;
/// A block serves a request of at least this share of its size, so that a small array holds no large block.
constexpr size_t kLeastShare = 4;

/// Set when the thread's blocks are gone, for arrays that outlive them.
thread_local bool t_closed = false;

struct Block {
    void* memory = nullptr;
    size_t bytes = 0;
};

class Blocks {
public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        for (Block& block : m_kept)
            std::free(block.memory);
        t_closed = true;
    }

    void* Take(size_t bytes) {
        Block* best = nullptr;
        for (Block& block : m_kept) {
            if (block.memory && block.bytes >= bytes && block.bytes / kLeastShare <= bytes &&
                (!best || block.bytes < best->bytes))
                best = &block;
        }
        if (!best)
            return nullptr;
        m_held -= best->bytes;
        return std::exchange(*best, {}).memory;
    }

    /// Keeps the largest blocks, within what a thread may hold; frees the others.
    void Keep(Block given) {
        while (true) {
            Block* smallest =
                std::ranges::min_element(m_kept, {}, [](const Block& block) { return block.memory ? block.bytes : 0; });
            const bool isFull = smallest->memory || m_held + given.bytes > kMostHeld;
            if (isFull && (!smallest->memory || smallest->bytes >= given.bytes)) {
                std::free(given.memory);
                return;
            }
            if (!isFull) {
                *smallest = given;
                m_held += given.bytes;
                return;
            }
            m_held -= smallest->bytes;
            std::free(std::exchange(*smallest, {}).memory);
        }
    }

private:
    std::array<Block, 16> m_kept{};
    size_t m_held = 0;
};

thread_local Blocks t_blocks;

/// Under the address checker every block is fresh, so that it sees any use of one that was given back.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepsBlocks = false;
#else
constexpr bool kKeepsBlocks = true;
#endif

bool IsKept(size_t bytes) {
    return kKeepsBlocks && bytes >= kLeastKept && bytes <= kMostKept && !t_closed;
}

/// Kept blocks come in steps of a quarter of their size's highest bit. Arrays of nearly one size then take blocks of
/// one size: were each block just as large as its first array, an array a few bytes larger than the block it had last
/// time would take the next larger block, and so on up, until the largest array of each operation found none and
/// faulted in fresh pages.
size_t KeptSize(size_t bytes) {
    const size_t step = std::bit_floor(bytes) / 4;
    return (bytes + step - 1) & ~(step - 1);
}

}  // namespace

void* TakeReusedBlock(size_t bytes) {
    if (IsKept(bytes)) {
        bytes = KeptSize(bytes);
        if (void* block = t_blocks.Take(bytes))
            return block;
    }
    void* block = std::malloc(std::max<size_t>(bytes, 1));
    if (!block)
        throw std::bad_alloc();
    // A fresh block of this size is memory that nothing has touched yet, so whole huge pages spare most of its faults.
    vek::AdviseHugePages(block, bytes);
    return block;
}

void GiveBackBlock(void* block, size_t bytes) noexcept {
    if (IsKept(bytes))
        t_blocks.Keep({block, KeptSize(bytes)});
    else
        std::free(block);
}

}  // namespace VekGfx::clip
