// What the complex-object filter asks of fills, outlines and lenses. Every pointer may be null.
#pragma once

#include <optional>

#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/color/color_context.h"

namespace VekGfx::complex {

inline bool Paints(const TOV_FILL* fill) {
    return fill && !fill->IsNone();
}

inline bool IsBitmapLens(const TOV_LENS* lens) {
    return lens && lens->kind == LensKind::Bitmap;
}

inline bool CoversFill(const TOV_LENS* lens) {
    return IsBitmapLens(lens) && lens->bitmap.target != LensTarget::Outline;
}

inline bool CoversOutline(const TOV_LENS* lens) {
    return IsBitmapLens(lens) && lens->bitmap.target != LensTarget::Fill;
}

inline DISPATTRIB CopyOf(const DISPATTRIB* bundle) {
    return bundle ? *bundle : DISPATTRIB();
}

/// The colour context of the chain, or the active one when it has none.
const ColorSystem::ColorContext& ContextOf(IUDI& port);

/// A copy of a tiled fill whose size in percent of `box` has become a length; nothing for any other fill, and without a
/// box. A tile too small to be meant as a length is marked as relative in `fill` itself, for the ports below.
std::optional<TOV_FILL> MakeAbsoluteTileFill(const TOV_FILL* fill, const tagRECT* box);

/// Whether `fill` has tiles sized in percent of its shape (after `MakeAbsoluteTileFill` has marked them).
inline bool HasRelativeTiles(const TOV_FILL* fill) {
    const TOV_TILING* tiling = fill ? fill->GetTOVTiling() : nullptr;
    return tiling && tiling->HasRelativeSize();
}

}  // namespace VekGfx::complex
