// The caps, joins and dashes of threads.
#include "render/outline/wideline/thread_stroker.h"

#include <algorithm>

#include "render/outline/piece/point_math.h"
#include "render/outline/wideline/tenths.h"

using namespace VekGfx::stroke;

namespace VekGfx::wideline {
namespace {

// Arcs advance by 15 degrees.
constexpr int kArcStep = 150;
/// The turns that are mitred.
constexpr int kLeastMiterTurn = 100;
constexpr int kMiterLimit = 1690;

constexpr int32_t kFineScale = 100;
/// The largest path, and the widest thread, that are worked at the fine scale.
constexpr int64_t kFineExtent = 10'000;
// At the fine scale this half width becomes 100,000,000, which still fits in 32 bits.
constexpr int32_t kFineHalfWidth = 1'000'000;

// Dash lengths are given in quarters of the pattern width.
constexpr int32_t kDashQuarters = 4;

Side Opposite(Side side) {
    return side == Side::Front ? Side::Back : Side::Front;
}

// The differences are taken in 64 bits, because those of distant coordinates can exceed 32.
bool IsSmall(std::span<const tagPOINT> points) {
    const tagRECT box = VekCrv::GetLooseBBox(points);
    return int64_t{box.right} - box.left <= kFineExtent && int64_t{box.top} - box.bottom <= kFineExtent;
}

}  // namespace

// Undoes the shift and scaling that Render applies to the path. Offsets are added before this
// step, so at the fine scale rounding to whole units happens once, at the end.
tagPOINT CWideline::Unscaled(tagPOINT point) const {
    return m_origin + Scaled(point, 1.0 / m_scale);
}

void CWideline::EmitPolygon(std::span<const tagPOINT> points) {
    AppendThread(m_out, points, true);
}

void CWideline::AddOffsetPoint(Side side, tagPOINT node, tagPOINT offset) {
    AddPoint(side, Unscaled(node + offset));
}

/// Angles rise along the front, and fall along the back.
void CWideline::AddArc(tagPOINT node, int from, int to, Side side) {
    const int sense = side == Side::Front ? 1 : -1;
    // Multiplying by the sense makes the sweep positive on either side: from 900 to 0 along the
    // back is a sweep of 900.
    const int sweep = Normalized((to - from) * sense);
    const auto add = [&](int turned) { AddOffsetPoint(side, node, VectorAt(from + turned * sense, m_halfWidth)); };
    // A short arc is its middle point alone, at the angle halfway between, rounded down on either side.
    if (sweep < kArcStep)
        return add(side == Side::Front ? sweep / 2 : (sweep + 1) / 2);
    // A sweep of 400 gives points at 0, 150 and 300, and the end is added separately so that the
    // arc always reaches it.
    for (int turned = 0; turned < sweep; turned += kArcStep)
        add(turned);
    add(sweep);
}

std::optional<tagPOINT> CWideline::GetMiterPoint(int in, int out, Side inner) const {
    const bool left = inner == Side::Back;
    // Turns outside the range return nothing, and AddJoin then joins the two offset points
    // directly. The upper bound also keeps the divisor below well away from zero.
    const int turn = Normalized(left ? out - in : in - out);
    if (turn < kLeastMiterTurn || turn > kMiterLimit)
        return std::nullopt;
    const int half = (kHalfTurn + turn) / 2;
    // The divisor is the cosine of half the turn. For a turn of 900 and a half width of 100,
    // `half` is 1350 and the length 141. At the limit of 1690 the point lies a little over ten
    // half widths out.
    const int32_t length = vek::Saturate(int64_t{m_halfWidth} * kQ14One / -NegSinQ14(half));
    return VectorAt((left ? in + kHalfTurn : out) + half, length);
}

void CWideline::AddJoin(tagPOINT previous, tagPOINT node, tagPOINT next) {
    const int in = GetVectorAngle(node - previous);
    const int out = GetVectorAngle(next - node);
    // Going straight on needs no points, since the sides run through to the next join or cap.
    if (in == out)
        return;
    // A turn to the left has its inside on the back. An exact reversal counts as a turn to the
    // right.
    const Side inner = Normalized(out - in) < kHalfTurn ? Side::Back : Side::Front;
    const Side outer = Opposite(inner);
    const int outwards = outer == Side::Front ? -kQuarterTurn : kQuarterTurn;
    const tagPOINT offsetIn = VectorAt(in + outwards, m_halfWidth);
    const tagPOINT offsetOut = VectorAt(out + outwards, m_halfWidth);
    // The inside is not trimmed to where the sides cross. It takes the end of the arriving side
    // and then the start of the leaving one, in the order of travel.
    AddOffsetPoint(inner, node, -offsetIn);
    AddOffsetPoint(inner, node, -offsetOut);

    if (const auto miter = m_style.join == ThreadJoin::Miter ? GetMiterPoint(in, out, inner) : std::nullopt) {
        AddOffsetPoint(outer, node, *miter);
    } else if (m_style.join == ThreadJoin::Round) {
        AddArc(node, in + outwards, out + outwards, outer);
    } else {
        AddOffsetPoint(outer, node, offsetIn);
        AddOffsetPoint(outer, node, offsetOut);
    }
}

void CWideline::AddCap(tagPOINT end, tagPOINT neighbour, bool atEnd, ThreadCap cap) {
    // A dot runs along +x, and is one unit long unless its caps give it a length.
    const bool isDot = end == neighbour;
    // At the start of a line `outwards` points against the direction of travel. A dot has no
    // direction, so its start faces a half turn and its end 0.
    const int outwards = !isDot ? GetVectorAngle(end - neighbour) : atEnd ? 0 : kHalfTurn;
    // The whole arc goes to the front. At the start it sweeps from the left side round to the
    // right, and at the end from the right to the left, which agrees with the direction of the
    // polygon.
    if (cap == ThreadCap::Round)
        return AddArc(end, outwards - kQuarterTurn, outwards + kQuarterTurn, Side::Front);
    if (cap == ThreadCap::Square)
        end = end + VectorAt(outwards, m_halfWidth);
    else if (isDot && atEnd)
        end = end + tagPOINT{m_scale, 0};
    // Seen outwards from the start, the right hand is the left of the stroke, so the sides change
    // places there.
    const Side right = atEnd ? Side::Front : Side::Back;
    AddOffsetPoint(right, end, VectorAt(outwards - kQuarterTurn, m_halfWidth));
    AddOffsetPoint(Opposite(right), end, VectorAt(outwards + kQuarterTurn, m_halfWidth));
}

void CWideline::StrokeBand(std::vector<tagPOINT> points, bool closed, ThreadCap cap) {
    // Joins and caps take directions from neighbouring points, and equal neighbours have none.
    // `points` must hold at least one point.
    RemoveRepeatedPoints(points);
    // A single place becomes a dot with two caps. It cannot be a ring, as there is no segment to
    // join.
    if (points.size() < 2) {
        points.push_back(points.front());
        closed = false;
    }
    const size_t last = points.size() - 1;
    // The seam of a ring is joined first, so its points are the ones to which Finish returns.
    if (closed)
        AddJoin(points[last - 1], points[0], points[1]);
    else
        AddCap(points[0], points[1], false, cap);
    for (size_t i = 1; i < last; ++i)
        AddJoin(points[i - 1], points[i], points[i + 1]);
    if (!closed)
        AddCap(points[last], points[last - 1], true, cap);
    Finish(closed);
}

/// Even runs are dashes. The caps of an outlined dash take their length from it, or from the gaps.
double CWideline::RunLength(size_t run, ThreadCap cap) const {
    // Whole widths alone count: a length of 12 gives 3, and 7 gives 1.
    const int32_t widths = m_style.dashLengths[run % m_style.dashLengths.size()] / kDashQuarters;
    const bool isDash = run % 2 == 0;
    double halves = 2.0 * widths;
    if (m_style.outlinesBand && (cap == ThreadCap::Round || cap == ThreadCap::Square) && !isDash)
        halves *= 2;
    else if (m_style.outlinesBand && cap == ThreadCap::Round)
        halves = widths - 1;
    else if (m_style.outlinesBand && cap == ThreadCap::InnerSquare && isDash)
        halves += 2;
    // Not below zero, so that WalkDashes cannot step backwards.
    return std::max(halves, 0.0) * m_halfPatternWidth;
}

bool CWideline::CanDash(std::span<const tagPOINT> points) const {
    // With an odd count, each length is a dash in one round and a gap in the next.
    const size_t runs = 2 * m_style.dashLengths.size();
    double length = 0;
    for (size_t run = 0; run < runs; ++run)
        length += RunLength(run, m_style.cap);
    // A pattern without length would keep WalkDashes splitting at one spot for ever. An empty
    // pattern skips the loop and is refused here too.
    return length > 0 && LengthOf(points) / length * static_cast<double>(runs) <= kMostThreadParts;
}

void CWideline::WalkDashes(std::span<const tagPOINT> points, ThreadCap cap, const DashSink& sink) const {
    size_t run = 0;
    double remaining = RunLength(run, m_style.cap);
    std::vector<tagPOINT> walked{points[0]};
    for (size_t i = 1; i < points.size(); ++i) {
        const tagPOINT segment = points[i] - points[i - 1];
        // A segment that rounds to zero length fails the loop condition, as `remaining` is not
        // negative, so nothing is divided by zero.
        const double length = std::round(Length(segment));
        double done = 0;
        // With runs of 30 and 10, a segment of 100 splits at 30, 40, 70 and 80, and the last dash
        // carries 20 on into the next segment. A run that ends exactly on a point is split at the
        // start of the next segment, if there is one.
        while (remaining < length - done) {
            done += remaining;
            // Measured from the start of the segment, so rounding does not add up from split to
            // split.
            const tagPOINT split = points[i - 1] + Scaled(segment, done / length);
            walked.push_back(split);
            if (run % 2 == 0)
                sink(walked, cap, false);
            walked = {split};
            remaining = RunLength(++run, cap);
            // Just the first dash can be handed over as Square. Its gap gives up half a pattern
            // width where it is longer than that, and the runs after it are InnerSquare.
            if (cap == ThreadCap::Square) {
                remaining -= remaining > m_halfPatternWidth ? m_halfPatternWidth : 0;
                cap = ThreadCap::InnerSquare;
            }
        }
        remaining -= length - done;
        // Keeps the corner, so that a dash bends with the path.
        walked.push_back(points[i]);
    }
    // A path that ends in a gap has nothing left to hand over.
    if (run % 2 == 0)
        sink(walked, cap, true);
}

void CWideline::StrokeDashedBand(const ThreadPath& path) {
    // A closed path has no loose ends for a square cap to extend.
    const bool noLooseEnd = path.closed && m_style.cap == ThreadCap::Square;
    WalkDashes(path.points, noLooseEnd ? ThreadCap::InnerSquare : m_style.cap,
               [&](std::vector<tagPOINT>& dash, ThreadCap cap, bool isLast) {
                   // A run that ended on a point of the path left that point in the dash twice.
                   RemoveRepeatedPoints(dash);
                   // AddCap does not extend an InnerSquare end, so the loose end of an open path
                   // is lengthened here. A path with one Square dash gets this from its cap
                   // instead.
                   if (isLast && !path.closed && cap == ThreadCap::InnerSquare && dash.size() > 1)
                       dash.back() = dash.back() + WithLength(dash.back() - dash[dash.size() - 2], m_halfPatternWidth);
                   StrokeBand(dash, false, cap);
               });
}

void CWideline::EmitLine(std::span<const tagPOINT> points, bool closed) {
    std::vector<tagPOINT> line(points.size());
    std::ranges::transform(points, line.begin(), [&](tagPOINT point) { return Unscaled(point); });
    AppendThread(m_out, line, closed);
}

void CWideline::Render(ThreadPath path) {
    if (path.points.empty())
        return;
    const bool fine = IsSmall(path.points) && m_style.halfWidth <= kFineHalfWidth;
    // Shifting to the first point keeps the scaled coordinates of a small path within 1,000,000,
    // wherever it lies.
    m_origin = fine ? path.points[0] : tagPOINT{};
    m_scale = fine ? kFineScale : 1;
    // A half width below one unit is raised to one before scaling, so the band keeps two distinct
    // sides.
    m_halfWidth = std::max(m_style.halfWidth, 1) * m_scale;
    m_halfPatternWidth = static_cast<double>(m_style.halfPatternWidth) * m_scale;
    for (tagPOINT& point : path.points)
        point = Scaled(point - m_origin, m_scale);

    // Runs after the scaling, since it compares the path with dash lengths that are already
    // scaled. If it refuses, the thread is drawn solid.
    const bool dashed = CanDash(path.points);
    if (m_style.outlinesBand && dashed)
        StrokeDashedBand(path);
    else if (m_style.outlinesBand)
        StrokeBand(std::move(path.points), path.closed, m_style.cap);
    else if (dashed)
        WalkDashes(path.points, ThreadCap::Butt, [&](auto& dash, ThreadCap, bool) { EmitLine(dash, false); });
    else
        EmitLine(path.points, path.closed);
}

}  // namespace VekGfx::wideline
