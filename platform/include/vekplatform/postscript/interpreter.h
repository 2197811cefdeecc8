// Runs a PostScript page and reports what it paints, as paths.
//
// The interpreter is Ghostscript ("gs" on the search path), in a process of its own that can neither reach the user's
// files nor start a command, and that is stopped when it passes its limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vekplatform/color/color_spec.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/export.h"

namespace vek::postscript {

/// The index of no clip.
inline constexpr int kUnclipped = -1;

struct Clip {
    VekCrv::Polycurve path;
    bool evenOdd = false;
    int outer = kUnclipped;  ///< The clip that this one narrows; it comes earlier in the list.
};

/// A round pen without dashes. Other pens arrive as the areas that they cover.
struct Pen {
    int32_t width = 0;
    int cap = 0;   ///< 0 butt, 1 round, 2 square.
    int join = 0;  ///< 0 miter, 1 round, 2 bevel.
    double miterLimit = 10;
};

/// One stroked or filled path. The subpaths of a filled one are closed.
struct Mark {
    VekCrv::Polycurve path;
    CLR_COLORSPEC color;
    std::optional<Pen> pen;
    bool evenOdd = false;
    int clip = kUnclipped;
};

/// Coordinates are document units from the left-bottom corner of the page. Text has become paths.
struct Page {
    std::vector<Clip> clips;
    std::vector<Mark> marks;
};

struct Limits {
    int milliseconds = 20'000;
    size_t outputBytes = size_t{64} << 20;
};

/// Nothing when the file cannot be read, the interpreter is missing, a limit is passed, or the page has an error.
/// Sampled images, shadings and pattern colours count as errors.
VEKPLATFORM_API std::optional<Page> Interpret(std::u16string_view path, const Limits& limits = {});

}  // namespace vek::postscript
