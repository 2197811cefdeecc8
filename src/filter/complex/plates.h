// Colours and fills in several inks, taken apart into one drawing for each spot ink and one for the process inks.
// Every drawing after the first overprints.
#pragma once

#include <vector>

#include "vekgfx/core/fill.h"

namespace VekGfx::complex {

/// The outline once for each drawing; just itself when its colour is not a DeviceN colour.
std::vector<TOV_OUTLINE> SplitIntoPlates(const TOV_OUTLINE& outline);

/// The same for uniform, fountain, two-colour and hatch fills; nothing for other types.
std::vector<TOV_FILL> SplitIntoPlates(const TOV_FILL& fill, const ColorSystem::ColorContext& context);

}  // namespace VekGfx::complex
