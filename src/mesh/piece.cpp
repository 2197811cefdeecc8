/*
 * Cuts, matches and blends runs of lines and cubics whose ends carry parameters, to make new grid
 * curves between existing ones. `PieceBetween` takes a piece out of a path,
 * `MergeCompatiblePieces` splits two opposite pieces until their segments pair up, `BlendCurves`
 * interpolates the pairs, and `WGridCurve::Append` strings the results into a whole curve.
 * Blending walks both pieces by one index, so it needs a pair that has been merged first. Points
 * are rounded to whole coordinates along the way, so shared ends are copied, not computed twice.
 */
#include "mesh/piece.h"

#include <algorithm>
#include <cmath>

#include "clip/points.h"
#include "vekplatform/curve/bezier.h"

namespace VekGfx::mesh {
namespace {

using TamMath::Lerp;
using TamMath::ToVector;
using TamMath::Vector2d;

/// Parameters this near are the same.
constexpr double kSameParameter = 1e-7;

bool AreSame(double a, double b) {
    return std::abs(a - b) <= kSameParameter;
}

/// A segment that takes up no range of parameters is absorbed by the next one.
Piece DropDegenerateSegments(const Piece& piece) {
    Piece kept;
    for (const CURVE_SEGMENT& segment : piece) {
        const double from = kept.empty() ? piece.front().from : kept.back().to;
        // The last segment is kept even when degenerate, so the result is never empty. With ranges
        // 0–0.5, 0.5–0.5 and 0.5–1 the middle one goes, and the third is made to start at the
        // first one's end point.
        if (AreSame(segment.to, from) && &segment != &piece.back())
            continue;
        const tagPOINT start = kept.empty() ? segment.points[0] : kept.back().end();
        kept.push_back(segment);
        kept.back().from = from;
        kept.back().points[0] = start;
    }
    return kept;
}

/// Answers the part of `segment` up to `parameter`, and leaves the rest in it.
CURVE_SEGMENT TakeUpTo(CURVE_SEGMENT& segment, double parameter) {
    const double ratio = RatioIn(parameter, segment.from, segment.to);
    // A parameter outside the segment cuts at its nearer end. For a segment from 0.2 to 0.6,
    // parameter 0.3 cuts at ratio 0.25.
    const double cut = ratio > 0 ? std::min(ratio, 1.0) : 0;
    CURVE_SEGMENT taken = segment.Part(0, cut);
    segment = segment.Part(cut, 1);
    // Both parts get the exact parameter, not the interpolated one, so later comparisons see no
    // rounding.
    taken.to = segment.from = parameter;
    return taken;
}

// How far the node lies off the straight line between its side's ends, at `t`. For a side from (0,
// 0) to (100, 0) and a node at (50, 10), `t` = 0.5 gives (0, 10).
Vector2d Deviation(const SideNode& side, double t) {
    return ToVector(side.node) - Lerp(ToVector(side.sideStart), ToVector(side.sideEnd), t);
}

CURVE_SEGMENT BlendSegments(CURVE_SEGMENT a, CURVE_SEGMENT b, double t, Vector2d startShift, Vector2d endShift) {
    if (a.isCubic() != b.isCubic()) {
        a = a.AsCubic();
        b = b.AsCubic();
    }
    // Three steps for a cubic, one for a line. A cubic from 0.5 to 0.8 gives its points the
    // weights 0.5, 0.6, 0.7 and 0.8 between the two shifts.
    const auto steps = static_cast<double>(a.size() - 1);
    for (size_t k = 0; k < a.size(); ++k) {
        // The parameter is the whole curve's, not that of the piece: stored meshes are drawn by this rule.
        const double u = ((steps - k) * a.from + k * a.to) / steps;
        a.points[k] =
            TamMath::ToPoint(Lerp(ToVector(a.points[k]), ToVector(b.points[k]), t) + Lerp(startShift, endShift, u));
    }
    return a;
}

}  // namespace

CURVE_SEGMENT CURVE_SEGMENT::Of(const vek::Segment& segment, double from, double to) {
    CURVE_SEGMENT made{.endType = segment.endType, .from = from, .to = to};
    std::copy_n(segment.points, segment.size(), made.points.begin());
    return made;
}

CURVE_SEGMENT CURVE_SEGMENT::Part(double startRatio, double endRatio) const {
    CURVE_SEGMENT part{
        .endType = endType, .from = std::lerp(from, to, startRatio), .to = std::lerp(from, to, endRatio)};
    if (isCubic()) {
        part.points = TamMath::CubicBezier(points.data()).Subsection(startRatio, endRatio).Rounded();
    } else {
        part.points[0] = CLPInterpolatePoint(startRatio, &points[0], &points[1]);
        part.points[1] = CLPInterpolatePoint(endRatio, &points[0], &points[1]);
    }
    return part;
}

CURVE_SEGMENT CURVE_SEGMENT::AsCubic() const {
    if (isCubic())
        return *this;
    const auto at = [this](double ratio) { return CLPInterpolatePoint(ratio, &points[0], &points[1]); };
    // Control points at the thirds keep the line straight and its speed even, apart from rounding.
    return {{points[0], at(1.0 / 3), at(2.0 / 3), points[1]}, vek::WithNodeKind(endType, vek::kNodeCurveEnd), from, to};
}

Piece PieceBetween(vek::PathView path, std::span<const double> parameters, int firstNode, int lastNode) {
    Piece piece;
    // The slice includes both end nodes. Passing `firstNode` makes the segments' indices those of
    // the whole path, as `parameters` needs.
    for (const vek::Segment& segment : vek::Segments(path.slice(firstNode, lastNode - firstNode + 1), firstNode))
        piece.push_back(CURVE_SEGMENT::Of(segment, parameters[segment.first], parameters[segment.last]));
    return piece;
}

CompatiblePair MergeCompatiblePieces(const Piece& firstPiece, const Piece& secondPiece, bool linesToCurves) {
    Piece first = DropDegenerateSegments(firstPiece);
    Piece second = DropDegenerateSegments(secondPiece);
    CompatiblePair pair;
    const auto add = [&](CURVE_SEGMENT a, CURVE_SEGMENT b) {
        // Ends that were matched may still differ a little, so both sides take the mean.
        a.from = b.from = (a.from + b.from) / 2;
        a.to = b.to = (a.to + b.to) / 2;
        pair.first.push_back(linesToCurves ? a.AsCubic() : a);
        pair.second.push_back(linesToCurves ? b.AsCubic() : b);
    };

    for (auto a = first.begin(), b = second.begin(); a != first.end();) {
        const bool aIsLast = a + 1 == first.end();
        const bool bIsLast = b + 1 == second.end();
        // The last segments are paired whatever their parameters; before that, the one that ends
        // sooner cuts the other. Ends at 0.5 and 1 against 0.25 and 1 give three pairs, ending at
        // 0.25, 0.5 and 1.
        if (aIsLast == bIsLast && (aIsLast || AreSame(a->to, b->to))) {
            add(*a++, *b++);
        } else if (!aIsLast && (bIsLast || b->to > a->to)) {
            add(*a, TakeUpTo(*b, a->to));
            ++a;
        } else {
            add(TakeUpTo(*a, b->to), *b);
            ++b;
        }
    }
    return pair;
}

Piece BlendCurves(const CompatiblePair& pair, double t, const SideNode& start, const SideNode& end) {
    Piece blended;
    for (size_t i = 0; i < pair.first.size(); ++i) {
        const tagPOINT from = blended.empty() ? start.node : blended.back().end();
        blended.push_back(BlendSegments(pair.first[i], pair.second[i], t, Deviation(start, t), Deviation(end, t)));
        blended.back().points[0] = from;
    }
    blended.back().end() = end.node;
    return blended;
}

void WGridCurve::Append(const Piece& piece) {
    const auto add = [this](tagPOINT point, NODETYPE type, double parameter) {
        path.PushBack(point, type);
        parameters.push_back(parameter);
        gridFlags.push_back(0);
    };
    // Only the first piece adds its start. Later ones must begin where the path ends, since their
    // first point is dropped.
    if (path.empty())
        add(piece.front().points[0], vek::kNodeStart, piece.front().from);
    // Flags the node the piece starts from, as the last line flags its end; nodes between stay 0.
    // Two pieces of two lines each give 1, 0, 1, 0, 1.
    gridFlags.back() = 1;
    for (const CURVE_SEGMENT& segment : piece) {
        for (size_t k = 1; k + 1 < segment.size(); ++k)
            add(segment.points[k], vek::kNodeControl, kNoParameter);
        add(segment.end(), segment.endType, segment.to);
    }
    gridFlags.back() = 1;
}

}  // namespace VekGfx::mesh
