// Drawing an arrowhead. Its closed subpaths are filled; its open ones are stroked as wide as the line, in the shape's
// own units, with butt ends and unlimited miters.
#include "render/outline/arrow/arrowhead.h"

#include "port/polygon_set.h"
#include "port/queries.h"
#include "render/outline/arrow/placement.h"
#include "render/outline/piece/segments.h"
#include "render/outline/tangent_points.h"
#include "vekplatform/curve/subpaths.h"

using namespace VekGfx::stroke;

namespace {

/// Strokes below these are thin: in pixels or, on a device without them, in document units.
constexpr int kLeastThickPixels = 2;
constexpr int kLeastThickWidth = 8;

// The width is mapped as the diagonal of a square, because a device may scale its axes
// differently. Subtracting the corners removes the device's translation, and one short side is
// enough: a square that becomes 3 by 1 pixels is thin.
bool IsThinOn(DEVICE& device, int32_t width) {
    if (!device.LogToDevPoints)
        return width < kLeastThickWidth;
    std::array<tagPOINT, 2> square{{{0, 0}, {width, width}}};
    device.LogToDevPoints(&device, square.data(), square.data(), square.size());
    const tagPOINT size = square[1] - square[0];
    // Widening before std::abs keeps the most negative 32-bit value from overflowing.
    return std::abs(int64_t{size.x}) < kLeastThickPixels || std::abs(int64_t{size.y}) < kLeastThickPixels;
}

// TOVGetArrowNormals works in place on a span of one. The parameter is a copy, so the caller's
// direction is untouched.
tagPOINT NormalOf(tagPOINT direction) {
    TOVGetArrowNormals({&direction, 1});
    return direction;
}

class ArrowPainter {
public:
    /// `set` is null when the pieces go to the device.
    ArrowPainter(const ArrowTarget& target, CPolygonSet* set, const MATRIX& toDocument, bool thin)
        : m_target(target), m_piece(target.piece), m_set(set), m_toDocument(toDocument), m_thin(thin) {}

    // The thin route changes open subpaths only; closed ones are filled either way. Every branch
    // overwrites the one shared piece, so each must hand it on before the next subpath starts.
    void Draw(vek::PathView shape) {
        for (const vek::Subpath& subpath : vek::Subpaths(shape)) {
            if (!subpath.hasSegments())
                continue;
            if (vek::IsClosed(subpath.types[0]))
                FillRing(subpath);
            else if (m_thin)
                DrawThin(subpath);
            else
                Stroke(subpath);
        }
    }

private:
    // The points may lie in m_flattened, so they must be used before the next call.
    std::span<const tagPOINT> Polyline(const vek::Segment& segment) {
        return PolylineOf(m_target.device, segment, m_target.curveLevel, m_flattened);
    }

    void Trace(vek::PathView subpath) {
        m_piece.Set({subpath.points[0]});
        // Each segment's first point is the end of the one before, so it is dropped. The matrix is
        // applied once, after all points are in.
        for (const vek::Segment& segment : vek::Segments(subpath))
            m_piece.Add(Polyline(segment).subspan(1));
        m_toDocument.TransformPoints(m_piece.edit().points);
    }

    void DrawThin(vek::PathView subpath) {
        Trace(subpath);
        m_target.device.PolyLine(&m_target.device, m_piece.points().data(), static_cast<int>(m_piece.size()));
    }

    /// The first ring is made to run counter-clockwise. The others turn with it, so that holes stay holes.
    void FillRing(vek::PathView subpath) {
        Trace(subpath);
        m_piece.Close();
        // Decided once for each painter, by the first closed ring and after the transform, so that
        // a mirroring matrix is already counted in. With areas of -50 for the outer ring and 10
        // for its hole, both are reversed and become 50 and -10. Rings that go to the device keep
        // their direction.
        if (!m_reverseRings)
            m_reverseRings = VekCrv::GetArea(m_piece.view()) < 0;
        if (m_set && *m_reverseRings)
            VekCrv::Reverse(m_piece.edit());
        Fill(false);
    }

