// A uniform cubic B-spline has its Bézier control points at the thirds of each leg of its polygon, and its nodes
// midway between the two that flank a polygon point. Moving such a node onto the polygon point pins the curve there.
#include "vekplatform/curve/bspline.h"

#include <memory>

#include "curve/edge.h"

namespace VekCrv {
namespace {

/// The most control points whose nodes can be counted in an int.
constexpr int kMaxControlPoints = (INT32_MAX - 1) / 3;

struct OperatorDelete {
    void operator()(void* block) const { ::operator delete(block); }
};

template <typename T>
std::unique_ptr<T, OperatorDelete> CopyToNewBlock(std::span<const T> items) {
    std::unique_ptr<T, OperatorDelete> block(static_cast<T*>(::operator new(items.size_bytes())));
    std::uninitialized_copy(items.begin(), items.end(), block.get());
    return block;
}

}  // namespace

Polycurve ConvertBSplineToBezier(int count, bool closed, const tagPOINT* controlPoints, const int* pinned) {
    if (!controlPoints || count < 2 || count > kMaxControlPoints)
        return {};
    const auto point = [&](int i) { return ToVector(controlPoints[(i + count) % count]); };
    const auto isPinned = [&](int i) {
        return (pinned && pinned[i % count]) || (!closed && (i == 0 || i == count - 1));
    };
    const auto node = [&](int i) { return isPinned(i) ? point(i) : (point(i - 1) + 4 * point(i) + point(i + 1)) / 6; };

    Polycurve path;
    path.MoveTo(ToPoint(node(0)));
    for (int i = 0; i < (closed ? count : count - 1); ++i) {
        CubicBezier curve = CubicBezier::FromLine(point(i), point(i + 1));
        curve.p3 = node(i + 1);
        AppendEdge(path, {curve}, vek::WithNodeFlags(vek::kNodeJoint, vek::kNodeSmooth, !isPinned(i + 1)));
    }
    if (closed)
        path.CloseLastSubpath(0);
    return path;
}

int ConvertBSplineToBezier(int count, bool closed, const tagPOINT* controlPoints, const int* pinned, tagPOINT** points,
                           NODETYPE** types) {
    const Polycurve path = ConvertBSplineToBezier(count, closed, controlPoints, pinned);
    if (path.empty() || !points || !types)
        return -1;
    auto pointBlock = CopyToNewBlock(path.points());
    *types = CopyToNewBlock(path.types()).release();
    *points = pointBlock.release();
    return path.GetNumPoints();
}

}  // namespace VekCrv
