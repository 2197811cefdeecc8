// One grid line of a table with collapsed borders.
#pragma once

#include <cstdint>
#include <map>

struct TOV_OUTLINE;

namespace VekGfx::Table {

/// How far a border that ends at `crossing` must reach to fill the corner: half its width, but 0 for a hairline.
int32_t Overhang(const TOV_OUTLINE* crossing);

struct BorderSegment {
    int32_t end;
    const TOV_OUTLINE* outline;  ///< Borrowed, and never null.
};

class BorderLine {
public:
    /// By their starts. They do not overlap, and there are gaps where no border is.
    const std::map<int32_t, BorderSegment>& Segments() const { return m_segments; }

    /// Where the new border meets older ones, the stronger stays. A null outline only divides them.
    void AddBorderSegment(int32_t start, int32_t end, const TOV_OUTLINE* outline);
    /// The largest overhang that the segments which start or end exactly at `at` ask for.
    int32_t OverhangAt(int32_t at) const;

private:
    /// Divides the segment that runs across `at`, if there is one.
    void SplitAt(int32_t at);

    std::map<int32_t, BorderSegment> m_segments;
};

}  // namespace VekGfx::Table
