// The closed figures of which a solid stroke is welded. Curves stay curves.
#pragma once

#include "render/outline/piece/figures.h"

namespace VekGfx::stroke {

/// Adds figures to a polygon set. Its pen is quantised to 1/256 of its radius, so that the figures on either side of a
/// smooth node share their edge exactly.
class SolidFigures {
public:
    SolidFigures(CPolygonSet& set, const TOV_OUTLINE& outline, bool fullPen)
        : m_set(set), m_outline(outline), m_pen(outline, fullPen) {}

    void AddLine(tagPOINT start, tagPOINT end);
    /// The cubic turns gently, and neither control point lies on its end.
    void AddCurve(const std::array<tagPOINT, 4>& curve);
    /// The cap at `end` that faces away from `neighbour`.
    void TOVAddCurveCap(tagPOINT end, tagPOINT neighbour);
    void TOVAddCurveJoin(const Corner& corner);

private:
    tagPOINT Offset(tagPOINT direction) const;
    PenVectors Vectors(tagPOINT direction) const;
    TamMath::Vector2d ExactOffset(tagPOINT direction) const;
    void AddCurveEdge(const std::array<tagPOINT, 4>& curve);
    void AddPolygon(std::initializer_list<tagPOINT> corners);
    void AddHalfDisc(tagPOINT center, const PenVectors& pen);

    CPolygonSet& m_set;
    const TOV_OUTLINE& m_outline;
    Pen m_pen;
    Piece m_piece;
};

}  // namespace VekGfx::stroke
