// The classic-metafile player's shapes: polygons, lines, rectangles, ellipses and arcs, built in logical units and
// sent as poly-curves in document units.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "import/metafile/wmf/player.h"
#include "render/outline/segment_clip.h"
#include "vekplatform/math/device_rect.h"

namespace VekGfx::wmf {

using namespace metafile;

namespace {

/// The record's points from parameter `first` on, `count` of them; false when they do not all lie in the record.
bool ReadPoints(const Record& record, size_t first, size_t count, std::vector<tagPOINT>& points) {
    // The points lie as 16-bit pairs with x first, whereas single parameters of these records come
    // y first.
    std::vector<POINTS> shorts;
    // A parameter is two bytes wide, so `first` = 1 starts right behind a single leading count
    // word. The bounds check of Array is what turns a count too large for the record into false.
    if (!record.Array(kMetaParameters + 2 * first, count, shorts))
        return false;
    points.resize(count);
    for (size_t i = 0; i < count; ++i)
        points[i] = {shorts[i].x, shorts[i].y};
    return true;
}

/// A box of four parameters stored bottom, right, top, left from `first` on.
tagRECT BoxAt(const Record& record, size_t first) {
    return {record.Param(first + 3), record.Param(first + 2), record.Param(first + 1), record.Param(first)};
}

}  // namespace

// The points are mapped in place, so the caller's buffer holds document units afterwards and has
// to be rebuilt before it is sent again. Mapping comes before RecordMaskShape because the mask
// figures are kept in document units.
uint32_t WMFPlayContext::SendShape(PathBuffer& shape, bool filled, bool maskable) {
    WMFPenToOutline();
    WMFBrushToFill();
    // This has to follow WMFBrushToFill, which would otherwise put the brush back into the fill of
    // an open figure.
    if (!filled)
        m_fill.SetType(TovFillType::None);
    WMFComputeMatrix().TransformPoints(shape.points);
    if (maskable && RecordMaskShape(shape))
        return kPlayed;
    return SendPolyCurve(m_port, shape.points, shape.types, &m_fill, &m_outline);
}

uint32_t WMFPlayContext::MoveTo(const Record& record) {
    // A move ends the pending figure. The next LineTo finds the buffer empty and starts from the
    // position set here, so separate strokes are never joined.
    const uint32_t result = WMFFlushPolyline();
    m_state.position = {record.Param(1), record.Param(0)};
    return result;
}

uint32_t WMFPlayContext::LineTo(const Record& record) {
    // The starting point is added only when a line follows, so a run of moves leaves nothing to
    // send.
    if (m_polyline.empty())
        m_polyline.Add(m_state.position, kNodeMove);
    tagPOINT point{record.Param(1), record.Param(0)};
    // In relative mode the parameters are an offset: from (100, 50), the parameters 5 and -20, y
    // first, lead to (80, 55). The sums saturate instead of wrapping.
    if (m_state.relAbs == 2)
        point = {SaturatedSum(m_state.position.x, point.x), SaturatedSum(m_state.position.y, point.y)};
    m_polyline.Add(point, kNodeLine);
    // The position is kept apart from the figure, so a line that comes after a flush still starts
    // where the last one ended.
    m_state.position = point;
    return kPlayed;
}

uint32_t WMFPlayContext::WMFFlushPolyline() {
    // Fewer than two points make no segment.
    if (m_polyline.size() < 2) {
        m_polyline.Clear();
        return kPlayed;
    }
    if (m_polyline.size() == 2 && m_clipPending) {
        // A lone segment is cut to the clip rectangle, which stays pending for what follows.
        tagPOINT corners[] = {{m_pendingClip.left, m_pendingClip.top}, {m_pendingClip.right, m_pendingClip.bottom}};
        WMFComputeMatrix().TransformPoints(corners);
        // The mapping may mirror an axis and so swap the corners; the minimum and maximum put them
        // back in order for the clipping.
        const tagRECT box{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                          std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
        WMFPenToOutline();
        m_fill.Clear();
        m_fill.SetType(TovFillType::None);
        WMFComputeMatrix().TransformPoints(m_polyline.points);
        // Segment and box are both in document units by now. A segment wholly outside is dropped
        // without a call to the port, and that counts as played.
        const bool inside = ClipSegmentToRect(m_polyline.points[0], m_polyline.points[1], box);
        if (inside)
            NoteFailure(SendPolyCurve(m_port, m_polyline.points, m_polyline.types, &m_fill, &m_outline));
        m_polyline.Clear();
        return kPlayed;
    }
    // The clip has to become a region before the shape goes out, or the shape would be drawn
    // unclipped. A figure of two points gets here only when no clip is pending.
    if (m_polyline.size() > 2)
        WMFApplyPendingClip(kClipModeReplace);
    // A refusal is noted, not returned, so the flush reports kPlayed on every path and the play
    // goes on.
    NoteFailure(SendShape(m_polyline, false));
    m_polyline.Clear();
    return kPlayed;
}

uint32_t WMFPlayContext::DrawPoly(const Record& record, bool closed) {
    const int32_t count = record.Param(0);
    if (count < 0)
        return kBadInput;
    // Leaving here keeps front() and back() below from touching an empty buffer.
    if (count == 0)
        return kPlayed;
    m_shape.Clear();
    if (!ReadPoints(record, 1, static_cast<size_t>(count), m_shape.points))
        return kBadInput;
    m_shape.types.assign(m_shape.points.size(), kNodeLine);
    m_shape.types.front() = kNodeMove;
    if (closed) {
        // The outline is closed by repeating the first point, unless the file has done so: (0,0),
        // (10,0), (10,10) gains a fourth point (0,0), while a figure that already ends at its
        // start gets no duplicate.
        const tagPOINT first = m_shape.points.front();
        const tagPOINT last = m_shape.points.back();
        if (first.x != last.x || first.y != last.y)
            m_shape.Add(first, kNodeLine);
        CloseSubpaths(m_shape);
    }
    // `closed` also decides the filling and the masking: an open polyline is neither filled nor
    // kept as a mask figure.
    NoteFailure(SendShape(m_shape, closed, closed));
    return kPlayed;
}

uint32_t WMFPlayContext::DrawPolyPolygon(const Record& record) {
    const int32_t polygons = record.Param(0);
    if (polygons < 0)
        return kBadInput;
    std::vector<uint16_t> counts;
    // Behind the number of polygons comes one point count for each, then the points of all of them
    // back to back. With counts 3 and 4 the points start at parameter 3 and there are 7 of them.
    if (!record.Array(kMetaParameters + 2, static_cast<size_t>(polygons), counts))
        return kBadInput;
    uint64_t total = 0;
    for (uint16_t count : counts)
        total += count;
    if (polygons == 0 || total == 0)
        return kPlayed;
    std::vector<tagPOINT> points;
    if (!ReadPoints(record, 1 + static_cast<size_t>(polygons), static_cast<size_t>(total), points))
        return kBadInput;
    m_shape.Clear();
    size_t next = 0;
    for (uint16_t count : counts) {
        // Each polygon opens with a move: for counts 3 and 4 these are points 0 and 3. A count of
        // 0 adds no node.
        for (size_t i = 0; i < count; ++i)
            m_shape.Add(points[next + i], i == 0 ? kNodeMove : kNodeLine);
        next += count;
    }
    CloseSubpaths(m_shape);
    // All polygons go out as one shape in a single call, so they share one fill.
    NoteFailure(SendShape(m_shape, true, true));
    return kPlayed;
}

uint32_t WMFPlayContext::WMFDrawRectangle(const Record& record) {
    const tagRECT box = BoxAt(record, 0);
    m_shape.Clear();
    m_shape.Add({box.left, box.bottom}, kNodeMoveClosed);
    m_shape.Add({box.left, box.top}, kNodeLine);
    m_shape.Add({box.right, box.top}, kNodeLine);
    m_shape.Add({box.right, box.bottom}, kNodeLine);
    m_shape.Add({box.left, box.bottom}, kNodeLineClosed);
    // A rectangle is not offered as a mask figure, so SendShape sends it even while a mask is
    // being collected.
    NoteFailure(SendShape(m_shape, true));
    return kPlayed;
}

uint32_t WMFPlayContext::PatBlt(const Record& record) {
    constexpr uint32_t kWhiteness = 0x00FF0062;
    constexpr uint32_t kBlackness = 0x00000042;
    constexpr uint32_t kPatternCopy = 0x00F00021;
    // The operation takes up the first two words, which puts the box at parameters 2 to 5.
    // Operations other than these three are passed over as played.
    const uint32_t operation = record.Param32(0);
    if (operation != kWhiteness && operation != kBlackness && operation != kPatternCopy)
        return kPlayed;
    const int32_t height = record.Param(2), width = record.Param(3), y = record.Param(4), x = record.Param(5);
    m_shape.Clear();
    m_shape.Add({x, y + height}, kNodeMoveClosed);
    m_shape.Add({x, y}, kNodeLine);
    m_shape.Add({x + width, y}, kNodeLine);
    m_shape.Add({x + width, y + height}, kNodeLine);
    m_shape.Add({x, y + height}, kNodeLineClosed);
    // SendShape would load pen and brush again and undo the changes below, so the steps are done
    // here: first the state, then the outline switched off and the colour replaced.
    WMFPenToOutline();
    WMFBrushToFill();
    m_outline.type = kOutlineNone;
    if (operation != kPatternCopy && m_fill.GetType() == TovFillType::Uniform)
        m_fill.GetUniform().color =
            operation == kWhiteness ? CLR_COLORSPEC::MakeRGB(255, 255, 255) : CLR_COLORSPEC::MakeRGB(0, 0, 0);
    WMFComputeMatrix().TransformPoints(m_shape.points);
    NoteFailure(SendPolyCurve(m_port, m_shape.points, m_shape.types, &m_fill, &m_outline));
    return kPlayed;
}

uint32_t WMFPlayContext::DrawRoundRect(const Record& record) {
    // The corner size comes first in the record, y before x, and pushes the box to parameter 2.
    MakeRoundRect(m_shape, BoxAt(record, 2), record.Param(1), record.Param(0));
    NoteFailure(SendShape(m_shape, true, true));
    return kPlayed;
}

uint32_t WMFPlayContext::DrawEllipse(const Record& record) {
    PathBuffer arc;
    MakeArc(arc, OrderedRect(BoxAt(record, 0)), 0, kFullTurn);
    // The ellipse without the centre points of the arc.
    m_shape.Clear();
    // MakeArc puts the centre at both ends of its buffer. Without those two nodes the curve's own
    // ends become the ends of the figure, and they need the closed marks set below.
    for (size_t i = 1; i + 1 < arc.size(); ++i)
        m_shape.Add(arc.points[i], arc.types[i]);
    m_shape.types.front() = Closed(m_shape.types.front());
    m_shape.types.back() = Closed(m_shape.types.back());
    return SendShape(m_shape, true, true);
}

uint32_t WMFPlayContext::DrawArc(const Record& record) {
    const tagRECT box = BoxAt(record, 4);
    const tagPOINT start{record.Param(3), record.Param(2)};
    const tagPOINT end{record.Param(1), record.Param(0)};
    // Widening to 64 bits keeps the differences and sums of the corners from overflowing.
    const int64_t w = std::abs(int64_t{box.right} - box.left);
    const int64_t h = std::abs(int64_t{box.bottom} - box.top);
    // A flat box has no arc, and a height of 0 would divide by zero in angleOf.
    if (w == 0 || h == 0)
        return kPlayed;
    const int64_t cx = (int64_t{box.right} + box.left) / 2;
    const int64_t cy = (int64_t{box.bottom} + box.top) / 2;
    // The angle is taken on the circle that the ellipse becomes when y is stretched by w / h. In a
    // box 200 by 100, a point 50 right of and 25 below the centre gives dy = 50 and so 45 degrees,
    // not the 27 of the raw offsets. The result is in millionths of a degree.
    const auto angleOf = [&](tagPOINT p) {
        const double dy = static_cast<double>(p.y - cy) * static_cast<double>(w) / static_cast<double>(h);
        return static_cast<int64_t>(
            std::trunc(180000000.0 * std::atan2(dy, static_cast<double>(p.x - cx)) / std::numbers::pi));
    };
    // With y down these angles grow clockwise, while the platform draws arcs counter-clockwise
    // from start to end; hence the end goes in first.
    MakeArc(m_shape, OrderedRect(box), angleOf(end), angleOf(start));
    bool filled = true;
    if (record.type == META_ARC) {
        filled = false;
    } else if (record.type == META_PIE) {
        // The first curve point becomes a line from the centre, and the last node a line back to
        // it, which gives the two straight sides of the pie.
        m_shape.types[1] = kNodeLine;
        m_shape.types.back() = kNodeLineClosed;
        m_shape.types.front() = Closed(m_shape.types.front());
    } else {
        // For the chord the trailing centre is overwritten with the first curve point, so the
        // closing line runs straight from one end of the arc to the other.
        m_shape.points.back() = m_shape.points[1];
        m_shape.types.back() = kNodeLineClosed;
        m_shape.types.front() = Closed(m_shape.types.front());
    }
    return SendShape(m_shape, filled);
}

}  // namespace VekGfx::wmf
