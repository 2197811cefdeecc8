// The width nodes of an outline, and their selection.
#include "vekgfx/core/outline/variable_width.h"

#include <algorithm>
#include <numeric>

#include "core/outline/outline_parts.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

using Node = TOV_VARIABLEATTRIB::VariableNode;

// Measured in the same unit as a node's `distance`, whose limits at the ends of the line are 0 and
// 1.
constexpr double kLeastNodeGap = 0.001;

template <class Predicate>
void EnableNodesAt(TOV_VARIABLEATTRIB& widths, Predicate&& isInside) {
    // Nodes outside the area keep their state, so successive calls add to the selection. Those
    // inside are appended in index order, and one that was already selected moves to the end.
    for (size_t i = 0; i < widths.GetCount(); ++i) {
        if (isInside(widths.GetNode(i).position))
            widths.SetEnabled(i, true);
    }
}

// The pointer to member chooses the side, so one loop serves both widths.
void SetWidthOfEnabled(std::span<Node> nodes, double Node::*side, double width) {
    for (Node& node : nodes) {
        if (node.enabled)
            node.*side = width;
    }
}

}  // namespace

void TOV_VARIABLEATTRIB::SetNode(size_t index, const VariableNode& node) {
    if (IsValidIndex(index))
        m_nodes[index] = node;
}

void TOV_VARIABLEATTRIB::AddNodeAt(size_t index, const VariableNode& node) {
    // An index equal to the size is allowed and appends the node; a larger one is ignored.
    if (index > m_nodes.size())
        return;
    m_nodes.insert(m_nodes.begin() + static_cast<ptrdiff_t>(index), node);
    // The selection holds indices, so those at or behind the new node must move up with their
    // nodes. With {2, 0} selected, inserting at 1 gives {3, 0}.
    for (size_t& selected : m_selection) {
        if (selected >= index)
            ++selected;
    }
}

void TOV_VARIABLEATTRIB::RemoveNode(size_t index) {
    if (!IsValidIndex(index))
        return;
    m_nodes.erase(m_nodes.begin() + static_cast<ptrdiff_t>(index));
    // The removed index has to leave the selection before the others move down. With {3, 1, 2}
    // selected, removing node 1 gives {3, 2} and then {2, 1}. In the other order, node 2 would
    // already have become 1 and be erased as well.
    RemoveFromSelection(index);
    for (size_t& selected : m_selection) {
        if (selected > index)
            --selected;
    }
}

// Only the two side widths change; the distances and m_scaleWidth stay as they are.
void TOV_VARIABLEATTRIB::Scale(double factor) {
    for (Node& node : m_nodes) {
        node.side1Width *= factor;
        node.side2Width *= factor;
    }
}

bool TOV_VARIABLEATTRIB::GetLimitsForNode(int index, double* low, double* high) const {
    const auto node = static_cast<size_t>(index);
    if (!low || !high || !IsValidIndex(node))
        return false;
    *low = node > 0 ? m_nodes[node - 1].distance + kLeastNodeGap : 0.0;
    *high = IsValidIndex(node + 1) ? m_nodes[node + 1].distance - kLeastNodeGap : 1.0;
    return true;
}

int TOV_VARIABLEATTRIB::GetUserNodeInRect(const tagRECT& rect) const {
    const auto found =
        std::ranges::find_if(m_nodes, [&](const Node& node) { return TamMath::IsPointInRect(rect, node.position); });
    // If several nodes lie in the rectangle, the one with the lowest index is found; -1 means
    // none.
    return found == m_nodes.end() ? -1 : static_cast<int>(found - m_nodes.begin());
}

void TOV_VARIABLEATTRIB::SetEnabled(size_t index, bool enabled) {
    if (!IsValidIndex(index))
        return;
    // m_selection keeps the order in which nodes were selected, and the `enabled` flags mirror it.
    // Enabling a selected node again moves it to the end.
    if (enabled)
        AddToSelection(index);
    else
        RemoveFromSelection(index);
    m_nodes[index].enabled = enabled;
}

void TOV_VARIABLEATTRIB::EnableAllNodes() {
    // The earlier order of selection is lost: three nodes give {0, 1, 2}.
    m_selection.resize(m_nodes.size());
    std::iota(m_selection.begin(), m_selection.end(), size_t{0});
    for (Node& node : m_nodes)
        node.enabled = true;
}

void TOV_VARIABLEATTRIB::DisableAllNodes() {
    m_selection.clear();
    for (Node& node : m_nodes)
        node.enabled = false;
}

