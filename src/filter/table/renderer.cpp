/*
 * Brackets a table and its cells with groups, clips and transforms on the port, draws backgrounds
 * when a box begins and borders when it ends. Each begin keeps a copy of what the matching end
 * needs, for one table and one cell at a time, so cells have to begin and end one after another
 * inside their table. With separated borders each box draws its own. With collapsed ones the sides
 * are only noted, then merged per grid line and drawn at the end of the table.
 */
#include "filter/table/renderer.h"

#include <unordered_map>

#include "port/brackets.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/region.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/shapes.h"

namespace VekGfx::Table {
namespace {

/// Tells the ports below that what follows stands for `message`.
ScopedExpansion Expanding(IUDI& port, UDIMSG_TYPE message) {
    return {port, {message}, CloseIf::Always};
}

int32_t Moved(int32_t station, int32_t by) {
    // The sum is formed in double, where two 32-bit values cannot overflow.
    return vek::Round(static_cast<double>(station) + by);
}

/// Adds a station before the first and one after the last, where the line has to overhang.
void Extend(std::vector<int32_t>& stations, int32_t before, int32_t after) {
    // The stations must ascend for this to lengthen the line at both ends: 0 and 100 with 5 before
    // and 3 after become -5, 0, 100 and 103.
    if (before != 0)
        stations.insert(stations.begin(), Moved(stations.front(), -before));
    if (after != 0)
        stations.push_back(Moved(stations.back(), after));
}

bool AreSame(const TOV_OUTLINE* a, const TOV_OUTLINE* b) {
    // Outlines are compared by content, and a missing one equals nothing, not even another missing
    // one.
    return a && b && (a == b || *a == *b);
}

}  // namespace

std::size_t Renderer::OutlineHash::operator()(const TOV_OUTLINE& outline) const {
    // Each of these takes part, byte for byte, in the comparison of outlines.
    std::size_t hash = 0;
    // The dashes are left out, so outlines that differ only there share a hash and are told apart
    // by the comparison in the set.
    const auto mix = [&hash](auto value) { hash = (hash ^ static_cast<std::size_t>(value)) * 0x100000001b3u; };
    mix(outline.type);
    mix(static_cast<int>(outline.cap));
    mix(static_cast<int>(outline.join));
    mix(static_cast<int>(outline.strokePosition));
    mix(outline.width);
    mix(outline.stretch);
    mix(outline.nibAngle);
    mix(static_cast<int>(outline.color.GetType()));
    for (const uint8_t byte : outline.color.GetValue())
        mix(byte);
    return hash;
}

Renderer::Box Renderer::Keep(const udi::TableBox& box) {
    const auto keep = [this](const TOV_OUTLINE* outline) -> const TOV_OUTLINE* {
        if (!outline)
            return nullptr;
        TOV_OUTLINE copy = *outline;
        // The copy outlives the call, so it must not keep pointers to the caller's arrowheads.
        copy.startArrowhead = copy.endArrowhead = nullptr;
        // A table has few kinds of border, and would otherwise hold megabytes of them, between which its lines lie.
        return &*m_outlines.insert(std::move(copy)).first;
    };
    // The borders point to elements of the set, which stay where they are when it grows. Of the
    // matrix only its presence matters later, to decide whether a transform has to be restored.
    return {keep(box.leftBorder), keep(box.topBorder), keep(box.rightBorder), keep(box.bottomBorder),
            box.bounds,           box.frame,           box.matrix != nullptr};
}

void Renderer::DrawCellBackground(const udi::TableBox& box) {
    if (!box.background)
        return;
    DISPATTRIB bundle(box.background, nullptr);
    // The payload takes pointers to rectangles that may be changed, so it gets copies and not
    // those of the constant box.
    tagRECT frame = box.frame, bounds = box.bounds;
    Send(m_port, UDI_POLYCURVE(&bundle, VekCrv::BuildRectangle(frame), &frame, &bounds));
}

void Renderer::DrawBorderLine(bool vertical, int32_t position, std::span<const int32_t> stations,
                              const TOV_OUTLINE& outline, tagRECT bounds) {
    std::vector<tagPOINT> points;
    for (const int32_t station : stations)
        points.push_back(vertical ? tagPOINT{position, station} : tagPOINT{station, position});
    std::vector<NODETYPE> types(points.size(), vek::kLineNode | vek::kNodeEnabled);
    // The first node opens the figure and the others are joined to it by lines, so `stations` must
    // not be empty.
    types.front() = vek::kOpenStartNode | vek::kNodeEnabled;
    DISPATTRIB bundle(nullptr, &outline);
    Send(m_port, UDI_POLYCURVE(&bundle, vek::PathView(points, types), &bounds));
}

void Renderer::BeginTable(const UDI_TABLE& table) {
    m_table = Keep(table);
    const ScopedExpansion expansion = Expanding(m_port, UDIMSG_BEGINTABLE);
    Send<UDIMSG_BEGINGROUP>(m_port);
    // The transform comes before the background, which is therefore drawn in the table's own
    // coordinates.
    if (table.matrix)
        Send<UDIMSG_ADDGLOBALTRANSFO>(m_port, table.matrix);
    DrawCellBackground(table);
}

void Renderer::EndTable() {
    const ScopedExpansion expansion = Expanding(m_port, UDIMSG_ENDTABLE);
    if (m_table.transformed)
        Send<UDIMSG_RESTORELASTGLOBALTRANSFO>(m_port);
    Send<UDIMSG_ENDGROUP>(m_port);
}

void Renderer::BeginCell(const UDI_TABLECELL& cell) {
    m_cell = Keep(cell);
    m_inCell = true;
    const ScopedExpansion expansion = Expanding(m_port, UDIMSG_BEGINTABLECELL);
    Send<UDIMSG_BEGINGROUP>(m_port);
    // Unlike in `BeginTable`, the background and the clip come before the matrix, so the cell's
    // transform affects only its content.
    DrawCellBackground(cell);
    const VekCrv::RectanglePath frame = VekCrv::BuildRectangle(cell.frame);
    PushClip(m_port, UDIRGN::OverPath(frame), kClipModeIntersect);
    if (cell.matrix)
        Send<UDIMSG_ADDGLOBALTRANSFO>(m_port, cell.matrix);
}

void Renderer::EndCell() {
    m_inCell = false;
    const ScopedExpansion expansion = Expanding(m_port, UDIMSG_ENDTABLECELL);
    // What `BeginCell` opened is closed in reverse order: transform, clip, group. A restore
    // without a matrix would take away the table's transform or one from outside.
    if (m_cell.transformed)
        Send<UDIMSG_RESTORELASTGLOBALTRANSFO>(m_port);
    Send<UDIMSG_REMOVELASTCLIPPINGREGION>(m_port);
    Send<UDIMSG_ENDGROUP>(m_port);
}

void SeparatedRenderer::EndTable() {
    {
        const ScopedExpansion expansion = Expanding(m_port, UDIMSG_ENDTABLE);
        // The border is drawn while the table's group and transform are still open. The block
        // closes this expansion before the base class opens its own.
        DrawSeparatedBorder(m_table);
    }
    Renderer::EndTable();
}

void SeparatedRenderer::EndCell() {
    // The cell is closed first, because its clip to the frame would cut off whatever part of the
    // border lies outside it, and its transform would move the border.
    Renderer::EndCell();
    const ScopedExpansion expansion = Expanding(m_port, UDIMSG_ENDTABLECELL);
    DrawSeparatedBorder(m_cell);
}

void SeparatedRenderer::DrawSeparatedBorder(const Box& box) {
    const tagRECT& frame = box.frame;
    // Four equal sides are drawn as one closed rectangle, whose corners are joined by the outline
    // itself and need no overhang.
    if (TOVOutlineDraws(box.top) && AreSame(box.top, box.bottom) && AreSame(box.top, box.left) &&
        AreSame(box.top, box.right)) {
        DISPATTRIB bundle(nullptr, box.top);
        tagRECT bounds = box.bounds;
        Send(m_port, UDI_POLYCURVE(&bundle, VekCrv::BuildRectangle(frame), &bounds));
        return;
    }

    std::vector<int32_t> up{frame.bottom, frame.top}, across{frame.left, frame.right};
    // Each side reaches over the corners by half the width of the borders it meets. If the left
    // border asks for 5 and the right for 10, a top from 0 to 100 runs from -5 to 110.
    Extend(up, Overhang(box.bottom), Overhang(box.top));
    Extend(across, Overhang(box.left), Overhang(box.right));
    const auto drawSide = [&](bool vertical, int32_t position, const TOV_OUTLINE* outline) {
        if (TOVOutlineDraws(outline))
            DrawBorderLine(vertical, position, vertical ? up : across, *outline, box.bounds);
    };
    drawSide(true, frame.left, box.left);
    drawSide(true, frame.right, box.right);
    drawSide(false, frame.top, box.top);
    drawSide(false, frame.bottom, box.bottom);
}

void CollapsedRenderer::EndTable() {
    // The table's own border is recorded after those of the cells, so on a tie the cell's border
    // stays.
    Record(m_table);
    const Lines horizontal = BuildLines(m_horizontal);
    const Lines vertical = BuildLines(m_vertical);
    {
        const ScopedExpansion expansion = Expanding(m_port, UDIMSG_ENDTABLE);
        // Both directions need the finished lines of the other for their overhangs, so all are
        // built before any is drawn. The horizontal ones come last and lie on top where they
        // cross.
        DrawLines(true, vertical, horizontal);
        DrawLines(false, horizontal, vertical);
    }
    Renderer::EndTable();
}

void CollapsedRenderer::EndCell() {
    Renderer::EndCell();
    Record(m_cell);
}

void CollapsedRenderer::Record(const Box& box) {
    const tagRECT& frame = box.frame;
    // Neighbours meet under one key: a cell that ends at x = 100 and one that starts there both
    // add a side to `m_vertical[100]`. Null borders are recorded too, as they divide the line.
    m_horizontal[frame.top].push_back({frame.left, frame.right, box.top});
    m_horizontal[frame.bottom].push_back({frame.left, frame.right, box.bottom});
    // Vertical sides run from bottom to top because y grows upwards, and a side whose start is not
    // below its end would be ignored.
    m_vertical[frame.left].push_back({frame.bottom, frame.top, box.left});
    m_vertical[frame.right].push_back({frame.bottom, frame.top, box.right});
}

CollapsedRenderer::Lines CollapsedRenderer::BuildLines(Sides& sides) {
    Lines lines;
    for (auto& [position, onLine] : sides) {
        // The positions come in ascending order, so the end is the right hint for each new line.
        BorderLine& line = lines.try_emplace(lines.end(), position)->second;
        for (const Side& side : onLine)
            line.AddBorderSegment(side.start, side.end, side.outline);
        // Swapping with an empty vector frees the memory at once, which `clear` would not, so
        // sides and lines are not all held together.
        std::vector<Side>().swap(onLine);
    }
    sides.clear();
    return lines;
}

void CollapsedRenderer::DrawLines(bool vertical, const Lines& lines, const Lines& crossingLines) {
    // The lines are drawn in the order of their positions, which is the order in which each crossing line is asked.
    std::unordered_map<int32_t, OverhangWalk> crossing;
    for (const auto& [position, line] : crossingLines)
        crossing.try_emplace(position, line);
    const auto overhang = [&](int32_t position, int32_t station) {
        const auto line = crossing.find(station);
        // A station on no crossing line needs no overhang. Otherwise the walk along the crossing
        // line is asked at the position of the line being drawn.
        return line != crossing.end() ? line->second.At(position) : 0;
    };

    for (const auto& [position, line] : lines) {
        // Segments that join and look alike make one line, so that their dashes run on.
        const auto end = line.Segments().end();
        for (auto next = line.Segments().begin(); next != end;) {
            const TOV_OUTLINE* outline = next->second.outline;
            std::vector<int32_t> stations{next->first};
            // Equal segments 0 to 40 and 40 to 90 give the stations 0, 40 and 90 of one line. A
            // gap or another outline at 40 ends it there, and the outer loop goes on from that
            // segment.
            for (; next != end && next->first == stations.back() && AreSame(next->second.outline, outline); ++next)
                stations.push_back(next->second.end);
            // Both overhangs are worked out before `Extend` changes the stations, so they belong
            // to the true ends of the run.
            Extend(stations, overhang(position, stations.front()), overhang(position, stations.back()));
            DrawBorderLine(vertical, position, stations, *outline, m_table.bounds);
        }
    }
}

}  // namespace VekGfx::Table
