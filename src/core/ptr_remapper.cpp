// Turning pointers into what an archive stores for them.
#include "vekgfx/core/ptr_remapper.h"

#include <bit>

#include "core/preferences.h"
#include "vekgfx/core/archive.h"
#include "vekplatform/io/byte_reader.h"

namespace udi {
namespace {

// Turns pointers into numbers for an archive and numbers back into pointers. A MappedPtr hands
// itself to the archive, and the remappers differ in what they write: the low 32 bits, the whole
// pointer, or an id given out per pointer. The persistent remapper keeps a table for each kind of
// pointer, so a pointer met again under the same kind gets the id it had before. Zero stands for a
// null pointer there and is not given out as an id.
constexpr size_t kInitialBuckets = 2048;

uint32_t LowBits(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

/// Stable files depend on this exact hash.
uint32_t Mix(uint32_t hash, uint32_t word) {
    constexpr uint32_t kGoldenRatio = 0x61C88647;
    return std::rotr(hash, 13) - word * kGoldenRatio;
}

// The hash runs over the bytes in the order ToBytes gives them, one 32-bit word at a time, so that
// order is part of the stable format too.
uint32_t HashOf(const TamUtils::Guid& guid) {
    const auto bytes = guid.ToBytes();
    uint32_t hash = 0;
    for (vek::ByteReader words(bytes); !words.atEnd();)
        hash = Mix(hash, words.U32());
    return hash;
}

// Starts from the GUID's hash in the stable format, else from the number of used ids plus one:
// with 1 and 2 taken, the first try is 3. A taken id is rehashed, and after too many turns the
// search counts upwards, passing over zero when it wraps.
uint32_t TakeUnusedId(std::unordered_set<uint32_t>& usedIds, const std::optional<TamUtils::Guid>& guid) {
    const auto count = static_cast<uint32_t>(usedIds.size());
    const bool stable = guid && VekGfx::GetPreferences().useBinaryStableFormat.GetValue();
    uint32_t id = stable ? HashOf(*guid) : 0;
    if (id == 0)
        id = count + 1;

    // The rehash can run in a circle of used ids, which shows once it has taken more turns than there are ids.
    for (uint32_t turn = 0; id == 0 || !usedIds.insert(id).second; ++turn)
        id = turn <= count ? Mix(id, count + id) : id + 1;
    return id;
}

}  // namespace

MappedPtr::MappedPtr(InputArchive& archive) {
    LoadFrom(archive);
}

bool MappedPtr::SaveIn(OutputArchive& archive) const {
    return archive.SavePtr(*this);
}

bool MappedPtr::LoadFrom(InputArchive& archive) {
    return archive.LoadPtr(*this);
}

PtrRemapper::~PtrRemapper() = default;

// The id itself becomes the pointer's value. Nothing is looked up, so the result must not be
// dereferenced.
const void* PtrRemapper::StaticUnmapPtr_base(uint32_t id, MappedPtr::PtrType) {
    return reinterpret_cast<const void*>(uintptr_t{id});
}

size_t NoPtrRemapper::GetMappedPtrSize() const {
    return sizeof(uint32_t);
}

uint32_t NoPtrRemapper::RemapPtr(const void* pointer, std::optional<TamUtils::Guid>, MappedPtr::PtrType) {
    return LowBits(pointer);
}

void NoPtrRemapper::SavePtr(OutputArchive& archive, const MappedPtr& reference) {
    archive.Write(RemapPtr(reference.pointer, reference.guid, reference.kind));
}

void NoPtrRemapper::LoadPtr(InputArchive& archive, MappedPtr& reference) {
    reference.pointer = UnmapPtr_base(archive.ReadValue<uint32_t>(), reference.kind);
}

size_t TransientPtrRemapper::GetMappedPtrSize() const {
    return sizeof(uint64_t);
}

// The full address means something only in the process that wrote it.
void TransientPtrRemapper::SavePtr(OutputArchive& archive, const MappedPtr& reference) {
    archive.Write<uint64_t>(reinterpret_cast<uintptr_t>(reference.pointer));
}

void TransientPtrRemapper::LoadPtr(InputArchive& archive, MappedPtr& reference) {
    reference.pointer = reinterpret_cast<const void*>(archive.ReadValue<uint64_t>());
}

uint32_t PersistentPtrRemapper::RemapPtr(const void* pointer, std::optional<TamUtils::Guid> guid,
                                         MappedPtr::PtrType kind) {
    // While passing through, pointers get no table entry and use up no id.
    if (m_passThroughCount > 0)
        return LowBits(pointer);
    if (!pointer || static_cast<size_t>(kind) >= m_tables.size())
        return 0;

    Table& table = m_tables[static_cast<size_t>(kind)];
    if (table.idOfPointer.empty())
        table.idOfPointer.rehash(kInitialBuckets);
    // A new pointer gets a zero entry here, which marks it as still without an id. The reference
    // stays good during the call below, which changes the set of used ids and not this map. The
    // GUID counts only at this first meeting.
    uint32_t& id = table.idOfPointer[pointer];
    if (id == 0)
        id = TakeUnusedId(table.usedIds, guid);
    return id;
}

}  // namespace udi
