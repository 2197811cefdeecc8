// Tints and matrices applied to fills and outlines, for the filters that recolour or move whole objects.
// The calls answer 1, or 0 for a missing record and for want of memory.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/math/bounds.h"

struct MATRIX;
struct TINT_LIST;
struct TOV_FILL;
struct TOV_OUTLINE;
namespace ColorSystem {
class ColorContext;
}

/// Clears the fill.
VEKGFX_API int CFILL_DestroyFill(TOV_FILL* fill);

/// Tints the colours of a uniform, fountain, two-colour or hatch fill in place; other fills have none. A fountain that
/// cannot be tinted stop by stop is resampled to twenty stops. When that fails it stays as it is, and the answer is 0.
VEKGFX_API int CFILL_ApplyTintList(TOV_FILL* fill, const TINT_LIST* tints, const ColorSystem::ColorContext& context);

/// Makes `result` the fill of an object that `matrix` takes from `box` to `transformedBox`. Tiles of an absolute size
/// are resized, and can come out negative; a fountain is laid out anew in the second box.
VEKGFX_API int CFILL_ApplyMatrix(const TOV_FILL* source, TOV_FILL& result, const MATRIX& matrix,
                                 const TamMath::BoundsT<double>& box, const TamMath::BoundsT<double>& transformedBox);

/// Makes `result`, which may be `source`, the outline in its tinted colour.
VEKGFX_API int COUTL_ApplyTintList(const TOV_OUTLINE* source, TOV_OUTLINE* result, const TINT_LIST* tints,
                                   const ColorSystem::ColorContext& context);

/// Makes `result`, which may be `source`, the outline with its widths scaled and its nib stretched and turned.
VEKGFX_API int COUTL_ApplyMatrix(const TOV_OUTLINE* source, TOV_OUTLINE* result, const MATRIX* matrix);
