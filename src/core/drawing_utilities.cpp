// Small functions that the renderers and the attribute records share.
#include "vekgfx/core/drawing_utilities.h"

#include "vekplatform/math/rect.h"

void TOVGetWinBBox(const tagPOINT* points, int count, tagRECT* box) {
    // A count below 1 is taken as 1, so `points` must hold at least one point even when `count` is
    // 0.
    const auto pointCount = static_cast<size_t>(std::max(count, 1));
    *box = TamMath::SwapTopAndBottom(TamMath::GetPointsBBox(std::span(points, pointCount)));
}

bool TOVIntersectRects(const tagRECT* a, const tagRECT* b, tagRECT* result) {
    // Both inputs are read before the result is written, so `result` may be the same rectangle as
    // `a` or `b`. It is written even when they do not meet.
    tagRECT overlap = TamMath::Upward(*a);
    const bool meet = TamMath::IntersectRect(overlap, TamMath::Upward(*b));
    *result = TamMath::SwapTopAndBottom(overlap);
    return meet;
}

UDIIMG* AnyGetImageHandle(const TamUtils::Any& value) {
    // The pointer form of `any_cast` gives null for an empty value or another type instead of
    // throwing.
    UDIIMG* const* image = std::any_cast<UDIIMG*>(&value);
    return image ? *image : nullptr;
}

int UDIIMGCleanupTempFiles() {
    return 1;
}
