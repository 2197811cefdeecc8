// The mesh as a whole: building it, asking it, and handing selections and node edits to its curves.
#include "vekgfx/mesh/mesh.h"

#include <algorithm>
#include <memory>
#include <ranges>
#include <utility>

#include "mesh/grid/generator.h"
#include "port/guarded.h"
#include "vekplatform/curve/subpaths.h"

using namespace VekGfx::mesh;

WMesh::~WMesh() = default;

const WMeshDisplayCurve* WMesh::CurveAt(bool horizontal, int index) const {
    // Null stands for a curve that does not exist, which spares the callers a range check of their
    // own.
    return index >= 0 && index < std::ssize(m_curves[horizontal]) ? &m_curves[horizontal][index] : nullptr;
}

WMeshDisplayCurve* WMesh::CurveAt(bool horizontal, int index) {
    // as_const picks the const overload, without which this would call itself without end. Casting
    // the const away is allowed because this object is not const here.
    return const_cast<WMeshDisplayCurve*>(std::as_const(*this).CurveAt(horizontal, index));
}

/// Always true, which is what most callers answer.
template <typename Action>
bool WMesh::ForEachCurve(Action action) {
    for (const bool horizontal : {true, false})
        std::ranges::for_each(m_curves[horizontal], action);
    return true;
}

/// The first node that `test(curve, &node)` finds.
template <typename Test>
bool WMesh::FindNode(MESH_CURVE_POINT* at, Test test) const {
    for (const bool horizontal : {true, false}) {
        for (int index = 0; index < std::ssize(m_curves[horizontal]); ++index) {
            // Horizontal curves come first, so where both curves of a grid node would match, the
            // horizontal one is reported. `*at` is written only on a match.
            if (int node = -1; test(m_curves[horizontal][index], &node)) {
                *at = {horizontal, index, node};
                return true;
            }
        }
    }
    return false;
}

bool WMesh::Create(const tagPOINT* points, const NODETYPE* types, int count, const MESH_OPTIONS& options,
                   const MATRIX& matrix) {
    m_matrix = matrix;
    return options.columns >= 1 && options.rows >= 1 && CreateMesh(points, types, count, options);
}

bool WMesh::CreateMesh(const tagPOINT* points, const NODETYPE* types, int count, const MESH_OPTIONS& options) {
    return GenerateMeshGrid(*this, {points, types, count}, {options.rows, options.columns}) == GridResult::Done;
}

bool WMesh::AddCurve(const tagPOINT* points, const NODETYPE* types, const int* gridFlags, const double* parameters,
                     int count, double position, int horizontal, bool reduce) {
    std::vector<WMeshDisplayCurve>& family = m_curves[horizontal != 0];
    return VekGfx::GuardedOr(false, [&] {
        WMeshDisplayCurve curve;
        // The curve's number is its place at the end of the family. Nothing here compares
        // `position` with the curves before it, so they must arrive in ascending order for
        // InsertGridLine to search them.
        if (!curve.Create(points, types, gridFlags, parameters, count, position, horizontal,
                          static_cast<int>(family.size()), reduce))
            return false;
        family.push_back(std::move(curve));
        return true;
    });
}

// Tells whether every curve meets each line of the other family once and in order; nodes without a
// valid coordinate are not counted. With 3 vertical lines a horizontal curve must show columns 0,
// 1, 2: columns 0, 2 fail at the second crossing, and 0, 1 fail the final count. A mesh without
// curves passes.
bool WMesh::IsComplete() const {
    for (const bool horizontal : {false, true}) {
        const auto others = static_cast<int32_t>(m_curves[!horizontal].size());
        for (const WMeshCurve& curve : m_curves[horizontal]) {
            int32_t crossings = 0;
            for (int node = 0; node < curve.GetNumPoints(); ++node) {
                WMeshCoord coord;
                curve.GetNodeInfo(node, nullptr, nullptr, &coord);
                if (coord.IsValid() && (horizontal ? coord.column : coord.row) != crossings++)
                    return false;
            }
            if (crossings != others)
                return false;
        }
    }
    return true;
}

// A horizontal curve is numbered by its row and its crossings by column, a vertical one the other
// way round: column 2, row 1 is crossing 2 of horizontal curve 1, or crossing 1 of vertical curve
// 2. `*point` is written only on success.
bool WMesh::GetGridPoint(WMeshCoord at, int horizontal, MESH_CURVE_POINT* point) const {
    const int index = horizontal ? at.row : at.column;
    const WMeshCurve* curve = CurveAt(horizontal, index);
    int node = -1;
    if (!curve || !curve->GetGridPoint(horizontal ? at.column : at.row, &node))
        return false;
    *point = {horizontal != 0, index, node};
    return true;
}

