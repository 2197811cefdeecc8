// Stroking piece by piece: a band for each stretch of ink, with caps, joins and arrowheads as pieces of their own.
//
// The two builders are one walk. They differ in how a piece reaches the device, and in a few rules that each keeps.
#include <algorithm>

#include "port/polygon_set.h"
#include "port/queries.h"
#include "render/outline/arrow/arrowhead.h"
#include "render/outline/dash/dasher.h"
#include "render/outline/outline_variants.h"
#include "render/outline/piece/band.h"
#include "render/outline/stroke.h"
#include "render/outline/tangent_points.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;
using namespace VekGfx::stroke;
using VekCrv::Polycurve;

namespace {

enum class Output {
    Polygons,  ///< Each piece to `PolyFill`.
    Shapes,    ///< Closed paths to `PolyCurveFill`.
};

StrokeSide Opposite(StrokeSide side) {
    if (side == StrokeSide::Both)
        return side;
    return side == StrokeSide::AlongOffset ? StrokeSide::AgainstOffset : StrokeSide::AlongOffset;
}

/// The direction of the segment on one line of its polyline; at its very ends, that of its tangents.
tagPOINT DirectionAt(const vek::Segment& segment, std::span<const tagPOINT> polyline, size_t line, tagPOINT point) {
    if (line == 0 && point == segment.start())
        return StartDirection(segment);
    if (line + 2 == polyline.size() && point == segment.end())
        return EndDirection(segment);
    for (size_t end = line + 1; end > 0; --end) {
        if (polyline[end] != polyline[end - 1])
            return Direction(polyline[end - 1], polyline[end]);
    }
    return StartDirection(segment);
}

class PieceStroker {
public:
    PieceStroker(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, const StrokeOptions& options, Output output)
        : m_port(port),
          m_device(device),
          m_outline(outline),
          m_options(options),
          m_output(output),
          m_accumulate(output == Output::Shapes && !(port && CanDraw(*port, kEffectStrokePieces))),
          m_pen(outline, options.fullPen),
          m_style{device, m_pen, options.curveLevel, output == Output::Shapes},
          m_band(m_pen, m_piece, [this] { Send(); }) {}

    void Stroke(vek::PathView path) {
        Polycurve shortened;
        if (m_outline.HasArrowheads()) {
            shortened.SetPoints(path);
            PullEndsBack(shortened.edit());
            path = shortened;
        }
        if (IsOneSided(m_outline) && m_options.dashed)
            FlattenForSideTests(path);

        const int32_t dashUnit = m_options.dashed ? COUTL_GetDotLength(m_outline) : 0;
        Dasher dasher(m_device, m_outline, path, m_pen, m_options.curveLevel, dashUnit, m_options.mostDashLengths);
        for (const vek::Subpath& subpath : vek::Subpaths(path)) {
            if (subpath.hasSegments())
                StrokeSubpath(subpath, dasher);
        }
        TOVFlushPieceSet(m_device, m_set, m_outline.color);
    }

private:
    // Arrowheads.

    /// Notes where the arrowheads sit, two for each open subpath, and makes the path stop under them.
    void PullEndsBack(vek::PathSpan path) {
        for (const vek::Subpath& subpath : vek::Subpaths(path)) {
            if (!subpath.hasSegments() || subpath.closed())
                continue;
            const ArrowSite start = ArrowSite::Of(subpath, kArrowAtStart);
            ArrowSite end = ArrowSite::Of(subpath, kArrowAtEnd);
            const tagPOINT newStart = LineEndAt(start);
            if (end.neighbour == start.point)
                end.neighbour = newStart;
            m_arrowSites.insert(m_arrowSites.end(), {start, end});

            const std::span<tagPOINT> points = path.points.subspan(subpath.first, subpath.size());
            MoveLineEnd(points, start, newStart);
            MoveLineEnd(points, end, LineEndAt(end));
        }
    }

    tagPOINT LineEndAt(const ArrowSite& site) {
        if (m_options.drawArrowheads)
            return LineEndUnderArrow(ArrowTargetHere(), m_outline, m_pen, site);
        // Filled shapes make room at the start for an arrowhead drawn later, as an outline that always shortens
        // does on a curve too; the plain builder leaves its start where it is.
        const bool curveHolds = site.onCurve && !m_outline.IsType(kOutlineAlwaysShortens);
        const bool stays = site.end == kArrowAtStart ? m_output == Output::Polygons || curveHolds : site.onCurve;
        return stays ? site.point : TOVShortenLineForArrow(m_outline, m_pen, site);
    }

