// Brings a path and its width nodes together.
#include "render/outline/variable/prepared_path.h"

#include <algorithm>
#include <cmath>

#include "vekgfx/core/outline/pen_width.h"

using VekCrv::Polycurve;

namespace VekGfx::stroke {
namespace {

/// A width node this near to a node of the path moves onto it.
constexpr double kSnapDistance = 0.0005;
/// A curve is split when more than this length of it lies beyond a crossing, at this share of that part.
constexpr double kLeastFoldLength = 1000;
constexpr double kFoldSplitShare = 0.25;

Polycurve PathOf(const vek::Segment& segment) {
    Polycurve path;
    path.MoveTo(segment.start());
    if (segment.isCubic())
        path.CubicTo(segment.points[1], segment.points[2], segment.end());
    else
        path.LineTo(segment.end());
    return path;
}

/// Gives `segment` a node in each long part that lies beyond a crossing with `following`.
bool SplitBeyondCrossings(Polycurve& segment, const Polycurve& following) {
    // Only a copy is broken apart. The segment stays in one piece and merely gains nodes.
    Polycurve broken = segment;
    if (!broken.BreakAtIntersections(following))
        return false;
    const std::vector<double> lengths = broken.GetNodeLengths();
    bool split = false;
    for (const vek::Subpath& part : vek::Subpaths(broken)) {
        const double from = lengths[part.first];
        const double to = lengths[part.last()];
        // The first part lies before any crossing, so it is never split.
        if (part.first == 0 || to - from <= kLeastFoldLength)
            continue;
        // If a part runs from 4000 to 8000 on a curve of length 8000, the node goes to 5000, a
        // relative length of 0.625. Relative lengths stay valid when earlier rounds have added
        // nodes, whereas node indices would shift.
        const double place = std::lerp(from, to, kFoldSplitShare) / lengths.back();
        split |= segment.AddNodeHere(segment.GetPositionAtRelativeLength(place)) >= 0;
    }
    return split;
}

// Rebuilds the path segment by segment, checking each against the one that follows. If no node was
// added, the rebuilt copy is dropped and the path returned as it came.
Polycurve SplitCrossingCurveSegments(const Polycurve& path) {
    Polycurve result;
    bool split = false;
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        std::vector<vek::Segment> segments;
        for (const vek::Segment& segment : subpath.segments())
            segments.push_back(segment);
        result.MoveTo(subpath.points[0]);
        for (size_t i = 0; i < segments.size(); ++i) {
            // The index wraps, so the last segment of a closed subpath is followed by its first:
            // of three segments, number 2 is followed by number 0. Requiring i > 0 keeps a lone
            // segment from being compared with itself.
            const vek::Segment& following = segments[(i + 1) % segments.size()];
            const bool isFollowed = i + 1 < segments.size() || (subpath.closed() && i > 0);
            Polycurve part = PathOf(segments[i]);
            // Two straight segments are left out, as only curves are to be split.
            if (isFollowed && (segments[i].isCubic() || following.isCubic()))
                split |= SplitBeyondCrossings(part, PathOf(following));
            // The part's first node is dropped because `result` already ends at that point.
            result.PushBack(part.view().slice(1, part.size() - 1));
        }
        if (subpath.closed())
            result.CloseLastSubpathWithOptionalLine();
    }
    return split ? result : path;
}

// Turns lengths along the path into shares of the whole, over all subpaths together: 0, 300, 400
// become 0, 0.75, 1. A path without length gets zeros, which avoids a division by zero.
std::vector<double> ComputeNodeDistances(const Polycurve& path) {
    std::vector<double> distances = path.GetNodeLengths();
    const double length = distances.empty() ? 0 : std::ranges::max(distances);
    for (double& distance : distances)
        distance = length > 0 ? distance / length : 0;
    return distances;
}

/// One width node would hold a whole loop at its width, so it gets a plain one half a turn away.
void AddOppositeWidthNodes(const Polycurve& path, uint32_t penWidth, TOV_VARIABLEATTRIB& widths) {
    const std::vector<double> distances = ComputeNodeDistances(path);
    // Places are gathered first and added afterwards, so that new nodes neither disturb the view
    // of the width nodes nor change the count for a later subpath.
    std::vector<double> opposites;
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        const double start = distances[subpath.first];
        const double end = distances[subpath.last()];
        const auto inside = [&](const WidthNode& node) { return node.distance >= start && node.distance <= end; };
        const auto nodes = widths.GetVariableNodes();
        if (!subpath.closed() || std::count_if(nodes.begin(), nodes.end(), inside) != 1)
            continue;
        const double place = std::find_if(nodes.begin(), nodes.end(), inside)->distance;
        const double half = (end - start) / 2;
        // On a loop from 0 to 1, a width node at 0.75 gets its opposite at 0.25, and one at 0.2
        // gets it at 0.7. The clamp keeps rounding from pushing the place out of the subpath.
        opposites.push_back(std::clamp(place > start + half ? place - half : place + half, start, end));
    }
    const double side = DefaultSideWidth(penWidth);
    for (const double place : opposites) {
        size_t index = 0;
        // The new node goes behind those at or before its place, which keeps the nodes in order of
        // distance.
        while (index < widths.GetCount() && widths.GetNode(index).distance <= place)
            ++index;
        widths.AddNodeAt(index, {}, place, false, side, side);
    }
}

