// Blending the four edges of a Coons patch bilinearly gives a bicubic surface, whose four inner control vertices are
// the same blend of the edges' control vertices. In that form a patch can be halved, and lies within its vertices.
#include "raster/patch/surface.h"

#include <algorithm>
#include <numeric>

namespace vek::raster {
namespace {

// A continued patch takes this many of its twelve points from the patch before it, the whole of
// one edge, and reads only eight of its own.
constexpr size_t kSharedPoints = 4;

// Repeated midpoints give the control vertices of both halves, which share `middle`. On one axis,
// 0, 0, 8, 8 becomes 0, 0, 2, 4 and 4, 6, 8, 8.
std::pair<VertexCurve, VertexCurve> Halve(const VertexCurve& curve) {
    const Vertex a = Lerp(curve[0], curve[1], 0.5);
    const Vertex b = Lerp(curve[1], curve[2], 0.5);
    const Vertex c = Lerp(curve[2], curve[3], 0.5);
    const Vertex ab = Lerp(a, b, 0.5);
    const Vertex bc = Lerp(b, c, 0.5);
    const Vertex middle = Lerp(ab, bc, 0.5);
    return {{curve[0], a, ab, middle}, {middle, bc, c, curve[3]}};
}

}  // namespace

Vertex Evaluate(const VertexCurve& curve, double t) {
    const Vertex middle = Lerp(curve[1], curve[2], t);
    return Lerp(Lerp(Lerp(curve[0], curve[1], t), middle, t), Lerp(middle, Lerp(curve[2], curve[3], t), t), t);
}

std::optional<std::vector<PatchIndices>> ReadPatchList(std::span<const PatchProperties> patches, size_t pointCount) {
    std::vector<PatchIndices> list;
    size_t used = 0;
    for (const PatchProperties& patch : patches) {
        if (patch.kind == PatchKind::End)
            break;
        PatchIndices indices{};
        size_t shared = 0;
        // The previous right edge, p9 down to p6, becomes p0 to p3 here. After a whole patch with
        // 0 to 11, the next holds 9, 8, 7, 6, then 12 to 19. With no patch before it, a continued
        // one makes the list malformed.
        if (patch.kind == PatchKind::Continued && !list.empty()) {
            indices = {list.back()[9], list.back()[8], list.back()[7], list.back()[6]};
            shared = kSharedPoints;
        } else if (patch.kind != PatchKind::Whole) {
            return std::nullopt;
        }
        std::iota(indices.begin() + shared, indices.end(), used);
        used += kPatchPoints - shared;
        // Checked before the patch is stored, so every index returned is below `pointCount`.
        // Points left over are accepted.
        if (used > pointCount)
            return std::nullopt;
        list.push_back(indices);
    }
    return list;
}

// The points run around the border: p0 to p3 along the left side, on to p6 along the bottom, to p9
// along the right. The top is therefore read backwards, so that both curves run from left to
// right.
Surface Surface::FromBorder(const std::array<Vertex, kPatchPoints>& p) {
    const VertexCurve bottom{p[3], p[4], p[5], p[6]};
    const VertexCurve top{p[0], p[11], p[10], p[9]};
    const auto innerRow = [&](const Vertex& left, const Vertex& right, double t) {
        // A bulge is how far a side's vertex lies from the straight line between its corners.
        // Bulges of -3 and 0 shift the two inner vertices by -2 and -1.
        const Vertex leftBulge = left - Lerp(bottom[0], top[0], t);
        const Vertex rightBulge = right - Lerp(bottom[3], top[3], t);
        return VertexCurve{left, Lerp(bottom[1], top[1], t) + Lerp(leftBulge, rightBulge, 1.0 / 3),
                           Lerp(bottom[2], top[2], t) + Lerp(leftBulge, rightBulge, 2.0 / 3), right};
    };
    return {{bottom, innerRow(p[2], p[7], 1.0 / 3), innerRow(p[1], p[8], 2.0 / 3), top}};
}

Surface Surface::Transposed() const {
    Surface result;
    for (size_t i = 0; i < rows.size(); ++i)
        result.rows[i] = {rows[0][i], rows[1][i], rows[2][i], rows[3][i]};
    return result;
}

// Solves the four columns at `t`; evaluating the result at s then gives a point of the surface.
VertexCurve Surface::RowAt(double t) const {
    VertexCurve row;
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = Evaluate({rows[0][i], rows[1][i], rows[2][i], rows[3][i]}, t);
    return row;
}

std::pair<Surface, Surface> Surface::Halves(Direction direction) const {
    if (direction == Direction::T) {
        // Exchanging s and t turns this into the other case, so the recursion is one level deep.
        const auto [lower, upper] = Transposed().Halves(Direction::S);
        return {lower.Transposed(), upper.Transposed()};
    }
    std::pair<Surface, Surface> halves;
    for (size_t i = 0; i < rows.size(); ++i)
        std::tie(halves.first.rows[i], halves.second.rows[i]) = Halve(rows[i]);
    return halves;
}

TamMath::Bounds Surface::Hull() const {
    std::array<TamMath::Vector2d, 16> positions;
    auto next = positions.begin();
    for (const VertexCurve& row : rows)
        next = std::ranges::transform(row, next, &Vertex::position).out;
    return TamMath::GetPointsBBox(positions);
}

// An upper bound: a row's vertices joined by straight lines are at least as long as its cubic, and
// curves between the rows are weighted averages of them.
double Surface::Length(Direction direction) const {
    if (direction == Direction::T)
        return Transposed().Length(Direction::S);
    double longest = 0;
    for (const VertexCurve& row : rows) {
        double length = 0;
        for (size_t i = 1; i < row.size(); ++i)
            length += TamMath::Distance(row[i - 1].position, row[i].position);
        longest = std::max(longest, length);
    }
    return longest;
}

}  // namespace vek::raster
