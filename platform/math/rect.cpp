// Boxes in document orientation, with integer and with real coordinates.
#include "vekplatform/math/rect.h"

#include <cmath>

#include "vekplatform/math/bounds.h"
#include "vekplatform/math/rounding.h"

namespace TamMath {
namespace {

/// No distance beyond this moves a coordinate further, and sums with it cannot overflow.
constexpr int64_t kFarthestMove = int64_t{1} << 32;

int64_t Limited(int64_t distance) {
    return std::clamp(distance, -kFarthestMove, kFarthestMove);
}

tagRECT WithEdgesMoved(const tagRECT& r, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return {vek::Saturate(r.left + left), vek::Saturate(r.top + top), vek::Saturate(r.right + right),
            vek::Saturate(r.bottom + bottom)};
}

}  // namespace

double GetRectArea(const tagRECT& r) {
    return std::abs(static_cast<double>(GetRectWidth(r)) * static_cast<double>(GetRectHeight(r)));
}

bool IntersectRect(tagRECT& target, const tagRECT& other) {
    if (!RectsMeet(target, other)) {
        target = kEmptyRect;
        return false;
    }
    target = {std::max(target.left, other.left), std::min(target.top, other.top), std::min(target.right, other.right),
              std::max(target.bottom, other.bottom)};
    return true;
}

void UnionRect(tagRECT& target, const tagRECT& other) {
    if (IsEmpty(other))
        return;
    if (IsEmpty(target)) {
        target = other;
        return;
    }
    target = {std::min(target.left, other.left), std::max(target.top, other.top), std::max(target.right, other.right),
              std::min(target.bottom, other.bottom)};
}

tagRECT Inflated(const tagRECT& r, int64_t dx, int64_t dy) {
    return WithEdgesMoved(r, -Limited(dx), Limited(dy), Limited(dx), -Limited(dy));
}

tagRECT Translated(const tagRECT& r, int64_t dx, int64_t dy) {
    return WithEdgesMoved(r, Limited(dx), Limited(dy), Limited(dx), Limited(dy));
}

tagRECT GetPointsBBox(std::span<const tagPOINT> points) {
    tagRECT box = kEmptyRect;
    for (const tagPOINT& point : points)
        IncludePoint(box, point);
    return box;
}

Bounds GetPointsBBox(std::span<const Vector2d> points) {
    if (points.empty())
        return {};
    Bounds box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Vector2d& p : points.subspan(1))
        box = {std::min(box.left, p.x), std::max(box.top, p.y), std::max(box.right, p.x), std::min(box.bottom, p.y)};
    return box;
}

}  // namespace TamMath
