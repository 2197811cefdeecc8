// Easing of a blend between two values.
#pragma once

#include "vekplatform/export.h"

namespace TamMath {

/// The share of the second value at the relative position `t`, which is held to [0, 1].
/// `bias`, in (-1, 1), brings the blend forward (positive) or holds it back. `gain`, in (0, 1), makes its middle
/// steeper (above 0.5) or flatter. Bias 0 with gain 0.5 gives `t`.
VEKPLATFORM_API double GetBiasGainBlendFactor(double t, double bias, double gain);

}  // namespace TamMath
