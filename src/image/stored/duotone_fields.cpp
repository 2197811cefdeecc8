// A duotone's table and inks in an archive.
#include "image/stored/duotone_fields.h"

#include <algorithm>
#include <vector>

namespace VekGfx::image {

std::span<const HANDLEPOINT> StoredHandles(const LINEINFODUO& ink) {
    return std::span(ink.handles).first(std::min(ink.handles.size(), LINEINFODUO::kMaxHandles));
}

void PlaceStoredHandles(LINEINFODUO& ink, std::span<const HANDLEPOINT> stored) {
    // The vector only grows, so handles beyond the stored ones stay.
    if (ink.handles.size() < stored.size())
        ink.handles.resize(stored.size());
    std::ranges::copy(stored, ink.handles.begin());
    // The curve is rebuilt from the handles, so this has to come after the copy.
    DUOCreateLinePoints(ink);
}

bool SaveTableAndInks(TamClr::OutputArchive& archive, const DUOTONEIUI& duotone) {
    // LoadTableAndInks reads in exactly this order, so a change here needs the same one there.
    // Errors do not stop the loops; the archive's state at the end decides the result.
    for (const DUOTONEIUI::OverprintEntry& entry : duotone.overprintColors)
        archive.WriteArray(entry);
    for (const LINEINFODUO& ink : duotone.inks) {
        const std::span<const HANDLEPOINT> handles = StoredHandles(ink);
        archive.Check(ink.color.SaveIn(archive));
        archive.Write(static_cast<uint8_t>(handles.size()));
        archive.WriteArray(handles);
    }
    return archive.IsOK();
}

bool LoadTableAndInks(TamClr::InputArchive& archive, DUOTONEIUI& duotone) {
    for (DUOTONEIUI::OverprintEntry& entry : duotone.overprintColors)
        archive.ReadBytes(entry.data(), entry.size());
    for (LINEINFODUO& ink : duotone.inks) {
        archive.Check(ink.color.LoadFrom(archive));
        std::vector<HANDLEPOINT> stored;
        // The count byte comes first and limits the array to 255 handles.
        archive.ReadArray(stored, archive.ReadValue<uint8_t>());
        PlaceStoredHandles(ink, stored);
    }
    return archive.IsOK();
}

}  // namespace VekGfx::image
