// The boolean engine on two paths: every operation, and cutting the first to the second, to a band and to a box. The
// contour weld of both together, with and without twists dropped.
//
// Bytes left over after the two paths weld objects in turn into the accumulated area: the two paths, then each further
// path that follows, up to ten objects and as many welds as a budget of work allows. Every object comes after a step
// byte:
//
//     bit 0      closed outlines of what is left, else the open runs of the object's outline
//     bit 1      the area then grows by the object
//     bit 2      before that, one call the other way round that leaves the area as it is, as the document writer does
//     bits 3-4   room for the result: the full room, the object's node count, half of it, or a few nodes
//     bits 5-7   k > 0 welds 2^k copies of the object, each moved on by an offset that follows the step byte: x and
//                y as two 16-bit values, and a byte whose low four bits shift them left and whose bit 4 joins the
//                copies into one object, welded once, where they are otherwise welded one after the other
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "harness/paths.h"
#include "harness/target.h"
#include "vekgfx/clip/accumulated_area.h"
#include "vekgfx/clip/clip_object.h"
#include "vekgfx/clip/contour_weld.h"
#include "vekgfx/clip/result_arrays.h"
#include "vekgfx/clip/weld.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

namespace {

int Discard(tagPOINT*, NODETYPE*, int, void*, void*) {
    return 1;
}

/// Stops the run on a broken promise of the accumulated area, which would otherwise pass unseen.
void Expect(bool holds, const char* promise) {
    if (holds)
        return;
    std::fprintf(stderr, "The accumulated area broke its promise: %s\n", promise);
    std::abort();
}

int32_t Moved(int32_t coordinate, int64_t offset) {
    const int64_t moved = coordinate + offset;
    return static_cast<int32_t>(
        std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

/// One call, checked against what the area promises its callers.
void WeldIntoArea(const fuzz::Path& object, bool accumulate, bool closedResult, int capacity) {
    const int count = static_cast<int>(object.points.size());
    std::vector<tagPOINT> points(static_cast<size_t>(capacity));
    std::vector<NODETYPE> types(static_cast<size_t>(capacity));
    const int before = CLPGetGlobalPathCount();
    int outCount = -1;
    const int answer = CLPWeldIntoGlobalPath(object.points.data(), object.types.data(), count, points.data(),
                                             types.data(), &outCount, accumulate, closedResult, capacity);
    const int after = CLPGetGlobalPathCount();
    Expect(answer == 0 || answer == 1, "it answers 0 or 1");
    if (answer == 0) {
        Expect(outCount == -1, "a failed call writes no count");
        Expect(after == before, "a failed call leaves the area as it was");
        return;
    }
    Expect(outCount >= 0 && outCount <= capacity, "the result fits its room");
    Expect(outCount == 0 || VekCrv::IsValidCurve({types.data(), static_cast<size_t>(outCount)}),
           "the result is a well-formed path");
    Expect(after <= kWeldCapacity, "the area keeps within its room");
    Expect(accumulate || after == before, "the area grows only when asked");
}

/// How one object is welded into the area, from its step byte and the offset that may follow it.
struct Step {
    explicit Step(fuzz::ByteSource& source) : byte(source.U8()) {
        if (copies() == 1)
            return;
        dx = static_cast<int16_t>(source.U16());
        dy = static_cast<int16_t>(source.U16());
        const uint8_t shift = source.U8();
        dx *= int64_t{1} << (shift & 15);
        dy *= int64_t{1} << (shift & 15);
        joined = shift & 0x10;
    }

    bool closedResult() const { return byte & 1; }
    bool accumulate() const { return byte & 2; }
    bool writerPair() const { return byte & 4; }
    int capacity(int count) const {
        const int rooms[] = {kWeldCapacity, count, count / 2, 4};
        return std::max(rooms[byte >> 3 & 3], 1);
    }
    int copies() const { return 1 << (byte >> 5); }

    /// The object moved on by `times` offsets.
    fuzz::Path Copy(const fuzz::Path& object, int times) const {
        fuzz::Path copy = object;
        for (tagPOINT& point : copy.points)
            point = {Moved(point.x, dx * times), Moved(point.y, dy * times)};
        return copy;
    }

    uint8_t byte;
    int64_t dx = 0;
    int64_t dy = 0;
    bool joined = false;  ///< The copies make one object, welded once.
};

/// A cubic is flattened into as many as this many edges, a line into one.
constexpr int64_t kEdgesOfCubic = 64;

/// About how many edges the flattened outline of `path` has.
int64_t Edges(const fuzz::Path& path) {
    const int64_t controls = std::ranges::count_if(path.types, vek::IsControl);
    return static_cast<int64_t>(path.points.size()) + (kEdgesOfCubic - 3) * (controls / 2);
}

/// The work that an input's welds may still take, in edges of the flattened outlines: a call costs about as much as
/// the edges of the area and of the object together. The area's edges are estimated from its nodes, as many for each
/// as the most that a node of an object it grew by had. A node can cost a hundred microseconds or more in a fuzz
/// build, where the area holds curves cut into many pieces.
struct Budget {
    int64_t left = 30'000;  ///< Enough for a full area of lines and one call on it.
    double edgesPerAreaNode = 1;
};

/// Makes the call, and the writer's call before it if the step asks, unless they cost more than is left.
/// `crossingCost` is added for the parts of the object that may cross each other.
void WeldOnce(const Step& step, const fuzz::Path& object, int64_t crossingCost, Budget& budget) {
    const int count = static_cast<int>(object.points.size());
    const int capacity = step.capacity(count);
    const auto areaEdges = static_cast<int64_t>(CLPGetGlobalPathCount() * budget.edgesPerAreaNode);
    const int64_t cost = (areaEdges + Edges(object) + crossingCost + 1) * (step.writerPair() ? 2 : 1);
    if (cost > budget.left)
        return;
    budget.left -= cost;
    if (step.accumulate() && count > 0)
        budget.edgesPerAreaNode = std::max(budget.edgesPerAreaNode, static_cast<double>(Edges(object)) / count);
    if (step.writerPair())
        WeldIntoArea(object, false, !step.closedResult(), capacity);
    WeldIntoArea(object, step.accumulate(), step.closedResult(), capacity);
}

/// Welds the object, or its copies one after the other or all in one, while the budget lasts. Copies that lie over
/// each other can cross each other anywhere, so joined copies cost as much again for each pair of them whose boxes
/// meet: k copies at one place make about k times k crossings, whatever sweep finds them.
void Weld(const Step& step, const fuzz::Path& object, Budget& budget) {
    if (!step.joined) {
        for (int i = 0; i < step.copies() && budget.left > 0; ++i)
            WeldOnce(step, step.Copy(object, i), 0, budget);
        return;
    }
    fuzz::Path all;
    std::vector<tagRECT> boxes;
    for (int i = 0; i < step.copies(); ++i) {
        const fuzz::Path copy = step.Copy(object, i);
        boxes.push_back(TamMath::GetPointsBBox(copy.points));
        all.points.insert(all.points.end(), copy.points.begin(), copy.points.end());
        all.types.insert(all.types.end(), copy.types.begin(), copy.types.end());
    }
    int64_t meetingPairs = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j)
            meetingPairs += TamMath::RectsMeet(boxes[i], boxes[j]);
    }
    WeldOnce(step, all, 2 * meetingPairs * Edges(object), budget);
}

/// The two paths and every path after them, welded in turn into an area that starts empty.
void WeldIntoAccumulatedArea(fuzz::ByteSource& source, const fuzz::Path& first, const fuzz::Path& second) {
    constexpr int kMaxObjects = 10;
    Budget budget;
    CLPCreateGlobalPath();
    for (int object = 0; object < kMaxObjects && (object < 2 || !source.Empty()); ++object) {
        const Step step(source);
        Weld(step, object == 0 ? first : object == 1 ? second : fuzz::ReadPath(source, 400), budget);
    }
    CLPReleaseGlobalPath();
}

}  // namespace

