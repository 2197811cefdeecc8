// From the nodes of a path to the pieces of a figure.
#include "raster/draw/figure.h"

#include <algorithm>

#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

using TamMath::Bounds;
using TamMath::CubicBezier;
using TamMath::Vector2d;

namespace vek::raster {
namespace {

// Turns the nodes of a path into pieces in device coordinates, which can then be drawn or halved.
// FillFigure and HairlineFigure take the same steps for each subpath: append its aligned segments,
// then close the contour or lengthen its open ends. The first piece is marked last, because the
// steps before may replace it or insert another in front. Straight lines are kept as cubics too,
// so boxes and halves need only one kind of curve.
constexpr double kHalfPixel = 0.5;

using Piece = Figure::Piece;

Piece Line(Vector2d from, Vector2d to) {
    return {.curve = CubicBezier::FromLine(from, to), .isStraight = true};
}

// The shift is added before the mapping, so 0.5 means half a logical unit: where a unit maps to 4
// pixels, it moves a node by 2.
std::vector<Vector2d> MapPoints(PathView path, const _RS& mapping, double withinUnit) {
    std::vector<Vector2d> points(path.size());
    for (size_t i = 0; i < path.size(); ++i)
        points[i] = {path.points[i].x + withinUnit, path.points[i].y + withinUnit};
    RIPLogToDevPoints(&mapping, points);
    return points;
}

// Moves nodes onto the pixel grid, along the axes for which it has an offset.
struct Aligner {
    std::optional<double> x;
    std::optional<double> y;

    // Rounds to the nearest whole number plus the offset, ties going up. With an offset of 0.5,
    // 3.2 becomes 3.5 and 4.0 becomes 4.5.
    static double Align(double value, std::optional<double> offset) {
        return offset ? std::floor(value - *offset + kHalfPixel) + *offset : value;
    }

    Vector2d operator()(Vector2d node) const { return {Align(node.x, x), Align(node.y, y)}; }

