// The handle memory manager: blocks that are named by a handle and locked to get at their bytes.
//
// A handle is a key into a table, not an address. It fits 31 bits, so that files can hold it in four bytes, and is
// at least 2^30, so that it is never mistaken for one of the small record indices that also travel as handles.
// Every call takes any value: one that is no live handle is refused. All calls are thread-safe.
// The scoped forms are in block.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vekplatform/export.h"

struct HMEM__;
using HMEM = HMEM__*;

/// A new zeroed, unlocked block, which may be empty; null when there is no room.
VEKPLATFORM_API HMEM MEMMANAlloc(size_t size);

/// A new zeroed block, locked once. On failure both results are null.
VEKPLATFORM_API bool MEMMANAllocLock(HMEM* handle, void** address, size_t size);

/// Resizes a block, keeping its handle and its bytes; new bytes are zero. The bytes may move, even while locked.
/// Returns the handle, or null on failure, when the block is as it was.
VEKPLATFORM_API HMEM MEMMANReAlloc(HMEM handle, size_t size);

/// Resizes the block (allocates one when `*handle` is null) and locks it. On failure nothing changes.
VEKPLATFORM_API bool MEMMANReAllocLock(HMEM* handle, void** address, size_t size);

/// A new unlocked block with the same bytes; null when `handle` is not live or there is no room.
VEKPLATFORM_API HMEM MEMMANDuplicate(HMEM handle);

/// The block's bytes, aligned for any type and in place until it is resized or freed; null when `handle` is not live.
VEKPLATFORM_API void* MEMMANLock(HMEM handle);

/// Gives back one lock. False only when `handle` is not live.
VEKPLATFORM_API bool MEMMANUnlock(HMEM handle);

/// Frees the block, locked or not. False when `handle` is not live.
VEKPLATFORM_API bool MEMMANFree(HMEM handle);
VEKPLATFORM_API bool MEMMANUnlockFree(HMEM handle);

/// The size that was asked for; 0 when `handle` is not live.
VEKPLATFORM_API size_t MEMMANSize(HMEM handle);

/// Scratch memory for the PostScript interpreter: the address of a new locked block, or null, and its release.
VEKPLATFORM_API void* MMAllocLockTemp(HMEM* handle, size_t size);
VEKPLATFORM_API void MMUnlockFreeTemp(HMEM handle);

// The system's global memory is served by the same table; its blocks are always movable and zeroed.

using HGLOBAL = HMEM;

inline HGLOBAL GlobalAlloc(size_t size) {
    return MEMMANAlloc(size);
}
inline void* GlobalLock(HGLOBAL handle) {
    return MEMMANLock(handle);
}
inline bool GlobalUnlock(HGLOBAL handle) {
    return MEMMANUnlock(handle);
}
inline size_t GlobalSize(HGLOBAL handle) {
    return MEMMANSize(handle);
}
inline bool GlobalFree(HGLOBAL handle) {
    return MEMMANFree(handle);
}

namespace vek {

/// The value of the first handle; anything smaller is no block.
inline constexpr uint32_t kFirstHandleValue = 1u << 30;

/// A handle as the four bytes that store it, and back.
inline uint32_t HandleToValue(HMEM handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}
inline HMEM HandleFromValue(uint32_t value) {
    return reinterpret_cast<HMEM>(uintptr_t{value});
}

/// How many blocks exist. The table keeps them reachable, so this is how a leak of one shows.
VEKPLATFORM_API size_t LiveHandleCount();

}  // namespace vek
