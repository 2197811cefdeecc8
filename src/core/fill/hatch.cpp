// The hatch fill's own operations.
#include "vekgfx/core/fill/hatch.h"

#include <algorithm>

// Resets a hatch line, replaces the whole line list with new ones, and offers the background and
// then the lines to a colour editor until one refuses.
void TOV_HATCHLINE::Clear() {
    origin = {};
    stagger = 0;
    spacing = 0;
    angle = 0;
    outline.Clear();
}

void TOV_HATCHFILL::SetHatchArraySize(uint32_t count) {
    lines = std::vector<TOV_HATCHLINE>(count);
}

bool TOV_HATCHFILL::IterateColors(const udi::ColorEditor& edit) {
    return edit(background) &&
           std::ranges::all_of(lines, [&](TOV_HATCHLINE& line) { return line.IterateColors(edit); });
}
