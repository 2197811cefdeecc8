// The walk along a variable-width outline: a band for each stretch of ink, and caps, joins and arrowheads that are told
// the widths, and the directions of the two edges, where they sit.
#include "port/brackets.h"
#include "port/guarded.h"
#include "render/outline/arrow/arrowhead.h"
#include "render/outline/outline_variants.h"
#include "render/outline/stroke.h"
#include "render/outline/variable/piece_output.h"
#include "render/outline/variable/variable_band.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/outline/port_outline.h"
#include "vekgfx/outline/variable.h"

using namespace VekGfx;
using namespace VekGfx::stroke;
using TamMath::ToVector;
using VekCrv::Polycurve;

namespace {

/// The direction of an edge is measured over this share of its segment.
constexpr double kTangentStep = 0.01;

double MostDashLengths(const PieceOutput& output) {
    return output.welds() ? kMostWeldedDashLengths : kMostPenDashLengths;
}

// Goes along the prepared path and hands each piece to the output as it is built. The builders of
// caps, joins and arrowheads read the widths through a pointer to `m_context`, so `m_widths`, and
// then `SetContext`, must be up to date before one of them is called. That pointer and the
// references to the arguments mean that a stroker must not be copied, nor outlive them.
class VariableStroker {
public:
    VariableStroker(IUDI* port, PieceOutput& output, const TOV_OUTLINE& outline, const PreparedVariablePath& path,
                    int curveLevel)
        : m_port(port),
          m_output(output),
          m_outline(outline),
          m_path(path),
          m_length(path.workPath.GetLength()),
          m_profile(path, outline.width),
          m_pen(outline, true),
          m_style{output.device(), m_pen, curveLevel, true, &m_context} {}

    // Arrowheads come first because they pull back the ends of `line`, and the dasher and the walk
    // must see the shortened line. `m_path.workPath` stays whole, since the widths are measured on
    // it.
    void Stroke() {
        Polycurve line = m_path.workPath;
        if (m_outline.HasArrowheads()) {
            for (const vek::Subpath& subpath : vek::Subpaths(m_path.workPath)) {
                if (subpath.hasSegments() && !subpath.closed())
                    DrawArrowheads(subpath, line.points().subspan(subpath.first, subpath.size()));
            }
        }
        const int32_t dashUnit = HasDashPattern(m_outline) ? COUTL_GetDotLength(m_outline) : 0;
        Dasher dasher(m_style.device, m_outline, line, m_pen, m_style.curveLevel, dashUnit, MostDashLengths(m_output));
        for (const vek::Subpath& subpath : vek::Subpaths(m_path.workPath)) {
            // The slice keeps the index of its first node in the whole path, so a segment of the
            // shortened line and its counterpart in `subpath` have the same `last`, which is how
            // the two are matched.
            if (subpath.hasSegments())
                StrokeSubpath(subpath, {line.view().slice(subpath.first, subpath.size()), subpath.first}, dasher);
        }
    }

private:
    // The widths at a place.

    /// The directions of the two edges on the stretch of path that begins, or ends, at `station`.
    SideOffsets EndSideTangents(const VariableSegmentWidths& widths, const Station& station, bool atStart) const {
        constexpr double kTangentLength = 1 << 16;
        // The step is a share of the whole path: a segment from 0.2 to 0.6 gives 0.004, so its end
        // is measured from 0.596 to 0.6, and on a path 1000 long that is 4 units. A segment
        // without length gives no step, and the tangents stay zero.
        const double step = (widths.segEnd - widths.segStart) * kTangentStep;
        if (step <= 0 || m_outline.width == 0 || IsZero(station.direction))
            return {};
        const double from = atStart ? station.distance : station.distance - step;
        const SideWidths growth = EvaluateSegmentWidths(widths, from + step) - EvaluateSegmentWidths(widths, from);
        const auto along = ToVector(station.direction) * (step * m_length / Length(station.direction));
        const auto across = ToVector(m_pen.Offset(station.direction)) * (2.0 / m_outline.width);
        // The edge may be only a few units long, and rounding it to a point would bend it.
        // Stretched to 65536 first, it keeps its direction.
        const auto rounded = [](TamMath::Vector2d edge) {
            TamMath::SetVectorLength(edge, kTangentLength);
            return TamMath::ToPoint(edge);
        };
        return {rounded(along - across * growth.x), rounded(along + across * growth.y)};
    }