bool WMesh::GetNodeInfo(MESH_CURVE_POINT at, tagPOINT* point, NODETYPE* type, WMeshCoord* coord) const {
    const WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return curve && curve->GetNodeInfo(at.node, point, type, coord);
}

bool WMesh::GetContourPath(int* count, tagPOINT** points, NODETYPE** types) const {
    *count = 0;
    *points = nullptr;
    *types = nullptr;
    return VekGfx::GuardedOr(false, [&] { return MakeContourPath(count, points, types); });
}

// Walks round the border from grid node (0, 0) along column 0, the last row, the last column and
// row 0, back to where it began. On success the caller owns both arrays, which come from new[].
bool WMesh::MakeContourPath(int* count, tagPOINT** points, NODETYPE** types) const {
    const auto [right, top] = GetGridSize();
    if (right < 0 || top < 0)
        return false;

    // The flag marks the two sides that run against the direction of travel; they are read
    // forwards and then reversed.
    const std::pair<vek::PathView, bool> sides[] = {
        {m_curves[false].front().GetPointsBetween({0, 0}, {0, top}), false},
        {m_curves[true].back().GetPointsBetween({0, top}, {right, top}), false},
        {m_curves[false].back().GetPointsBetween({right, 0}, {right, top}), true},
        {m_curves[true].front().GetPointsBetween({0, 0}, {right, 0}), true}};
    VekCrv::Polycurve contour;
    for (const auto& [nodes, backwards] : sides) {
        if (nodes.empty())
            return false;
        VekCrv::Polycurve side(nodes);
        side.types().front() = vek::WithNodeKind(side.types().front(), vek::kNodeStart);
        if (backwards)
            VekCrv::Reverse(side.edit());
        // Each later side begins at the corner where the one before ended, so its first node is
        // left out: four sides of 4 nodes give 4 + 3 + 3 + 3 = 13. Closed marks are dropped here
        // because only the two ends of the whole contour carry them.
        for (size_t node = contour.empty() ? 0 : 1; node < side.size(); ++node)
            contour.PushBack(side.points()[node],
                             vek::WithoutNodeFlags(side.types()[node], vek::kNodeClosed | vek::kNodeUser));
    }
    contour.types().front() |= vek::kNodeClosed;
    contour.types().back() |= vek::kNodeClosed;

    // The owner holds the first array while the second is allocated, so a throw there frees it and
    // leaves the outputs at the null and 0 set by GetContourPath.
    auto ownPoints = std::make_unique<tagPOINT[]>(contour.size());
    *types = new NODETYPE[contour.size()];
    *points = ownPoints.release();
    *count = contour.GetNumPoints();
    std::ranges::copy(contour.points(), *points);
    std::ranges::copy(contour.types(), *types);
    return true;
}

bool WMesh::SetTransformationMatrix(const MATRIX& matrix) {
    m_matrix = matrix;
    return ForEachCurve([this](WMeshDisplayCurve& curve) { curve.SetDisplayMatrix(m_matrix); });
}

bool WMesh::RebuildDisplayCurves() {
    return ForEachCurve([](WMeshCurve& curve) { curve.RebuildDisplayCurve(); });
}

bool WMesh::InsertNodeOnCurve(MESH_CURVE_POINT at, double t) {
    WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return curve && curve->InsertNode(at.node, t, 0, -1, nullptr);
}

bool WMesh::RemoveNodeFromCurve(MESH_CURVE_POINT at) {
    WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return curve && curve->RemoveEnabledNodes();
}

bool WMesh::RemoveEnabledNodes() {
    return VekGfx::GuardedOr(false, [&] { return RemoveSelectedNodes(); });
}