    // The stroke is built in the shape's own units: one band for each segment, plus a triangle at
    // each corner. Segments without an end direction are skipped, since they have no normal to
    // build from.
    void Stroke(vek::PathView subpath) {
        for (const vek::Segment& segment : vek::Segments(subpath)) {
            const tagPOINT arriving = EndDirection(segment);
            if (IsZero(arriving))
                continue;
            const tagPOINT leaving = TOVFindNextDistinctPoint(subpath, segment.last, segment.end()) - segment.end();
            StrokeSegment(segment, leaving);
            // Only a node with continuity 0 gets a miter.
            if (vek::NodeContinuity(segment.endType) == 0)
                AddMiter(segment.end(), arriving, leaving);
        }
    }

    /// The band ends square to the segment that follows, which bevels the corner.
    void StrokeSegment(const vek::Segment& segment, tagPOINT leaving) {
        const std::span<const tagPOINT> points = Polyline(segment);
        const size_t last = points.size() - 1;
        CurvePoints normals;
        normals[0] = NormalOf(StartDirection(segment));
        // An inner point takes the normal of the chord between its neighbours: for (0,0), (10,0),
        // (10,10) the middle one uses direction (10,10). If the neighbours coincide, the chord has
        // no direction and the previous normal is repeated. The two ends use the segment's own
        // tangents.
        for (size_t i = 1; i < last; ++i)
            normals[i] = points[i + 1] == points[i - 1] ? normals[i - 1] : NormalOf(points[i + 1] - points[i - 1]);
        normals[last] = NormalOf(EndDirection(segment));

        // The ring goes back along one side and forward along the other, so the order of these
        // steps keeps it from crossing itself. A straight segment gives four points, or six when
        // another segment follows.
        m_piece.Clear();
        if (!IsZero(leaving))
            m_piece.Add(segment.end() - NormalOf(leaving));
        for (size_t i = last + 1; i-- > 0;)
            m_piece.Add(points[i] - normals[i]);
        for (size_t i = 0; i <= last; ++i)
            m_piece.Add(points[i] + normals[i]);
        if (!IsZero(leaving))
            m_piece.Add(segment.end() + NormalOf(leaving));
        FillStrokePiece();
    }

    // Fills the wedge that the bevel leaves on the outer side of the bend. Negating both
    // directions for a right turn moves the normals to that side. The tip is where the two outer
    // edges meet; without a crossing the bevel stays as it is.
    void AddMiter(tagPOINT corner, tagPOINT arriving, tagPOINT leaving) {
        const bool turnsRight = Cross(arriving, leaving) < 0;
        const tagPOINT from = corner + NormalOf(turnsRight ? -arriving : arriving);
        const tagPOINT to = corner + NormalOf(turnsRight ? -leaving : leaving);
        if (const auto tip = Crossing(from, arriving, to, leaving)) {
            m_piece.Set({from, Truncated(*tip), to});
            FillStrokePiece();
        }
    }

    // This is where a stroke leaves the shape's units, so pieces must reach it untransformed.
    void FillStrokePiece() {
        m_toDocument.TransformPoints(m_piece.edit().points);
        Fill(true);
    }

    // PolyFill is called without a test, because RouteOf gives no route to the device when it is
    // missing.
    void Fill(bool normalize) {
        if (m_set)
            TOVAddClosedPiece(*m_set, m_piece, normalize);
        else
            m_target.device.PolyFill(&m_target.device, m_piece.points().data(), static_cast<int>(m_piece.size()), 0);
    }

