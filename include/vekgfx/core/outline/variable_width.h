// The width nodes of an outline whose width varies along its path, with the selection of the editor that moves them.
#pragma once

#include <cstddef>
#include <vector>

#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/memory/array_view.h"

/// Without nodes the width is constant. A call with an index that names no node does nothing, or gives 0 or false.
struct VEKGFX_API TOV_VARIABLEATTRIB {
    struct VariableNode {
        tagPOINT position{};    ///< On the path; serves only to pick nodes, and is not stored.
        double distance = 0.0;  ///< Along the path, from 0 to 1.
        bool enabled = false;   ///< Selected for editing; not stored.
        double side1Width = 0.0;
        double side2Width = 0.0;
    };

    size_t GetCount() const { return m_nodes.size(); }
    bool IsEmpty() const { return m_nodes.empty(); }
    bool IsValidIndex(size_t index) const { return index < m_nodes.size(); }
    /// Removes the nodes. The scale-width flag stays.
    void Clear() {
        m_nodes.clear();
        m_selection.clear();
    }
    /// Whether the widths scale with the object.
    bool GetScaleWidth() const { return m_scaleWidth; }
    void SetScaleWidth(bool scale) { m_scaleWidth = scale; }

    // The nodes, in path order. These calls take a node's enabled flag as given and do not select it.

    TamUtils::array_view<VariableNode> GetVariableNodes() { return m_nodes; }
    TamUtils::array_view<const VariableNode> GetVariableNodes() const { return m_nodes; }
    /// The index must be valid.
    const VariableNode& GetNode(size_t index) const { return m_nodes[index]; }
    void SetNode(size_t index, const VariableNode& node);
    void AddNode(const VariableNode& node) { m_nodes.push_back(node); }
    void AddNode(const tagPOINT& position, double distance, bool enabled, double side1Width, double side2Width) {
        AddNode({position, distance, enabled, side1Width, side2Width});
    }
    /// Inserts before `index`, which may be the count. The selection goes on naming the same nodes.
    void AddNodeAt(size_t index, const VariableNode& node);
    void AddNodeAt(size_t index, const tagPOINT& position, double distance, bool enabled, double side1Width,
                   double side2Width) {
        AddNodeAt(index, {position, distance, enabled, side1Width, side2Width});
    }
    void RemoveNode(size_t index);
    double GetSide1Width(size_t index) const { return IsValidIndex(index) ? m_nodes[index].side1Width : 0.0; }
    double GetSide2Width(size_t index) const { return IsValidIndex(index) ? m_nodes[index].side2Width : 0.0; }
    /// Multiplies both widths of every node.
    void Scale(double factor);
    /// The distances between which a node may move and stay 0.001 from its neighbours. False, writing nothing, for a
    /// bad index or a null result.
    bool GetLimitsForNode(int index, double* low, double* high) const;
    /// The first node that lies in `rect`, or -1.
    int GetUserNodeInRect(const tagRECT& rect) const;

    // Enabling a node also puts it last in the selection.

    bool IsNodeEnabled(size_t index) const { return IsValidIndex(index) && m_nodes[index].enabled; }
    void SetEnabled(size_t index, bool enabled);
    void EnableAllNodes();
    void DisableAllNodes();
    /// The corners may be in any order.
    void EnableNodesInRect(tagPOINT corner, tagPOINT oppositeCorner);
    void EnableNodesInPolygon(const tagPOINT* points, size_t count);
    bool AnyEnabled() const;
    bool OneEnabled() const;
    void DeleteEnabled();
    void SetEnabledSide1Width(double width);
    void SetEnabledSide2Width(double width);
    void SetEnabledSide1And2Width(double side1Width, double side2Width);
    /// The node that was selected first, or -1.
    int GetFirstSelected() const { return m_selection.empty() ? -1 : static_cast<int>(m_selection.front()); }
    /// Enables the node and puts it first, unless the selection is empty or starts with it.
    void SetNodeAsFirstSelected(size_t index);

    /// Negative, 0 or positive, in an order of stored bytes. The order of the selection takes no part.
    int CompareTo(const TOV_VARIABLEATTRIB& other) const;
    bool operator==(const TOV_VARIABLEATTRIB& other) const { return CompareTo(other) == 0; }
    bool operator<(const TOV_VARIABLEATTRIB& other) const { return CompareTo(other) < 0; }

    /// Both return the archive's good flag, but a load without the main block is false and leaves no nodes.
    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);

private:
    void AddToSelection(size_t index);
    void RemoveFromSelection(size_t index);

    std::vector<VariableNode> m_nodes;
    std::vector<size_t> m_selection;  ///< Node indices, in the order of their selection.
    bool m_scaleWidth = false;
};
