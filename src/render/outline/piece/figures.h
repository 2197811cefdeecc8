// Caps, joins and the arcs of round ones. Each builder replaces what `out` held and answers its number of points;
// degenerate input gives none.
#pragma once

#include <optional>

#include "render/outline/piece/pen.h"
#include "render/outline/piece/piece.h"
#include "render/outline/piece/point_math.h"
#include "render/outline/piece/width_context.h"
#include "vekgfx/core/outline.h"

namespace VekGfx::stroke {

/// What all figures of a stroke share.
struct FigureStyle {
    DEVICE& device;
    const Pen& pen;
    int curveLevel = 1;
    bool wantsCurves = false;  ///< Arcs stay cubics, provided that the device fills curves.
    const VariableWidthContext* widths = nullptr;
};

/// Where a stroke of doubled width really lies, seen in the direction of a vector.
enum class StrokeSide {
    Both,
    AlongOffset,
    AgainstOffset,
};

/// A loose end, of a subpath or of a dash.
struct CapSite {
    tagPOINT point;
    tagPOINT outward;  ///< The direction in which the cap faces; `side` refers to it.
    bool isStart = false;
    StrokeSide side = StrokeSide::Both;
};

/// A node and the nearest points that give its tangents.
struct Corner {
    tagPOINT previous;
    tagPOINT point;
    tagPOINT next;
};

/// Half an ellipse from `center + radius` through `center + bulge` to `center - radius`.
struct Arc {
    tagPOINT center;
    tagPOINT radius;
    tagPOINT bulge;
    /// From each end towards its control point, before the circle constant. Without one, `bulge`.
    std::optional<tagPOINT> startTangent{};
    std::optional<tagPOINT> endTangent{};
    bool singleCurve = false;  ///< One cubic from end to end, which need not pass through the bulge.
};

/// A one-sided cap reaches this share of its size back into its stroke, so that no hair of a gap is left.
inline constexpr int32_t kCapOverlapDivisor = 256;

/// Whether the pen's edge moves so little from one offset to the other that a bevel is as good as any join.
bool IsAlmostStraight(tagPOINT arrivingOffset, tagPOINT leavingOffset);

/// A miter angle, in millionths of a degree, in whole millionths of a radian.
double MiterAngleToRadians(int32_t angle);

}  // namespace VekGfx::stroke

/// The cap of the given kind; nothing for a butt cap. A one-sided cap is half the size, and lies on its side.
size_t TOVBuildCap(const VekGfx::stroke::FigureStyle& style, LineCap cap, const VekGfx::stroke::CapSite& site,
                   VekGfx::stroke::Piece& out);
size_t TOVBuildRoundCap(const VekGfx::stroke::FigureStyle& style, const VekGfx::stroke::CapSite& site,
                        VekGfx::stroke::Piece& out);

/// What a miter adds to the bevel: a triangle, cut short as it nears the limit, and nothing beyond it. All its nodes
/// are line ends.
size_t TOVBuildMiterJoin(const VekGfx::stroke::FigureStyle& style, const VekGfx::stroke::Corner& corner,
                         int32_t miterAngle, int32_t penWidth, VekGfx::stroke::Piece& out);

/// The half disc ahead of the node or, where variable widths give all four edges, the arc between the outer two.
size_t TOVBuildRoundJoin(const VekGfx::stroke::FigureStyle& style, const VekGfx::stroke::Corner& corner,
                         int32_t miterAngle, VekGfx::stroke::Piece& out);

/// The join of the outline's kind; nothing for a bevel.
size_t TOVBuildJoin(const VekGfx::stroke::FigureStyle& style, const TOV_OUTLINE& outline,
                    const VekGfx::stroke::Corner& corner, VekGfx::stroke::Piece& out);

/// The arc and its chord. A flattened one repeats its first point only when its ends differ in both coordinates.
/// `oneSided` makes a curved one overlap the stroke behind it.
size_t TOVBuildArc(const VekGfx::stroke::FigureStyle& style, const VekGfx::stroke::Arc& arc, bool oneSided,
                   VekGfx::stroke::Piece& out);

/// Adds the arc to `out` as cubics, closed by its chord.
void TOVAddArcCurves(const VekGfx::stroke::Arc& arc, VekGfx::stroke::Piece& out);