    const ArrowTarget& m_target;
    Piece& m_piece;
    CPolygonSet* m_set;
    MATRIX m_toDocument;
    bool m_thin;
    // Empty until the first closed ring has been traced.
    std::optional<bool> m_reverseRings;
    CurvePoints m_flattened;
};

/// In the middle of the stroke, wherever that lies.
tagPOINT AnchorOf(const PlacedArrow& arrow, const ArrowTarget& target, StrokePosition position, const Pen& pen,
                  tagPOINT neighbour) {
    if (position == StrokePosition::Centered)
        return arrow.anchor;
    // An inside or outside stroke lies on one side of the path. The midpoint of what remains of
    // the last segment tells which, and the anchor moves by the offset to that side. For a line
    // end of (100,0) and a neighbour of (0,0), the point tested is (50,0).
    const tagPOINT middle = arrow.lineEnd - (arrow.lineEnd - neighbour) / 2;
    return TOVIsOnStrokeSide(middle, neighbour, pen, position, target.path) ? arrow.anchor + arrow.offset
                                                                            : arrow.anchor - arrow.offset;
}

struct ArrowRoute {
    bool thin = false;
    bool collect = false;  ///< Into the target's polygon set, else to the device.
};

/// Nothing when the device lacks a call that some part of the arrowhead needs: then no part is drawn.
std::optional<ArrowRoute> RouteOf(const ArrowTarget& target, const PlacedArrow& arrow) {
    ArrowRoute route;
    route.thin = target.thin || (arrow.strokeWidth && IsThinOn(target.device, *arrow.strokeWidth));
    // Thin arrowheads are never collected, so `thin` and `collect` are never both set. A collected
    // arrowhead needs no device call, hence the early return.
    route.collect = target.set && !route.thin && !(target.port && VekGfx::CanDraw(*target.port, kEffectStrokePieces));
    if (route.collect)
        return route;
    // PolyLine is required only if there is an open subpath to draw thin; PolyFill is required for
    // every arrowhead drawn on the device.
    const bool needsLines = route.thin && CRV_ContainsOpenSubpath(arrow.shape.types());
    if (!target.device.PolyFill || (needsLines && !target.device.PolyLine))
        return std::nullopt;
    return route;
}

}  // namespace

// Goes through the same PlaceArrow and RouteOf as TOVRenderArrowhead. The two must keep the same
// conditions, or a line would be cut for an arrowhead that is not drawn there.
tagPOINT VekGfx::stroke::LineEndUnderArrow(const ArrowTarget& target, const TOV_OUTLINE& outline, const Pen& pen,
                                           const ArrowSite& site) {
    const std::optional<PlacedArrow> arrow = PlaceArrow(outline, pen, site);
    return arrow && RouteOf(target, *arrow) ? arrow->lineEnd : site.point;
}

tagPOINT TOVRenderArrowhead(const ArrowTarget& target, const TOV_OUTLINE& outline, const Pen& pen,
                            const ArrowSite& site) {
    const std::optional<PlacedArrow> arrow = PlaceArrow(outline, pen, site);
    if (!arrow)
        return site.point;
    const std::optional<ArrowRoute> route = RouteOf(target, *arrow);
    if (!route)
        return site.point;

    const tagPOINT anchor = AnchorOf(*arrow, target, outline.strokePosition, pen, site.neighbour);
    // The right-hand matrix acts first: the shape is sized and turned about its origin, then moved
    // to the anchor.
    const MATRIX toDocument = TamMath::ConstructTranslationMatrix(anchor.x, anchor.y) * arrow->toLineEnd;
    ArrowPainter(target, route->collect ? target.set : nullptr, toDocument, route->thin).Draw(arrow->shape);
    return arrow->lineEnd;
}

void VekGfx::stroke::MoveLineEnd(std::span<tagPOINT> points, const ArrowSite& site, tagPOINT to) {
    const auto fromEnd = [&](size_t i) -> tagPOINT& {
        return points[site.end == kArrowAtStart ? i : points.size() - 1 - i];
    };
    size_t i = 0;
    // `site.point` must still be the end before the move, as the nodes are compared with it. The
    // bound leaves the node at the far end in place even if all of them coincide.
    for (; i + 1 < points.size() && fromEnd(i) == site.point; ++i)
        fromEnd(i) = to;
    // If only the end node moved, the next one is its handle and shifts by the same amount: with
    // an end going from (100,0) to (90,0), a handle at (80,20) goes to (70,20). When i is larger,
    // the handle lay on the end and has already moved.
    if (site.onCurve && i == 1)
        fromEnd(i) = fromEnd(i) + (to - site.point);
}
