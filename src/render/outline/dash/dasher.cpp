// Walking a dash pattern along a path.
//
// Lengths are measured in the space of the nib, so a pattern stretches with its pen. What is left of a dash or gap
// carries over from line to line and from segment to segment; an adjusted pattern starts anew with each run.
#include "render/outline/dash/dasher.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "render/outline/piece/point_math.h"

namespace VekGfx::stroke {
namespace {

/// An adjusted pattern is never shorter.
constexpr double kLeastFittedPeriod = 100;

double NibLength(const Pen& pen, tagPOINT from, tagPOINT to) {
    return TamMath::Length(pen.toNib(TamMath::ToVector(to) - TamMath::ToVector(from)));
}

/// That of the control polygon.
double LengthBound(vek::PathView path, const Pen& pen) {
    double length = 0;
    // The jump from one subpath to the next is not drawn and adds nothing. A cubic is never longer
    // than its control polygon, so the estimate errs towards too many dashes.
    for (size_t i = 1; i < path.size(); ++i)
        length += vek::IsStart(path.types[i]) ? 0 : NibLength(pen, path.points[i - 1], path.points[i]);
    return length;
}

bool IsWalkable(double pathLength, double period, size_t lengthsInPeriod, double mostLengths) {
    // A path of 1000 with a period of 100 and 4 lengths gives 40 dashes and gaps. The test for a
    // positive period comes first, as it guards the division.
    return period > 0 && pathLength / period * lengthsInPeriod <= mostLengths;
}

}  // namespace

bool Touches(const DashStretch& stretch, const tagRECT& rect) {
    tagPOINT from = stretch.from;
    const auto reaches = [&](tagPOINT to) {
        tagPOINT start = std::exchange(from, to);
        return ClipSegmentToRect(start, to, rect);
    };
    // `reaches` moves `from` along, so the corners have to be tested in order and `to` last. A dot
    // has no corners and is tested as a line from a point to itself.
    return std::ranges::any_of(stretch.Corners(), reaches) || reaches(stretch.to);
}

bool HasDashPattern(const TOV_OUTLINE& outline) {
    return outline.IsDotDashLine() && outline.dashes.count <= TOV_DOTDASHSPEC::kMaxLengths &&
           std::ranges::any_of(outline.dashes.Lengths(), [](uint32_t length) { return length != 0; });
}

Dasher::Dasher(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, const Pen& pen, int curveLevel,
               int32_t dashUnit, double mostLengths)
    : m_device(device), m_outline(outline), m_pen(pen), m_curveLevel(curveLevel), m_dashUnit(dashUnit) {
    // `m_solid` is still true here, and `m_index` stays 0, which counts as a dash. Walk then hands
    // out whole segments.
    if (dashUnit <= 0 || !HasDashPattern(outline))
        return;
    if (!outline.IsDashAdjusted()) {
        double period = 0;
        for (size_t i = 0; i < outline.dashes.count; ++i)
            period += PlainLength(i);
        // Plain patterns need no runs, so the bound on the length is enough and nothing is
        // flattened here.
        m_solid = !IsWalkable(LengthBound(path, pen), period, outline.dashes.count, mostLengths);
        return;
    }

    TOV_ENH_DOTDASHSPEC pattern(outline.dashes, outline.dashUnit, outline.dashAdjust);
    m_runs = TOVBuildDashRuns(device, path, curveLevel, true, pen.toNib, pattern.GetLengthType());
    const std::span<const uint32_t> lengths = outline.dashes.Lengths().first(pattern.GetSegmentCount());
    const double units = std::accumulate(lengths.begin(), lengths.end(), 0.0);
    const double unit = outline.dashUnit != 0 ? m_dashUnit : outline.width;
    // Patterns are fitted in 32 bits.
    const bool fits = std::ranges::all_of(m_runs.runs, [](const DashRun& run) { return run.length < INT32_MAX; });
    // The period is only an estimate for the count: 4 units of 10 count as 100, not 40.
    m_solid = units == 0 || !fits ||
              !IsWalkable(m_runs.totalLength, std::max(units * unit, kLeastFittedPeriod), lengths.size(), mostLengths);
    // A filled `m_fitted` is what tells the other methods to use `m_runs`. It stays empty for a
    // solid line, whose cubics are flattened as they are walked.
    if (!m_solid)
        m_fitted = std::move(pattern);
}

void Dasher::BeginSubpath(const vek::Subpath& subpath) {
    m_inking = false;
    m_openEndNode = subpath.closed() ? std::nullopt : std::optional(subpath.last());
    // Set before Select, which reads the length and the open ends of the current run.
    if (m_fitted)
        m_run = m_runs.runOfNode[subpath.first];
    if (!m_solid)
        Select(0, true);
}

void Dasher::Walk(const vek::Segment& segment, const Sink& sink) {
    // Such a segment leaves the pattern where it was, so a dash passes over it unbroken.
    if (IsZero(StartDirection(segment)))
        return;
    DashStretch stretch{.polyline = PolylineFor(segment), .from = segment.start()};
    const size_t lines = stretch.polyline.size() - 1;
    if (!m_solid) {
        // Asked for the last node, since the first may still belong to the run before.
        EnterRunOf(segment.last);
        for (; stretch.lastLine < lines; ++stretch.lastLine)
            CutLine(stretch, LineLength(segment, stretch.polyline, stretch.lastLine), sink);
    }
    // The loop leaves `lastLine` one past the end. In a solid walk, `firstLine` is still 0, so the
    // stretch covers the whole segment.
    stretch.lastLine = lines - 1;
    stretch.to = segment.end();

    // A dash that begins just on the node belongs to the next segment, if there is one.
    const bool beginsOnNode =
        !m_solid && !m_inking && stretch.firstLine == stretch.lastLine && stretch.from == stretch.to;
    // At the end of an open subpath no segment follows, so a dash that begins there is drawn as a
    // dot. Elsewhere it is held back, and the next segment reports it as beginning.
    if (InDash() && (!beginsOnNode || m_openEndNode == segment.last))
        Emit(stretch, false, sink);
}

/// A dot is as long as the unit, unless its round caps show it.
double Dasher::PlainLength(size_t index) const {
    const uint32_t units = m_outline.dashes.lengths[index];
    // With a unit of 10, a dash of 3 is 30 long, and a dash of 0 is 10, or 0 under round caps. A
    // gap of 0, at an odd index, stays 0.
    const bool needsBody = units == 0 && index % 2 == 0 && m_outline.cap != LineCap::Round;
    return needsBody ? m_dashUnit : units * m_dashUnit;
}

void Dasher::Select(size_t index, bool restart) {
    if (!m_fitted) {
        m_index = index % m_outline.dashes.count;
        m_remaining = PlainLength(m_index);
        return;
    }
    m_index = index % m_fitted->GetSegmentCount();
    const DashRun& run = m_runs.runs[m_run];
    // A fitted length below 0 would send CutLine backwards along its line, so it is raised to 0.
    m_remaining =
        std::max(0, m_fitted->GetSegmentLength(static_cast<int>(m_index), restart, run.openStart, run.openEnd,
                                               vek::Round(run.length), vek::Round(m_runs.totalLength), &m_outline));
}

void Dasher::EnterRunOf(size_t node) {
    if (!m_fitted || m_runs.runOfNode[node] == m_run)
        return;
    // The run changes even when the pattern is not restarted, because the next Select fits its
    // length to this run.
    m_run = m_runs.runOfNode[node];
    if (m_fitted->IsDashAdjustOnCurveSegment())
        Select(0, true);
}

std::span<const tagPOINT> Dasher::PolylineFor(const vek::Segment& segment) {
    if (m_fitted && segment.isCubic())
        return std::get<SBrokenCurveSegment>(m_runs.segments[segment.last]).points;
    // The result may lie in `m_flattened`, so it should be used up before the next segment is
    // flattened.
    return PolylineOf(m_device, segment, m_curveLevel, m_flattened);
}

double Dasher::LineLength(const vek::Segment& segment, std::span<const tagPOINT> polyline, size_t line) const {
    // The pattern was fitted to these lengths, so the walk has to use the same ones. Measuring the
    // pieces in nib space would shift the dashes against the run's end.
    if (m_fitted && segment.isCubic())
        return std::get<SBrokenCurveSegment>(m_runs.segments[segment.last]).pieceLengths[line];
    return NibLength(m_pen, polyline[line], polyline[line + 1]);
}

/// Passes all dashes and gaps that end on the stretch's last line.
void Dasher::CutLine(DashStretch& stretch, double length, const Sink& sink) {
    const tagPOINT start = stretch.polyline[stretch.lastLine];
    const tagPOINT end = stretch.polyline[stretch.lastLine + 1];
    double travelled = 0;
    // With a dash of 30 and a gap of 20, a line of 120 is cut at 30, 50, 80 and 100. The first
    // test leaves whatever begins exactly at the line's end to the next line.
    while (travelled < length && travelled + m_remaining <= length) {
        travelled += m_remaining;
        // A cut at the very end takes the end point itself, so that truncation cannot move it off
        // the node.
        stretch.to = travelled == length
                         ? end
                         : Truncated(TamMath::ToVector(start) +
                                     (TamMath::ToVector(end) - TamMath::ToVector(start)) * travelled / length);
        if (InDash())
            Emit(stretch, true, sink);
        Select(m_index + 1, false);
        stretch.from = stretch.to;
        stretch.firstLine = stretch.lastLine;
    }
    // In the example above, 20 of the third dash are used and 10 carry over to the next line.
    m_remaining -= length - travelled;
}

void Dasher::Emit(DashStretch& stretch, bool endsDash, const Sink& sink) {
    // Read before `m_inking` is updated. A dash over two segments comes as two stretches: the
    // first only begins it, the second only ends it.
    stretch.beginsDash = !m_inking;
    stretch.endsDash = endsDash;
    m_inking = !endsDash;
    sink(stretch);
}

}  // namespace VekGfx::stroke
