// A fixed hierarchy of boxes, for finding the few that matter among many.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vekplatform/math/rect.h"

namespace VekGfx::clip {

class BoxTree {
public:
    struct Item {
        tagRECT box;
        uint32_t id;
    };

    /// How a node's items are shared between its two children.
    enum class Split {
        AtMedian,  ///< Halved along the direction in which the middles of the boxes are spread most.
        AsGiven,   ///< Halved as they stand, for items already in an order that keeps neighbours together.
    };

    BoxTree() = default;
    explicit BoxTree(std::vector<Item> items, Split split = Split::AtMedian);

    bool empty() const { return m_items.empty(); }

    /// Calls `visit(item)` for each item whose box passes `matters`, a test that every box around it passes too.
    template <typename Test, typename Visit>
    void Search(const Test& matters, const Visit& visit) const {
        for (uint32_t index = 0; index < m_nodes.size();) {
            const Node& node = m_nodes[index];
            if (!matters(node.box)) {
                index = node.subtreeEnd;
                continue;
            }
            for (const Item& item : ItemsOf(node)) {
                if (matters(item.box))
                    visit(item);
            }
            ++index;
        }
    }

    /// Calls `visit(id here, id in other)` for all boxes that meet, until it answers false, which is then the result.
    /// When `other` is this tree, each pair of different items comes once.
    template <typename Visit>
    bool ForEachPair(const BoxTree& other, const Visit& visit) const {
        return empty() || other.empty() || Join(0, other, 0, visit);
    }

private:
    /// Nodes are stored depth first. Only leaves have items.
    struct Node {
        tagRECT box;
        uint32_t subtreeEnd;
        uint32_t firstItem;
        uint32_t itemCount;
    };

    void Build(uint32_t firstItem, uint32_t itemCount, Split split);

    std::span<const Item> ItemsOf(const Node& node) const { return {m_items.data() + node.firstItem, node.itemCount}; }
    uint32_t SecondChild(uint32_t index) const { return m_nodes[index + 1].subtreeEnd; }

    template <typename Visit>
    bool Join(uint32_t index, const BoxTree& other, uint32_t otherIndex, const Visit& visit) const {
        const Node& a = m_nodes[index];
        const Node& b = other.m_nodes[otherIndex];
        if (!TamMath::RectsMeet(a.box, b.box))
            return true;
        if (a.itemCount > 0 && b.itemCount > 0)
            return JoinLeaves(ItemsOf(a), other.ItemsOf(b), visit);
        if (&a == &b) {
            const uint32_t second = SecondChild(index);
            return Join(index + 1, other, index + 1, visit) && Join(second, other, second, visit) &&
                   Join(index + 1, other, second, visit);
        }
        if (a.subtreeEnd - index > b.subtreeEnd - otherIndex)
            return Join(index + 1, other, otherIndex, visit) && Join(SecondChild(index), other, otherIndex, visit);
        return Join(index, other, otherIndex + 1, visit) && Join(index, other, other.SecondChild(otherIndex), visit);
    }

    template <typename Visit>
    static bool JoinLeaves(std::span<const Item> a, std::span<const Item> b, const Visit& visit) {
        for (size_t i = 0; i < a.size(); ++i) {
            for (size_t j = a.data() == b.data() ? i + 1 : 0; j < b.size(); ++j) {
                if (TamMath::RectsMeet(a[i].box, b[j].box) && !visit(a[i].id, b[j].id))
                    return false;
            }
        }
        return true;
    }

    std::vector<Item> m_items;
    std::vector<Node> m_nodes;
};

}  // namespace VekGfx::clip
