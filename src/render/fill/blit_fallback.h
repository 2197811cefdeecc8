// Stretching for printer drivers that refuse large or odd blits.
#pragma once

#include <cstdint>

struct __CGIDC;

namespace VekGfx {

/// One side of a blit, in the units of its context. A negative extent mirrors.
struct BlitArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const BlitArea&, const BlitArea&) = default;
};

/// Stretches one row of `source` onto `to`. A blit that is refused is tried again with only the source pixels that
/// show, and then in quadrants. The mappings of both contexts are left as they were.
bool StretchBltOneRow(__CGIDC* dc, const BlitArea& to, __CGIDC* source, int32_t sourceX, int32_t sourceY,
                      int32_t sourceWidth, uint32_t operation);

/// Blits the four quarters, and splits again those that are refused. Stops, with false, at one that cannot be split.
bool StretchBltQuadrants(__CGIDC* dc, const BlitArea& to, const __CGIDC* source, const BlitArea& from,
                         uint32_t operation);

}  // namespace VekGfx
