// One grid line of a table with collapsed borders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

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

private:
    /// Divides the segment that runs across `at`, if there is one.
    void SplitAt(int32_t at);

    std::map<int32_t, BorderSegment> m_segments;
};

/// The overhangs that one line asks of the lines which cross it, looked up in the order of those lines, so that a
/// whole table costs one walk along each of its lines.
class OverhangWalk {
public:
    explicit OverhangWalk(const BorderLine& line);

    /// The largest overhang that the segments which start or end exactly at `at` ask for. `at` is never smaller than
    /// at the call before.
    int32_t At(int32_t at);

private:
    struct Station {
        int32_t at;
        int32_t overhang;
    };

    std::vector<Station> m_stations;  ///< Ascending: the ends of the segments, where two meet as one.
    std::size_t m_next = 0;           ///< The first station that may still be asked for.
};

}  // namespace VekGfx::Table
