// Collects polygons and welds them; finds the visible part of a transformed rectangle with them.
#include "port/polygon_set.h"

#include <algorithm>
#include <utility>

#include "clip/fuzzy_mode.h"
#include "clip/result.h"
#include "core/preferences.h"
#include "port/guarded.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"

using namespace TamMath;
using namespace VekGfx;
using VekCrv::Polycurve;

namespace {

/// A three-way split writes so many bounds over the starts.
constexpr size_t kSplitBounds = 4;

/// Empty after a failure.
Polycurve Welded(Polycurve path, std::vector<int> starts, uint32_t op) {
    // The list of starts is closed with the number of points, which serves as the end of the last
    // polygon, and padded to at least four entries. Starts 0 and 5 in a path of 10 points become
    // 0, 5, 10, 10.
    starts.resize(std::max(starts.size() + 1, kSplitBounds), path.GetNumPoints());

    // On a finer grid the crossings are rounded less.
    const double scale = GetPreferences().weldByScaleUpCurve.GetValue() ? path.GetWeldingUpScale() : 1;
    path.TransformPoints(ConstructScaleMatrix(scale, scale));

    const ScopedFuzzyMode exact(kFuzzyIntersectionOff);
    ClipResult result;
    CLPWeld2(path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), starts.data(), op, &result.points,
             &result.nodeTypes, &result.count, nullptr, &result.capacity, nullptr);
    // The result is still on the enlarged grid, so the inverse scale has to follow.
    path.SetPoints(result.path());
    path.TransformPoints(ConstructScaleMatrix(1 / scale, 1 / scale));
    return path;
}

/// The corners of what `source` has in common with the image of `clip` under `toSource`; none when that is nothing.
Polycurve VisiblePart(const tagRECT& source, const tagRECT& clip, const MATRIX& toSource) {
    // The clip is carried back into the source's space, so that the comparison can be made with
    // the upright source rectangle.
    std::array corners = GetRectCorners(SwapTopAndBottom(clip));
    toSource.TransformPoints(corners);

    CPolygonSet set;
    // Under rotation or skew the clip is no longer an upright rectangle, and only a real polygon
    // intersection is exact. Otherwise comparing boxes suffices: with a source from 0 to 100, a
    // clip from 50 to 200 and an image drawn at double size, the clip becomes 25 to 100 and the
    // overlap is 25 to 100.
    if (toSource.IsSkewedOrRotated(0)) {
        set.AddPolygon(corners.size(), corners.data());
        set.AddRectangle(&source);
        if (!set.Weld(kClipIntersection))
            return {};
    } else if (tagRECT overlap = GetPointsBBox(corners); IntersectRect(overlap, source)) {
        set.AddRectangle(&overlap);
    }
    return set.polycurve();
}

}  // namespace

CPolygonSet::CPolygonSet(int reservePoints, int reserveStarts) {
    m_polycurve.Reserve(std::max(reservePoints, 0));
    ReserveSubpaths(reserveStarts);
}

void CPolygonSet::ReserveSubpaths(int n) {
    m_starts.reserve(std::max(n, 0));
}

// The first corner is repeated as the closing node, so 4 corners add 5 nodes.
void CPolygonSet::AddPolygon(uint32_t n, const tagPOINT* points) {
    if (n == 0)
        return;
    // The start must be taken before any node is added, while the node count is still the index of
    // the polygon's first node.
    m_starts.push_back(m_polycurve.GetNumPoints());
    for (uint32_t i = 0; i < n; ++i)
        m_polycurve.PushBack(points[i], i == 0 ? vek::kClosedStartNode : vek::kLineNode);
    m_polycurve.PushBack(points[0], vek::kClosingLineNode);
}

void CPolygonSet::AddPolyline(uint32_t n, const tagPOINT* points, const NODETYPE* types) {
    AddPolyline({points, types, n});
}

void CPolygonSet::AddPolyline(vek::PathView path) {
    if (path.empty())
        return;
    m_starts.push_back(m_polycurve.GetNumPoints());
    m_polycurve.PushBack(path);
}

void CPolygonSet::AddRectangle(const tagRECT* r) {
    std::array corners = GetRectCorners(*r);
    std::ranges::reverse(corners);
    AddPolygon(corners.size(), corners.data());
}

// `Welded` works on copies, which is why an exception or an empty result leaves the set unchanged.
int CPolygonSet::Weld(uint32_t op) {
    return GuardedOr(0, [&] {
        Polycurve welded = Welded(m_polycurve, m_starts, op);
        if (welded.empty())
            return false;
        SetPolycurve(std::move(welded));
        return true;
    });
}

void CPolygonSet::Clear() {
    m_starts.clear();
    m_polycurve.Clear();
}

void CPolygonSet::SetPolycurve(Polycurve path) {
    // The path counts as one polygon starting at node 0, however many subpaths it has. Its
    // emptiness must be read before it is moved away.
    m_starts.assign(path.empty() ? 0 : 1, 0);
    m_polycurve = std::move(path);
}

int GetVisibleSourceRect(const tagRECT* src, const MATRIX* m, const tagRECT* clipRect, uint32_t n,
                         const tagPOINT* clipPoints, tagRECT* outSrc, tagRECT* outDst) {
    if (!clipRect && n == 0) {
        *outSrc = *src;
        TOVIMGTransformRect(outDst, m, src, true);
        return 1;
    }

    // With no points `clipRect` cannot be null here, because the case without any clip has already
    // returned.
    tagRECT clip = n > 0 ? VekCrv::GetLooseBBox({clipPoints, n}) : *clipRect;
    if (n > 0 && clipRect && !IntersectRect(clip, *clipRect))
        return 0;
    MATRIX toSource = *m;
    if (!toSource.Invert())
        return 0;

    // The visible part is found in source space. Its box is stored first, since the transformation
    // below changes the same path in place to get the destination box.
    Polycurve visible = VisiblePart(*src, clip, toSource);
    if (visible.empty())
        return 0;
    *outSrc = VekCrv::GetLooseBBox(visible.points());
    visible.TransformPoints(*m);
    *outDst = VekCrv::GetLooseBBox(visible.points());
    return 1;
}
