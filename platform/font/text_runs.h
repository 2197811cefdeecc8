// Dividing a line into the runs that a shaper can take: each of one script and one direction.
#pragma once

#include <hb.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace vek::font {

struct TextRun {
    bool IsRightToLeft() const { return level % 2 != 0; }

    size_t start = 0;
    size_t length = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    int level = 0;  ///< How deep the run lies in changes of direction.
};

/// The runs in the order in which they stand from left to right.
std::vector<TextRun> SplitIntoVisualRuns(std::u16string_view text);

}  // namespace vek::font
