// A set of polygons and paths that can be welded into one outline.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vekgfx/port/region.h"
#include "vekplatform/curve/polycurve.h"

class CPolygonSet {
public:
    /// An empty set with room for so many points and polygons.
    explicit CPolygonSet(int reservePoints = 0, int reserveStarts = 0);

    void ReserveSubpaths(int n);

    /// Adds the closed polygon of `n` corners; nothing for 0.
    void AddPolygon(uint32_t n, const tagPOINT* points);
    /// Adds nodes as they are, as one polygon however many subpaths they make; nothing for 0.
    void AddPolyline(uint32_t n, const tagPOINT* points, const NODETYPE* types);
    void AddPolyline(vek::PathView path);
    /// Adds the rectangle, from left-bottom to right-bottom and on round.
    void AddRectangle(const tagRECT* r);

    /// Combines the polygons by a code of vekgfx/clip/weld.h, as `CLPWeld2` does, without the fuzzy mode.
    /// Answers 1 when the result has become the set's only polygon. After a failure, and when the result would be
    /// empty, answers 0 and leaves the set as it was.
    int Weld(uint32_t op);

    void Clear();
    /// Makes `path` the only polygon, or empties the set.
    void SetPolycurve(VekCrv::Polycurve path);

    /// The number of polygons.
    int count() const { return static_cast<int>(m_starts.size()); }
    /// The first node of each polygon.
    std::span<const int> starts() const { return m_starts; }
    /// All polygons, one after the other.
    const VekCrv::Polycurve& polycurve() const { return m_polycurve; }
    /// The points as a clipping region, which borrows them until the set changes.
    UDIRGN region() const { return UDIRGN::OverPath(m_polycurve); }

private:
    std::vector<int> m_starts;
    VekCrv::Polycurve m_polycurve;
};

/// The part of `src` that `m` maps into a clip: the box `clipRect`, which may be null, cut by the box of `n` points.
/// `outSrc` gets the box of that part and `outDst` the box of its image. Answers 0, with nothing written, when nothing
/// is visible, or when there is a clip and `m` has no inverse.
int GetVisibleSourceRect(const tagRECT* src, const MATRIX* m, const tagRECT* clipRect, uint32_t n,
                         const tagPOINT* clipPoints, tagRECT* outSrc, tagRECT* outDst);