/// Only finding the lines needs memory, and a node edit that fails leaves its curve as it was.
bool WMesh::RemoveSelectedNodes() {
    // For each family, which of its lines run through a selected grid node.
    std::array doomed{std::vector<bool>(m_curves[false].size()), std::vector<bool>(m_curves[true].size())};
    std::vector<WMeshCoord> selected;
    for (const WMeshCurve& curve : m_curves[true]) {
        curve.GetEnabledIntersections(selected);
        for (const auto [column, row] : selected) {
            // A selected node on the border gives up only its inner line: at an inner column in
            // row 0, the column goes and the row stays.
            if (IsInnerCurve(false, column))
                doomed[false][column] = true;
            if (IsInnerCurve(true, row))
                doomed[true][row] = true;
        }
    }
    for (const bool horizontal : {true, false}) {
        // Highest index first, so that a removal does not shift lines still waiting: with 1 and 3
        // marked, removing 1 first would turn 3 into 2.
        for (auto index = static_cast<int>(doomed[horizontal].size()); index-- > 0;) {
            if (doomed[horizontal][index])
                RemoveCurve(horizontal, index);
        }
    }

    bool removed = true;
    // Runs after the lines are gone, for the nodes still selected. The &= does not short-circuit,
    // so a refusal by one curve does not keep the others from being asked.
    ForEachCurve([&](WMeshCurve& curve) { removed &= curve.RemoveEnabledNodes(); });
    return removed;
}

bool WMesh::ReduceEnabledNodes(int level) {
    return ForEachCurve([=](WMeshCurve& curve) { curve.ReduceEnabledNodes(level); });
}

bool WMesh::ChangeEnabledNodeSegmentType(WMeshCurve::ENodeSegmentType type) {
    return ForEachCurve([=](WMeshCurve& curve) { curve.ChangeEnabledNodeSegmentType(type); });
}

bool WMesh::ChangeEnabledNodeContType(WMeshCurve::ENodeContType type) {
    return ForEachCurve([=](WMeshCurve& curve) { curve.ChangeEnabledNodeContType(type); });
}

// Without either flag every curve is asked to move, with -1 in place of a node. `curveOnly` is
// tested before `single`, so it decides when both are set, and then just the named curve moves.
// `single` moves one node and, at a grid node, its twin on the crossing curve. A curve that does
// not exist still gives true.
bool WMesh::MovePoint(MESH_CURVE_POINT at, int dx, int dy, bool single, bool curveOnly) {
    if (!single && !curveOnly)
        return ForEachCurve([=](WMeshCurve& curve) { curve.MoveNode(-1, dx, dy); });

    WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    if (!curve)
        return true;
    if (curveOnly) {
        curve->MoveNode(at.node, dx, dy);
        return true;
    }
    // The two curves of a grid node have separate selections, and following those would tear the grid.
    curve->MoveSingleNode(at.node, dx, dy);
    WMeshCoord coord;
    MESH_CURVE_POINT twin;
    // An ordinary node has no grid coordinate, so no twin is found and it moves alone. A twin lies
    // on a curve that GetGridPoint has just found, so CurveAt cannot return null here.
    if (GetNodeInfo(at, nullptr, nullptr, &coord) && GetGridPoint(coord, !at.horizontal, &twin))
        CurveAt(twin.horizontal, twin.curve)->MoveSingleNode(twin.node, dx, dy);
    return true;
}

bool WMesh::MoveDisplayPoint(MESH_CURVE_POINT at, int dx, int dy, int, int curveOnly) {
    if (!curveOnly)
        return ForEachCurve([=](WMeshDisplayCurve& curve) { curve.MoveEnabledDisplayNodes(-1, dx, dy); });
    if (WMeshDisplayCurve* curve = CurveAt(at.horizontal, at.curve))
        curve->MoveEnabledDisplayNodes(at.node, dx, dy);
    return true;
}

bool WMesh::MoveCurveSegment(MESH_CURVE_POINT at, int dx, int dy, double t, int displayOnly) {
    WMeshDisplayCurve* curve = CurveAt(at.horizontal, at.curve);
    // Unlike in MovePoint, a missing curve gives false here, and the curve's own answer is passed
    // on.
    return curve &&
           (displayOnly ? curve->MoveDisplaySegment(at.node, dx, dy, t) : curve->MoveCurveSegment(at.node, dx, dy, t));
}

bool WMesh::SetNodeEnable(MESH_CURVE_POINT at, int on) {
    WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return curve && curve->SetNodeEnable(at.node, on);
}

bool WMesh::SetNodeUser(MESH_CURVE_POINT at, int on) {
    WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return curve && curve->SetNodeUser(at.node, on);
}

