// Half ellipses, as cubics or flattened.
#include "render/outline/piece/figures.h"
#include "render/outline/piece/segments.h"
#include "vekplatform/curve/shapes.h"

using namespace VekGfx::stroke;

namespace {

tagPOINT Handle(tagPOINT tangent) {
    return Truncated(TamMath::ToVector(tangent) * VekCrv::kQuarterCircleHandle);
}

/// One cubic, or two that share a point.
struct ArcCurves {
    // Nodes sit at indices 0, 3 and 6 with control points between them; a single curve fills the
    // first four.
    std::array<tagPOINT, 7> points;
    size_t count;
};

ArcCurves CurvesOf(const Arc& arc) {
    const tagPOINT start = arc.center + arc.radius;
    const tagPOINT end = arc.center - arc.radius;
    const tagPOINT afterStart = start + Handle(arc.startTangent.value_or(arc.bulge));
    const tagPOINT beforeEnd = end + Handle(arc.endTangent.value_or(arc.bulge));
    if (arc.singleCurve)
        return {{start, afterStart, beforeEnd, end}, 4};
    const tagPOINT apex = arc.center + arc.bulge;
    // Both handles at the apex run along the radius, so the two cubics meet without a kink. Center
    // (0, 0), radius (100, 0) and bulge (0, 100) give the nodes (100, 0), (0, 100) and (-100, 0).
    return {{start, afterStart, apex + Handle(arc.radius), apex, apex - Handle(arc.radius), beforeEnd, end}, 7};
}

/// Adds the cubics backwards, without the point at which they then start.
void AddCubics(const ArcCurves& curves, Piece& out) {
    for (size_t i = curves.count - 1; i-- > 0;)
        out.Add(curves.points[i], i % 3 == 0 ? vek::kCurveNode : vek::kNodeControl);
}

void AddOverlappingCurves(const Arc& arc, Piece& out) {
    // A bulge of (0, 512) gives (0, -2), which sets the chord that far back into the stroke.
    const tagPOINT back = -(arc.bulge / kCapOverlapDivisor);
    const tagPOINT first = arc.center - arc.radius;
    out.Add(first + back, vek::kClosedStartNode);
    // AddCubics leaves out the point it starts from, which is the arc's end, so that goes in
    // first.
    out.Add(first);
    AddCubics(CurvesOf(arc), out);
    out.Add(arc.center + arc.radius + back);
    out.Add(first + back, vek::kClosingLineNode);
}

void AddFlattened(const FigureStyle& style, const Arc& arc, Piece& out) {
    const ArcCurves curves = CurvesOf(arc);
    const tagPOINT start = curves.points[0];
    out.Add(start, vek::kClosedStartNode);
    CurvePoints flattened;
    // Neighbouring cubics share a node, hence steps of three: 0 and 3 for seven points, only 0 for
    // four.
    for (size_t first = 0; first + 1 < curves.count; first += 3) {
        const int lines = TOVFlattenBezier(style.device, &curves.points[first], flattened, style.curveLevel);
        out.Add(std::span(flattened).subspan(1, lines));
    }
    const tagPOINT end = out.points().back();
    if (out.size() > 2 && start.x != end.x && start.y != end.y)
        out.Add(start);
    // The last point takes the closing type, be it the repeated start or the arc's own end; in the
    // latter case closing the figure draws the chord.
    out.edit().types.back() = vek::kClosingLineNode;
}

}  // namespace

void TOVAddArcCurves(const Arc& arc, Piece& out) {
    const tagPOINT first = arc.center - arc.radius;
    out.Add(first, vek::kClosedStartNode);
    AddCubics(CurvesOf(arc), out);
    out.Add(first, vek::kClosingLineNode);
}

// Cubics need both the style's wish and a device that fills them. `oneSided` has no effect on a
// flattened arc.
size_t TOVBuildArc(const FigureStyle& style, const Arc& arc, bool oneSided, Piece& out) {
    out.Clear();
    if (!style.wantsCurves || !style.device.PolyCurveFill)
        AddFlattened(style, arc, out);
    else if (oneSided)
        AddOverlappingCurves(arc, out);
    else
        TOVAddArcCurves(arc, out);
    return out.size();
}
