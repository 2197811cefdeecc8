// The width nodes that govern a segment, and the widths between them.
#include "render/outline/variable/width_profile.h"

#include <algorithm>

#include "port/guarded.h"
#include "render/outline/piece/segments.h"
#include "vekgfx/outline/variable.h"
#include "vekplatform/math/angle.h"

using TamMath::kEpsilon;
using TamMath::kHalfPi;
using TamMath::kPi;
using TamMath::Lerp;

namespace VekGfx::stroke {
namespace {

SideWidths SidesOf(const WidthNode& node) {
    return {node.side1Width, node.side2Width};
}

bool Coincide(double a, double b) {
    return std::abs(a - b) <= kEpsilon;
}

// Clamped, so that a place outside the span takes the value at its nearer end; 0.3 between 0.2 and
// 0.6 gives 0.25. An empty span gives 0 instead of a division by zero.
double ShareBetween(double distance, double from, double to) {
    return to == from ? 0 : std::clamp((distance - from) / (to - from), 0.0, 1.0);
}

vek::Segment SegmentEndingAt(const vek::Subpath& subpath, size_t node) {
    const size_t last = node - subpath.first;
    const size_t first = last >= 3 && vek::CubicFollowsAt(subpath.types, last - 2) ? last - 3 : last - 1;
    return {&subpath.points[first], subpath.first + first, node, subpath.types[last]};
}

vek::Segment SegmentStartingAt(const vek::Subpath& subpath, size_t node) {
    return SegmentEndingAt(subpath, node + (vek::CubicFollowsAt(subpath.types, node - subpath.first + 1) ? 3 : 1));
}

// Measured from the way back along the arriving segment: straight on is half a turn, and doubling
// back is no turn or a full one.
double AngleBetween(const vek::Segment& arriving, const vek::Segment& leaving) {
    return TamMath::Radians::GetAngle(-TamMath::ToVector(EndDirection(arriving)),
                                      TamMath::ToVector(StartDirection(leaving)));
}

SideWidths EaseBetweenNodes(const VariableSegmentWidths& widths, double distance) {
    // A cubic Bézier over the four widths, by repeated mixing. With the profile 2, 2, 6, 6, a
    // quarter of the way gives 2.625, where a straight mix gives 3.
    const auto& [a, b, c, d] = widths.profile;
    if (Coincide(widths.prevNode.distance, widths.nextNode.distance))
        return (a + d) / 2;
    const double t = ShareBetween(distance, widths.prevNode.distance, widths.nextNode.distance);
    const SideWidths middle = Lerp(b, c, t);
    return Lerp(Lerp(Lerp(a, b, t), middle, t), Lerp(middle, Lerp(c, d, t), t), t);
}

}  // namespace

bool SegmentCorner::IsSharp() const {
    return angle < kHalfPi || angle > 3 * kHalfPi;
}

bool SegmentCorner::IsGentle() const {
    return angle > kHalfPi && angle < 3 * kHalfPi;
}

bool SegmentCorner::TurnsLeft() const {
    return angle > kPi;
}

VariableSegmentInfo GetVariableSegmentInfo(const vek::Subpath& subpath, size_t endNode) {
    const vek::Segment segment = SegmentEndingAt(subpath, endNode);
    VariableSegmentInfo info{segment, subpath, {}, {}};
    // An open end has no corner. In a loop, the segment before the first is the one that ends at
    // the last node, and the one after the last starts at the first.
    if (const bool isFirst = segment.first == subpath.first; !isFirst || subpath.closed()) {
        const vek::Segment before = SegmentEndingAt(subpath, isFirst ? subpath.last() : segment.first);
        info.startCorner = {before, AngleBetween(before, segment)};
    }
    if (const bool isLast = endNode == subpath.last(); !isLast || subpath.closed()) {
        const vek::Segment after = SegmentStartingAt(subpath, isLast ? subpath.first : endNode);
        info.endCorner = {after, AngleBetween(segment, after)};
    }
    return info;
}

// Keeps a view of the width nodes and a reference to `path`, which must outlive it. The searches
// below stop at the first node out of range, so the nodes must be in order of distance.
WidthProfile::WidthProfile(const PreparedVariablePath& path, uint32_t penWidth)
    : m_path(path),
      m_nodes(path.widths.GetVariableNodes().data(), path.widths.GetCount()),
      m_baseSubpaths(path.basePath.GetSubPaths()),
      m_penWidth(penWidth) {}

WidthNode WidthProfile::PlainNode(double distance) const {
    return {{}, distance, false, DefaultSideWidth(m_penWidth), DefaultSideWidth(m_penWidth)};
}

/// The last width node of a loop moved one turn back, and its first moved one turn on, when these are two.
std::optional<std::array<WidthNode, 2>> WidthProfile::LoopEnds(const vek::Subpath& subpath) const {
    const double start = m_path.nodeDistances[subpath.first];
    const double end = m_path.nodeDistances[subpath.last()];
    const auto inside = [&](const WidthNode& node) { return node.distance >= start && node.distance <= end; };
    if (!subpath.closed() || std::ranges::count_if(m_nodes, inside) < 2)
        return std::nullopt;
    std::array ends{*std::find_if(m_nodes.rbegin(), m_nodes.rend(), inside), *std::ranges::find_if(m_nodes, inside)};
    // For a loop from 0.2 to 0.8 with nodes at 0.3 and 0.7, this gives 0.1 and 0.9, so the widths
    // run on across the seam.
    ends[0].distance -= end - start;
    ends[1].distance += end - start;
    return ends;
}

WidthNode WidthProfile::FindPreviousWidthNode(const vek::Subpath& subpath, double distance) const {
    const double start = m_path.nodeDistances[subpath.first];
    for (auto node = m_nodes.rbegin(); node != m_nodes.rend() && node->distance >= start; ++node) {
        // Strictly before, while `FindNextWidthNode` accepts equality: a width node at the
        // segment's end is its next node, and not also its previous one.
        if (node->distance < distance)
            return *node;
    }
    if (const auto ends = LoopEnds(subpath))
        return ends->front();
    // With no earlier node in the subpath, the widths of a node at distance 0 carry over if there
    // is one. Otherwise the default width is set at the subpath's start.
    return !m_nodes.empty() && Coincide(m_nodes.front().distance, 0) ? m_nodes.front() : PlainNode(start);
}

WidthNode WidthProfile::FindNextWidthNode(const vek::Subpath& subpath, double distance) const {
    const double end = m_path.nodeDistances[subpath.last()];
    for (auto node = m_nodes.begin(); node != m_nodes.end() && node->distance <= end; ++node) {
        if (node->distance >= distance && node->distance > 0)
            return *node;
    }
    const auto ends = LoopEnds(subpath);
    return ends ? ends->back() : PlainNode(end);
}

VariableSegmentInfo WidthProfile::UndividedInfo(const VariableSegmentInfo& info) const {
    if (m_path.nodeMap.empty())
        return info;
    const size_t node = m_path.nodeMap[info.segment.last];
    return GetVariableSegmentInfo(*std::ranges::lower_bound(m_baseSubpaths, node, {}, &vek::Subpath::last), node);
}

VariableSegmentWidths WidthProfile::SetupVariableSegment(const vek::Subpath& subpath, size_t endNode) const {
    const VariableSegmentInfo info = GetVariableSegmentInfo(subpath, endNode);
    const std::vector<double>& distances = m_path.nodeDistances;
    VariableSegmentWidths widths;
    widths.segStart = distances[info.segment.first];
    widths.segEnd = distances[endNode];
    // Width nodes lie on path nodes, so none falls inside the segment, and the pair found from its
    // end governs all of it.
    widths.prevNode = FindPreviousWidthNode(subpath, widths.segEnd);
    widths.nextNode = FindNextWidthNode(subpath, widths.segEnd);
    widths.smooth = info.segment.isCubic() || (info.startCorner && info.startCorner->IsGentle()) ||
                    (info.endCorner && info.endCorner->IsGentle());

    // The profile levels out at a width node, except at a loose end.
    const SideWidths from = SidesOf(widths.prevNode);
    const SideWidths to = SidesOf(widths.nextNode);
    widths.profile = {from, from, to, to};
    // From a loose start the widths change at once: 2 to 6 gives 5.5 halfway, not 4. If both ends
    // are loose, only the start is changed.
    if (!subpath.closed() && Coincide(widths.prevNode.distance, distances[subpath.first]))
        widths.profile[1] = to;
    else if (!subpath.closed() && Coincide(widths.nextNode.distance, distances[subpath.last()]))
        widths.profile[2] = from;
    // The two middle widths are copies of `from` or `to`, so zero at both nodes means zero
    // throughout.
    widths.zeroWidth = Coincide(from.x, 0) && Coincide(from.y, 0) && Coincide(to.x, 0) && Coincide(to.y, 0);

    // A node put in for a width would look like a straight corner. The undivided segment gives
    // each of its parts the real corners at its ends.
    const VariableSegmentInfo undivided = UndividedInfo(info);
    if (undivided.startCorner && undivided.startCorner->IsSharp())
        widths.startCut = undivided.startCorner;
    if (undivided.endCorner && undivided.endCorner->IsSharp())
        widths.endCut = undivided.endCorner;
    return widths;
}

SideWidths EvaluateSegmentWidths(const VariableSegmentWidths& widths, double distance) {
    if (widths.smooth)
        return EaseBetweenNodes(widths, distance);
    // Only the two ends are eased and the rest is mixed evenly, so the two ends are enough to draw
    // the band.
    return Lerp(EaseBetweenNodes(widths, widths.segStart), EaseBetweenNodes(widths, widths.segEnd),
                ShareBetween(distance, widths.segStart, widths.segEnd));
}

// Takes `point` to lie on the chord, as only its distance from `from` counts. A chord without
// length gives `fromDistance`.
double DistanceAlongChord(tagPOINT from, double fromDistance, tagPOINT to, double toDistance, tagPOINT point) {
    return std::lerp(fromDistance, toDistance, ShareBetween(Distance(from, point), 0, Distance(from, to)));
}

}  // namespace VekGfx::stroke

TamMath::Vector2d TOVGetVariableWidthsAtDistance(const TOV_OUTLINE* outline, const NODETYPE* types,
                                                 const tagPOINT* points, uint32_t count, double distance) {
    using namespace VekGfx::stroke;
    if (!outline)
        return {};
    const SideWidths plain{DefaultSideWidth(outline->width), DefaultSideWidth(outline->width)};
    if (!outline->HasVariableWidth())
        return plain;
    distance = std::clamp(distance, 0.0, 1.0);
    return VekGfx::GuardedOr(plain, [&] {
        const auto path = PrepareVariablePath(outline->variableWidth, outline->width, {points, types, count});
        const WidthProfile profile(path, outline->width);
        for (const vek::Subpath& subpath : vek::Subpaths(path.workPath)) {
            for (const vek::Segment& segment : subpath.segments()) {
                // Where two segments meet, the earlier one answers. A path without length has no
                // segments, and so the default width is returned.
                if (distance <= path.nodeDistances[segment.last])
                    return EvaluateSegmentWidths(profile.SetupVariableSegment(subpath, segment.last), distance);
            }
        }
        return plain;
    });
}
