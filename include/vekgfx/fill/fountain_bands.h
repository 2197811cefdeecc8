// A fountain as bands of flat colour: strips when it is linear, wedges when conical, and otherwise rings.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/vector.h"

class CLR_COLORSPEC;
struct TOV_FOUNTAINFILL;
namespace ColorSystem {
class ColorContext;
}

namespace VekGfx {

struct FountainBandCallback {
    void* context = nullptr;
    /// Draws one closed band, in document units, over those before it. False stops the fill.
    bool (*draw)(void* context, const VekCrv::Polycurve& band, const CLR_COLORSPEC* color) = nullptr;
};

/// Covers `path` with the bands of a fountain that lies in `box`. They reach beyond the path, so the receiver clips.
/// There are `steps` colours, but no more than the fountain is long in device pixels and at least two; `deviceScale`
/// is pixels per document unit. With `overlap` each band reaches under the next, so that no seam can show.
/// `keepSpots` lets spot colours mix as inks.
/// False when the callback stops, or the colours cannot be mixed. A fountain that has no extent, or repeats beyond
/// counting, sends nothing, and succeeds only in a box without area.
VEKGFX_API bool RenderFountainFill(const VekCrv::Polycurve& path, const TOV_FOUNTAINFILL& fountain, int steps,
                                   const tagRECT& box, bool overlap, bool keepSpots,
                                   const ColorSystem::ColorContext& context, const TamMath::Vector2d& deviceScale,
                                   const FountainBandCallback& callback);

}  // namespace VekGfx
