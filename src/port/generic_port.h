// The back end that hands the stream to a caller's table of functions.
#pragma once

#include "vekgfx/port/generic_callbacks.h"
#include "vekgfx/port/glue.h"

class CUDXToGeneric final : public CUDIGlue {
public:
    /// Borrows the table, which the caller may go on changing; null counts as an empty one.
    explicit CUDXToGeneric(const UDX_GENERIC_CALLBACKS* table);
    CUDXToGeneric(const CUDXToGeneric&) = delete;
    ~CUDXToGeneric() override;

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

private:
    const UDX_GENERIC_CALLBACKS& m_table;
};
