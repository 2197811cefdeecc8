/*
 * Merges the borders that fall on one grid line into segments that do not overlap, and works out
 * how far crossing lines must reach over it. A line has to be complete before a walk is made from
 * it, because the walk copies the ends of its segments and does not see later ones.
 */
#include "filter/table/border_line.h"

#include <algorithm>

#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"

namespace VekGfx::Table {
namespace {

/// An outline that draws nothing hides any other. Then the wider wins, then the solid, then the longer dash.
bool Beats(const TOV_OUTLINE& newer, const TOV_OUTLINE& older) {
    // If the older one draws, the newer is the one that draws nothing, and it wins. If the older
    // draws nothing it stays, whatever the newer is.
    if (!TOVOutlineDraws(&older) || !TOVOutlineDraws(&newer))
        return TOVOutlineDraws(&older);
    if (newer.width != older.width)
        return newer.width > older.width;
    // On a tie the older outline stays, here for two solid ones and below for equal first dashes.
    if (older.IsType(kOutlineSolid) || newer.IsType(kOutlineSolid))
        return !older.IsType(kOutlineSolid);
    return older.IsDotDashLine() && newer.IsDotDashLine() && older.dashes.lengths[0] < newer.dashes.lengths[0];
}

}  // namespace

int32_t Overhang(const TOV_OUTLINE* crossing) {
    return TOVOutlineDraws(crossing) && crossing->width > kHairlineWidth ? crossing->width / 2 : 0;
}

void BorderLine::SplitAt(int32_t at) {
    const auto after = m_segments.lower_bound(at);
    if (after == m_segments.begin())
        return;
    BorderSegment& before = std::prev(after)->second;
    if (before.end > at) {
        // The copy is made before the end is moved, so it keeps the old end: 0 to 100 divided at
        // 40 becomes 0 to 40 and 40 to 100.
        m_segments.emplace_hint(after, at, before);
        before.end = at;
    }
}

void BorderLine::AddBorderSegment(int32_t start, int32_t end, const TOV_OUTLINE* outline) {
    if (start >= end)
        return;
    // After both cuts each older segment lies wholly inside or wholly outside the new range, so
    // the loop can change outlines without touching ends.
    SplitAt(start);
    SplitAt(end);
    if (!outline)
        return;

    // Gaps are filled and older segments contested in turn. With 20 to 50 present, adding 0 to 100
    // inserts 0 to 20, compares on 20 to 50, and inserts 50 to 100.
    for (auto next = m_segments.lower_bound(start); start < end; start = next++->second.end) {
        if (next == m_segments.end() || next->first > start) {
            const int32_t gapEnd = next == m_segments.end() ? end : std::min(end, next->first);
            next = m_segments.emplace_hint(next, start, BorderSegment{gapEnd, outline});
        } else if (Beats(*outline, *next->second.outline)) {
            next->second.outline = outline;
        }
    }
}

OverhangWalk::OverhangWalk(const BorderLine& line) {
    m_stations.reserve(line.Segments().size() * 2);
    const auto add = [this](int32_t at, int32_t overhang) {
        // Overhangs of 10 on 0 to 40 and 15 on 40 to 90 give the stations 0, 40 and 90 with 10, 15
        // and 15.
        if (!m_stations.empty() && m_stations.back().at == at)
            m_stations.back().overhang = std::max(m_stations.back().overhang, overhang);
        else
            m_stations.push_back({at, overhang});
    };
    for (const auto& [start, segment] : line.Segments()) {
        const int32_t overhang = Overhang(segment.outline);
        add(start, overhang);
        add(segment.end, overhang);
    }
}

int32_t OverhangWalk::At(int32_t at) {
    // It stops at a match without passing it, so the same position may be asked for repeatedly. A
    // position inside a segment gets 0.
    while (m_next < m_stations.size() && m_stations[m_next].at < at)
        ++m_next;
    return m_next < m_stations.size() && m_stations[m_next].at == at ? m_stations[m_next].overhang : 0;
}

}  // namespace VekGfx::Table