    ArrowTarget ArrowTargetHere() {
        CPolygonSet* set = m_output == Output::Shapes ? &m_set : nullptr;
        return {m_device, m_piece, m_options.curveLevel, false, set, m_port};
    }

    void DrawNextArrowhead() {
        if (!m_options.drawArrowheads || m_arrowSites.empty())
            return;
        TOVRenderArrowhead(ArrowTargetHere(), m_outline, m_pen, m_arrowSites[m_nextArrowSite++]);
    }

    // The walk.

    void StrokeSubpath(const vek::Subpath& subpath, Dasher& dasher) {
        const bool open = !subpath.closed();
        if (open)
            DrawNextArrowhead();
        const std::optional<CapSite> lastCap =
            m_options.arrowheadsOnly ? std::nullopt : StrokeSegments(subpath, dasher);
        if (open)
            DrawNextArrowhead();
        if (open && lastCap)
            AddCap(*lastCap);
    }

    /// Answers the cap of the ink that reaches the subpath's end.
    std::optional<CapSite> StrokeSegments(const vek::Subpath& subpath, Dasher& dasher) {
        const tagPOINT start = subpath.points[0];
        const tagPOINT afterSeam = TOVFindNextDistinctPoint(subpath, 0, start);
        if (afterSeam == start)
            return CapSite{start, {}};

        const bool capsDashStarts = !subpath.closed() || !dasher.IsSolid();
        const vek::Segment* segment = nullptr;
        tagPOINT next{};
        const Dasher::Sink sink = [&](const DashStretch& stretch) {
            AddStretch(*segment, stretch, Direction(segment->end(), next), capsDashStarts);
        };
        dasher.BeginSubpath(subpath);
        for (const vek::Segment& current : subpath.segments()) {
            const tagPOINT arriving = EndDirection(current);
            if (IsZero(arriving))
                continue;
            segment = &current;
            next = TOVFindNextDistinctPoint(subpath, current.last - subpath.first, afterSeam);
            dasher.Walk(current, sink);
            if (dasher.IsInking() && next != current.end())
                AddJoin({current.end() - arriving, current.end(), next});
        }
        return dasher.IsInking() ? std::optional(m_inkEnd) : std::nullopt;
    }

    void AddStretch(const vek::Segment& segment, const DashStretch& stretch, tagPOINT leaving, bool capsDashStarts) {
        // Whole dashes that cannot be seen are not even built.
        if (stretch.endsDash && m_device.clipRect && !Touches(stretch, *m_device.clipRect))
            return;
        const tagPOINT startDirection = DirectionAt(segment, stretch.polyline, stretch.firstLine, stretch.from);
        const tagPOINT endDirection = DirectionAt(segment, stretch.polyline, stretch.lastLine, stretch.to);
        const StrokeSide side = SideOf(stretch);
        if (stretch.beginsDash && capsDashStarts)
            AddCap({stretch.from, -startDirection, true, Opposite(side)});

        m_band.Begin(m_output == Output::Shapes && !segment.isCubic() ? side : StrokeSide::Both);
        m_band.Add(stretch.from, startDirection);
        for (size_t line = stretch.firstLine + 1; line <= stretch.lastLine; ++line)
            m_band.AddBend(stretch.polyline[line - 1], stretch.polyline[line], stretch.polyline[line + 1]);
        m_band.Add(stretch.to, endDirection);
        m_band.End(stretch.endsDash ? tagPOINT{} : leaving);

        m_inkEnd = {stretch.to, endDirection, false, side};
        if (stretch.endsDash)
            AddCap(m_inkEnd);
    }

    void AddCap(const CapSite& site) {
        if (m_options.fullPen && TOVBuildCap(m_style, m_outline.cap, site, m_piece))
            Send();
    }

    void AddJoin(const Corner& corner) {
        if (!m_options.fullPen)
            return;
        // The half disc of a round join would stick out of a dash that ends just behind a smooth node.
        if (IsAlmostStraight(m_pen.Offset(Direction(corner.previous, corner.point)),
                             m_pen.Offset(Direction(corner.point, corner.next))))
            return;
        if (TOVBuildJoin(m_style, m_outline, corner, m_piece))
            Send();
    }

    // The sides of inside and outside dashes.

