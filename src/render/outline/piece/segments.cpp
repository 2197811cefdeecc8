// Directions, flattening, clipping and sides of single segments.
#include "render/outline/piece/segments.h"

#include <algorithm>

#include "clip/points.h"
#include "render/outline/piece/point_math.h"
#include "vekplatform/curve/flatten.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx::stroke;
using TamMath::ToVector;

namespace {

constexpr int kLeastCurveLines = 2;
/// The side is probed this share of the pen's radius from the path, but beyond what rounding can blur.
constexpr double kProbeShare = 1.0 / 256;
constexpr double kLeastProbeDistance = 4;

/// The height of a device pixel in document units.
double FlatteningTolerance(DEVICE& device) {
    if (!device.DevToLogPoints)
        return 1;
    // Subtracting the two mapped points cancels any shift of the origin. The result is negative
    // where the axes run opposite ways, which does no harm because the caller squares it.
    std::array<tagPOINT, 2> pixel{{{0, 0}, {0, 1}}};
    device.DevToLogPoints(&device, pixel.data(), pixel.data(), pixel.size());
    return static_cast<double>(pixel[1].y) - pixel[0].y;
}

// Levels up to 1 get the full limit, and each level above halves it: a limit of 64 gives 16 at
// level 3. The shift stops at 31, as a wider one is undefined for an `int`.
int MaxCurveLines(const DEVICE& device, int curveLevel) {
    const int limit = std::min(device.maxCurvePoints, DEVICE::kFineCurvePoints);
    return curveLevel > 1 ? std::max(kLeastCurveLines, limit >> std::min(curveLevel - 1, 31)) : limit;
}

}  // namespace

namespace VekGfx::stroke {

// Control points lying on the start give no direction and are passed over: (0,0), (0,0), (10,5),
// (20,0) sets out along (10,5).
tagPOINT StartDirection(const vek::Segment& segment) {
    size_t next = 1;
    while (next + 1 < segment.size() && segment.points[next] == segment.start())
        ++next;
    return Direction(segment.start(), segment.points[next]);
}

tagPOINT EndDirection(const vek::Segment& segment) {
    size_t previous = segment.size() - 2;
    while (previous > 0 && segment.points[previous] == segment.end())
        --previous;
    return Direction(segment.points[previous], segment.end());
}

// The result views either the segment's own points or `storage`, so it is valid only as long as
// those are.
std::span<const tagPOINT> PolylineOf(DEVICE& device, const vek::Segment& segment, int curveLevel,
                                     CurvePoints& storage) {
    if (!segment.isCubic())
        return {segment.points, segment.size()};
    return std::span(storage).first(TOVFlattenBezier(device, segment.points, storage, curveLevel) + 1);
}

}  // namespace VekGfx::stroke

int TOVFlattenBezier(DEVICE& device, const tagPOINT* curve, std::span<tagPOINT> out, int curveLevel) {
    const double tolerance = FlatteningTolerance(device);
    return TamMath::AdaptiveBezierToLines(curve, out, tolerance * tolerance, MaxCurveLines(device, curveLevel));
}

bool TOVIsOnStrokeSide(tagPOINT point, tagPOINT from, const Pen& pen, StrokePosition position, vek::PathView path) {
    if (position == StrokePosition::Centered || path.empty())
        return false;
    const tagPOINT across = pen.Offset(point == from ? kDefaultDirection : Direction(from, point));
    // With an offset of length 2560 the probe goes 10 units out; below 1024 the least distance of
    // 4 takes over.
    const tagPOINT probe = point + WithLength(across, std::max(Length(across) * kProbeShare, kLeastProbeDistance));
    // An inside stroke whose probe lands outside the path answers false, so it lies against the
    // offset.
    return position == (VekCrv::IsPointInShape(path, probe) ? StrokePosition::Inside : StrokePosition::Outside);
}

// Parameters count from 0 at `p0` to 1 at `p1` and may lie beyond both. From (0,0) to (10,0), a
// rectangle spanning x 5 to 20 around that line gives 0.5 and 2.
bool IntersectSegmentWithRect(tagPOINT p0, tagPOINT p1, const tagRECT& rect, double& enter, double& leave) {
    const tagRECT box = TamMath::Upward(rect);
    const TamMath::Vector2d step = ToVector(p1) - ToVector(p0);
    double first = -INFINITY;
    double last = INFINITY;
    const auto cutToBand = [&](double start, double speed, double low, double high) {
        // A line parallel to the band never crosses its borders, so it is either within for its
        // whole length or misses; dividing would fail here.
        if (speed == 0)
            return start >= low && start <= high;
        const double atLow = (low - start) / speed;
        const double atHigh = (high - start) / speed;
        // With a negative speed the high border is met first, hence the ordering of the two.
        first = std::max(first, std::min(atLow, atHigh));
        last = std::min(last, std::max(atLow, atHigh));
        return true;
    };
    // A line that only touches a corner has `first` equal to `last` and counts as a miss. On
    // failure the outputs are left alone.
    if (p0 == p1 || !cutToBand(p0.x, step.x, box.left, box.right) || !cutToBand(p0.y, step.y, box.bottom, box.top) ||
        first >= last)
        return false;
    enter = first;
    leave = last;
    return true;
}

bool ClipSegmentToRect(tagPOINT& p0, tagPOINT& p1, const tagRECT& rect) {
    double enter = 0;
    double leave = 0;
    // The fallback serves segments without length, which have no line to cut: they count when
    // their point is inside.
    if (!IntersectSegmentWithRect(p0, p1, rect, enter, leave) || enter > 1 || leave < 0)
        return TamMath::IsPointInRect(TamMath::Upward(rect), p0);
    // Both parameters are measured from the original start. On 0 to 100 with 0.25 and 0.75 the
    // ends become 25 and 75; measured from the moved start, the second would be 81.25.
    const tagPOINT start = p0;
    if (enter > 0)
        p0 = CLPInterpolatePoint(enter, &start, &p1);
    if (leave < 1)
        p1 = CLPInterpolatePoint(leave, &start, &p1);
    return true;
}
