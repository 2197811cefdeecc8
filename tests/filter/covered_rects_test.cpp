// The areas that a lens's shadow pass composites: how they are collected as the zoom filters below see them.
#include <gmock/gmock.h>

#include <numbers>
#include <vector>

#include "filter/compositing/bitmap_filter.h"
#include "filter/zoom/zoom_filter.h"
#include "vekplatform/math/matrix.h"

namespace {

using testing::ElementsAre;

MATCHER_P4(IsRect, left, top, right, bottom, "") {
    return std::abs(arg.left - left) <= 1 && std::abs(arg.top - top) <= 1 && std::abs(arg.right - right) <= 1 &&
           std::abs(arg.bottom - bottom) <= 1;
}

TEST(CoveredRects, AnAreaInsideAListedOneAddsNothing) {
    std::vector<tagRECT> list;
    CBitmapFilter::AddCoveredRect(list, {0, 100, 100, 0}, nullptr);
    CBitmapFilter::AddCoveredRect(list, {10, 90, 90, 10}, nullptr);
    CBitmapFilter::AddCoveredRect(list, {0, 100, 100, 0}, nullptr);
    CBitmapFilter::AddCoveredRect(list, {5, 5, 50, 5}, nullptr);
    CBitmapFilter::AddCoveredRect(list, {-10, 110, 50, -10}, nullptr);
    EXPECT_THAT(list, ElementsAre(IsRect(0, 100, 100, 0), IsRect(-10, 110, 50, -10)));
}

// Under a turn, the area is the box of all four turned corners, and every zoom filter below maps it in turn.
TEST(CoveredRects, TheZoomFiltersBelowMapTheAreaWhole) {
    CZoomFilter turn(TamMath::ConstructRotationMatrix(std::numbers::pi / 4));
    turn.InsertChildPort(new CZoomFilter(TamMath::ConstructScaleMatrix(2, 2)));
    std::vector<tagRECT> list;
    CBitmapFilter::AddCoveredRect(list, {0, 100, 100, 0}, &turn);
    EXPECT_THAT(list, ElementsAre(IsRect(-141, 283, 141, 0)));
}

}  // namespace
