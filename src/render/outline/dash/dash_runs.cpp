// Cutting a path into the runs of an adjusted dash pattern, and measuring them.
#include "render/outline/dash/dash_runs.h"

#include <algorithm>

#include "render/outline/piece/point_math.h"
#include "render/outline/piece/segments.h"

using namespace VekGfx::stroke;
using LengthType = TOV_ENH_DOTDASHSPEC::EDotDashLengthType;

namespace {

/// `before` is the node at which `segment` starts.
bool ContinuesRun(const vek::Segment& segment, NODETYPE before, LengthType lengthType) {
    // The run opened at the subpath's start node then takes in every segment up to the next start
    // node.
    if (lengthType == LengthType::PathLength)
        return true;
    const bool sameKind = segment.isCubic() ? vek::IsCurveEnd(before) : vek::IsLineEnd(before);
    // With `RunLength` each segment gets a run of its own. Otherwise a line after a cubic, or a
    // node of continuity 0, begins a new one.
    return lengthType != LengthType::RunLength && sameKind && vek::NodeContinuity(before) != 0;
}

void StartRun(DashRuns& result, vek::PathView path, size_t node) {
    const bool startsSubpath = vek::IsStart(path.types[node]);
    // Must come before the push, while `back()` is still the run that ends the subpath before. The
    // test for node 0 keeps `back()` off an empty list.
    if (startsSubpath && node > 0 && !vek::IsClosed(path.types[node - 1]))
        result.runs.back().openEnd = true;
    result.runs.push_back({.openStart = startsSubpath && !vek::IsClosed(path.types[node])});
}

SBrokenCurveSegment BreakCurve(DEVICE& device, const vek::Segment& segment, int curveLevel, bool measured) {
    CurvePoints storage;
    const std::span<const tagPOINT> polyline = PolylineOf(device, segment, curveLevel, storage);
    // The points are copied because `storage` ends with this call, while the record lives on in
    // `DashRuns`.
    SBrokenCurveSegment curve;
    curve.points.assign(polyline.begin(), polyline.end());
    // Piece i - 1 runs from point i - 1 to point i, so three points give two lengths. Unmeasured
    // curves keep a length of 0 and no pieces.
    for (size_t i = 1; measured && i < polyline.size(); ++i)
        curve.length += curve.pieceLengths.emplace_back(Length(polyline[i] - polyline[i - 1]));
    return curve;
}

}  // namespace

DashRuns TOVBuildDashRuns(DEVICE& device, vek::PathView path, int curveLevel, bool dashed, const MATRIX& toNib,
                          LengthType lengthType) {
    DashRuns result;
    result.runOfNode.resize(path.size());
    result.segments.resize(path.size());
    const auto addSegment = [&](const vek::Segment& segment, auto record) {
        // The run is settled before the length is added, so a segment that starts a run counts
        // towards the new one.
        if (!ContinuesRun(segment, path.types[segment.first], lengthType))
            StartRun(result, path, segment.first);
        result.runs.back().length += record.length;
        result.totalLength += record.length;
        result.segments[segment.last] = std::move(record);
    };

    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        StartRun(result, path, subpath.first);
        result.runOfNode[subpath.first] = result.runs.size() - 1;
        for (const vek::Segment& segment : subpath.segments()) {
            if (segment.isCubic())
                addSegment(segment, BreakCurve(device, segment, curveLevel, dashed));
            else if (dashed)
                addSegment(segment, SLineSegment{TamMath::Length(
                                        toNib(TamMath::ToVector(segment.end()) - TamMath::ToVector(segment.start())))});
            // A node belongs to the run of the segment that ends there, so the segment's first
            // node is left as it was. For a cubic on nodes 3 to 6, nodes 4 to 6 are set. To find a
            // segment's run, look up its last node.
            std::ranges::fill(std::span(result.runOfNode).subspan(segment.first + 1, segment.size() - 1),
                              result.runs.size() - 1);
        }
    }
    return result;
}
