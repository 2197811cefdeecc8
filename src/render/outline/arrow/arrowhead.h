// Arrowheads on the ends of open subpaths: how far they pull the line back, and their drawing.
#pragma once

#include "render/outline/piece/pen.h"
#include "render/outline/piece/piece.h"
#include "render/outline/piece/width_context.h"
#include "vekgfx/outline/arrow_placement.h"

class IUDI;

namespace VekGfx::stroke {

/// One end of an open subpath, before it is pulled back.
struct ArrowSite {
    /// An end of `subpath`, which has segments.
    static ArrowSite Of(vek::PathView subpath, TOV_ARROWEND end);

    TOV_ARROWEND end = kArrowAtEnd;
    tagPOINT point{};
    tagPOINT neighbour{};  ///< The next node inwards; the line is not pulled back beyond it.
    tagPOINT direction{};  ///< Outwards. Zero counts as +x.
    bool onCurve = false;  ///< A curve is pulled back only by an outline that always shortens.
    const VariableWidthContext* widths = nullptr;
};

/// Where arrowheads are drawn.
struct ArrowTarget {
    DEVICE& device;
    Piece& piece;  ///< Is overwritten.
    int curveLevel = 1;
    bool thin = false;  ///< Open subpaths of the shape are lines of one pixel. Otherwise their size decides.
    /// Takes the pieces in place of `PolyFill`, unless they are thin or `port` wants them one by one.
    CPolygonSet* set = nullptr;
    IUDI* port = nullptr;
    vek::PathView path{};  ///< Tells the side of an inside or outside stroke.
};

/// Where the line stops under an arrowhead drawn on `target`: what TOVRenderArrowhead answers. Nothing is drawn.
tagPOINT LineEndUnderArrow(const ArrowTarget& target, const TOV_OUTLINE& outline, const Pen& pen,
                           const ArrowSite& site);

/// Moves an end of a subpath together with the nodes that lie on it, and the handle of a curve that ends there.
void MoveLineEnd(std::span<tagPOINT> points, const ArrowSite& site, tagPOINT to);

}  // namespace VekGfx::stroke

/// The end point pulled back by the arrowhead's length, if there is an arrowhead, its placement asks for that and the
/// neighbour is far enough away; else as it is. Nothing is drawn.
tagPOINT TOVShortenLineForArrow(const TOV_OUTLINE& outline, const VekGfx::stroke::Pen& pen,
                                const VekGfx::stroke::ArrowSite& site);

/// Draws the outline's arrowhead for that end, if it has one, and answers where the line must stop. An arrowhead for
/// which the line cannot be pulled back moves out beyond the end instead.
tagPOINT TOVRenderArrowhead(const VekGfx::stroke::ArrowTarget& target, const TOV_OUTLINE& outline,
                            const VekGfx::stroke::Pen& pen, const VekGfx::stroke::ArrowSite& site);
