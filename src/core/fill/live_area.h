// The one table from a fill's type to its area.
#pragma once

#include "vekgfx/core/fill.h"

namespace VekGfx {

/// Calls `visit` with the area for `type` of each of the fills; not at all for a type that has none.
template <class Visitor, class... Fills>
void VisitLiveArea(TovFillType type, Visitor&& visit, Fills&... fills) {
    switch (type) {
        case TovFillType::Uniform: return visit(fills.GetUniform()...);
        case TovFillType::Fountain: return visit(fills.GetFountain()...);
        case TovFillType::PostScript: return visit(fills.GetPostScript()...);
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return visit(fills.GetMonoBitmap()...);
        case TovFillType::ColorBitmap: return visit(fills.GetColorBitmap()...);
        case TovFillType::Vector: return visit(fills.GetVector()...);
        case TovFillType::Texture: return visit(fills.GetTexture()...);
        case TovFillType::Hatch: return visit(fills.GetHatch()...);
        default: return;
    }
}

}  // namespace VekGfx