void TOV_VARIABLEATTRIB::EnableNodesInRect(tagPOINT corner, tagPOINT oppositeCorner) {
    // The corners go through Upward before the test, whereas GetUserNodeInRect uses its rectangle
    // as given.
    const tagRECT rect = TamMath::Upward({corner.x, corner.y, oppositeCorner.x, oppositeCorner.y});
    EnableNodesAt(*this, [&](tagPOINT position) { return TamMath::IsPointInRect(rect, position); });
}

void TOV_VARIABLEATTRIB::EnableNodesInPolygon(const tagPOINT* points, size_t count) {
    // A null pointer gives an empty polygon, whatever the count says.
    const std::span<const tagPOINT> polygon(points, points ? count : 0);
    EnableNodesAt(*this, [&](tagPOINT position) { return VekCrv::IsPointInPolygon(polygon, position); });
}

bool TOV_VARIABLEATTRIB::AnyEnabled() const {
    return std::ranges::any_of(m_nodes, &Node::enabled);
}

bool TOV_VARIABLEATTRIB::OneEnabled() const {
    return std::ranges::count_if(m_nodes, &Node::enabled) == 1;
}

void TOV_VARIABLEATTRIB::DeleteEnabled() {
    std::erase_if(m_nodes, [](const Node& node) { return node.enabled; });
    // The selected nodes are gone and the remaining ones have new indices, so the old selection is
    // dropped, not renumbered.
    m_selection.clear();
}

void TOV_VARIABLEATTRIB::SetEnabledSide1Width(double width) {
    SetWidthOfEnabled(m_nodes, &Node::side1Width, width);
}

void TOV_VARIABLEATTRIB::SetEnabledSide2Width(double width) {
    SetWidthOfEnabled(m_nodes, &Node::side2Width, width);
}

void TOV_VARIABLEATTRIB::SetEnabledSide1And2Width(double side1Width, double side2Width) {
    SetEnabledSide1Width(side1Width);
    SetEnabledSide2Width(side2Width);
}

// Does nothing while the selection is empty. Otherwise the node moves to the front, or joins there
// if it was not selected: {2, 0, 1} with index 1 becomes {1, 2, 0}.
void TOV_VARIABLEATTRIB::SetNodeAsFirstSelected(size_t index) {
    if (m_selection.empty() || m_selection.front() == index || !IsValidIndex(index))
        return;
    RemoveFromSelection(index);
    m_selection.insert(m_selection.begin(), index);
    m_nodes[index].enabled = true;
}

void TOV_VARIABLEATTRIB::AddToSelection(size_t index) {
    // Removing first keeps an index from standing in the selection twice.
    RemoveFromSelection(index);
    m_selection.push_back(index);
}

void TOV_VARIABLEATTRIB::RemoveFromSelection(size_t index) {
    std::erase(m_selection, index);
}

int TOV_VARIABLEATTRIB::CompareTo(const TOV_VARIABLEATTRIB& other) const {
    // Equal counts are also what keeps other.m_nodes[i] within range below. The order of selection
    // is not compared, though the `enabled` flags are.
    if (const int order = CompareBytes<uint64_t>(GetCount(), other.GetCount()))
        return order;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (const int order = CompareFields(m_nodes[i], other.m_nodes[i], &Node::position, &Node::distance,
                                            &Node::enabled, &Node::side1Width, &Node::side2Width))
            return order;
    }
    return CompareBytes(m_scaleWidth, other.m_scaleWidth);
}

bool TOV_VARIABLEATTRIB::SaveIn(TamClr::OutputArchive& archive) const {
    return SaveOutlinePart(archive, [&] {
        archive.Write(static_cast<uint32_t>(m_nodes.size()));
        // Position and `enabled` are not stored, so loaded nodes have the defaults of a new Node
        // for them.
        for (const Node& node : m_nodes)
            archive.Write(node.distance, node.side1Width, node.side2Width);
        archive.Write(m_scaleWidth);
    });
}

bool TOV_VARIABLEATTRIB::LoadFrom(TamClr::InputArchive& archive) {
    const auto readMain = [&] {
        Node node;
        // The count comes from the file, so nodes are added one by one and the first failed read
        // ends the loop, however many were announced.
        for (auto left = archive.ReadValue<uint32_t>(); left > 0; --left) {
            if (!archive.Read(node.distance, node.side1Width, node.side2Width))
                return;
            m_nodes.push_back(node);
        }
        archive.Read(m_scaleWidth);
    };
    // LoadOutlinePart runs this before reading, so nodes are not appended to old ones, and again
    // after a failure, which drops those read so far.
    const auto reset = [&] { Clear(); };
    return LoadOutlinePart(archive, reset, readMain);
}
