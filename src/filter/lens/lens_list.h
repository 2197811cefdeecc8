// The lenses of a document, found in a tracking pass and repainted in the drawing pass.
//
// Each lens object gives one node: its area, its layers and the containers it was drawn in. Between the passes the
// list gains combined nodes, one for each part of a lower lens that an upper lens shows, with the layers of both.
// Nodes of one lens object stay together, its own node first.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "filter/lens/lens_layers.h"
#include "port/owned_region.h"

struct DISPATTRIB;
class IUDI;
namespace ColorSystem {
class ColorContext;
}

/// Whether the chain of `port` must emulate `lens`: it is a lens of another kind than a transparency, and the back end
/// cannot draw it.
bool IsEmulatedLens(IUDI& port, const TOV_LENS* lens);

/// The lens handles of the containers around an object, innermost first. A zero entry, for a container without a
/// lens, hides those pushed before it from searches and copies.
class uintptr_tStack {
public:
    void Push(uintptr_t value) { m_values.insert(m_values.begin(), value); }
    void Pop() {
        if (!m_values.empty())
            m_values.erase(m_values.begin());
    }
    bool Contains(uintptr_t value) const;
    /// The entries up to the first zero.
    uintptr_tStack Visible() const;
    bool empty() const { return m_values.empty(); }
    size_t size() const { return m_values.size(); }

private:
    std::vector<uintptr_t> m_values;
};

class CLensNode {
public:
    /// The node of one lens object: `bundle`'s primary lens over `region`. Without `bounds` the box of the region.
    CLensNode(const DISPATTRIB& bundle, const UDIRGN& region, uintptr_t key, const tagRECT* bounds, uint32_t level,
              const uintptr_tStack& containers);
    /// What is seen through `upper` of `lower`, over `region`.
    CLensNode(const CLensNode& upper, const CLensNode& lower, const UDIRGN& region);
    /// Copies everything but the keys of the lenses below.
    CLensNode(const CLensNode& other);
    CLensNode& operator=(const CLensNode&) = delete;

    /// The part of `lower` seen inside `upper`, carried through `upper`'s layers; null when they do not meet.
    static std::unique_ptr<CLensNode> MakeLensOnLens(const CLensNode& lower, const CLensNode& upper,
                                                     const ColorSystem::ColorContext* context);

    /// Whether `key` is among the lenses that this node is seen through.
    bool IsSeenThrough(uintptr_t key) const;

    uintptr_t m_key = 0;
    uintptr_t m_lowerKey = 0;
    std::vector<uintptr_t> m_chain;  ///< Upper lens first; empty for a single lens.
    uint16_t m_chainCount = 0;
    VekGfx::OwnedRegion m_region;
    tagRECT m_bounds{};
    bool m_isContainer = false;
    bool m_hasGeometricLayer = false;
    bool m_hasNonLinearLayer = false;
    bool m_paintBackground = false;
    uint32_t m_level = 0;
    uintptr_tStack m_containers;
    CLensLayerStack m_layers;
    std::vector<uintptr_t> m_lensesBelow;
    uint64_t m_scope = 0;
};

class CLensList {
public:
    using Nodes = std::list<std::unique_ptr<CLensNode>>;

    CLensList() = default;
    /// Copies the nodes, not the compositing rectangles; the cursor starts unset and the generation at 0.
    CLensList(const CLensList& other);
    CLensList& operator=(const CLensList&) = delete;

    /// Drops the nodes and rectangles; cursor and generation stay.
    void Clear();
    bool AddLensNode(const DISPATTRIB& bundle, const UDIRGN& region, uintptr_t key, const tagRECT* bounds,
                     bool isContainer, uint32_t level, const uintptr_tStack& containers);
    /// The areas where later lenses show earlier ones; null when there are none.
    std::unique_ptr<CLensList> BuildLensOnLensNodes(const ColorSystem::ColorContext* context);
    /// Lenses over the combined nodes of `combined`, and over what those give, until nothing new appears.
    std::unique_ptr<CLensList> BuildNestedLensOnLensNodes(const CLensList* combined, const uint8_t* cache,
                                                          uint32_t& count, uint32_t mode,
                                                          const ColorSystem::ColorContext* context) const;
    /// Takes over the nodes of `other`, each next to the nodes of its key.
    void MergeNodes(CLensList& other);

    /// The areas that the bitmap-compositing filter must composite in raster.
    std::vector<tagRECT>& CoveredRects() { return m_coveredRects; }
    const std::vector<tagRECT>& CoveredRects() const { return m_coveredRects; }

    Nodes& GetNodes() { return m_nodes; }
    const Nodes& GetNodes() const { return m_nodes; }
    size_t size() const { return m_nodes.size(); }
    void ResetCursor() { m_cursor = m_nodes.begin(); }
    Nodes::iterator& Cursor() { return m_cursor; }
    uint64_t Generation() const { return m_generation; }
    uint64_t NextGeneration() { return ++m_generation; }

private:
    std::vector<tagRECT> m_coveredRects;
    Nodes m_nodes;
    Nodes::iterator m_cursor = m_nodes.end();
    uint64_t m_generation = 0;
};
