// The port that a vector pattern is played into to learn what it holds.
#pragma once

#include "vekgfx/fill/mirrored_tiles.h"
#include "vekgfx/port/glue.h"

namespace VekGfx {

/// Claims every effect but tracking a lens, draws nothing, and notes in its record what the messages hold.
class CVPAGlue : public CUDIGlue {
public:
    explicit CVPAGlue(VECTOR_PATTERN_INFO& info) : m_info(info) {}

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_VECTORPATTERN; }

private:
    void NoteAttributes(const DISPATTRIB* bundle);

    VECTOR_PATTERN_INFO& m_info;
};

}  // namespace VekGfx
