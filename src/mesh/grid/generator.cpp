/*
 * Turns one closed contour into the curves of a mesh grid. The entry point checks the input, then
 * the builder closes the contour, numbers its segments and asks for the places where grid lines
 * end. A cutter walks the contour once and yields the four sides in the order the contour meets
 * them, so its calls cannot be reordered. Segment parameters start as places on the contour and
 * become grid positions from 0 to 1 as each piece is cut. Opposite sides are then blended into the
 * inner lines, first those running from bottom to top, then those from left to right.
 */
#include "mesh/grid/generator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "mesh/piece.h"
#include "port/guarded.h"
#include "vekgfx/mesh/mesh.h"
#include "vekplatform/curve/subpaths.h"

namespace VekGfx::mesh {
namespace {

/// The pieces between the grid nodes of one side, by rising position.
using Side = std::vector<Piece>;

// Left and right hold one piece per row, top and bottom one per column. Whichever way the contour
// runs, pieces are stored from left to right or from bottom to top.
struct Sides {
    Side left;
    Side top;
    Side right;
    Side bottom;
};

// Gives `cells` + 1 positions, each the running sum of weights over their total: weights 1, 1, 2
// give 0, 0.25, 0.5, 1.
std::vector<double> LinePositions(int32_t cells, const double* weights) {
    const double total = weights ? std::accumulate(weights, weights + cells, 0.0) : cells;
    std::vector<double> positions{0};
    double sum = 0;
    for (int32_t i = 0; i + 1 < cells; ++i) {
        sum += weights ? weights[i] : 1;
        positions.push_back(sum / total);
    }
    // The last position is set, not summed, so that rounding cannot move it off 1.
    positions.push_back(1);
    return positions;
}

/// Each segment has its index and the next as its parameters.
Piece SegmentsOf(vek::PathView contour) {
    Piece segments;
    for (const vek::Segment& segment : vek::Segments(contour)) {
        const auto index = static_cast<double>(segments.size());
        segments.push_back(CURVE_SEGMENT::Of(segment, index, index + 1));
        segments.back().endType = vek::NodeKind(segment.endType);
    }
    return segments;
}

/// Cuts the sides out of a contour, one after the other.
class SideCutter {
public:
    // `places` needs one entry more than there are pieces on all four sides, since each piece
    // reads the place after its own: 2 rows and 3 columns make 10 pieces and need 11 places.
    SideCutter(Piece contour, std::vector<double> places, bool linesToCurves)
        : m_contour(std::move(contour)), m_places(std::move(places)), m_linesToCurves(linesToCurves) {}

    /// `backwards` when the contour runs along this side towards position 0.
    Side Next(const std::vector<double>& positions, bool backwards) {
        Side side(positions.size() - 1);
        for (size_t i = 0; i < side.size(); ++i, ++m_next) {
            // The contour meets the cells of a backwards side from the last to the first, so they
            // are filled in that order.
            const size_t cell = backwards ? side.size() - 1 - i : i;
            side[cell] = Cut(m_places[m_next], m_places[m_next + 1]);
            if (backwards)
                Reverse(side[cell]);
            // Comes after the reversal, so that the piece's first parameter belongs to the lower
            // grid position.
            Remap(side[cell], positions[cell], positions[cell + 1]);
        }
        return side;
    }

private:
    Piece Cut(double from, double to) const {
        // The piece runs over the contour's start. With 4 segments, 3.5 to 0.5 becomes 3.5 to 4.5:
        // the second half of segment 3, then the first half of segment 0.
        if (to < from)
            to += static_cast<double>(m_contour.size());
        Piece piece;
        // Takes one segment even where both places are equal, because the callers read the front
        // and back of each piece.
        for (auto index = static_cast<size_t>(from); piece.empty() || index < to; ++index) {
            CURVE_SEGMENT segment = m_contour[index % m_contour.size()];
            segment.from = static_cast<double>(index);
            segment.to = segment.from + 1;
            segment = segment.Part(std::max(from - segment.from, 0.0), std::min(to - segment.from, 1.0));
            piece.push_back(m_linesToCurves ? segment.AsCubic() : segment);
        }
        return piece;
    }

    static void Reverse(Piece& piece) {
        std::ranges::reverse(piece);
        for (CURVE_SEGMENT& segment : piece) {
            // Only the first `size()` points belong to the segment, so the rest of the array stays
            // where it is.
            std::reverse(segment.points.begin(), segment.points.begin() + segment.size());
            std::swap(segment.from, segment.to);
        }
    }

    /// From places on the contour to positions on the grid.
    static void Remap(Piece& piece, double start, double end) {
        // Both ends are read before the loop, which overwrites them.
        const double first = piece.front().from;
        const double last = piece.back().to;
        for (CURVE_SEGMENT& segment : piece) {
            segment.from = std::lerp(start, end, RatioIn(segment.from, first, last));
            segment.to = std::lerp(start, end, RatioIn(segment.to, first, last));
        }
        piece.back().to = end;
    }

