// The frame that a fill and each of its areas store themselves in: a main block, perhaps a later one, and an end block.
#pragma once

#include <cstdint>

#include "vekgfx/core/archive.h"

namespace VekGfx {

inline constexpr uint32_t kFillMainTag = 1300;
inline constexpr uint32_t kPatternContentRectTag = 1600;
inline constexpr uint32_t kFountainExtensionTag = 1700;
inline constexpr uint32_t kFillIdentifierTag = 2400;

/// What is thrown for a sequence without a main block.
inline constexpr int kMissingMainBlock = 1;

/// Writes the main block and ends the sequence.
template <class WriteMain>
bool SaveMainBlock(udi::OutputArchive& archive, WriteMain&& writeMain) {
    archive.WriteBlock(kFillMainTag, writeMain);
    return archive.WriteEndTag();
}

/// Reads a sequence whose blocks may come in any order, skipping all but the main block and the block `laterTag`.
template <class ReadMain, class ReadLater>
bool LoadFillBlocks(udi::InputArchive& archive, ReadMain&& readMain, uint32_t laterTag, ReadLater&& readLater) {
    bool hasMain = false;
    archive.ForEachBlock([&](uint32_t tag, uint32_t /*length*/) {
        if (tag == kFillMainTag) {
            readMain();
            hasMain = true;
        } else if (tag == laterTag) {
            readLater();
        }
        return tag == kFillMainTag || tag == laterTag;
    });
    if (!hasMain)
        throw kMissingMainBlock;
    return archive.IsOK();
}

/// The same for a record that has only a main block.
template <class ReadMain>
bool LoadFillBlocks(udi::InputArchive& archive, ReadMain&& readMain) {
    return LoadFillBlocks(archive, readMain, TamUtils::Serialization::kEndTag, [] {});
}

}  // namespace VekGfx