    // Reads `m_widths`, which must be those of the segment that holds `station`. The whole context
    // is replaced, which also clears the tangents of the next segment that an earlier join left
    // behind.
    void SetContext(const Station& station, bool atStart) {
        const SideWidths sides = EvaluateSegmentWidths(m_widths, station.distance);
        const SideOffsets edges = EndSideTangents(m_widths, station, atStart);
        m_context = {.penWidth = static_cast<uint32_t>(m_outline.width),
                     .side1 = sides.x,
                     .side2 = sides.y,
                     .side1Tangent = edges.side1,
                     .side2Tangent = edges.side2,
                     .renderType = m_output.type()};
    }

    // Arrowheads.

    /// Also pulls the ends of `line`, a copy of the subpath's points, back under them.
    void DrawArrowheads(const vek::Subpath& subpath, std::span<tagPOINT> line) {
        const ArrowTarget target{m_style.device, m_piece, m_style.curveLevel, false, m_output.set(), m_port};
        const auto draw = [&](ArrowSite site, size_t segmentEnd) {
            const bool atStart = site.end == kArrowAtStart;
            m_widths = m_profile.SetupVariableSegment(subpath, segmentEnd);
            // A site at the start points out of the path, while a station's direction runs along
            // it, hence the sign.
            SetContext(
                {site.point, atStart ? -site.direction : site.direction, atStart ? m_widths.segStart : m_widths.segEnd},
                atStart);
            site.widths = &m_context;
            MoveLineEnd(line, site, TOVRenderArrowhead(target, m_outline, m_pen, site));
        };
        draw(ArrowSite::Of(subpath, kArrowAtStart), subpath.segments().begin()->last);
        ArrowSite end = ArrowSite::Of(subpath, kArrowAtEnd);
        // On a single line the neighbour of the end is the start, which the first arrowhead may
        // have moved by now. The end must then be set against the point where the line now begins.
        if (end.neighbour == subpath.points[0])
            end.neighbour = line[0];
        draw(end, subpath.last());
    }

    // The walk.

    /// `line` is `subpath` with its ends pulled back. Widths are always measured on `subpath`.
    void StrokeSubpath(const vek::Subpath& subpath, const vek::Subpath& line, Dasher& dasher) {
        const bool open = !subpath.closed();
        dasher.BeginSubpath(line);
        for (const vek::Segment& segment : line.segments()) {
            const VariableSegmentInfo info = GetVariableSegmentInfo(subpath, segment.last);
            m_widths = m_profile.SetupVariableSegment(subpath, segment.last);
            dasher.Walk(segment, [&](const DashStretch& stretch) {
                const bool underArrow = open && m_outline.startArrowhead && stretch.from == line.points[0];
                // A solid closed subpath has no beginning, so its first stretch gets no cap.
                const bool capped = stretch.beginsDash && (open || !dasher.IsSolid()) && !underArrow;
                AddStretch(StationsOf(info.segment, segment, stretch), !segment.isCubic(), stretch, capped);
            });
            // A corner is joined only if the ink runs through it. The last segment of a closed
            // subpath has the first as its neighbour, so the seam of a loop is joined here as
            // well.
            if (dasher.IsInking() && info.endCorner)
                AddJoin(info, *info.endCorner);
        }
        // Dashes that ended earlier were capped in `AddStretch`; this is for ink that runs off the
        // end of an open subpath. `m_widths` is still that of the last segment, as `AddCap` needs.
        if (open && dasher.IsInking() && !m_outline.endArrowhead)
            AddCap(m_inkEnd, false);
    }

    std::vector<Station> StationsOf(const vek::Segment& whole, const vek::Segment& segment,
                                    const DashStretch& stretch) const {
        if (segment.isCubic())
            return SampleCurve(m_widths, segment, stretch);
        const auto at = [&](tagPOINT point) {
            return Station{point, Direction(whole.start(), whole.end()),
                           DistanceAlongChord(whole.start(), m_widths.segStart, whole.end(), m_widths.segEnd, point)};
        };
        return SampleLine(m_widths, m_outline.width, at(stretch.from), at(stretch.to));
    }

    void AddStretch(std::span<const Station> stations, bool straight, const DashStretch& stretch, bool capsStart) {
        if (capsStart)
            AddCap(stations.front(), true);
        // A dash of no length has no band and leaves only its caps.
        if (stretch.from != stretch.to || !stretch.Corners().empty()) {
            BuildVariableBand(m_widths, m_pen, m_outline.width, stations, straight, m_piece,
                              [&] { m_output.EmitVariablePiece(m_piece.view(), &m_widths, !stretch.endsDash); });
        }
        m_inkEnd = stations.back();
        if (stretch.endsDash)
            AddCap(m_inkEnd, false);
    }

    void AddCap(const Station& station, bool isStart) {
        SetContext(station, isStart);
        const CapSite site{station.point, isStart ? -station.direction : station.direction, isStart};
        TOVBuildCap(m_style, m_outline.cap, site, m_piece);
        Send();
    }

