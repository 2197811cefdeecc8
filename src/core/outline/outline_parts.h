// What the parts of an outline share: their order, and a stored form of one main block and an end block.
#pragma once

#include <cstdint>
#include <exception>

#include "core/record_fields.h"

namespace VekGfx {

inline constexpr uint32_t kOutlineMainTag = 1;

/// The order of the first of these members in which the two records differ, each compared by its bytes.
template <class Record, class... Field>
int CompareFields(const Record& a, const Record& b, Field Record::*... fields) {
    int order = 0;
    static_cast<void>((((order = CompareBytes(a.*fields, b.*fields)) == 0) && ...));
    return order;
}

/// For parts that may be null. A missing one sorts first.
template <class Part>
int CompareOptional(const Part* a, const Part* b) {
    return a && b ? a->CompareTo(*b) : (a != nullptr) - (b != nullptr);
}

template <class WriteMain>
bool SaveOutlinePart(TamClr::OutputArchive& archive, WriteMain&& writeMain) {
    archive.WriteBlock(kOutlineMainTag, writeMain);
    return archive.WriteEndTag();
}

/// Reads the main block and skips the others. Calls `reset` first, and again when it answers false: the main block was
/// missing, which leaves the archive good, or reading failed.
template <class Reset, class ReadMain>
bool LoadOutlinePart(TamClr::InputArchive& archive, Reset&& reset, ReadMain&& readMain) {
    reset();
    bool hasMain = false;
    try {
        archive.ForEachBlock([&](uint32_t tag, uint32_t /*length*/) {
            if (tag != kOutlineMainTag)
                return false;
            readMain();
            return hasMain = true;
        });
    } catch (const std::exception&) {
        archive.Fail();
    }
    if (hasMain && archive.IsOK())
        return true;
    reset();
    return false;
}

}  // namespace VekGfx
