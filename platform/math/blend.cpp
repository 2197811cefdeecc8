// Schlick's rational bias and gain curves.
#include "vekplatform/math/blend.h"

#include <algorithm>

namespace TamMath {
namespace {

/// Keeps the curves off the steps that they become at the ends of their range.
constexpr double kMargin = 1e-9;

/// The rising curve through (0, 0), (0.5, midValue) and (1, 1).
double Bend(double t, double midValue) {
    const double held = std::clamp(midValue, kMargin, 1 - kMargin);
    return t / ((1 / held - 2) * (1 - t) + 1);
}

}  // namespace

double GetBiasGainBlendFactor(double t, double bias, double gain) {
    const double biased = Bend(t > 0 ? std::min(t, 1.0) : 0.0, (bias + 1) / 2);
    return biased < 0.5 ? Bend(2 * biased, 1 - gain) / 2 : 1 - Bend(2 - 2 * biased, 1 - gain) / 2;
}

}  // namespace TamMath
