// What the tests of mesh fills share.
#pragma once

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/meshes.h"
#include "support/path_oracle.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/subpaths.h"

namespace mesh_test {

using namespace support;

inline constexpr auto kLinear = WMesh::InterpolationMethod::Linear;

inline tagPOINT GridPoint(const WMesh& mesh, WMeshCoord at, bool horizontal = true) {
    MESH_CURVE_POINT node;
    EXPECT_TRUE(mesh.GetGridPoint(at, horizontal, &node));
    return mesh.GetCurves(horizontal)[node.curve].GetPoint(node.node);
}

/// The mesh's outline as a caller gets it.
inline VekCrv::Polycurve ContourPathOf(const WMesh& mesh) {
    int count = 0;
    tagPOINT* points = nullptr;
    NODETYPE* types = nullptr;
    EXPECT_TRUE(mesh.GetContourPath(&count, &points, &types));
    const std::unique_ptr<tagPOINT[]> ownedPoints(points);
    const std::unique_ptr<NODETYPE[]> ownedTypes(types);
    return VekCrv::Polycurve(vek::PathView(points, types, count));
}

inline ClipperLib::Paths ContourOf(const WMesh& mesh) {
    return ToPolygons(ContourPathOf(mesh));
}

/// Row 2 of a grid: intersections at nodes 0, 6 and 7 (columns 0 to 2), a symmetrical node at 3 between two cubics,
/// and a line from 6 to 7.
inline WMeshCurve GridLine() {
    using namespace vek;
    const std::vector<tagPOINT> points{{0, 0},        {1000, 3000},  {2000, 3000}, {3000, 0},
                                       {4000, -3000}, {5000, -3000}, {6000, 0},    {9000, 0}};
    const std::vector<NODETYPE> types{kOpenStartNode, kNodeControl, kNodeControl, kCurveNode | kNodeSymmetrical,
                                      kNodeControl,   kNodeControl, kCurveNode,   kLineNode};
    const std::vector<int> gridFlags{1, 0, 0, 0, 0, 0, 1, 1};
    const std::vector<double> parameters{0, -1, -1, 0.3, -1, -1, 0.6, 1};
    WMeshCurve curve;
    EXPECT_TRUE(curve.Create(points.data(), types.data(), gridFlags.data(), parameters.data(), 8, 0.5, 1, 2, false));
    return curve;
}

/// The stream record of the mesh.
inline Bytes Written(const WCoonsPatchMesh& mesh, int version = WMesh::kCurrentVersion) {
    unsigned char* buffer = nullptr;
    const int length = WriteMesh(&mesh, buffer, version, {});
    Bytes bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

/// Every curve is one path and crosses the other family in order, every crossing has a colour, and patches can be made.
inline void ExpectWholeGrid(const WCoonsPatchMesh& mesh) {
    for (const bool horizontal : {false, true}) {
        int number = 0;
        for (const WMeshCurve& curve : mesh.GetCurves(horizontal)) {
            std::vector<WMeshCoord> expected, crossings;
            for (int other = 0; other < std::ssize(mesh.GetCurves(!horizontal)); ++other)
                expected.push_back(horizontal ? WMeshCoord{other, number} : WMeshCoord{number, other});
            curve.GetAllIntersections(crossings);
            EXPECT_TRUE(crossings == expected) << (horizontal ? "row " : "column ") << number;
            EXPECT_TRUE(VekCrv::IsValidCurve(curve.GetLogicalPoints().types));
            EXPECT_EQ(CRV_NumSubpaths(curve.GetLogicalPoints().types), 1);
            ++number;
        }
    }
    EXPECT_EQ(mesh.GetColors().Size().cx, mesh.GetVerticalGridSize());
    EXPECT_EQ(mesh.GetColors().Size().cy, mesh.GetHorizontalGridSize());
    EXPECT_TRUE(RenderFormOf(mesh));
}

}  // namespace mesh_test
