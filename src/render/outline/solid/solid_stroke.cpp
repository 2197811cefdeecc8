// The walk that turns a path into the figures of its solid stroke. Cubics are first cut into pieces that turn gently.
#include <vector>

#include "clip/points.h"
#include "render/outline/solid/solid_figures.h"
#include "render/outline/stroke.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/flatten.h"

using namespace VekGfx::stroke;

namespace {

using Cubic = std::array<tagPOINT, 4>;

constexpr int kTangentRepairSteps = 32;

bool TOVAreChordsParallel(const Cubic& curve) {
    return Cross(curve[0] - curve[1], curve[2] - curve[3]) == 0;
}

/// Moves a first control point that lies on the start a little way along the curve, to give the start a direction.
void TOVRepairStartTangent(Cubic& curve) {
    if (curve[1] != curve[0])
        return;
    const TamMath::CubicBezier original(curve.data());
    for (int step = 1; step < kTangentRepairSteps; ++step) {
        curve[1] = TamMath::ToPoint(original.At(static_cast<double>(step) / kTangentRepairSteps));
        if (curve[1] != curve[0] && !TOVAreChordsParallel(curve))
            return;
    }
    curve[1] = curve[2];
}

Cubic Reversed(const Cubic& curve) {
    return {curve[3], curve[2], curve[1], curve[0]};
}

Cubic WithRepairedTangents(Cubic curve) {
    TOVRepairStartTangent(curve);
    curve = Reversed(curve);
    TOVRepairStartTangent(curve);
    return Reversed(curve);
}

bool IsFlat(const tagPOINT* curve) {
    return CLPIsCurveFlat(curve[0], curve[1], curve[2], curve[3]) != 0;
}

class SolidStroker {
public:
    SolidStroker(CPolygonSet& set, const TOV_OUTLINE& outline, bool fullPen) : m_figures(set, outline, fullPen) {}

    void Stroke(const vek::Subpath& subpath) {
        m_open = !vek::IsClosed(subpath.types[0]);
        m_current = subpath.points[0];
        m_behind.reset();
        for (const vek::Segment& segment : subpath.segments()) {
            if (segment.isCubic() && !IsFlat(segment.points))
                SplitCurve(segment.points);
            else
                LineTo(segment.end());
        }
        if (m_behind && m_open)
            m_figures.TOVAddCurveCap(m_current, *m_behind);
        else if (m_behind)
            m_figures.TOVAddCurveJoin({*m_behind, m_current, m_firstAhead});
    }

private:
    void SplitCurve(const tagPOINT* curve) {
        bool isPolyline = false;
        const int count = CRVSplit2SimpleBezier(curve, m_split, isPolyline);
        const int stride = isPolyline ? 1 : 3;
        for (int end = stride; end < count; end += stride) {
            const tagPOINT* piece = &m_split[end - stride];
            if (isPolyline || IsFlat(piece))
                LineTo(m_split[end]);
            else
                CurveTo(WithRepairedTangents({piece[0], piece[1], piece[2], piece[3]}));
        }
    }

    void LineTo(tagPOINT end) {
        if (end == m_current)
            return;
        Leave(end);
        m_figures.AddLine(m_current, end);
        m_behind = m_current;
        m_current = end;
    }

    void CurveTo(const Cubic& curve) {
        Leave(curve[1]);
        m_figures.AddCurve(curve);
        m_behind = curve[2];
        m_current = curve[3];
    }

    /// Adds what the current point needs, now that the direction out of it is known.
    void Leave(tagPOINT ahead) {
        if (m_behind)
            m_figures.TOVAddCurveJoin({*m_behind, m_current, ahead});
        else if (m_open)
            m_figures.TOVAddCurveCap(m_current, ahead);
        else
            m_firstAhead = ahead;
    }

    SolidFigures m_figures;
    std::vector<tagPOINT> m_split;
    bool m_open = false;
    tagPOINT m_current{};
    std::optional<tagPOINT> m_behind;  ///< Gives the direction into the current point, once the subpath has a piece.
    tagPOINT m_firstAhead{};           ///< Gives the direction out of a closed subpath's start.
};

}  // namespace

bool TOVBuildStrokeOutline(CPolygonSet& set, const TOV_OUTLINE& outline, vek::PathView path, bool fullPen) {
    SolidStroker stroker(set, outline, fullPen);
    for (const vek::Subpath& subpath : vek::Subpaths(path))
        stroker.Stroke(subpath);
    return !path.empty();
}
