// Pens against the geometry of the ellipse that they stand for.
#include "vekgfx/outline/pen.h"

#include <gtest/gtest.h>

#include "render/outline/pen_vectors.h"
#include "render/outline/tangent_points.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/math/angle.h"

using namespace TamMath;

namespace {

// The angle is given in whole degrees and turned into DRAWANGLE units here; the default matrix
// leaves the pen unscaled.
TOV_OUTLINE Pen(int32_t width, int16_t stretch, int degrees, MATRIX matrix = {}) {
    TOV_OUTLINE outline({}, width);
    outline.stretch = stretch;
    outline.nibAngle = degrees * DRAWANGLE::kDegree;
    outline.penMatrix = matrix;
    return outline;
}

}  // namespace

// The smaller and the larger width are read from the same pen. The sign of the stretch, the nib's
// angle and the matrix's translation make no difference, and a stretch of 0 gives 512 both ways
// instead of nothing. In the sheared case the unit square keeps its area of 1 while one side grows
// to 1.414, so the smaller width is 1000 / 1.414 = 707.
TEST(Pen, WidthFollowsStretchAndMatrix) {
    const struct {
        TOV_OUTLINE outline;
        int32_t smaller;
        int32_t larger;
    } cases[] = {
        {Pen(1001, 100, 0), 1001, 1001},
        {Pen(1000, 50, 0), 500, 1000},
        {Pen(1000, 50, 30), 500, 1000},
        {Pen(1000, -50, 0), 500, 1000},
        {Pen(1000, 100, 45), 1000, 1000},
        {Pen(1000, 0, 0), 512, 512},
        {Pen(1000, 100, 0, {2, 0, 700, 0, -3, 900}), 2000, 3000},
        {Pen(1000, 100, 0, {1, 1, 0, 0, 1, 0}), 707, 1000},
        {Pen(1000, 100, 0, {0, 0, 0, 0, 0, 0}), 0, 0},
    };
    for (const auto& [outline, smaller, larger] : cases) {
        EXPECT_EQ(TOVGetPenWidth(outline, false), smaller);
        EXPECT_EQ(TOVGetPenWidth(outline, true), larger);
    }
}

TEST(Pen, OffsetIsThePointOfTheEllipseFarthestToTheRight) {
    const MATRIX skew{1.5, 0.4, 9000, -0.2, 0.8, -7000};
    const TOV_OUTLINE outline = Pen(20000, 25, 30, skew);
    MATRIX toNib;
    MATRIX fromNib;
    TOVPrepMatrix(toNib, fromNib, outline, true);
    // Offsets are twice 256 to the full width, so going to the nib and back leaves a scale of
    // 20000 / 512 = 39.0625 and nothing of the skew.
    EXPECT_TRUE(IsEqual(toNib * fromNib, ConstructScaleMatrix(20000 / 512.0, 20000 / 512.0), 1e-9));

    // Half of 20000 is the long half-axis, 10000, and a stretch of 25 makes the other 2500.
    const MATRIX ellipse = skew * ConstructScaledRotationMatrix(2500, 10000, kPi / 6);
    for (tagPOINT direction : {tagPOINT{1, 0}, {0, -5}, {-300, 700}, {2'000'000'000, 2'000'000'000}}) {
        const Vector2d right = -Perpendicular(ToVector(direction));
        // The point of an ellipse E farthest along a vector r is E applied to the unit vector
        // along transposed E times r; the two dot products are that product.
        Vector2d farthest{Dot(ellipse.XAxis(), right), Dot(ellipse.YAxis(), right)};
        NormalizeVector(farthest);

        tagPOINT across;
        tagPOINT along;
        TOVGetPenVectors(direction, toNib, fromNib, across, along);
        EXPECT_EQ(across, ToPoint(ellipse(farthest)));
        // A quarter turn on the nib's circle gives the point where the ellipse's radius runs
        // parallel to the direction of the line.
        EXPECT_EQ(along, ToPoint(ellipse(Perpendicular(farthest))));
        // The offsets replace the directions in place, so this call must come after the last use
        // of the direction.
        TOVGetPenOffsets({&direction, 1}, toNib, fromNib);
        EXPECT_EQ(direction, across);
    }

    // With false, stretch and angle are left out: only the scale 1024 / 512 = 2 remains.
    TOVPrepMatrix(toNib, fromNib, Pen(1024, 25, 30), false);
    EXPECT_EQ(toNib, MATRIX());
    EXPECT_EQ(fromNib, ConstructScaleMatrix(2, 2));
}