/// Where a width node at `distance` comes to lie. Adds a node to the working path unless one is near.
double PlaceWidthNode(PreparedVariablePath& prepared, std::span<const double> baseDistances, double distance) {
    // Written as a negation so that a NaN is caught too. Such a node moves to the start of the
    // path.
    if (!(distance >= 0 && distance <= 1))
        return 0;
    const VekCrv::CurvePosition position = prepared.basePath.GetPositionAtRelativeLength(distance);
    if (!position.found())
        return 0;
    // Only the two nodes around the position can be near enough. With a path node at 0.5, a width
    // node at 0.5004 moves onto it, while one at 0.501 gets a new path node.
    for (const int node : {position.firstNode, position.lastNode}) {
        if (std::abs(baseDistances[node] - distance) <= kSnapDistance)
            return baseDistances[node];
    }
    prepared.workPath.AddNodeHere(prepared.workPath.GetPositionAtRelativeLength(distance));
    return distance;
}

void SnapWidthNodes(PreparedVariablePath& prepared) {
    std::vector<double> places;
    for (size_t node = 0; node < prepared.workPath.size(); ++node) {
        // Control points are no places for a width, so only nodes on the curve are offered.
        if (!vek::IsControl(prepared.workPath.types()[node]))
            places.push_back(prepared.nodeDistances[node]);
    }
    for (WidthNode& node : prepared.widths.GetVariableNodes()) {
        // The first node near enough in the path's order, which is not always the nearest one.
        const auto near = std::ranges::lower_bound(places, node.distance - kSnapDistance);
        if (near != places.end() && *near - node.distance <= kSnapDistance)
            node.distance = *near;
    }
}

// Gives the end node of each working segment the index of the end node of the base segment it came
// from. If a base line from node 0 to 1 gained a node in the middle, working nodes 1 and 2 both
// map to 1. Other entries stay 0.
std::vector<uint32_t> MapNodes(vek::PathView work, vek::PathView base) {
    std::vector<uint32_t> map(work.size());
    vek::Segments::Iterator part = vek::Segments(work).begin();
    for (const vek::Segment& whole : vek::Segments(base)) {
        for (bool ended = false; !ended; ++part) {
            if (part == vek::WalkEnd{})
                return {};
            map[part->last] = static_cast<uint32_t>(whole.last);
            // A base segment ends where the end points are equal. If the two walks do not finish
            // together, the paths do not match and the map is empty.
            ended = part->end() == whole.end();
        }
    }
    return part == vek::WalkEnd{} ? map : std::vector<uint32_t>{};
}

}  // namespace

double DefaultSideWidth(uint32_t penWidth) {
    // A hairline gets its full width on each side; any other width is halved, so 300 gives 150.
    return penWidth == kHairlineWidth ? penWidth : penWidth / 2.0;
}

PreparedVariablePath PrepareVariablePath(const TOV_VARIABLEATTRIB& widths, uint32_t penWidth, vek::PathView path) {
    Polycurve cleaned(path);
    cleaned.RemoveShortSegments(0, true);
    // A path without length gives an empty result, so callers must be ready for one.
    if (cleaned.GetLength() <= 0)
        return {};

    PreparedVariablePath prepared;
    prepared.basePath = SplitCrossingCurveSegments(cleaned);
    // Nodes are added to the working path only. The base path stays as it is, since both the
    // placing of width nodes and the node map refer to it.
    prepared.workPath = prepared.basePath;
    prepared.widths = widths;
    // Done before the placing below, so that the added width nodes get their path nodes as well.
    AddOppositeWidthNodes(prepared.workPath, penWidth, prepared.widths);

    const std::vector<double> baseDistances = ComputeNodeDistances(prepared.basePath);
    for (WidthNode& node : prepared.widths.GetVariableNodes())
        node.distance = PlaceWidthNode(prepared, baseDistances, node.distance);
    prepared.workPath.RemoveShortSegments(0, true);
    if (prepared.workPath.empty())
        return {};
    // Added nodes and removed segments have changed the node list, so distances are computed anew
    // before width nodes are snapped to them.
    prepared.nodeDistances = ComputeNodeDistances(prepared.workPath);
    SnapWidthNodes(prepared);
    prepared.nodeMap = MapNodes(prepared.workPath, prepared.basePath);
    return prepared;
}

}  // namespace VekGfx::stroke