    /// Dashes lie on the flattened path, which can be farther from the true one than the probe of the side test.
    void FlattenForSideTests(vek::PathView path) {
        CurvePoints storage;
        for (const vek::Subpath& subpath : vek::Subpaths(path)) {
            m_area.MoveTo(subpath.points[0]);
            for (const vek::Segment& segment : subpath.segments()) {
                for (const tagPOINT point : PolylineOf(m_device, segment, m_options.curveLevel, storage).subspan(1))
                    m_area.PushBack(point, vek::kLineNode);
            }
        }
    }

    /// Tested in the middle of the stretch or of one of its lines, since a corner has no side.
    StrokeSide SideOf(const DashStretch& stretch) const {
        if (m_area.empty())
            return StrokeSide::Both;
        const size_t line = (stretch.firstLine + stretch.lastLine) / 2;
        const tagPOINT from = stretch.polyline[line];
        const tagPOINT to = stretch.polyline[line + 1];
        const bool onOneLine = stretch.firstLine == stretch.lastLine && stretch.from != stretch.to;
        const tagPOINT middle = onOneLine ? Midpoint(stretch.from, stretch.to) : Midpoint(from, to);
        const bool along = TOVIsOnStrokeSide(middle, middle - (to - from), m_pen, m_outline.strokePosition, m_area);
        return along ? StrokeSide::AlongOffset : StrokeSide::AgainstOffset;
    }

    // The way out.

    void Send() {
        const std::span<const tagPOINT> points = m_piece.points();
        if (m_output == Output::Polygons) {
            if (m_device.PolyFill)
                m_device.PolyFill(&m_device, points.data(), static_cast<int>(points.size()), 1);
        } else if (!m_device.clipRect || TamMath::RectsMeet(VekCrv::GetLooseBBox(points), *m_device.clipRect)) {
            TOVAddClosedPiece(m_set, m_piece, m_accumulate);
            if (!m_accumulate)
                TOVFlushPieceSet(m_device, m_set, m_outline.color);
        }
    }

    IUDI* m_port;
    DEVICE& m_device;
    const TOV_OUTLINE& m_outline;
    StrokeOptions m_options;
    Output m_output;
    bool m_accumulate;
    Pen m_pen;
    FigureStyle m_style;
    Piece m_piece;
    Band m_band;
    CPolygonSet m_set;
    Polycurve m_area;  ///< Empty unless dashes have a side.
    std::vector<ArrowSite> m_arrowSites;
    size_t m_nextArrowSite = 0;
    CapSite m_inkEnd{};  ///< Of the last stretch.
};

bool StrokePieces(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                  const StrokeOptions& options, Output output) {
    if (options.arrowheadsOnly && !outline.HasArrowheads())
        return true;
    if (!IsOneSided(outline)) {
        PieceStroker(port, device, outline, options, output).Stroke(path);
    } else if (options.arrowheadsOnly) {
        // Only open subpaths have arrowheads, and their line is drawn centred.
        PieceStroker(port, device, Centered(outline), options, output).Stroke(path);
    } else {
        Polycurve closed(path);
        closed.CloseOpenSubpaths();
        PieceStroker(port, device, Doubled(outline), options, output).Stroke(closed);
    }
    return true;
}

bool FillSolidStroke(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, bool fullPen) {
    CPolygonSet set;
    TOVBuildStrokeOutline(set, outline, path, fullPen);
    set.Weld(kClipUnion);
    return TOVFlushPieceSet(device, set, outline.color);
}

}  // namespace

bool TOVStrokeOutline(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                      const StrokeOptions& options) {
    if (IsOneSided(outline) && !CRV_ContainsClosedSubpath(path.types))
        return TOVStrokeOutline(port, device, Centered(outline), path, options);

    StrokeOptions used = options;
    used.drawArrowheads = options.drawArrowheads && outline.HasArrowheads() && CRV_ContainsOpenSubpath(path.types);
    used.fullPen = options.fullPen && !outline.IsNone();
    if (used.dashed || used.arrowheadsOnly || used.drawArrowheads || !device.PolyCurveFill)
        return StrokePieces(port, device, outline, path, used, Output::Polygons);
    return IsOneSided(outline) ? FillSolidStroke(device, Doubled(outline), path, used.fullPen)
                               : FillSolidStroke(device, outline, path, used.fullPen);
}

bool TOVStrokeOutlineEx(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                        const StrokeOptions& options) {
    return StrokePieces(port, device, outline, path, options, Output::Shapes);
}
