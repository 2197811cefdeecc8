// Cuts a shape in two along a line or curve.
#pragma once

#include "vekplatform/curve/polycurve.h"

namespace VekCrv {

/// Cuts the area of `shape` (even-odd, open subpaths taken as closed) along the first subpath of `knife`. `left`
/// receives what lies left of the knife's direction, with y up, and `right` the rest; curves stay curves. A knife
/// that ends within a few units of the boundary counts as reaching it.
/// False, with both outputs untouched, when the knife does not divide the shape.
VEKPLATFORM_API bool Slice(vek::PathView shape, vek::PathView knife, Polycurve& left, Polycurve& right);

}  // namespace VekCrv
