// Parallel and cyclical threads.
#include "render/outline/wideline/thread_path.h"

#include <algorithm>

#include "render/outline/piece/point_math.h"
#include "render/outline/wideline/tenths.h"
#include "vekgfx/core/outline/wideline.h"

using namespace VekGfx::stroke;
using TamMath::ToPoint;
using TamMath::ToVector;
using TamMath::Vector2d;

namespace VekGfx::wideline {
namespace {

/// Directions nearer than this to parallel have no useful crossing.
constexpr int kCollinearAngle = 51;
// Profile values are percentages of the band: 50 lies on the path, and 0 and 100 on its left and
// right edges.
constexpr double kPercent = 100;

// Points to the left of the direction. The sum is not normalised and can pass a full turn, which
// the sine functions and IsAngleBetween accept.
int NormalOf(tagPOINT direction) {
    return GetVectorAngle(direction) + kQuarterTurn;
}

// `onA` and `onB` are the fractions of each segment at which the lines cross. Both must lie in [0,
// 1], so touching at an end counts. Parallel segments, and those without length, have a zero
// `turn` and must leave before the division.
std::optional<tagPOINT> CrossSegments(tagPOINT a0, tagPOINT a1, tagPOINT b0, tagPOINT b1) {
    const double turn = Cross(a1 - a0, b1 - b0);
    if (turn == 0)
        return std::nullopt;
    const double onA = Cross(b0 - a0, b1 - b0) / turn;
    const double onB = Cross(b0 - a0, a1 - a0) / turn;
    if (onA < 0 || onA > 1 || onB < 0 || onB > 1)
        return std::nullopt;
    return a0 + Scaled(a1 - a0, onA);
}

/// Inside a sharp corner the two offset lines may meet beyond the far end of a leg; the node then stops at that end.
std::optional<tagPOINT> CrossOffsetSegments(tagPOINT next, tagPOINT node, tagPOINT previous, tagPOINT offsetIn,
                                            tagPOINT offsetOut) {
    // The line square to the path at `previous` is tried against the moved outgoing leg, then the
    // line at `next` against the moved incoming one. A hit means that the moved leg reaches past
    // the far end of the other leg.
    if (const auto crossing =
            CrossSegments(previous - offsetIn, previous + offsetIn, node + offsetOut, next + offsetOut))
        return crossing;
    return CrossSegments(next - offsetOut, next + offsetOut, node + offsetIn, previous + offsetIn);
}

// Normally the node goes where the two moved lines cross. With a distance of 10, a path from (0,0)
// through (100,0) to (100,100) gets offsets (0,-10) and (10,0), and its corner moves to (110,-10).
tagPOINT OffsetCorner(tagPOINT previous, tagPOINT node, tagPOINT next, int32_t distance) {
    const int normalIn = NormalOf(node - previous);
    const int normalOut = NormalOf(next - node);
    const tagPOINT offsetIn = VectorAt(normalIn, distance);
    const tagPOINT offsetOut = VectorAt(normalOut, distance);
    // Taken modulo a half turn, both a straight continuation and a full reversal come out near 0
    // or near a half turn, so one range check keeps both away from the crossing.
    const int turn = std::abs(normalIn - normalOut) % kHalfTurn;
    if (turn >= kCollinearAngle && turn <= kHalfTurn - kCollinearAngle) {
        // The range covers turns of more than a quarter towards the side to which the thread
        // moves: left for a positive distance, right for a negative one.
        const int sharpFrom = normalIn + (distance < 0 ? kHalfTurn : kQuarterTurn);
        if (IsAngleBetween(normalOut, sharpFrom, sharpFrom + kQuarterTurn)) {
            if (const auto stop = CrossOffsetSegments(next, node, previous, offsetIn, offsetOut))
                return *stop;
        }
        if (const auto shift = Crossing(offsetIn, node - previous, offsetOut, next - node))
            return node + ToPoint(*shift);
    }
    // Where the path goes nearly straight on, the two offsets almost agree. Where it doubles back
    // they cancel, and the node stays about where it was.
    return node + Midpoint(offsetIn, offsetOut);
}

/// The direction in which the path arrives at `node`, taken from further back while it is short against `minLength`.
int GetSegmentAngle(size_t node, const ThreadPath& path, int32_t minLength) {
    // With a `minLength` of 100, the start moves back until it is at least 25 from the node.
    // `node` must be at least 1.
    constexpr int32_t kShortShare = 4;
    const std::vector<tagPOINT>& points = path.points;
    size_t start = node - 1;
    for (size_t steps = 2; steps < points.size(); ++steps) {
        if (vek::Round(Length(points[node] - points[start])) >= minLength / kShortShare)
            break;
        // The last point of a closed path repeats the first, so the one before point 0 is the last
        // but one.
        const size_t earlier = start > 0 ? start - 1 : points.size() - 2;
        // Stops at the beginning of an open path, and before a point equal to the node, which
        // would leave a vector without direction.
        if ((start == 0 && !path.closed) || points[earlier] == points[node])
            break;
        start = earlier;
    }
    return GetVectorAngle(points[node] - points[start]);
}

/// The direction halfway between those of the segments that meet at `node`.
int NodeAngle(size_t node, const ThreadPath& path, int32_t minLength) {
    constexpr int32_t kLegLength = 100;
    const size_t last = path.points.size() - 1;
    if (!path.closed && (node == 0 || node == last))
        return GetSegmentAngle(node == 0 ? 1 : last, path, minLength);
    // On a closed path the first and last nodes are the same place, so both take the last segment
    // as arriving and the first as leaving.
    const int arriving = GetSegmentAngle(node == 0 ? last : node, path, minLength);
    const int leaving = GetSegmentAngle(node == last ? 1 : node + 1, path, minLength);
    // Adding vectors avoids the jump at a full turn: 3500 and 100 give 0, where the mean of the
    // numbers would be 1800.
    return GetVectorAngle(VectorAt(arriving, kLegLength) + VectorAt(leaving, kLegLength));
}

/// The values of a cyclical line, thinned until a step is two units long.
class Swing {
public:
    Swing(std::span<const int32_t> profile, int64_t period) : m_profile(profile), m_count(profile.size()) {
        // 256 values over a period of 100 are halved to 32, with a stride of 8 and steps of 3.125.
        // The count stops at 1, so the modulo in AtStep has a divisor even for a period of 1.
        for (; m_count > 1 && m_count > static_cast<size_t>(period / 2); m_count /= 2)
            m_stride *= 2;
        m_stepLength = static_cast<double>(period) / static_cast<double>(m_count);
    }

