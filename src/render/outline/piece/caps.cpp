// Round and square caps: centred, on one side of the path, or between the edges of a variable-width stroke.
#include "clip/points.h"
#include "render/outline/piece/figures.h"
#include "render/outline/piece/segments.h"

using namespace VekGfx::stroke;

namespace {

/// One of the two edges of a variable-width stroke where it meets the cap.
struct Edge {
    tagPOINT point;
    tagPOINT outward;  ///< Zero when it is not known.
};

/// The end of a variable-width stroke, with its edges named as the cap sees them.
struct VariableEnd {
    Edge against;
    Edge along;
    tagPOINT depth;  ///< How far the cap reaches.
};

VariableEnd VariableEndAt(const CapSite& site, const PenVectors& pen, const VariableWidthContext& widths) {
    // A start cap faces backwards, which exchanges the sides.
    const bool start = site.isStart;
    const SideOffsets offsets = SideOffsetsFromWidths(widths.penWidth, start ? widths.side2 : widths.side1,
                                                      start ? widths.side1 : widths.side2, pen.across);
    VariableEnd end{{site.point + offsets.side1, {}},
                    {site.point + offsets.side2, {}},
                    Scaled(pen.along, (widths.side1 + widths.side2) / widths.penWidth)};
    if (widths.HasArrivingEdges()) {
        end.against.outward = start ? -widths.side2Tangent : widths.side1Tangent;
        end.along.outward = start ? -widths.side1Tangent : widths.side2Tangent;
    }
    return end;
}

Arc VariableArc(const VariableEnd& end) {
    const tagPOINT center = Midpoint(end.against.point, end.along.point);
    Arc arc{center, end.along.point - center, end.depth};
    // The depth equals the radius only for a round nib.
    if (!IsZero(end.along.outward)) {
        arc.startTangent = WithLength(end.along.outward, Length(end.depth));
        arc.endTangent = WithLength(end.against.outward, Length(end.depth));
    }
    return arc;
}

/// The sides carry on in the directions of the edges, unless they would cross before the cap's far edge.
void SetVariableSquare(const VariableEnd& end, Piece& out) {
    const tagPOINT farAlong = end.along.point + end.depth;
    const tagPOINT farAgainst = end.against.point + end.depth;
    const auto meet = [&](const Edge& edge, double& t) {
        double onEdge = 0;
        return CLPIntersectLines(farAgainst, farAlong, edge.point, edge.point + edge.outward, &t, &onEdge);
    };
    double alongAt = 1;
    double againstAt = 0;
    if (!meet(end.along, alongAt) || !meet(end.against, againstAt) || alongAt < againstAt) {
        alongAt = 1;
        againstAt = 0;
    }
    out.Set({end.along.point, CLPInterpolatePoint(alongAt, &farAgainst, &farAlong),
             CLPInterpolatePoint(againstAt, &farAgainst, &farAlong), end.against.point});
}

void SetOneSidedSquare(const CapSite& site, const PenVectors& pen, Piece& out) {
    const tagPOINT across = pen.across / 2;
    const tagPOINT along = pen.along / 2;
    const tagPOINT edge =
        site.side == StrokeSide::AlongOffset ? site.point + across + across : site.point - across - across;
    const tagPOINT back = along / kCapOverlapDivisor;
    const tagPOINT center = site.point - across / kCapOverlapDivisor;
    out.Set({edge - back, edge + along, center + along, center - back});
}

size_t BuildSquareCap(const FigureStyle& style, const CapSite& site, Piece& out) {
    const PenVectors pen = style.pen.Vectors(IsZero(site.outward) ? kDefaultDirection : site.outward);
    const tagPOINT end = site.point;
    if (site.side != StrokeSide::Both)
        SetOneSidedSquare(site, pen, out);
    else if (style.widths)
        SetVariableSquare(VariableEndAt(site, pen, *style.widths), out);
    else
        out.Set({end + pen.across, end + pen.across + pen.along, end - pen.across + pen.along, end - pen.across});
    out.Close();
    return out.size();
}

bool HasNoWidth(const FigureStyle& style) {
    return style.widths && (style.widths->IsInvisible() || style.widths->penWidth == 0);
}

}  // namespace

size_t TOVBuildCap(const FigureStyle& style, LineCap cap, const CapSite& site, Piece& out) {
    out.Clear();
    if (cap == LineCap::Round)
        return TOVBuildRoundCap(style, site, out);
    return cap == LineCap::Square && !HasNoWidth(style) ? BuildSquareCap(style, site, out) : 0;
}

size_t TOVBuildRoundCap(const FigureStyle& style, const CapSite& site, Piece& out) {
    out.Clear();
    const PenVectors pen = style.pen.Vectors(site.outward);
    if (IsZero(pen.across) || HasNoWidth(style))
        return 0;
    if (site.side != StrokeSide::Both) {
        const tagPOINT radius = pen.across / 2;
        const tagPOINT center = site.side == StrokeSide::AlongOffset ? site.point + radius : site.point - radius;
        return TOVBuildArc(style, {center, radius, pen.along / 2}, true, out);
    }
    const Arc arc =
        style.widths ? VariableArc(VariableEndAt(site, pen, *style.widths)) : Arc{site.point, pen.across, pen.along};
    return TOVBuildArc(style, arc, false, out);
}
