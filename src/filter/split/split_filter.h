// The split filter sends the stream into two chains. The second gets every message first, and gets a shape's outline
// only after the first chain has drawn the shape, as a silhouette needs it.
#pragma once

#include <array>
#include <optional>

#include "port/lens_chain.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/port/udi.h"

class CSplitFilter final : public VekGfx::SplitPort {
public:
    using IUDI::ObjectConductor;

    CSplitFilter() = default;
    CSplitFilter(const CSplitFilter&) = delete;
    CSplitFilter& operator=(const CSplitFilter&) = delete;
    ~CSplitFilter() override;

    uint32_t SelectedBranches() const override { return m_mask; }
    void SelectBranches(uint32_t mask) override { m_mask = mask; }
    void NoteClipPushed() override { m_clipPushed = true; }

    int CanDoEffect(uint32_t effect, void* argument) override;
    /// The answer is that of the last branch.
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_SPLIT; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

    const IUDI* GetChildPort() const override { return m_branches[ChildIndex()]; }
    IUDI* GetChildPort() override { return m_branches[ChildIndex()]; }
    UDI_RC Destroy() override;

private:
    struct SymbolIds {
        uint32_t library;
        uint32_t symbol;
    };

    size_t ChildIndex() const { return m_mask == kSecondBranch ? 1 : 0; }
    void SetChildPort(IUDI* port) override { m_branches[ChildIndex()] = port; }

    /// Calls `action` with the top of that branch, which is the only one selected meanwhile, if it gets messages.
    template <typename Action>
    void InBranch(uint32_t branch, Action action);
    template <typename Action>
    UDI_RC InBothBranches(Action action);
    template <typename Draw>
    UDI_RC DrawPrimitive(Draw draw);

    UDI_RC Forward(UDIMSG_TYPE id, void* payload);
    UDI_RC ForwardToSecond(IUDI& branch, UDIMSG_TYPE id, void* payload);
    UDI_RC ReplaySymbol(IUDI& branch, SymbolIds ids);
    template <typename Shape>
    UDI_RC OnShape(Shape& shape);
    UDI_RC OnPolyCurve(UDI_POLYCURVE& shape);
    UDI_RC OnMeshObject(UDI_MESHOBJECTDATA& mesh);
    UDI_RC OnGlobalTransfo(UDIMSG_TYPE id, MATRIX* matrix);
    UDI_RC OnRestoreLastGlobalTransfo();
    UDI_RC OnModel3D(const UDI_MODEL3D& model);

    std::array<IUDI*, 2> m_branches{};  ///< Owned.
    uint32_t m_mask = kBothBranches;
    /// The symbol whose content is being kept from the second branch, until the host draws it there at its end.
    std::optional<SymbolIds> m_collectedSymbol;
    /// The references begun, and refused, inside the collected symbol that have not ended yet.
    uint32_t m_refusedReferences = 0;
    bool m_replayingSymbol = false;
    bool m_clipPushed = false;
};