    // Needs `m_widths` to be those of the segment that ends at the node. The next segment's widths
    // stay in a local, so those of the walk are not disturbed.
    void AddJoin(const VariableSegmentInfo& info, const SegmentCorner& endCorner) {
        const vek::Segment& next = endCorner.neighbour;
        const tagPOINT node = info.segment.end();
        const tagPOINT arriving = EndDirection(info.segment);
        const tagPOINT leaving = StartDirection(next);
        const VariableSegmentWidths nextWidths = m_profile.SetupVariableSegment(info.subpath, next.last);
        // At the seam of a loop this share is the start of the loop and not its end, though the
        // node is the same place.
        const SideOffsets edges = EndSideTangents(nextWidths, {node, leaving, nextWidths.segStart}, true);
        SetContext({node, arriving, m_widths.segEnd}, false);
        // These must follow `SetContext`, which would wipe them.
        m_context.nextSide1Tangent = edges.side1;
        m_context.nextSide2Tangent = edges.side2;

        const Corner corner{node - arriving, node, node + leaving};
        // The wedge goes out before the test below, so a bend too slight for a join can still have
        // its gap closed.
        CornerJoinPolygon(corner, m_pen, m_context, m_piece);
        Send();
        if (IsAlmostStraight(m_pen.Offset(arriving), m_pen.Offset(leaving)))
            return;
        TOVBuildJoin(m_style, m_outline, corner, m_piece);
        Send();
    }

    void Send() { m_output.EmitVariablePiece(m_piece.view(), &m_widths); }

    IUDI* m_port;
    PieceOutput& m_output;
    const TOV_OUTLINE& m_outline;
    const PreparedVariablePath& m_path;
    double m_length;
    WidthProfile m_profile;
    Pen m_pen;
    // Its address is held by `m_style`, so it is refilled in place.
    VariableWidthContext m_context;
    FigureStyle m_style;
    Piece m_piece;
    VariableSegmentWidths m_widths;  ///< Of the segment in hand.
    Station m_inkEnd;                ///< Of the last stretch.
};

/// At one width the ordinary builder makes the pieces, and only their way out differs.
void StrokeAtOneWidth(PieceOutput& output, const TOV_OUTLINE& outline, vek::PathView path, int curveLevel) {
    // The builder draws on a relay in place of the real device. Its fills land in the callback,
    // which finds the output through `data`, so `output` must last until the builder returns.
    RelayDevice relay(output.device());
    relay.data = &output;
    relay.PolyCurveFill = [](DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count,
                             const CLR_COLORSPEC*) {
        for (const vek::Subpath& piece : vek::Subpaths({points, types, count}))
            static_cast<PieceOutput*>(device->data)->EmitVariablePiece(piece, nullptr);
        return 1;
    };
    TOVStrokeOutlineEx(
        nullptr, relay, outline, path,
        {.curveLevel = curveLevel, .dashed = HasDashPattern(outline), .mostDashLengths = MostDashLengths(output)});
}

// An empty path counts as done, even on a device that could not serve `type`. False means that no
// piece was sent.
bool Render(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, int curveLevel,
            VarRenderType type) {
    PreparedVariablePath prepared;
    if (outline.HasVariableWidth()) {
        prepared = PrepareVariablePath(outline.variableWidth, outline.width, path);
        path = prepared.workPath;
    }
    if (path.empty())
        return true;
    // Pieces may overlap, and under the winding rule ink that runs the same way round adds up
    // instead of cancelling. Declared before the output, the mode outlasts it.
    std::optional<ScopedFillMode> fillMode;
    if (port)
        fillMode.emplace(*port, kFillModeWinding);
    if (!PieceOutput::CanServe(device, type))
        return false;

    PieceOutput output(port, device, outline, type);
    if (outline.HasVariableWidth()) {
        // The stroker keeps a reference to the outline, so the centred one needs a name that
        // outlives it.
        const TOV_OUTLINE centered = Centered(outline);
        VariableStroker(port, output, centered, prepared, curveLevel).Stroke();
    } else {
        EnlargeClipRect(output.device(), outline);
        StrokeAtOneWidth(output, outline, path, curveLevel);
    }
    output.Finish();
    return true;
}

}  // namespace

bool TOVRenderVariableOutline(IUDI* port, const DISPATTRIB* bundle, DEVICE* device, const NODETYPE* types,
                              const tagPOINT* points, uint32_t count, int curveLevel, bool /*drawArrowheads*/,
                              VarRenderType type) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    if (!device || !outline)
        return false;
    return GuardedOr(false, [&] { return Render(port, *device, *outline, {points, types, count}, curveLevel, type); });
}
