// Ownership and comparison of the fills that repeat a tile.
#include "vekgfx/core/fill/pattern.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/fill/pattern_resources.h"
#include "core/record_fields.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/text/string.h"

namespace {

/// 0 for a block that is too small to name one.
TMPFILEID ImageFileOf(HMEM data) {
    // The lock must last until the id has been read, since the reader works on the block's own
    // bytes.
    const vek::LockedBlock block(data);
    vek::ByteReader reader(block.bytes());
    reader.Seek(TOV_VECTORFILL::kDataTempFileOffset);
    return reader.U32();
}

std::strong_ordering Compare(const TOV_TXRINFO& a, const TOV_TXRINFO& b) {
    const auto headOf = [](const TOV_TXRINFO& info) {
        return std::tuple(info.id, info.hostValues, vek::TextIn(info.names[0]), vek::TextIn(info.names[1]),
                          vek::TextIn(info.names[2]), info.parameterCount, info.hostOptions);
    };
    if (const auto order = headOf(a) <=> headOf(b); order != 0)
        return order;
    // The heads are equal here, so the count of `a` holds for both. It is capped because a stored
    // count may exceed the array.
    const size_t count = std::min(a.parameterCount, TOV_TXRINFO::kMaxParameters);
    for (size_t i = 0; i < count; ++i) {
        if (const int order = VekGfx::CompareBytes(a.parameters[i], b.parameters[i]))
            return order <=> 0;
    }
    return std::strong_ordering::equal;
}

}  // namespace

// An owned bitmap is duplicated, so each owner frees its own; a borrowed handle is shared and
// stays with its owner.
TOV_MONOBMPFILL::TOV_MONOBMPFILL(const TOV_MONOBMPFILL& other)
    : bitmap(other.ownsBitmap ? MEMMANDuplicate(other.bitmap) : other.bitmap),
      tiling(other.tiling),
      foreground(other.foreground),
      background(other.background),
      screen(other.screen),
      ownsBitmap(other.ownsBitmap) {}

TOV_MONOBMPFILL& TOV_MONOBMPFILL::operator=(const TOV_MONOBMPFILL& other) {
    if (this == &other)
        return *this;
    // A source that only borrows this record's bitmap must not take it away: the record then stays its owner.
    const bool borrowedFromThis = ownsBitmap && !other.ownsBitmap && bitmap && bitmap == other.bitmap;
    if (!borrowedFromThis) {
        // Holds the old bitmap, if owned, until the end of this block, so it is released only
        // after the new one has been taken.
        const vek::OwnedBlock replaced(ownsBitmap ? bitmap : nullptr);
        bitmap = other.ownsBitmap ? MEMMANDuplicate(other.bitmap) : other.bitmap;
        ownsBitmap = other.ownsBitmap;
    }
    tiling = other.tiling;
    foreground = other.foreground;
    background = other.background;
    screen = other.screen;
    return *this;
}

TOV_MONOBMPFILL::~TOV_MONOBMPFILL() {
    if (ownsBitmap)
        MEMMANFree(bitmap);
}

// Goes through the assignment above, which releases an owned bitmap.
void TOV_MONOBMPFILL::Clear() {
    *this = {};
}

void TOV_VECTORFILL::DeleteVectorData(HMEM* data) {
    if (!data || !*data)
        return;
    // The file's id is stored inside the block, so the file has to go before the block is freed.
    VekGfx::DeleteImageFile(ImageFileOf(*data));
    // Clearing the caller's handle makes a second call return at the check above.
    MEMMANFree(std::exchange(*data, nullptr));
}

bool TOV_TXRINFO::operator==(const TOV_TXRINFO& other) const {
    return Compare(*this, other) == 0;
}

// Shares Compare with the equality test, so two records are equal exactly when neither sorts
// before the other.
bool TOV_TXRINFO::operator<(const TOV_TXRINFO& other) const {
    return Compare(*this, other) < 0;
}