    CubicBezier operator()(const CubicBezier& curve) const {
        const Vector2d start = (*this)(curve.p0);
        const Vector2d end = (*this)(curve.p3);
        // Each control point moves as far as the node next to it, which keeps the curve's
        // direction at both ends.
        return {start, curve.p1 + (start - curve.p0), curve.p2 + (end - curve.p3), end};
    }
};

// A contour less than a pixel wide or high is not aligned along that axis, since both sides could
// land on one grid line and leave nothing to fill: with an offset of 0, 2.6 and 3.2 both become 3.
Aligner FillAligner(std::span<const Vector2d> points, std::optional<double> offset) {
    if (!offset)
        return {};
    const Bounds box = TamMath::GetPointsBBox(points);
    return {box.Width() < 1 ? std::nullopt : offset, box.Height() < 1 ? std::nullopt : offset};
}

// `points` are those of the whole path.
void AppendSegments(const Subpath& subpath, std::span<const Vector2d> points, const Aligner& align,
                    std::vector<Piece>& pieces) {
    for (const Segment& segment : subpath.segments()) {
        const Vector2d* p = &points[segment.first];
        if (segment.isCubic())
            pieces.push_back({.curve = align(CubicBezier(p[0], p[1], p[2], p[3]))});
        else
            pieces.push_back(Line(align(p[0]), align(p[1])));
    }
}

// These two work on the contour that the pieces from `first` on make.

void Close(std::vector<Piece>& pieces, size_t first) {
    // Needs at least one piece from `first` on; the callers skip subpaths without segments for
    // that reason.
    if (pieces.back().curve.p3 != pieces[first].curve.p0)
        pieces.push_back(Line(pieces.back().curve.p3, pieces[first].curve.p0));
}

void AddCaps(std::vector<Piece>& pieces, size_t first, const HairlineOptions& options) {
    // A contour that is a single point gets its caps along x.
    const auto lengthen = [](const Piece& piece, double t) {
        Vector2d direction = piece.curve.SafeBezierTangent(t);
        TamMath::SetVectorLength(direction, kHalfPixel);
        return direction;
    };
    // These points are worked out before any piece changes. With both caps, a single line from x
    // 2.5 to 5.5 first becomes 2.5 to 6 and then 2 to 6, as the start cap keeps the end just
    // moved.
    const Vector2d start = pieces[first].curve.p0;
    const Vector2d end = pieces.back().curve.p3;
    const Vector2d beforeStart = start - lengthen(pieces[first], 0);
    const Vector2d behindEnd = end + lengthen(pieces.back(), 1);

    // Separate lines would each shade the end pixel by half, which does not add up to the whole of it.
    if (options.endCap && pieces.back().isStraight)
        pieces.back() = Line(pieces.back().curve.p0, behindEnd);
    else if (options.endCap)
        pieces.push_back(Line(end, behindEnd));
    if (options.startCap && pieces[first].isStraight)
        pieces[first] = Line(beforeStart, pieces[first].curve.p3);
    else if (options.startCap)
        pieces.insert(pieces.begin() + static_cast<ptrdiff_t>(first), Line(beforeStart, start));
}

}  // namespace

Bounds Figure::Piece::Hull() const {
    const auto [left, right] = std::minmax({curve.p0.x, curve.p1.x, curve.p2.x, curve.p3.x});
    const auto [bottom, top] = std::minmax({curve.p0.y, curve.p1.y, curve.p2.y, curve.p3.y});
    return {left, top, right, bottom};
}

// Neither half is marked as starting a contour, so the move to the piece's start must be made
// before halving.
std::pair<Piece, Piece> Figure::Piece::Halves() const {
    const auto [first, second] = curve.Split(0.5);
    return {{first, isStraight}, {second, isStraight}};
}

tagRECT Figure::Reach() const {
    if (pieces.empty())
        return kEmptyRRect;
    Bounds box = pieces.front().Hull();
    for (const Piece& piece : pieces) {
        const Bounds hull = piece.Hull();
        box = {std::min(box.left, hull.left), std::max(box.top, hull.top), std::max(box.right, hull.right),
               std::min(box.bottom, hull.bottom)};
    }
    return PixelsNear(box);
}

tagRECT PixelsNear(const Bounds& box) {
    // Half a pixel for a hairline's width, and the rest for the flattening of curves.
    constexpr double kMargin = 1.5;
    // Rounds down rather than towards zero, so -0.3 lies on pixel -1. A box from 2.2 to 4.6 in x
    // reaches from column 0 to column 6.
    const auto pixel = [](double position) { return Saturate(std::floor(position)); };
    return {pixel(box.left - kMargin), pixel(box.top + kMargin), pixel(box.right + kMargin),
            pixel(box.bottom - kMargin)};
}

Figure FillFigure(PathView path, const _RS& mapping, bool winding, std::optional<double> alignment) {
    const std::vector<Vector2d> points = MapPoints(path, mapping, 0);
    Figure figure{.kind = winding ? Figure::Kind::WindingFill : Figure::Kind::EvenOddFill};
    figure.pieces.reserve(path.size());
    for (const Subpath& subpath : Subpaths(path)) {
        if (!subpath.hasSegments())
            continue;
        const size_t first = figure.pieces.size();
        const Aligner align = FillAligner(std::span(points).subspan(subpath.first, subpath.size()), alignment);
        AppendSegments(subpath, points, align, figure.pieces);
        Close(figure.pieces, first);
        figure.pieces[first].startsContour = true;
    }
    return figure;
}

Figure HairlineFigure(PathView path, const _RS& mapping, const HairlineOptions& options) {
    const std::vector<Vector2d> points = MapPoints(path, mapping, options.centered ? 0.5 : 0);
    Figure figure{.kind = Figure::Kind::Hairline};
    figure.pieces.reserve(path.size());
    for (const Subpath& subpath : Subpaths(path)) {
        if (!subpath.hasSegments())
            continue;
        const size_t first = figure.pieces.size();
        // Unlike in a fill, a small extent does not prevent alignment: a hairline keeps its width
        // even when its nodes meet.
        AppendSegments(subpath, points, {options.alignment, options.alignment}, figure.pieces);
        if (subpath.closed())
            Close(figure.pieces, first);
        else
            AddCaps(figure.pieces, first, options);
        figure.pieces[first].startsContour = true;
    }
    return figure;
}

}  // namespace vek::raster
