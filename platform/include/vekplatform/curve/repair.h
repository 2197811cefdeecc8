// Makes a usable path of one whose node types are damaged.
#pragma once

#include "vekplatform/curve/polycurve.h"

namespace VekCrv {

struct CurveRepairSettings {
    double shortSegmentLength = 1.0;  ///< Segments up to this length are removed.
    double snapDistance = 10.0;       ///< A gap of a closed subpath up to this size is shut without a new line.
};

/// A valid path comes back as it is. Any other gets valid kinds, loses its short segments and lone nodes, and has
/// its closed subpaths end where they start. The result can be empty.
VEKPLATFORM_API Polycurve RepairCurves(vek::PathView path, const CurveRepairSettings& settings = {});

}  // namespace VekCrv
