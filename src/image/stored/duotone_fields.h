// The part of a duotone that the stream form and the archive form store alike.
#pragma once

#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/duotone.h"

namespace VekGfx::image {

/// The handles that a count of one byte can announce.
std::span<const HANDLEPOINT> StoredHandles(const LINEINFODUO& ink);

/// Puts the handles that were read over the first ones of `ink`, a new curve, and rebuilds its curve. A curve keeps
/// the end handles that it starts with where fewer than two were stored.
void PlaceStoredHandles(LINEINFODUO& ink, std::span<const HANDLEPOINT> stored);

/// The overprint table, then colour, handle count and handles of all four inks.
bool SaveTableAndInks(TamClr::OutputArchive& archive, const DUOTONEIUI& duotone);
bool LoadTableAndInks(TamClr::InputArchive& archive, DUOTONEIUI& duotone);

constexpr bool IsInkCount(int count) {
    return count >= 1 && count <= DUOTONEIUI::kMaxInks;
}

}  // namespace VekGfx::image
