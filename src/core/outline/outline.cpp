// The outline record's own operations.
#include "vekgfx/core/outline.h"

void TOV_OUTLINE::Clear() {
    TOV_OUTLINE cleared;
    cleared.identifier = identifier;
    cleared.variableWidth.SetScaleWidth(variableWidth.GetScaleWidth());
    *this = std::move(cleared);
}
