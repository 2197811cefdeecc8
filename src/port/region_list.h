// A stack of clipping regions as a linked list, and the one region that such a stack comes to.
#pragma once

#include <cstdint>

#include "port/owned_region.h"
#include "vekgfx/port/modes.h"

class IUDI;

/// One node. A list is named by its first node, and deleting a node deletes those behind it.
/// A node tagged `UDI_CLIPPINGREGION::kLensTag` starts a lens: every earlier node tagged `kContainerTag` stops
/// counting, and so do the first `level` of those in the list.
class CRgnList {
public:
    /// Keeps a copy of `region`; null gives one of kind `None`.
    CRgnList(UDICLIPMODE mode, const UDIRGN* region, uint32_t tag = 0, uint32_t level = 0);
    CRgnList(const CRgnList&) = delete;
    CRgnList& operator=(const CRgnList&) = delete;

    /// Unlinks this node from its predecessor, and deletes its successors up to the first that is kept.
    virtual ~CRgnList();

    /// Links `node` behind the last node; the list owns it.
    void Append(CRgnList* node);
    CRgnList* GetLast();

    /// Applies the nodes from this one on to `result`, which owns its blocks. Regions that do not meet leave a path
    /// without nodes, through which nothing is drawn.
    void Merge(UDIRGN* result, const ColorSystem::ColorContext* context) const;

    /// Hands the list to `port` if it comes to one replacing region. Otherwise, and when the port refuses, the port is
    /// told to remove its last region and the answer is false.
    bool ReplayToPort(IUDI* port) const;

    /// (n + 1) + (n + 2) + ... over the nodes from this one on, from which lenses derive their levels.
    int32_t CountFrom(int32_t n) const;

    const UDIRGN& Region() const { return *m_region; }
    UDICLIPMODE Mode() const { return m_mode; }
    uint32_t Tag() const { return m_tag; }
    uint32_t Level() const { return m_level; }
    CRgnList* Previous() const { return m_previous; }
    CRgnList* Next() const { return m_next; }

    /// A kept node outlives its predecessors, and then begins a list of its own.
    void SetKept(bool kept) { m_kept = kept; }

private:
    VekGfx::OwnedRegion m_region;
    UDICLIPMODE m_mode;
    uint32_t m_tag;
    uint32_t m_level;
    bool m_kept = false;
    CRgnList* m_previous = nullptr;
    CRgnList* m_next = nullptr;
};
