// Fountain fills on the device context of a graphic state. A fountain without steps gets the state's.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/curve/polycurve.h"

struct TOV_FOUNTAINFILL;
struct TOV_GRAPHICSTATE;
namespace ColorSystem {
class ColorContext;
}

/// Renders the visible part of `box`, in which the fountain lies, into a bitmap and blits that. With `opaque` it is
/// copied whole, for a caller that has clipped to the shape. Otherwise it is combined by exclusive-or; unless
/// `xorOnly`, the shape is then blackened and the bitmap combined again, which leaves the fountain inside the shape and
/// the old pixels outside. Non-zero when drawn; 0 also when no pixel of the box is visible.
VEKGFX_API int RenderFountainFillToDC(const TOV_GRAPHICSTATE* state, const VekCrv::Polycurve& shape, const tagRECT* box,
                                      const TOV_FOUNTAINFILL* fountain, int opaque, int xorOnly,
                                      const ColorSystem::ColorContext& context);

namespace VekGfx {

/// Fills the bands of fountain_bands.h with solid brushes; they are not clipped to `path`. With `keepRasterOp` they
/// abut and are drawn with the context's operation, and otherwise they overlap and are drawn by exclusive-or.
VEKGFX_API bool RenderFountainFill(const TOV_GRAPHICSTATE* state, const VekCrv::Polycurve& path,
                                   const TOV_FOUNTAINFILL& fountain, const tagRECT& box, bool keepRasterOp,
                                   const ColorSystem::ColorContext& context);

}  // namespace VekGfx
