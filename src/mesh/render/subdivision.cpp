// A Coons patch has one cubic for each edge, but the edges of a cell may have several. So opposite edges are given the
// same nodes, curves are blended between them at each, and the cell's colour surface is cut in the same places.
#include "mesh/color_curve.h"
#include "mesh/piece.h"
#include "port/guarded.h"
#include "vekgfx/mesh/coons_mesh.h"
#include "vekplatform/color/channel_accessor.h"

using namespace VekGfx::mesh;

namespace {

/// Where each node of a piece lies between its ends, from 0 to 1.
std::vector<double> NodeRatios(const Piece& piece) {
    std::vector<double> ratios{0};
    for (const CURVE_SEGMENT& segment : piece)
        ratios.push_back(RatioIn(segment.to, piece.front().from, piece.back().to));
    return ratios;
}

/// The pair's two curves, and between them one through each inner node of the pair `across`.
std::vector<Piece> CurvesThrough(const CompatiblePair& pair, const CompatiblePair& across) {
    const auto nodeOf = [](const Piece& side, size_t node) {
        return SideNode{side.front().points[0], side[node - 1].end(), side.back().end()};
    };
    const std::vector<double> ratios = NodeRatios(across.first);
    std::vector<Piece> curves{pair.first};
    for (size_t node = 1; node < across.first.size(); ++node)
        curves.push_back(BlendCurves(pair, ratios[node], nodeOf(across.first, node), nodeOf(across.second, node)));
    curves.push_back(pair.second);
    return curves;
}

std::vector<ColorCurve> SplitColorCurveAtParams(ColorCurve rest, std::span<const double> ratios) {
    std::vector<ColorCurve> parts;
    for (size_t node = 1; node + 1 < ratios.size(); ++node) {
        const auto [part, after] = SplitColorBezier(rest, RatioIn(ratios[node], ratios[node - 1], ratios.back()));
        parts.push_back(part);
        rest = after;
    }
    parts.push_back(rest);
    return parts;
}

/// Emits the control values of one row of patches in the order of the patch stream. `side(c)` is the cubic up line c,
/// and `lower(c)` and `upper(c)` are those across patch c.
template <typename Side, typename Lower, typename Upper, typename Emit>
void EmitRow(size_t patches, Side side, Lower lower, Upper upper, Emit emit) {
    const auto first = side(0);
    for (const size_t k : {3, 2, 1, 0})
        emit(first[k]);
    for (size_t c = 0; c < patches; ++c) {
        const auto right = side(c + 1);
        for (const auto& value :
             {lower(c)[1], lower(c)[2], right[0], right[1], right[2], right[3], upper(c)[2], upper(c)[1]})
            emit(value);
    }
}

void SubdivideChannel(const ChannelEdges& edges, std::span<const double> rowRatios,
                      std::span<const double> columnRatios, int channel, CLR_COLORSPEC* colors) {
    const std::vector<ColorCurve> left = SplitColorCurveAtParams(edges.left, rowRatios);
    const std::vector<ColorCurve> right = SplitColorCurveAtParams(edges.right, rowRatios);
    std::vector<ColorCurve> lower = SplitColorCurveAtParams(edges.Row(0), columnRatios);
    for (size_t r = 0; r < left.size(); ++r) {
        std::vector<ColorCurve> upper = SplitColorCurveAtParams(edges.Row(rowRatios[r + 1]), columnRatios);
        const auto side = [&](size_t c) {
            return c == 0 ? left[r]
                          : CoonsColorCurve(columnRatios[c], lower[c - 1][3], upper[c - 1][3], left[r], right[r]);
        };
        EmitRow(
            lower.size(), side, [&](size_t c) { return lower[c]; }, [&](size_t c) { return upper[c]; },
            [&](double value) { ChannelAccessor(*colors++).set(channel, ToChannel(value)); });
        lower = std::move(upper);
    }
}

}  // namespace

bool WCoonsMesh::AppendComplexPatch(const Cell& cell, const PatchColors& cellColors, const CLR_COLORSPEC& likeness) {
    const bool appended = VekGfx::GuardedOr(false, [&] {
        const CompatiblePair upward = MergeCompatiblePieces(cell.left, cell.right, true);
        const CompatiblePair across = MergeCompatiblePieces(cell.lower, cell.upper, true);
        const std::vector<Piece> columns = CurvesThrough(upward, across);
        const std::vector<Piece> rows = CurvesThrough(across, upward);

        std::vector<tagPOINT>& points = m_points.edit();
        std::vector<PatchProperties>& flags = m_flags.edit();
        if (!flags.empty())
            flags.pop_back();
        for (size_t r = 0; r < upward.first.size(); ++r) {
            EmitRow(
                across.first.size(), [&](size_t c) { return columns[c][r].points; },
                [&](size_t c) { return rows[r][c].points; }, [&](size_t c) { return rows[r + 1][c].points; },
                [&](tagPOINT point) { points.push_back(point); });
            for (size_t c = 0; c < across.first.size(); ++c) {
                flags.push_back({c == 0 ? PatchKind::Whole : PatchKind::Continued, r == 0 && cell.firstRow,
                                 c == 0 && cell.firstColumn});
                m_uvs.edit().push_back(
                    {across.first[c].from, across.first[c].to, upward.first[r].from, upward.first[r].to});
            }
        }
        flags.push_back({PatchKind::End});

        std::vector<CLR_COLORSPEC>& colors = m_colors.edit();
        const size_t first = colors.size();
        colors.resize(points.size(), likeness);
        const std::vector<double> rowRatios = NodeRatios(upward.first);
        const std::vector<double> columnRatios = NodeRatios(across.first);
        for (int channel = 0; channel < std::ssize(cellColors); ++channel)
            SubdivideChannel(ChannelEdges(cellColors[channel]), rowRatios, columnRatios, channel, &colors[first]);
        return true;
    });
    if (!appended)
        Clear();
    return appended;
}
