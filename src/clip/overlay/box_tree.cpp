// Builds the tree by halving the items along the direction in which their middles are spread most.
#include "clip/overlay/box_tree.h"

#include <algorithm>

#include "clip/exact.h"

using namespace TamMath;

namespace VekGfx::clip {
namespace {

constexpr uint32_t kLeafSize = 6;

// Partitions around the median and leaves each half unsorted. The keys add opposite edges, which
// gives twice the middle, in 64 bits so that the sum cannot overflow.
void SplitAtMedian(std::span<BoxTree::Item> items) {
    tagRECT spread = kEmptyRect;
    for (const BoxTree::Item& item : items)
        IncludePoint(spread, GetRectCenter(item.box));

    const auto median = items.begin() + std::ssize(items) / 2;
    if (GetRectWidth(spread) > GetRectHeight(spread))
        std::ranges::nth_element(items, median, {}, [](const auto& i) { return int64_t{i.box.left} + i.box.right; });
    else
        std::ranges::nth_element(items, median, {}, [](const auto& i) { return int64_t{i.box.top} + i.box.bottom; });
}

}  // namespace

BoxTree::BoxTree(std::vector<Item> items, Split split) : m_items(std::move(items)) {
    if (m_items.empty())
        return;
    // Only nodes of 7 or more items are split, so n items then make leaves of at least 3, and
    // fewer than 2n / 3 nodes.
    m_nodes.reserve(4 * m_items.size() / kLeafSize + 1);
    Build(0, static_cast<uint32_t>(m_items.size()), split);
}

void BoxTree::Build(uint32_t firstItem, uint32_t itemCount, Split split) {
    const auto index = static_cast<uint32_t>(m_nodes.size());
    const std::span items(m_items.data() + firstItem, itemCount);
    m_nodes.push_back({kEmptyRect, index + 1, firstItem, itemCount});
    if (itemCount <= kLeafSize) {
        for (const Item& item : items)
            m_nodes[index].box = Joined(m_nodes[index].box, item.box);
        return;
    }

    if (split == Split::AtMedian)
        SplitAtMedian(items);
    // Has to round down like the median in `SplitAtMedian`, which parted the items at this place.
    const uint32_t half = itemCount / 2;
    Build(firstItem, half, split);
    Build(firstItem + half, itemCount - half, split);
    // The subtree's end is known only now. With 13 items, halved to 6 and 7, then 3 and 4, the
    // root ends at 5 and its second child is node 2.
    m_nodes[index] = {Joined(m_nodes[index + 1].box, m_nodes[SecondChild(index)].box),
                      static_cast<uint32_t>(m_nodes.size()), firstItem, 0};
}

}  // namespace VekGfx::clip
