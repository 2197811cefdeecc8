// A set of pixels, as bands of rows that have the same spans.
#pragma once

#include <span>
#include <vector>

#include "vekplatform/curve/path_view.h"

namespace vek::dc {

class Area {
public:
    struct Band {
        int32_t top;
        int32_t bottom;
        std::vector<int32_t> edges;  ///< Left and right of each span in turn, rising strictly; never none.
    };

    Area() = default;
    /// Empty unless the rectangle is in order.
    explicit Area(const tagRECT& rect);

    /// The inside of the path, as far as it lies within 2^17 pixels of the origin.
    static Area Inside(PathView path, int fillMode);
    /// By one of the RGN_ modes.
    static Area Combine(const Area& first, const Area& second, int mode);
    /// Moved by up to 2^24 pixels each way; larger distances are cut to that. What would pass the ends of the
    /// coordinates stops there, or is lost when nothing of it is left.
    Area Offset(int32_t dx, int32_t dy) const;

    std::span<const Band> bands() const { return m_bands; }
    /// The edges of the spans in one row.
    std::span<const int32_t> Row(int32_t y) const;
    /// All zero when it is empty.
    const tagRECT& box() const { return m_box; }
    /// NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int kind() const;

private:
    class Builder;

    /// Adds rows below those that are there.
    void Append(int32_t top, int32_t bottom, std::span<const int32_t> edges);

    std::vector<Band> m_bands;
    tagRECT m_box{};
};

}  // namespace vek::dc
