// References to objects inside an archive, and the remappers that decide what is stored for a pointer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "vekgfx/export.h"
#include "vekplatform/host/guid.h"

namespace udi {

class InputArchive;
class OutputArchive;

/// A pointer on its way into or out of an archive. After a load, `pointer` holds whatever number was stored: it is
/// for the owner to look up, never to follow.
struct VEKGFX_API MappedPtr {
    /// Each kind has ids of its own. Kinds 0 to 4 belong to the host's objects.
    enum class PtrType : int32_t { Resource = 5 };
    static constexpr size_t kKindCount = 6;

    const void* pointer = nullptr;
    std::optional<TamUtils::Guid> guid;  ///< The object's own identifier, when it has one.
    PtrType kind{};

    explicit MappedPtr(PtrType kind) : kind(kind) {}
    MappedPtr(const void* pointer, PtrType kind) : pointer(pointer), kind(kind) {}
    MappedPtr(const void* pointer, const TamUtils::Guid& guid, PtrType kind)
        : pointer(pointer), guid(guid), kind(kind) {}
    /// Loads the pointer.
    explicit MappedPtr(InputArchive& archive);

    /// Both return the archive's good flag.
    bool SaveIn(OutputArchive& archive) const;
    bool LoadFrom(InputArchive& archive);
};

class VEKGFX_API PtrRemapper {
public:
    virtual ~PtrRemapper();

    /// The bytes that one stored reference takes.
    virtual size_t GetMappedPtrSize() const = 0;
    /// The id of a pointer.
    virtual uint32_t RemapPtr(const void* pointer, std::optional<TamUtils::Guid> guid, MappedPtr::PtrType kind) = 0;
    virtual void SavePtr(OutputArchive& archive, const MappedPtr& reference) = 0;
    /// Sets only the pointer of `reference`, to null when nothing could be read.
    virtual void LoadPtr(InputArchive& archive, MappedPtr& reference) = 0;

protected:
    PtrRemapper() = default;
    PtrRemapper(const PtrRemapper&) = default;
    PtrRemapper& operator=(const PtrRemapper&) = default;

    /// The id, widened to a pointer value.
    const void* UnmapPtr_base(uint32_t id, MappedPtr::PtrType kind) const { return StaticUnmapPtr_base(id, kind); }
    static const void* StaticUnmapPtr_base(uint32_t id, MappedPtr::PtrType kind);

    /// While a derived class keeps this above 0, the persistent remapper takes pointers for ids already.
    int32_t m_passThroughCount = 0;
};

/// Stores the low 32 bits of the pointer, which is all there is to a memory handle or an index.
class VEKGFX_API NoPtrRemapper : public PtrRemapper {
public:
    size_t GetMappedPtrSize() const override;
    uint32_t RemapPtr(const void* pointer, std::optional<TamUtils::Guid> guid, MappedPtr::PtrType kind) override;
    void SavePtr(OutputArchive& archive, const MappedPtr& reference) override;
    void LoadPtr(InputArchive& archive, MappedPtr& reference) override;
};

/// Stores the whole pointer, for an archive that never leaves the process.
class VEKGFX_API TransientPtrRemapper : public NoPtrRemapper {
public:
    size_t GetMappedPtrSize() const override;
    void SavePtr(OutputArchive& archive, const MappedPtr& reference) override;
    void LoadPtr(InputArchive& archive, MappedPtr& reference) override;
};

/// Stores ids that do not depend on addresses: 0 for null, else 1, 2, 3 ... for each kind in order of first use.
/// With the preference "UseBinaryStableFormat" an object that has a GUID gets an id made from it, the same in
/// every file. An unknown kind gets 0.
class VEKGFX_API PersistentPtrRemapper : public NoPtrRemapper {
public:
    uint32_t RemapPtr(const void* pointer, std::optional<TamUtils::Guid> guid, MappedPtr::PtrType kind) override;

private:
    struct Table {
        std::unordered_set<uint32_t> usedIds;
        std::unordered_map<const void*, uint32_t> idOfPointer;
    };

    std::array<Table, MappedPtr::kKindCount> m_tables;
};

}  // namespace udi
