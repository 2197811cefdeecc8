// The attribute bundle's own operations.
#include "vekgfx/core/attribute_bundle.h"

// Empties the four attribute lists and leaves nothing for an unforced rebuild to do.
void DISPATTRIB::Clear() {
    DISPATTRIB_CONTEXT::operator=({});
    m_simple = true;
    m_dirty = false;
    m_visuals.clear();
    m_outlines.clear();
    m_fills.clear();
    m_lenses.clear();
}
