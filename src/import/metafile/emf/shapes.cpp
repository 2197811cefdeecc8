// The enhanced-metafile player's lines, polygons, curves, rectangles, ellipses and arcs, its figures of moves and
// lines, and its paths.
//
// Single shapes are built apart from the path and the open figure, so that neither is disturbed by them. Points are
// mapped to document units as they are sent; inside a path they wait in logical units.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "import/metafile/emf/player.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rounding.h"

namespace VekGfx::emf {

using namespace metafile;

namespace {

// The variable part of a record starts at these offsets: the points follow the first header
// directly, while after the second come the counts and then the points. The 16-bit records are
// read with the same headers.
constexpr size_t kPolyHeaderSize = sizeof(EMRPOLYLINE);
constexpr size_t kPolyPolyHeaderSize = sizeof(EMRPOLYPOLYLINE);

bool IsBezier(uint32_t type) {
    return type == EMR_POLYBEZIER || type == EMR_POLYBEZIER16 || type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16;
}

bool IsPolygon(uint32_t type) {
    return type == EMR_POLYGON || type == EMR_POLYGON16 || type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
}

bool HasShortPoints(uint32_t type) {
    // The range test works because the 16-bit poly records are numbered without a gap between
    // these two.
    return type >= EMR_POLYBEZIER16 && type <= EMR_POLYPOLYGON16;
}

/// The record's points, 32-bit or 16-bit, from `offset`; false when they do not all lie in the record.
bool ReadPoints(const Record& record, size_t offset, size_t count, std::vector<tagPOINT>& points) {
    if (!HasShortPoints(record.type))
        return record.Array(offset, count, points);
    // Short points are widened, so callers handle one point type whatever the record. A count that
    // runs past the record fails before the result is resized.
    std::vector<POINTS> shorts;
    if (!record.Array(offset, count, shorts))
        return false;
    points.resize(count);
    for (size_t i = 0; i < count; ++i)
        points[i] = {shorts[i].x, shorts[i].y};
    return true;
}

}  // namespace

uint32_t Player::SendShape(PathBuffer& shape, bool filled, bool endsShape, bool stroked) {
    // Outline and fill are made afresh from the current state for each shape. The fill is switched
    // off only after MakeFill, which would otherwise set it again.
    MakeOutline();
    MakeFill();
    if (!filled)
        m_fill.SetType(TovFillType::None);
    const uint32_t result = SendMapped(shape, stroked ? &m_outline : nullptr);
    // The flag is cleared after SendMapped, which still reads it. Open figures and paths pass
    // false and leave it standing.
    if (endsShape)
        m_state.clipNextShape = false;
    return result;
}

uint32_t Player::SendMapped(PathBuffer& shape, const TOV_OUTLINE* outline) {
    // A shape of no points sends nothing, not even as the clip that the next shape is to become.
    if (shape.empty())
        return kPlayed;
    // A shape that is to be the next clip is pushed instead of drawn, so the fill and outline go
    // unused.
    if (m_state.clipNextShape)
        return MapAndPushClip(shape);
    // The points are mapped in place, so afterwards the buffer is in document units. It must be
    // cleared or rebuilt before it is used again, or the mapping would apply twice.
    Mapping().TransformPoints(shape.points);
    return SendPolyCurve(m_port, shape.points, shape.types, &m_fill, outline);
}

// Builds one figure, which inside a path joins m_path and otherwise is sent at once. A Bézier
// record carries its own start point, so complete curves have 3n + 1 points: of 9 points 7 stay,
// the start and two segments. The record is read before the mask is asked, so a malformed one
// fails in either case.
uint32_t Player::DrawPoly(const Record& record) {
    EMRPOLYLINE poly{};
    std::vector<tagPOINT> points;
    if (!record.Read(poly) || !ReadPoints(record, kPolyHeaderSize, poly.cptl, points))
        return kBadInput;
    if (MaskSkipsShapes())
        return kPlayed;
    // A curve whose count leaves a last segment incomplete loses that segment.
    if (IsBezier(record.type) && !points.empty())
        points.resize(points.size() - (points.size() - 1) % 3);
    if (points.empty())
        return kPlayed;

    PathBuffer& target = m_inPath ? m_path : m_shape;
    if (!m_inPath)
        m_shape.Clear();
    // A path may already hold subpaths, so this figure starts at s and not at 0.
    const size_t s = target.size();
    for (size_t j = 0; j < points.size(); ++j) {
        // In a curve, indices 3, 6 and so on end a segment and the two before each are controls.
        // Index 0 gets a provisional type that becomes a move below.
        const NODETYPE type = !IsBezier(record.type) ? kNodeLine : j % 3 == 0 ? kNodeCurve : kNodeControl;
        target.Add(points[j], type);
    }
    target.types[s] = kNodeMove;

    if (!IsPolygon(record.type))
        return m_inPath ? kPlayed : SendShape(m_shape, false, true);

    // The start is repeated only when the last point differs from it, so a polygon that already
    // returns there gets no line of zero length. First and last node both carry the closed mark.
    if (target.points.back() != target.points[s])
        target.Add(target.points[s], kNodeLine);
    target.types[s] = Closed(target.types[s]);
    target.types.back() = Closed(target.types.back());
    if (m_inPath)
        return kPlayed;
    if (MaskTakesShape())
        return MapAndPushClip(m_shape);
    return SendShape(m_shape, true, true);
}

uint32_t Player::DrawPolyPoly(const Record& record) {
    EMRPOLYPOLYLINE poly{};
    std::vector<uint32_t> counts;
    std::vector<tagPOINT> points;
    // The points lie behind the counts, which take four bytes each: with 3 figures they start 12
    // bytes after the header. The product is formed as size_t so that a large count does not wrap
    // in 32 bits.
    if (!record.Read(poly) || !record.Array(kPolyPolyHeaderSize, poly.nPolys, counts) ||
        !ReadPoints(record, kPolyPolyHeaderSize + 4 * size_t{poly.nPolys}, poly.cptl, points))
        return kBadInput;
    if (MaskSkipsShapes() || points.empty())
        return kPlayed;

    // A shape that the mask takes is pushed as a clip at once, so even inside a path it is built
    // apart and does not join the path.
    PathBuffer& target = m_inPath && !MaskTakesShape() ? m_path : m_shape;
    if (&target == &m_shape)
        m_shape.Clear();
    const bool closed = record.type != EMR_POLYPOLYLINE && record.type != EMR_POLYPOLYLINE16;
    size_t next = 0;
    for (const uint32_t count : counts) {
        // As next does not exceed the size, the subtraction cannot wrap. A count larger than what
        // is left is bad input.
        if (count > points.size() - next)
            return kBadInput;
        // An empty figure must be skipped, because first would then point past the nodes that
        // exist.
        if (count == 0)
            continue;
        const size_t first = target.size();
        for (size_t j = 0; j < count; ++j)
            target.Add(points[next + j], j == 0 ? kNodeMove : kNodeLine);
        next += count;
        // Closing is by the marks alone; unlike in DrawPoly, no closing point is added. A figure
        // of one point has both marks on the same node.
        if (closed) {
            target.types[first] = Closed(target.types[first]);
            target.types.back() = Closed(target.types.back());
        }
    }
    if (MaskTakesShape())
        return MapAndPushClip(m_shape);
    if (m_inPath)
        return kPlayed;
    // Lines are drawn with the pen alone, however many there are.
    return SendShape(m_shape, closed, true);
}

uint32_t Player::DrawRectangleRecord(const Record& record) {
    EMRRECT rect{};
    if (!record.Read(rect))
        return kBadInput;
    if (MaskSkipsShapes())
        return kPlayed;
    const tagRECT& r = rect.rect;
    // In a path the rectangle waits as five plain nodes without closed marks. DrawPath closes the
    // subpaths if it fills them.
    if (m_inPath) {
        m_path.Add({r.left, r.top}, kNodeMove);
        m_path.Add({r.right, r.top}, kNodeLine);
        m_path.Add({r.right, r.bottom}, kNodeLine);
        m_path.Add({r.left, r.bottom}, kNodeLine);
        m_path.Add({r.left, r.top}, kNodeLine);
        return kPlayed;
    }
    return DrawRectangle(r, true);
}

// Without an outline the fill already in m_fill is used, which is why this way goes round
// SendShape and its MakeFill.
uint32_t Player::DrawRectangle(const tagRECT& r, bool withOutline) {
    m_shape.Clear();
    m_shape.Add({r.left, r.bottom}, kNodeMoveClosed);
    m_shape.Add({r.left, r.top}, kNodeLine);
    m_shape.Add({r.right, r.top}, kNodeLine);
    m_shape.Add({r.right, r.bottom}, kNodeLine);
    m_shape.Add({r.left, r.bottom}, kNodeLineClosed);
    if (withOutline)
        return SendShape(m_shape, true, true);
    // Fills of block transfers: the caller has made the fill, and no pen draws.
    const uint32_t result = SendMapped(m_shape, nullptr);
    // SendShape is not involved here, so the flag that it would clear is cleared by hand.
    m_state.clipNextShape = false;
    return result;
}

uint32_t Player::DrawRoundRect(const Record& record) {
    EMRROUNDRECT round{};
    if (!record.Read(round))
        return kBadInput;
    if (MaskSkipsShapes())
        return kPlayed;
    MakeRoundRect(m_shape, round.rclBox, round.szlCorner.cx, round.szlCorner.cy);
    if (MaskTakesShape())
        return MapAndPushClip(m_shape);
    return SendShape(m_shape, true, true);
}

uint32_t Player::DrawEllipse(const Record& record) {
    EMRRECT ellipse{};
    if (!record.Read(ellipse))
        return kBadInput;
    if (MaskSkipsShapes())
        return kPlayed;
    MakeArc(m_shape, OrderedRect(ellipse.rect), 0, kFullTurn);
    // The first and last nodes of the buffer stand outside the curve, so the curve's own ends are
    // index 1 and the last but one. These two get the closed mark.
    m_shape.types[1] = Closed(m_shape.types[1]);
    m_shape.types[m_shape.size() - 2] = Closed(m_shape.types[m_shape.size() - 2]);
    if (MaskTakesShape())
        return MapAndPushClip(m_shape);
    return SendShape(m_shape, true, true);
}

uint32_t Player::DrawArc(const Record& record) {
    EMRARC arc{};
    if (!record.Read(arc))
        return kBadInput;
    if (MaskSkipsShapes())
        return kPlayed;
    const tagRECT box = OrderedRect(arc.rclBox);
    const int64_t w = int64_t{box.right} - box.left;
    const int64_t h = int64_t{box.bottom} - box.top;
    // A box without width or height draws nothing, and h is a divisor below.
    if (w == 0 || h == 0)
        return kPlayed;
    const int64_t cx = (int64_t{arc.rclBox.left} + arc.rclBox.right) / 2;
    const int64_t cy = (int64_t{arc.rclBox.top} + arc.rclBox.bottom) / 2;
    // The height is stretched to the width, so the angle is taken on a circle. In a box of 200 by
    // 100, the offset (50, 25) becomes (50, 50), which is 45 degrees. The result is in millionths
    // of a degree.
    const auto angleOf = [&](const tagPOINT& p) {
        const double y = static_cast<double>(p.y - cy) * static_cast<double>(w) / static_cast<double>(h);
        return static_cast<int64_t>(
            std::trunc(180'000'000.0 * std::atan2(y, static_cast<double>(p.x - cx)) / std::numbers::pi));
    };
    // Arcs run anticlockwise, as seen, from their start to their end: with y down that is from the end's angle up
    // to the start's.
    MakeArc(m_shape, box, angleOf(arc.ptlEnd), angleOf(arc.ptlStart));
    switch (record.type) {
        case EMR_ARC: return SendShape(m_shape, false, true);
        // For a chord the last node is moved onto the start of the curve, so the closing line runs
        // straight between the curve's ends.
        case EMR_CHORD:
            m_shape.points.back() = m_shape.points[1];
            m_shape.types.back() = kNodeLineClosed;
            m_shape.types[0] = Closed(m_shape.types[0]);
            return SendShape(m_shape, true, true);
        default:
            // For a pie the node at the curve's start turns into a line, which joins it to node 0,
            // and the last node becomes the closing line.
            m_shape.types[1] = kNodeLine;
            m_shape.types.back() = kNodeLineClosed;
            m_shape.types[0] = Closed(m_shape.types[0]);
            return SendShape(m_shape, true, true);
    }
}

uint32_t Player::AddFigurePoints(const Record& record) {
    std::vector<tagPOINT> points;
    if (record.type == EMR_MOVETOEX || record.type == EMR_LINETO) {
        EMRPOINT point{};
        if (!record.Read(point))
            return kBadInput;
        // A move sends the open figure and then only notes the new position. The move node is
        // added when a line or curve follows, so several moves in a row leave no stray nodes. The
        // position is updated even when the flush is refused, and the refusal is returned
        // afterwards.
        if (record.type == EMR_MOVETOEX) {
            const uint32_t result = FlushFigure();
            m_state.position = point.point;
            m_pendingMove = true;
            return result;
        }
        points.push_back(point.point);
    } else {
        EMRPOLYLINE poly{};
        if (!record.Read(poly) || !ReadPoints(record, kPolyHeaderSize, poly.cptl, points))
            return kBadInput;
        // These curves start at the current position, which is not in the record, so complete ones
        // have 3n points: of 8 points 6 stay.
        if (IsBezier(record.type))
            points.resize(points.size() - points.size() % 3);
        if (points.empty())
            return kPlayed;
    }

    // Lines that follow a closed figure start a figure of their own at the current position.
    PathBuffer& target = m_inPath ? m_path : m_figure;
    // Otherwise the points go on from the last node, so successive line records grow into a single
    // polyline.
    if (target.empty() || m_pendingMove || (target.types.back() & kNodeClosedBit) != 0) {
        target.Add(m_state.position, kNodeMove);
        m_pendingMove = false;
    }
    const bool bezier = IsBezier(record.type);
    // With the start point left out, indices 0 and 1 are controls and 2 ends the segment, one
    // place earlier than in DrawPoly.
    for (size_t j = 0; j < points.size(); ++j)
        target.Add(points[j], !bezier ? kNodeLine : j % 3 < 2 ? kNodeControl : kNodeCurve);
    m_state.position = target.points.back();
    return kPlayed;
}

uint32_t Player::FlushFigure() {
    if (m_figure.empty())
        return kPlayed;
    // The figure gets the pen and mapping in force now, so it must be sent before either mapping
    // or clip changes. It is cleared even after a refusal, as its points have been mapped in
    // place.
    const uint32_t result = SendShape(m_figure, false, false);
    m_figure.Clear();
    return result;
}

uint32_t Player::CloseFigure() {
    if (!m_inPath || m_path.empty())
        return kPlayed;
    // The figure closes to the start of the subpath that it is in.
    size_t start = m_path.size() - 1;
    // The walk goes back to the nearest move: for move, line, line, move, line it stops at index
    // 3. The closed mark on the new last node makes AddFigurePoints start a new figure for the
    // lines that follow.
    while (start > 0 && !IsMove(m_path.types[start]))
        --start;
    m_path.types[start] = Closed(m_path.types[start]);
    m_path.Add(m_path.points[start], kNodeLineClosed);
    return kPlayed;
}

uint32_t Player::DrawPath(const Record& record) {
    // Only a path that is filled has its subpaths closed; a path that is merely stroked keeps its
    // open ends. A refusal is noted and not returned, so the later records still play and Play
    // answers kStopped at the end.
    const bool filled = record.type != EMR_STROKEPATH;
    if (filled)
        CloseSubpaths(m_path);
    // Filling a path leaves its outline undrawn.
    NoteFailure(SendShape(m_path, filled, false, record.type != EMR_FILLPATH));
    m_path.Clear();
    return kPlayed;
}

}  // namespace VekGfx::emf
