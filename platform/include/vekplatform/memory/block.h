// Scoped ownership and locking of the handle memory manager's blocks.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "vekplatform/export.h"
#include "vekplatform/memory/handle.h"

namespace vek {

/// Frees its block when it goes.
class VEKPLATFORM_API OwnedBlock {
public:
    OwnedBlock() = default;
    explicit OwnedBlock(HMEM handle) : m_handle(handle) {}
    OwnedBlock(OwnedBlock&& other) noexcept : m_handle(other.release()) {}
    OwnedBlock& operator=(OwnedBlock&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~OwnedBlock() { reset(); }

    /// A new block with these bytes; holds nothing when there is no room.
    static OwnedBlock CopyOf(std::span<const uint8_t> bytes);

    HMEM get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    /// Hands the block to the caller.
    [[nodiscard]] HMEM release() { return std::exchange(m_handle, nullptr); }

    void reset(HMEM handle = nullptr) {
        if (const HMEM old = std::exchange(m_handle, handle))
            MEMMANFree(old);
    }

private:
    HMEM m_handle = nullptr;
};

/// Keeps a block locked for a scope. Tests false, and has no bytes, when the handle is not live.
class VEKPLATFORM_API LockedBlock {
public:
    explicit LockedBlock(HMEM handle);
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    ~LockedBlock() { MEMMANUnlock(m_handle); }

    explicit operator bool() const { return m_bytes.data() != nullptr; }
    std::span<uint8_t> bytes() const { return m_bytes; }

    /// The record that this process built at the start of the block; null when the block is too small for one.
    template <class Record>
    Record* as() const {
        return m_bytes.size() < sizeof(Record) ? nullptr : reinterpret_cast<Record*>(m_bytes.data());
    }

private:
    HMEM m_handle;
    std::span<uint8_t> m_bytes;
};

}  // namespace vek
