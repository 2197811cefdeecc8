// The map from picture to stroke is not affine, so the image of a segment is no cubic. Each segment is followed by
// cubics through four of its mapped points, halved until they agree with the points in between.
#include "vekplatform/curve/stroke_map.h"

#include "curve/edge.h"

namespace VekCrv {
namespace {

/// Entries of the table of arc lengths for each cubic of the spine.
constexpr int kStepsPerCubic = 64;
/// The allowed error as a share of the spine's length, and in units for a short spine.
constexpr double kToleranceShare = 1e-4;
constexpr double kLeastTolerance = 1;
/// Halvings after which a piece is taken to jump, as it does across a corner of the spine.
constexpr int kMaxDepth = 10;

/// A chain of cubics, addressed by arc length.
class Spine {
public:
    explicit Spine(const CCrvStroke& stroke) {
        for (int64_t i = 0; stroke.points && i < stroke.segmentCount; ++i) {
            const Edge edge{CubicBezier(stroke.points + 3 * i)};
            if (edge.IsPoint())
                continue;
            m_edges.push_back(edge);
            for (int step = 0; step < kStepsPerCubic; ++step) {
                const double chord = Distance(edge.curve.At(ParameterAt(step)), edge.curve.At(ParameterAt(step + 1)));
                m_lengths.push_back(m_lengths.back() + chord);
            }
        }
    }

    double length() const { return m_lengths.back(); }

    /// How many nodes of the spine lie between two arc lengths.
    size_t NodesBetween(double from, double to) const {
        return StepAt(std::max(from, to)) / kStepsPerCubic - StepAt(std::min(from, to)) / kStepsPerCubic;
    }

    /// The point `height` to the left of the spine at arc length `distance`.
    Vector2d PointAt(double distance, double height) const {
        const double onSpine = std::clamp(distance, 0.0, length());
        const size_t step = StepAt(onSpine);
        const Edge& edge = m_edges[step / kStepsPerCubic];
        const double t = FindParameter(edge.curve, step, onSpine - m_lengths[step]);
        const Vector2d direction = edge.Direction(t);
        return edge.curve.At(t) + direction * (distance - onSpine) + Perpendicular(direction) * height;
    }

private:
    static double ParameterAt(size_t step) { return static_cast<double>(step) / kStepsPerCubic; }

    size_t StepAt(double distance) const {
        return std::upper_bound(m_lengths.begin() + 1, m_lengths.end() - 1, distance) - m_lengths.begin() - 1;
    }

    /// The parameter `rest` beyond the start of a step, which is so short that chord and arc are the same.
    double FindParameter(const CubicBezier& curve, size_t step, double rest) const {
        const double from = ParameterAt(step % kStepsPerCubic);
        const double to = from + ParameterAt(1);
        const double stepLength = m_lengths[step + 1] - m_lengths[step];
        if (!(rest > 0 && rest < stepLength))
            return rest > 0 ? to : from;
        const double t = from + (to - from) * rest / stepLength;
        const double speed = Length(curve.Derivative(t));
        return speed > 0 ? std::clamp(t + (rest - Distance(curve.At(from), curve.At(t))) / speed, from, to) : t;
    }

    Chain m_edges;
    std::vector<double> m_lengths{0};
};

class StrokeMapper {
public:
    StrokeMapper(const Spine& spine, const tagRECT& pictureRect, double widthScale, double rangeStart, double rangeEnd)
        : m_spine(spine),
          m_picture(TamMath::ToBounds(pictureRect)),
          m_widthScale(widthScale),
          m_start(rangeStart * spine.length()),
          m_lengthScale((rangeEnd - rangeStart) * spine.length() / m_picture.Width()),
          m_tolerance(std::max(kLeastTolerance, spine.length() * kToleranceShare)) {}

    void AppendSubpath(const vek::Subpath& subpath, Polycurve& mapped) const {
        mapped.PushBack(ToPoint(Map(ToVector(subpath.points.front()))),
                        vek::WithNodeKind(subpath.types.front(), vek::kNodeStart));
        for (const vek::Segment& segment : subpath.segments()) {
            AppendPiece(Edge::From(segment), 0, mapped);
            NODETYPE& type = mapped.types().back();
            type = vek::WithNodeKind(vek::WithoutNodeFlags(segment.endType, vek::kNodeContinuityMask),
                                     vek::NodeKind(type));
        }
    }

private:
    double DistanceOf(double x) const { return m_start + (x - m_picture.left) * m_lengthScale; }

    Vector2d Map(Vector2d point) const {
        return m_spine.PointAt(DistanceOf(point.x), (point.y - m_picture.Center().y) * m_widthScale);
    }

    /// The cubic through the images of `piece` at 0, 1/3, 2/3 and 1.
    CubicBezier Interpolate(const CubicBezier& piece) const {
        const Vector2d a = Map(piece.p0);
        const Vector2d b = Map(piece.At(1.0 / 3));
        const Vector2d c = Map(piece.At(2.0 / 3));
        const Vector2d d = Map(piece.p3);
        return {a, (18 * b - 9 * c + 2 * d - 5 * a) / 6, (18 * c - 9 * b + 2 * a - 5 * d) / 6, d};
    }

    bool Follows(const CubicBezier& image, const CubicBezier& piece) const {
        // Over several cubics of the spine, a few probes could miss a whole bend.
        const TamMath::Bounds hull = Hull(piece);
        if (m_spine.NodesBetween(DistanceOf(hull.left), DistanceOf(hull.right)) > 2)
            return false;
        return std::ranges::all_of(std::array{0.12, 0.5, 0.88},
                                   [&](double t) { return Distance(image.At(t), Map(piece.At(t))) <= m_tolerance; });
    }

    void AppendPiece(const Edge& piece, int depth, Polycurve& mapped) const {
        const CubicBezier image = Interpolate(piece.curve);
        if (Follows(image, piece.curve)) {
            AppendEdge(mapped, {image, piece.isLine && image.Flatness() < kLeastTolerance / 2});
        } else if (depth == kMaxDepth) {
            AppendEdge(mapped, Edge::Line(image.p0, image.p3));
        } else {
            AppendPiece(piece.Subsection(0, 0.5), depth + 1, mapped);
            AppendPiece(piece.Subsection(0.5, 1), depth + 1, mapped);
        }
    }

    const Spine& m_spine;
    TamMath::Bounds m_picture;
    double m_widthScale;
    double m_start;
    double m_lengthScale;
    double m_tolerance;
};

}  // namespace

Polycurve MapToStroke(vek::PathView path, const tagRECT& pictureRect, const CCrvStroke& stroke, double widthScale,
                      double rangeStart, double rangeEnd) {
    const Spine spine(stroke);
    if (spine.length() == 0 || pictureRect.left == pictureRect.right ||
        !std::isfinite(widthScale + rangeStart + rangeEnd))
        return {};
    const StrokeMapper mapper(spine, pictureRect, widthScale, rangeStart, rangeEnd);
    Polycurve mapped;
    for (const vek::Subpath& subpath : vek::Subpaths(path))
        mapper.AppendSubpath(subpath, mapped);
    return mapped;
}

}  // namespace VekCrv
