// Comparing and storing the fields that several attribute records have.
#pragma once

#include <cstring>
#include <type_traits>

#include "vekgfx/core/archive.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/memory/handle.h"

namespace VekGfx {

/// -1, 0 or 1 by the bytes in memory order, so that 256 sorts below 1. The type must have no padding.
template <class Field>
int CompareBytes(const Field& a, const Field& b) {
    static_assert(std::is_trivially_copyable_v<Field>);
    // NOLINTNEXTLINE(bugprone-*): the bytes are the order, whatever the fields are
    const int order = std::memcmp(&a, &b, sizeof(Field));
    return (order > 0) - (order < 0);
}

// Each of these returns the archive's good flag, and does nothing once that is false.

inline bool SaveMatrix(TamClr::OutputArchive& archive, const MATRIX& m) {
    return archive.Write(m.m11, m.m12, m.dx, m.m21, m.m22, m.dy);
}

inline bool LoadMatrix(TamClr::InputArchive& archive, MATRIX& m) {
    return archive.Read(m.m11, m.m12, m.dx, m.m21, m.m22, m.dy);
}

/// The handle goes through the archive's remapper. What comes back is only a number, which may name no block.
inline bool SaveHandle(udi::OutputArchive& archive, HMEM handle) {
    return archive.SavePtr({handle, udi::MappedPtr::PtrType::Resource});
}

inline bool LoadHandle(udi::InputArchive& archive, HMEM& handle) {
    udi::MappedPtr reference(udi::MappedPtr::PtrType::Resource);
    if (archive.LoadPtr(reference))
        handle = static_cast<HMEM>(const_cast<void*>(reference.pointer));
    return archive.IsOK();
}

/// A colour, or any other record that stores itself inside its owner's block. Its failure fails the archive.
template <class Archive, class Record>
bool SaveNested(Archive& archive, const Record& record) {
    return archive.IsOK() && archive.Check(record.SaveIn(archive));
}

template <class Archive, class Record>
bool LoadNested(Archive& archive, Record& record) {
    return archive.IsOK() && archive.Check(record.LoadFrom(archive));
}

}  // namespace VekGfx
