// The hatch fill: families of parallel lines over an optional background.
// `SaveIn` and `LoadFrom` behave as those of TOV_FILL.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekgfx/core/outline.h"
#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"

/// One family of lines. Lengths are in document units, before the hatch's scale.
struct VEKGFX_API TOV_HATCHLINE {
    void Clear();
    bool IterateColors(const udi::ColorEditor& edit) { return outline.IterateColors(edit); }

    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    tagPOINT origin{};
    int32_t stagger = 0;  ///< How far each line is shifted along itself against the one before.
    int32_t spacing = 0;
    int32_t angle = 0;  ///< Millionths of a degree.
    TOV_OUTLINE outline;
};

struct VEKGFX_API TOV_HATCHFILL {
    static constexpr uint32_t kOriginFollowsMatrix = 0x1;  ///< The fill matrix's translation moves the lines.
    static constexpr uint32_t kKeepMatrixAnchor = 0x2;     ///< The fill matrix is not moved to the box's corner.

    using Name = std::array<char16_t, 32>;

    void Clear() { *this = {}; }

    /// Replaces the lines by `count` new ones.
    void SetHatchArraySize(uint32_t count);

    /// The background, then each line's colour.
    bool IterateColors(const udi::ColorEditor& edit);

    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    CLR_COLORSPEC background;  ///< Invalid for none.
    CLR_SCREENSPEC screen;
    uint32_t flags = 0;
    double lengthScale = 1.0;
    double penWidthScale = 1.0;
    std::array<Name, 2> names{};  ///< The host's names for the hatch; stored, and not read.
    std::vector<TOV_HATCHLINE> lines;
};