VEKGFX_FUZZ_TARGET(boolean) {
    fuzz::ByteSource source(bytes);
    const uint8_t mode = source.U8();
    const fuzz::Path first = fuzz::ReadPath(source, 400);
    const fuzz::Path second = fuzz::ReadPath(source, 400);

    fuzz::Path both = first;
    both.points.insert(both.points.end(), second.points.begin(), second.points.end());
    both.types.insert(both.types.end(), second.types.begin(), second.types.end());
    const int count = static_cast<int>(both.points.size());
    int starts[4] = {0, static_cast<int>(first.points.size()), count, count};
    if (second.points.empty())
        starts[1] = count;

    const uint32_t op = mode % 9 | (mode & 0x10 ? kClipIgnoredFlag : 0);
    const CLP6FlattenSettings settings{static_cast<uint8_t>(mode >> 5 & 1), (mode >> 6) * 40};
    CLP6SetFuzzyIntersectionMode(mode & 0x20 ? kFuzzyIntersectionOff : kFuzzyIntersectionOn);
    tagPOINT* points = nullptr;
    NODETYPE* types = nullptr;
    int resultCount = 0;
    int capacity = 0;
    uint32_t status = 0;
    CLPWeld2(both.points.data(), both.types.data(), count, starts, op, &points, &types, &resultCount, &status,
             &capacity, &settings);
    CLPFreeResultPointsAndNodeTypes(&points, &types);

    const int firstCount = static_cast<int>(first.points.size());
    const CLPClipShape shapes[] = {
        CLPClipShape::OfPath(second.view()),
        CLPClipShape::OfBand(-1000, 5000, mode & 1 ? CLPClipShape::Axis::Vertical : CLPClipShape::Axis::Horizontal),
        CLPClipShape::OfRect({-2000, 3000, 4000, -500}),
    };
    for (const CLPClipShape& shape : shapes)
        CLPClipObject(first.points.data(), first.types.data(), firstCount, &shape, Discard, nullptr, nullptr);

    std::vector<tagPOINT> weldedPoints;
    std::vector<NODETYPE> weldedTypes;
    CLPContourWeld(both.points.data(), both.types.data(), count, &weldedPoints, &weldedTypes, mode & 1, mode >> 1 & 1,
                   nullptr, nullptr);

    if (!source.Empty())
        WeldIntoAccumulatedArea(source, first, second);
    CLP6SetFuzzyIntersectionMode(kFuzzyIntersectionOn);
}
