// With its ends and their directions given, a cubic has two unknowns, the lengths of its handles, and depends on
// them linearly. The fit solves for them against samples of the chain, moves each sample's parameter to its nearest
// point, and repeats. A run that cannot be fitted is cut at the node next to the worst sample.
#include "curve/fit.h"

#include "vekplatform/curve/flatten.h"

namespace VekCrv {
namespace {

/// The share of the allowed error that is left for what happens between the samples.
constexpr double kSamplingShare = 0.125;
constexpr int kMostSamplesPerEdge = 256;
/// Once the parameters are near their places, an error along the curve hardly counts: moving the parameter mends it.
/// This is what makes the rounds converge in a handful instead of hundreds.
constexpr double kWeightAlongCurve = 0.01;
/// A round must bring the error below this share of the best so far, or else count as stalled.
constexpr double kProgress = 0.98;
constexpr int kMaxStalledRounds = 3;
/// No cut leaves less than this part of a run on either side, which bounds the work by n log n.
constexpr size_t kMostUnevenCut = 8;

struct Sample {
    Vector2d point;
    size_t edge;
    double t = 0;
};

/// The largest error of a fit, and the edge at which it occurs.
struct Deviation {
    double distance = 0;
    size_t edge = 0;

    void Include(double otherDistance, size_t otherEdge) {
        if (!(otherDistance <= distance))
            *this = {otherDistance, otherEdge};
    }
};

bool AllLines(std::span<const Edge> run) {
    return std::ranges::all_of(run, &Edge::isLine);
}

int SampleCount(const Edge& edge, const NodeReductionSettings& settings) {
    const int usual = std::clamp(settings.pointsPerSegment, 1, kMostSamplesPerEdge);
    if (edge.isLine)
        return std::clamp(vek::Saturate(edge.Length() * kSamplingShare / settings.maxError), 1, usual);
    const int tolerance = vek::Saturate(settings.maxError * kSamplingShare);
    return std::clamp(TamMath::CalculateNumBezierLines(edge.curve.Rounded().data(), tolerance), usual,
                      kMostSamplesPerEdge);
}

/// Fits one cubic to one run.
class CubicFit {
public:
    CubicFit(std::span<const Edge> run, Vector2d leaving, Vector2d arriving, const NodeReductionSettings& settings)
        : m_start(run.front().start()), m_end(run.back().end()), m_leaving(leaving), m_arriving(arriving) {
        TakeSamples(run, settings);
        CubicBezier curve = WithHandles(m_length / 3, m_length / 3);
        m_best = curve;
        for (int round = 0, stalled = 0; round < std::max(settings.iterations, 1); ++round) {
            curve = SolveHandles(curve, round == 0 ? 1 : kWeightAlongCurve);
            MoveParameters(curve);
            const Deviation deviation = Measure(curve);
            stalled = deviation.distance < m_deviation.distance * kProgress ? 0 : stalled + 1;
            if (deviation.distance < m_deviation.distance) {
                m_best = curve;
                m_deviation = deviation;
            }
            if (stalled == kMaxStalledRounds || deviation.distance <= settings.maxError * kSamplingShare)
                break;
        }
    }

    const CubicBezier& curve() const { return m_best; }
    const Deviation& deviation() const { return m_deviation; }

private:
    void TakeSamples(std::span<const Edge> run, const NodeReductionSettings& settings) {
        m_samples.push_back({m_start, 0});
        for (size_t i = 0; i < run.size(); ++i) {
            const int count = SampleCount(run[i], settings);
            for (int step = 1; step <= count; ++step) {
                const Vector2d point = run[i].curve.At(static_cast<double>(step) / count);
                m_length += Distance(m_samples.back().point, point);
                m_samples.push_back({point, i, m_length});
            }
        }
        for (Sample& sample : m_samples)
            sample.t = m_length > 0 ? sample.t / m_length : 0;
    }

    CubicBezier WithHandles(double first, double second) const {
        return {m_start, m_start + m_leaving * first, m_end - m_arriving * second, m_end};
    }

    /// The handles with the least squared error, or `current` if those are of no use.
    CubicBezier SolveHandles(const CubicBezier& current, double weightAlong) const {
        const CubicBezier withoutHandles = WithHandles(0, 0);
        double aa = 0, ab = 0, bb = 0, aRest = 0, bRest = 0;  // The normal equations.
        for (const Sample& sample : m_samples) {
            const double t = sample.t;
            const Vector2d along = Unit(current.SafeBezierTangent(t));
            const auto product = [&](Vector2d u, Vector2d v) {
                return Dot(u, v) - (1 - weightAlong) * Dot(u, along) * Dot(v, along);
            };
            const Vector2d a = m_leaving * (3 * t * (1 - t) * (1 - t));
            const Vector2d b = m_arriving * (-3 * t * t * (1 - t));
            const Vector2d rest = sample.point - withoutHandles.At(t);
            aa += product(a, a);
            ab += product(a, b);
            bb += product(b, b);
            aRest += product(a, rest);
            bRest += product(b, rest);
        }
        const double determinant = aa * bb - ab * ab;
        if (!(determinant > 0))
            return current;
        // A handle keeps some length, or rounding would lose its direction.
        const auto limited = [&](double handle) {
            return std::clamp(handle / determinant, m_length / 100, 3 * m_length);
        };
        return WithHandles(limited(aRest * bb - bRest * ab), limited(bRest * aa - aRest * ab));
    }

