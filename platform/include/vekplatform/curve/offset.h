// Outlines at a distance from a path.
#pragma once

#include "vekplatform/curve/polycurve.h"

namespace VekCrv {

/// What fills the gap that opens on the outer side of a corner.
enum class CornerModel {
    Bevel,        ///< A straight line across the gap; at an open end, a butt cap.
    OffsetBevel,  ///< A straight cut at the full distance from the corner; at an open end, a square cap.
    Ray,          ///< Both sides run on until they cross; a bevel where that is over 10 distances from the corner.
};

/// Moves the closed subpaths outward by `distance`, or inward when `inverted`, whatever their direction; holes move
/// the other way. An open subpath gives the closed outline around it, with `ends` at its two ends.
/// What collapses is dropped and what overlaps is merged; outer rings run counter-clockwise and holes clockwise.
/// The result is true to about a thousandth of the distance, or two units if that is more.
VEKPLATFORM_API Polycurve CreateOffsetCurve(vek::PathView path, CornerModel corners, CornerModel ends, double distance,
                                            bool inverted);

}  // namespace VekCrv