    Piece m_contour;
    std::vector<double> m_places;
    bool m_linesToCurves;
    // The place where the next piece starts. It carries on from side to side, which ties the sides
    // to the contour's order.
    size_t m_next = 0;
};

// Forwards, the contour goes up the left side, along the top, down the right and back along the
// bottom. Reversed, it goes along the bottom first, and the left side comes last.
Sides BuildGridSides(SideCutter cutter, const GridPositions& positions, bool reversed) {
    Sides sides;
    if (reversed) {
        sides.bottom = cutter.Next(positions.columns, false);
        sides.right = cutter.Next(positions.rows, false);
        sides.top = cutter.Next(positions.columns, true);
        sides.left = cutter.Next(positions.rows, true);
    } else {
        sides.left = cutter.Next(positions.rows, false);
        sides.top = cutter.Next(positions.columns, false);
        sides.right = cutter.Next(positions.rows, true);
        sides.bottom = cutter.Next(positions.columns, true);
    }
    return sides;
}

// The side's start, the point where inner line `line` meets it, and its end. `line` is at least 1,
// as the point is the end of the piece before it.
SideNode NodeOf(const Side& side, size_t line) {
    return {side.front().front().points[0], side[line - 1].back().end(), side.back().back().end()};
}

/// Adds the curves of one family: from the side `first` to the side `last`, each running from `start` to `end`.
bool BuildGridCurves(WMesh& mesh, bool horizontal, const Side& first, const Side& last, const Side& start,
                     const Side& end) {
    const auto add = [&](const Side& pieces, double position, bool reduce) {
        WGridCurve curve;
        for (const Piece& piece : pieces)
            curve.Append(piece);
        return mesh.AddCurve(curve.path.GetPoints(), curve.path.GetNodeTypes(), curve.gridFlags.data(),
                             curve.parameters.data(), curve.path.GetNumPoints(), position, horizontal, reduce);
    };

    // The lines are blended whole, and cut again where the grid nodes are.
    CompatiblePair whole;
    // Running totals of the merged segments: pieces of 2, 1 and 3 give 2, 3, 6, so the second
    // piece is segment 2 alone. Cutting by them relies on the blended curve having as many
    // segments as `whole.first`.
    std::vector<size_t> pieceEnds;
    for (size_t i = 0; i < first.size(); ++i) {
        const CompatiblePair pair = MergeCompatiblePieces(first[i], last[i]);
        whole.first.insert(whole.first.end(), pair.first.begin(), pair.first.end());
        whole.second.insert(whole.second.end(), pair.second.begin(), pair.second.end());
        pieceEnds.push_back(whole.first.size());
    }

    bool added = add(first, 0, false);
    // Inner lines only: with a single cell across there are none. The first curve refused ends the
    // loop, and the last side is then not added.
    for (size_t line = 1; added && line < start.size(); ++line) {
        const double position = start[line].front().from;
        const Piece blended = BlendCurves(whole, position, NodeOf(start, line), NodeOf(end, line));
        Side pieces;
        for (size_t i = 0; i < pieceEnds.size(); ++i)
            pieces.emplace_back(blended.begin() + (i > 0 ? pieceEnds[i - 1] : 0), blended.begin() + pieceEnds[i]);
        added = add(pieces, position, true);
    }
    return added && add(last, 1, false);
}

GridResult BuildGrid(WMesh& mesh, vek::PathView input, const MESH_GRID_PARAMS& params) {
    const bool byParameter = params.placement == MESH_GRID_PARAMS::Placement::ByParameter;
    VekCrv::Polycurve contour(input);
    // An open contour gets a closing line, because the cutter treats the segments as a ring.
    if (input.points.front() != input.points.back())
        contour.PushBack(input.points.front(), vek::WithNodeKind(input.types.front(), vek::kNodeLineEnd));
    Piece segments = SegmentsOf(contour);
    const auto segmentCount = static_cast<int>(segments.size());

    const GridPositions positions{LinePositions(params.rows, params.rowWeights),
                                  LinePositions(params.columns, params.columnWeights)};
    GridBoundary boundary = byParameter ? PlaceBoundaryByParameter(segmentCount, positions, params.angle)
                                        : PlaceBoundaryByProjection(contour, segmentCount, positions, params.angle);
    if (boundary.places.empty())
        return GridResult::NoExtent;

    // `flip` inverts the direction that was found. Placement by parameter leaves `reversed` false,
    // so there `flip` alone decides.
    const Sides sides = BuildGridSides({std::move(segments), std::move(boundary.places), params.linesToCurves},
                                       positions, boundary.reversed != params.flip);
    const bool built = BuildGridCurves(mesh, false, sides.left, sides.right, sides.bottom, sides.top) &&
                       BuildGridCurves(mesh, true, sides.bottom, sides.top, sides.left, sides.right);
    return built ? GridResult::Done : GridResult::CurveRefused;
}

}  // namespace

GridResult GenerateMeshGrid(WMesh& mesh, vek::PathView input, const MESH_GRID_PARAMS& params) {
    using Placement = MESH_GRID_PARAMS::Placement;
    const bool byParameter = params.placement == Placement::ByParameter;
    if (input.size() < 2 || params.rows < 1 || params.columns < 1 ||
        (!byParameter && params.placement != Placement::ByProjection))
        return GridResult::InvalidParameter;
    // Asked before the validity check, so that several subpaths get a result of their own.
    if (CRV_NumSubpaths(input.types) > 1)
        return GridResult::SeveralSubpaths;
    if (!VekCrv::IsValidCurve(input.types))
        return GridResult::InvalidParameter;

    return GuardedOr(GridResult::OutOfMemory, [&] { return BuildGrid(mesh, input, params); });
}

}  // namespace VekGfx::mesh