    void MoveParameters(const CubicBezier& curve) {
        constexpr double kLongestStep = 0.1;
        for (size_t i = 1; i + 1 < m_samples.size(); ++i) {
            Sample& sample = m_samples[i];
            for (int step = 0; step < 2; ++step) {
                const Vector2d derivative = curve.Derivative(sample.t);
                if (const double speed = LengthSquared(derivative); speed > 0) {
                    const double move = Dot(sample.point - curve.At(sample.t), derivative) / speed;
                    sample.t = std::clamp(sample.t + std::clamp(move, -kLongestStep, kLongestStep), 0.0, 1.0);
                }
            }
        }
    }

    /// At the samples, and midway between them, where a cubic could swing out unseen.
    Deviation Measure(const CubicBezier& curve) const {
        Deviation worst;
        for (size_t i = 1; i < m_samples.size(); ++i) {
            const Sample& from = m_samples[i - 1];
            const Sample& to = m_samples[i];
            worst.Include(Distance(curve.At(to.t), to.point), to.edge);
            worst.Include(DistanceToLine(from.point, to.point, curve.At((from.t + to.t) / 2)), to.edge);
        }
        return worst;
    }

    Vector2d m_start, m_end, m_leaving, m_arriving;
    std::vector<Sample> m_samples;
    double m_length = 0;
    CubicBezier m_best;
    Deviation m_deviation{std::numeric_limits<double>::max()};
};

Vector2d LeavingDirection(std::span<const Edge> run) {
    const auto edge = std::ranges::find_if_not(run, &Edge::IsPoint);
    return edge != run.end() ? edge->Direction(0) : Vector2d{};
}

Vector2d ArrivingDirection(std::span<const Edge> run) {
    const auto edge = std::find_if(run.rbegin(), run.rend(), [](const Edge& e) { return !e.IsPoint(); });
    return edge != run.rend() ? edge->Direction(1) : Vector2d{};
}

class ChainFit {
public:
    ChainFit(std::span<const Edge> chain, const NodeReductionSettings& settings)
        : m_chain(chain), m_settings(settings) {
        if (!chain.empty())
            Fit(0, chain.size());
    }

    std::vector<FittedEdge> Take() { return std::move(m_fitted); }

private:
    /// Between two lines the curve that they stand for runs between their directions, nearer to the shorter one's.
    Vector2d DirectionAtNode(size_t node, Vector2d oneSided) const {
        if (node == 0 || node == m_chain.size() || !AllLines(m_chain.subspan(node - 1, 2)))
            return oneSided;
        const Edge& before = m_chain[node - 1];
        const Edge& after = m_chain[node];
        const Vector2d blend = before.Direction(1) * after.Length() + after.Direction(0) * before.Length();
        return blend == Vector2d{} ? oneSided : Unit(blend);
    }

    /// Adds one edge for the edges from `first` up to `end`, or answers where that fails most.
    std::optional<Deviation> TryOneEdge(size_t first, size_t end) {
        const auto run = m_chain.subspan(first, end - first);
        if (run.size() == 1) {
            m_fitted.push_back({run.front(), first});
            return std::nullopt;
        }
        if (AllLines(run)) {
            const Edge line = Edge::Line(run.front().start(), run.back().end());
            Deviation deviation;
            for (size_t i = 0; i < run.size(); ++i)
                deviation.Include(DistanceToLine(line.start(), line.end(), run[i].end()), i);
            if (deviation.distance <= m_settings.maxError) {
                m_fitted.push_back({line, end - 1});
                return std::nullopt;
            }
            if (run.size() == 2)  // A cubic would take more entries than the two lines.
                return deviation;
        }
        const CubicFit fit(run, DirectionAtNode(first, LeavingDirection(run)),
                           DirectionAtNode(end, ArrivingDirection(run)), m_settings);
        if (fit.deviation().distance > m_settings.maxError * (1 - kSamplingShare))
            return fit.deviation();
        m_fitted.push_back({{fit.curve()}, end - 1});
        return std::nullopt;
    }

    void Fit(size_t first, size_t end) {
        const auto failure = TryOneEdge(first, end);
        if (!failure)
            return;
        const size_t margin = std::max<size_t>((end - first) / kMostUnevenCut, 1);
        const size_t cut = std::clamp(first + failure->edge + 1, first + margin, end - margin);
        Fit(first, cut);
        Fit(cut, end);
    }

    std::span<const Edge> m_chain;
    const NodeReductionSettings& m_settings;
    std::vector<FittedEdge> m_fitted;
};

}  // namespace

std::vector<FittedEdge> FitChain(std::span<const Edge> chain, const NodeReductionSettings& settings) {
    constexpr double kFinestError = 1e-3;
    NodeReductionSettings usable = settings;
    usable.maxError = std::max(kFinestError, settings.maxError);
    return ChainFit(chain, usable).Take();
}

Edge FitOneEdge(std::span<const Edge> chain) {
    if (AllLines(chain))
        return Edge::Line(chain.front().start(), chain.back().end());
    return {CubicFit(chain, LeavingDirection(chain), ArrivingDirection(chain), {.maxError = 1}).curve()};
}

}  // namespace VekCrv
