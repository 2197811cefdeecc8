// Device rectangles and MulDiv.
#include "vekplatform/math/device_rect.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "vekplatform/math/rect.h"

namespace {

bool KeepUnlessEmpty(tagRECT& result, const tagRECT& candidate) {
    const bool empty = IsRectEmpty(candidate);
    result = empty ? tagRECT{} : candidate;
    return !empty;
}

}  // namespace

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t{number} * numerator;
    const int64_t divisor = std::abs(int64_t{denominator});
    const int64_t magnitude = (std::abs(product) + divisor / 2) / divisor;
    const int64_t result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    return std::in_range<int32_t>(result) ? static_cast<int32_t>(result) : -1;
}

void OffsetRect(tagRECT& r, int32_t dx, int32_t dy) {
    r = TamMath::Translated(r, dx, dy);
}

void InflateRect(tagRECT& r, int32_t dx, int32_t dy) {
    r = TamMath::Inflated(r, dx, -int64_t{dy});
}

bool IntersectRect(tagRECT& result, const tagRECT& a, const tagRECT& b) {
    return KeepUnlessEmpty(result, {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                                    std::min(a.bottom, b.bottom)});
}

bool UnionRect(tagRECT& result, const tagRECT& a, const tagRECT& b) {
    if (IsRectEmpty(a) || IsRectEmpty(b))
        return KeepUnlessEmpty(result, IsRectEmpty(a) ? b : a);
    result = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
    return true;
}