    double stepLength() const { return m_stepLength; }
    double AtStep(size_t step) const { return m_profile[step % m_count * m_stride]; }
    double AtLength(double length) const {
        const double steps = length / m_stepLength;
        const auto whole = static_cast<size_t>(steps);
        return std::lerp(AtStep(whole), AtStep(whole + 1), steps - std::floor(steps));
    }

private:
    std::span<const int32_t> m_profile;
    size_t m_count;
    size_t m_stride = 1;
    double m_stepLength = 0;
};

}  // namespace

void RemoveRepeatedPoints(std::vector<tagPOINT>& points) {
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

double LengthOf(std::span<const tagPOINT> points) {
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += Length(points[i] - points[i - 1]);
    return length;
}

void AppendThread(VekCrv::Polycurve& out, std::span<const tagPOINT> points, bool closed) {
    if (points.size() < 2)
        return;
    out.AppendPolyline(points);
    if (closed)
        out.CloseLastSubpathWithOptionalLine();
}

void OffsetThreadPolyline(ThreadPath& path, int32_t distance) {
    RemoveRepeatedPoints(path.points);
    if (path.points.size() < 2)
        return;
    // A closed path of two points has no corner to wrap round and is moved like an open one.
    const bool ring = path.closed && path.points.size() > 2;
    // The corners need their neighbours as they were, so the originals are copied before the
    // points are overwritten. A ring leaves out its repeated last point, so that the index can
    // wrap.
    const std::vector<tagPOINT> nodes(path.points.begin(), path.points.end() - (ring ? 1 : 0));
    const size_t count = nodes.size();
    for (size_t i = 0; i < count; ++i) {
        if (ring || (i > 0 && i + 1 < count))
            path.points[i] = OffsetCorner(nodes[(i + count - 1) % count], nodes[i], nodes[(i + 1) % count], distance);
        else
            path.points[i] =
                nodes[i] + VectorAt(NormalOf(i == 0 ? nodes[1] - nodes[0] : nodes[i] - nodes[i - 1]), distance);
    }
    if (ring)
        path.points.back() = path.points.front();
    RemoveRepeatedPoints(path.points);
}

bool BuildCyclicalThread(const ThreadPath& path, const TOV_VARO_CYCLICAL_LINE& line, int32_t width,
                         VekCrv::Polycurve& out) {
    const int64_t period = int64_t{width} * line.periodFactor;
    if (line.profile.empty() || period < 1)
        return false;
    const std::vector<tagPOINT>& points = path.points;
    const Swing swing(line.profile, period);
    // Checked before anything is built, so a refused line adds nothing to `out`.
    if (LengthOf(points) / swing.stepLength() > kMostThreadParts)
        return false;
    // Nothing to draw is not a failure of the line.
    if (points.size() < 2)
        return true;

    std::vector<tagPOINT> thread;
    const auto add = [&](tagPOINT node, Vector2d along, int direction, double value) {
        const Vector2d across = ToVector(VectorAt(direction + kQuarterTurn, width));
        // `across` points left and is as long as the band is wide: at a width of 40, a value of 25
        // moves the point 10 to the left.
        thread.push_back(node + ToPoint(along + across * (0.5 - value / kPercent)));
    };
    add(points[0], {}, NodeAngle(0, path, width), swing.AtStep(0));
    double start = 0;
    size_t step = 1;
    const auto boundary = [&] { return static_cast<double>(step) * swing.stepLength(); };
    for (size_t node = 1; node < points.size(); ++node) {
        const Vector2d segment = ToVector(points[node] - points[node - 1]);
        const double end = start + TamMath::Length(segment);
        const int direction = GetSegmentAngle(node, path, width);
        // A boundary exactly on the node is passed over without a point, since the node gets its
        // own below. A segment without length has no boundary before its end, so the division is
        // not reached.
        for (; boundary() <= end; ++step) {
            if (boundary() < end)
                add(points[node - 1], segment * ((boundary() - start) / (end - start)), direction, swing.AtStep(step));
        }
        // Nodes seldom fall on a step, so their value is interpolated. Without these points the
        // thread would cut the corners of the path.
        add(points[node], {}, NodeAngle(node, path, width), swing.AtLength(end));
        start = end;
    }
    RemoveRepeatedPoints(thread);
    // Stays open even for a closed path, because the swing at its end need not match that at its
    // start.
    AppendThread(out, thread, false);
    return true;
}

}  // namespace VekGfx::wideline
