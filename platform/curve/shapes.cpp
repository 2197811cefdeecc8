// Rectangles and circles.
#include "vekplatform/curve/shapes.h"

#include "vekplatform/math/vector.h"

using namespace vek;

namespace VekCrv {

RectanglePath BuildRectangle(const tagRECT& rect) {
    return {{{{rect.left, rect.bottom},
              {rect.right, rect.bottom},
              {rect.right, rect.top},
              {rect.left, rect.top},
              {rect.left, rect.bottom}}},
            {kClosedStartNode, kLineNode, kLineNode, kLineNode, kClosingLineNode}};
}

// The height is passed as `top` and 0 as `bottom`, so 10 by 5 gives (0, 0), (10, 0), (10, 5), (0,
// 5) and (0, 0) again.
RectanglePath BuildRectangle(double width, double height) {
    return BuildRectangle({0, Round(height), Round(width), 0});
}

CirclePath BuildCircle(tagPOINT centre, double radius) {
    CirclePath circle;
    size_t count = 0;
    const auto add = [&](TamMath::Vector2d offset, NODETYPE type) {
        // Rounding the offset and not the sum keeps the circle symmetrical wherever it lies.
        circle.points[count] = ToPoint(TamMath::ToVector(centre) + TamMath::ToVector(ToPoint(offset)));
        circle.types[count++] = type;
    };

    TamMath::Vector2d from{radius, 0};
    add(from, kClosedStartNode);
    // Each round adds a quarter as three points, so the size must be one more than a multiple of
    // three. The full circle takes 1 + 4 * 3 = 13.
    while (count < circle.size()) {
        const TamMath::Vector2d to = Perpendicular(from);
        // Each handle runs along the tangent at its own end, which is the direction of the other
        // radius.
        add(from + to * kQuarterCircleHandle, kNodeControl);
        add(to + from * kQuarterCircleHandle, kNodeControl);
        add(to, kCurveNode);
        from = to;
    }
    circle.types.back() = kClosingCurveNode;
    return circle;
}

}  // namespace VekCrv