TEST(Pen, NormalsAreTruncatedAndZeroVectorsStayZero) {
    using Vectors = std::vector<tagPOINT>;
    Vectors vectors{{3, 2}, {0, 0}, {-7, 0}};
    // {3, 2} becomes {3, 4}, whose right-hand normal of length 256 is {204.8, -153.6}. It is cut
    // towards zero to {204, -153} before the scale by 10, hence 2040 and not 2048.
    TOVTransformNormals(vectors, ConstructScaleMatrix(1, 2), ConstructScaleMatrix(10, 10));
    EXPECT_EQ(vectors, (Vectors{{2040, -1530}, {0, 0}, {0, 2560}}));

    // Arrow normals have length 63500. INT32_MIN is there because its negation does not fit in 32
    // bits.
    vectors = {{0, 0}, {3, 4}, {INT32_MIN, 0}};
    TOVGetArrowNormals(vectors);
    EXPECT_EQ(vectors, (Vectors{{0, 0}, {50800, -38100}, {0, 63500}}));

    vectors = {{0, 0}};
    TOVGetPenOffsets(vectors, {}, {});
    EXPECT_EQ(vectors[0], tagPOINT());
    // The first two points coincide and give no line, so the plain distance to the third counts: 3
    // across and 4 up make 5.
    EXPECT_EQ(TOVPointLineDistance({1, 1}, {1, 1}, {4, 5}), 5.0);
}

TEST(TangentPoints, SkipRepeatedPointsAndCrossTheSeam) {
    using namespace vek;
    // A closed triangle with both ends doubled, then an open line with both ends doubled.
    const tagPOINT points[] = {{0, 0}, {0, 0}, {9, 0}, {9, 9}, {0, 0}, {0, 0}, {20, 0}, {20, 0}, {30, 0}, {30, 0}};
    const NODETYPE types[] = {kClosedStartNode, kLineNode,      kLineNode, kLineNode, kLineNode,
                              kClosingLineNode, kOpenStartNode, kLineNode, kLineNode, kLineNode};
    const PathView path(points, types);
    // No point of the path equals this one, so getting it back proves that the search went across
    // the closing of the triangle.
    const tagPOINT seam{-1, -1};

    EXPECT_EQ(TOVFindPointBeforeEnd(path, 0), points[3]);
    EXPECT_EQ(TOVFindPointBeforeEnd(path, 6), points[7]);
    EXPECT_EQ(TOVFindPointBeforeEnd(path, 9), points[9]);
    // Nodes 4 and 5 have only repeats of {0, 0} ahead of them and yield the seam. The open line
    // has no seam, so its last point comes back even though it is not distinct.
    for (const auto& [node, next] : {std::pair{0, points[2]}, {4, seam}, {5, seam}, {8, points[9]}, {9, points[9]}})
        EXPECT_EQ(TOVFindNextDistinctPoint(path, node, seam), next) << node;
    for (const auto& [node, before] : {std::pair{0, points[0]}, {1, seam}, {5, points[3]}, {7, points[6]}})
        EXPECT_EQ(TOVFindPrevDistinctPoint(path, node, seam), before) << node;
}

TEST(Pen, MarginWidthCountsStretchAndScaling) {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), 1000);
    outline.penMatrix = {2, 0, 500, 0, 2, -70};
    outline.stretch = 50;
    EXPECT_EQ(COUTL_GetPenWidthFromOutline(&outline), 1000);
    outline.stretch = 150;
    EXPECT_EQ(COUTL_GetPenWidthFromOutline(&outline), 1500);
    // Only with this flag does the matrix count: 1500 * sqrt(2 * 2 + 2 * 2) is 4242.6, cut to
    // 4242. Before it, the width was 1000 times the stretch, but never less than 1000.
    outline.ModifyType(kOutlineScalesWithObject, true);
    EXPECT_EQ(COUTL_GetPenWidthFromOutline(&outline), 4242);
    outline.type = kOutlineNone;
    EXPECT_EQ(COUTL_GetPenWidthFromOutline(&outline), 0);
    EXPECT_EQ(COUTL_GetPenWidthFromOutline(nullptr), 0);
}
