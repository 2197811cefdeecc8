// A duotone's table as the palette of a raster image.
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/palette.h"

bool DUOCreateDuotoneTable(const DUOTONEIUI* duotone, __RPALETTE* palette, const ColorSystem::ColorContext& context) {
    constexpr auto kEntries = static_cast<int32_t>(std::tuple_size_v<DuotoneTable>);
    // The size is checked before the first write, so a palette that is too short stays unchanged.
    if (!duotone || !palette || RIPGetPaletteEntryCount(palette) < kEntries)
        return false;

    int32_t index = 0;
    for (const auto& [red, green, blue] : DUOCreateDuotoneTable(*duotone, context)) {
        // RGBDATA takes blue first, the reverse of the table's order. If a write fails, the
        // entries before it stay written.
        if (!RIPSetPaletteEntry(palette, index++, RGBDATA{blue, green, red}))
            return false;
    }
    return true;
}