bool WMesh::SetPatchEnable(WMeshCoord cell, int on) {
    // There is one cell fewer than there are lines in each direction, so a column below cx still
    // leaves line `column + 1` in range for the opposite corner.
    if (cell.column < 0 || cell.column >= GetGridSize().cx || cell.row < 0 || cell.row >= GetGridSize().cy)
        return false;
    // Each curve looks only at its own direction of the two corners.
    const WMeshCoord opposite{cell.column + 1, cell.row + 1};
    bool done = true;
    // The two corners name all four sides: cell (2, 1) gives horizontal curves 1 and 2 and
    // vertical curves 2 and 3. Each side is set even if an earlier one refused, and the result is
    // true only if all agreed.
    for (const WMeshCoord& corner : {cell, opposite}) {
        done &= m_curves[true][corner.row].SetMultipleNodeEnable(cell, opposite, on, 0, 0);
        done &= m_curves[false][corner.column].SetMultipleNodeEnable(cell, opposite, on, 0, 0);
    }
    return done;
}

bool WMesh::ResetNodeEnable(int enableAll) {
    return ForEachCurve([=](WMeshCurve& curve) { curve.ResetNodeEnable(enableAll); });
}

bool WMesh::ResetNodeUser() {
    return ForEachCurve([](WMeshCurve& curve) { curve.ResetNodeUser(); });
}

bool WMesh::SetEnableArcNodes(int on) {
    return ForEachCurve([=](WMeshCurve& curve) { curve.SetEnableArcNodes(on); });
}

bool WMesh::MarqueeNodeEnable(tagPOINT corner, tagPOINT oppositeCorner) {
    return ForEachCurve([=](WMeshCurve& curve) { curve.MarqueeNodeEnable(corner, oppositeCorner); });
}

bool WMesh::IrregularMarqueeNodeEnable(const tagPOINT* polygon, uint64_t count) {
    return ForEachCurve([=](WMeshCurve& curve) { curve.IrregularMarqueeNodeEnable(polygon, count); });
}

bool WMesh::GetFirstEnabledNode(MESH_CURVE_POINT* at) const {
    return FindNode(at, [](const WMeshCurve& curve, int* node) { return curve.GetFirstEnabledNode(node); });
}

// Removal is offered for a single node, seen by one family or by both. The families are counted
// apart because a grid node lies on a curve of each and would otherwise count twice. The outputs
// are written only on success.
bool WMesh::EnableNodeRemoval(MESH_CURVE_POINT* at, WMeshCoord* coord) const {
    struct Selection {
        int count = 0;
        MESH_CURVE_POINT at;
        WMeshCoord coord;
    };
    const auto selectionOf = [this](bool horizontal) {
        Selection found;
        for (int index = 0; index < std::ssize(m_curves[horizontal]); ++index) {
            const int count = m_curves[horizontal][index].EnableNodeRemoval(&found.at.node, &found.coord);
            if (count > 0)
                found.at = {horizontal, index, found.at.node};
            found.count += count;
        }
        return found;
    };
    const Selection across = selectionOf(true);
    const Selection down = selectionOf(false);
    // Counts of 1 and 0, 0 and 1, or 1 and 1 go on; 2 and 1 or 0 and 0 end here.
    if (std::max(across.count, down.count) != 1)
        return false;

    // One node in each family has to be the same grid node, with an inner line through it to
    // remove. A corner has none and is refused, while a border node on an inner column passes.
    if (across.count == down.count) {
        const bool removable = IsInnerCurve(false, across.coord.column) || IsInnerCurve(true, across.coord.row);
        if (across.coord != down.coord || !removable)
            return false;
    }
    const Selection& reported = across.count == 1 ? across : down;
    *at = reported.at;
    *coord = reported.coord;
    return true;
}

// Asks whether at least one curve accepts the command; which one it was is thrown away.
bool WMesh::EnableNodeEditCommand(EMeshNodeEditCommand command) const {
    MESH_CURVE_POINT unused;
    return FindNode(&unused, [=](const WMeshCurve& curve, int*) { return curve.EnableNodeEditCommand(command); });
}

bool WMesh::HitTestNode(tagRECT pick, MESH_CURVE_POINT* at) const {
    // The first curve hit wins, by order and not by distance.
    return FindNode(at, [&](const WMeshCurve& curve, int* node) { return curve.HitTestNode(pick, node); });
}

bool WMesh::HitTestCurve(tagRECT pick, tagPOINT point, MESH_CURVE_POINT* at, double* t) const {
    return FindNode(at, [&](const WMeshCurve& curve, int* node) { return curve.HitTestCurve(pick, point, node, t); });
}

// A plain mesh has no colour surface to hit; WCoonsPatchMesh tests against its render form
// instead.
bool WMesh::HitTestMesh(const tagPOINT&, const tagSIZE&, WMeshCoord&, TamMath::Vector2d&, const WCoonsMesh*) const {
    return false;
}
