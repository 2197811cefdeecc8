// The marks that an editor puts on linked and overprinted objects: a colour in place of the fill, a hatch over all.
#pragma once

#include "vekgfx/core/attribute_bundle.h"

namespace VekGfx {

/// The link whose colour replaces the fill, or null. The bundle may be null, here and below.
inline const TOV_URL* FindReplacementFill(const DISPATTRIB* bundle) {
    const TOV_URL* link = bundle ? bundle->FillOverride() : nullptr;
    return link && link->fillColor ? link : nullptr;
}

/// Its colour is invalid when there is none.
inline TOV_OVERLAYHATCH FindOverlayHatch(const DISPATTRIB* bundle) {
    if (!bundle)
        return {};
    if (const TOV_OVERLAYHATCH* hatch = bundle->OutlineOverride(); hatch && !hatch->color.IsInvalid())
        return *hatch;
    const TOV_URL* link = bundle->FillOverride();
    return link && link->hatchColor ? TOV_OVERLAYHATCH{*link->hatchColor, link->followShape} : TOV_OVERLAYHATCH{};
}

}  // namespace VekGfx
