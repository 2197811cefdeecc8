// Regions and the region list.
#include <gmock/gmock.h>

#include "port/region_list.h"
#include "support/recording_port.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"

using testing::ElementsAre;
using VekGfx::OwnedRegion;
using Kind = UDIRGN::Kind;

namespace {

constexpr auto X = UDIRGN::OfXRange;
constexpr auto Y = UDIRGN::OfYRange;

constexpr UDIRGN Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return UDIRGN::OfRect({left, top, right, bottom});
}

constexpr tagPOINT kTriangle[] = {{0, 0}, {10'000, 0}, {0, 10'000}, {0, 0}};
constexpr NODETYPE kClosedTypes[] = {0x0C, 0x44, 0x44, 0x48};
const UDIRGN kTriangleRegion = UDIRGN::OverPath({kTriangle, kClosedTypes});

bool Same(const UDIRGN& a, const UDIRGN& b) {
    return a.kind == Kind::None ? b.kind == Kind::None : UDIRGNEqual(&a, &b) != 0;
}

double PolygonArea(const UDIRGN& region) {
    double twice = 0;
    for (const vek::Segment& s : vek::Segments(region.path.View()))
        twice += 1.0 * s.start().x * s.end().y - 1.0 * s.end().x * s.start().y;
    return std::abs(twice) / 2;
}

/// Checks that each test gives back every memory block.
class Region : public testing::Test {
    void TearDown() override { EXPECT_EQ(vek::LiveHandleCount(), m_blocks); }
    size_t m_blocks = vek::LiveHandleCount();
};

TEST_F(Region, CopiesCloseMarkedSubpathsAndHaveTheRoomAskedFor) {
    const NODETYPE openTypes[] = {0x04, 0x44, 0x44};
    const UDIRGN open = UDIRGN::OverPath({kTriangle, openTypes, 3});
    OwnedRegion copy;
    ASSERT_EQ(UDIRGNCopy(&open, copy.put(), 100), 1);

    EXPECT_THAT(copy->path.View().types, ElementsAre(0x0C, 0x44, 0x44, 0x4C));
    EXPECT_THAT(copy->path.View().points, testing::ElementsAreArray(kTriangle));
    EXPECT_EQ(MEMMANSize(copy->path.pointBlock), 100 * sizeof(tagPOINT));
    EXPECT_FALSE(Same(*copy, kTriangleRegion));
}

TEST_F(Region, KeepsItsKindWhileItStaysParallelToTheAxes) {
    const MATRIX mirror{-2, 0, 1, 0, 3, 5};
    const MATRIX quarterTurn = TamMath::ConstructRotationMatrix(std::acos(0.0));
    const struct {
        UDIRGN region;
        MATRIX matrix;
        UDIRGN expected;
    } cases[] = {
        {X(1, 2), mirror, X(-1, -3)},
        {Y(1, 2), mirror, Y(8, 11)},
        {Rect(1, 4, 3, 2), quarterTurn, Rect(-4, 1, -2, 3)},
    };
    for (const auto& [region, matrix, expected] : cases) {
        OwnedRegion moved;
        UDIRGNTransform(&region, moved.put(), &matrix);
        EXPECT_TRUE(Same(*moved, expected));
    }
}

TEST_F(Region, BecomesAPathWhenTurnedOffTheAxes) {
    const MATRIX eighthTurn = TamMath::ConstructRotationMatrix(std::atan(1.0));
    const MATRIX quarterTurn{0, -1, 0, 1, 0, 0};
    const UDIRGN square = Rect(-1000, 1000, 1000, -1000), band = X(10, 20);
    OwnedRegion turned;

    UDIRGNTransform(&square, turned.put(), &eighthTurn);
    EXPECT_EQ(TamMath::GetPointsBBox(turned->path.View().points), (tagRECT{-1414, 1414, 1414, -1414}));
    EXPECT_NEAR(PolygonArea(*turned), 4e6, 2e3);

    UDIRGNTransform(&band, turned.put(), &quarterTurn);
    EXPECT_EQ(TamMath::GetPointsBBox(turned->path.View().points), (tagRECT{-0x1FFFFFFF, 20, 0x20000000, 10}));

    UDIRGNTransform(&kTriangleRegion, turned.put(), &quarterTurn);
    EXPECT_EQ(turned->path.points[1], (tagPOINT{0, 10'000}));
}

}  // namespace
