// Pieces of curves whose nodes have parameters, and the blending of a new piece between two others.
// The grid generator, the insertion of grid lines and the subdivision of cells all work on these.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/vector.h"

namespace VekGfx::mesh {

inline constexpr double kNoParameter = -1;

/// A line or a cubic, with the parameters of its ends.
struct CURVE_SEGMENT {
    static CURVE_SEGMENT Of(const vek::Segment& segment, double from, double to);

    bool isCubic() const { return vek::IsCurveEnd(endType); }
    size_t size() const { return isCubic() ? 4 : 2; }
    tagPOINT& end() { return points[size() - 1]; }
    tagPOINT end() const { return points[size() - 1]; }

    /// The part between two ratios of the segment, which may run backwards.
    CURVE_SEGMENT Part(double startRatio, double endRatio) const;
    CURVE_SEGMENT AsCubic() const;

    std::array<tagPOINT, 4> points{};
    NODETYPE endType = vek::kNodeLineEnd;
    double from = 0;
    double to = 0;
};

/// Segments that follow each other; never empty.
using Piece = std::vector<CURVE_SEGMENT>;

/// The piece between two nodes of a valid path.
Piece PieceBetween(vek::PathView path, std::span<const double> parameters, int firstNode, int lastNode);

/// Where `value` lies from `from` to `to`; 0 when these are the same.
inline double RatioIn(double value, double from, double to) {
    return to != from ? (value - from) / (to - from) : 0;
}

/// Two pieces whose segments face each other one for one, at the same parameters.
struct CompatiblePair {
    Piece first;
    Piece second;
};

/// Cuts each of two opposite pieces where the other has a node.
CompatiblePair MergeCompatiblePieces(const Piece& a, const Piece& b, bool linesToCurves = false);

/// A point of a curve across which a new piece is to begin or end, with that curve's ends.
struct SideNode {
    tagPOINT sideStart;
    tagPOINT node;
    tagPOINT sideEnd;
};

/// The piece at `t` between a pair, from one side's node to the other's. By the Coons rule it is shifted as far as
/// those nodes lie off the straight lines between their sides' ends.
Piece BlendCurves(const CompatiblePair& pair, double t, const SideNode& start, const SideNode& end);

/// A whole grid line in the form that `WMeshCurve::Create` takes.
struct WGridCurve {
    /// Adds a piece that runs from one grid node to the next.
    void Append(const Piece& piece);

    VekCrv::Polycurve path;
    std::vector<double> parameters;
    std::vector<int> gridFlags;
};

/// The edges of one cell. Those of the vertical curves start on `lower`, and those of the horizontal ones on `left`.
struct Cell {
    Piece left;
    Piece lower;
    Piece right;
    Piece upper;
    bool firstRow = false;
    bool firstColumn = false;
};

}  // namespace VekGfx::mesh
