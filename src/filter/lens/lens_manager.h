// The drawing pass of lenses: each lens object that the back end cannot draw is repainted, node by node, by having
// the caller draw again what lies below it through the filters of the node's layers, clipped to the node's area.
// The lens object's fill never shows; its outline is drawn last.
#pragma once

#include <cstdint>

#include "filter/lens/lens_list.h"
#include "vekgfx/port/udi.h"

struct UDI_POLYCURVE;

class CLensMgr final : public IUDI {
public:
    using IUDI::ObjectConductor;

    /// With `ownsList` the manager destroys the list with itself.
    CLensMgr(CLensList* list, bool ownsList) : m_pLensList(list), m_ownsList(ownsList) {}
    ~CLensMgr() override;

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_LENSMGR; }

    /// Above 0 while a lens is being repainted.
    uint32_t Busy() const { return m_busy; }
    CLensList* List() const { return m_pLensList; }

private:
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& curve);
    void PaintNodes(const UDI_POLYCURVE& curve, uintptr_t key);

    CLensList* m_pLensList;
    bool m_ownsList;
    uint32_t m_busy = 0;
};

/// Repaints one node: it lives between the manager and the rest of the chain for as long as that takes.
class CLensPainter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    CLensPainter(CLensMgr* manager, CLensNode* node) : m_pMgr(manager), m_pNode(node) {}
    ~CLensPainter() override;

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_LENSPAINTER; }
    void RemovePort() override;

    /// Puts the filters of the node's layers below the painter, the first one nearest to it.
    void InsertLayerFilters();
    void RemoveLayerFilters();
    /// Everything below the lens object, through the layers and clipped to the node's area; then its outline.
    void PaintNode(const UDI_POLYCURVE& lensObject);

private:
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& curve);
    void PaintSubpaths(const UDI_POLYCURVE& lensObject);
    void PaintBackground();
    void DrawLensOutline(const UDI_POLYCURVE& lensObject);
    /// The answer to the clip push, or 0 when none was due.
    UDI_RC PushClip(const UDIRGN& region);
    void PopClip();
    void DrawBelow();

    CLensMgr* m_pMgr;
    CLensNode* m_pNode;
    IUDI* m_pEnd = nullptr;
    uint32_t m_clipDepth = 0;
};
