// The table filter has the messages that describe tables drawn by renderers. These send to the top of the chain, so
// their drawing passes every filter as the caller's own does.
#pragma once

#include <memory>
#include <vector>

#include "filter/table/renderer.h"

class CTableFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_TABLE; }

private:
    UDI_RC OnBeginTable(const UDI_TABLE& table);
    void EndTable();
    UDI_RC OnBeginCell(const UDI_TABLECELL& cell);
    void EndCell();

    std::vector<std::unique_ptr<VekGfx::Table::Renderer>>
        m_renderers;  ///< One for each open table, the innermost last.
};
