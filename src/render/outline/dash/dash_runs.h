// The runs of a path: the stretches between corners, to each of which an adjusted dash pattern is fitted anew.
#pragma once

#include <variant>
#include <vector>

#include "vekgfx/core/outline/dash.h"
#include "vekgfx/outline/device.h"
#include "vekplatform/curve/path_view.h"

struct MATRIX;

struct DashRun {
    double length = 0;
    bool openStart = false;  ///< It begins an open subpath.
    bool openEnd = false;    ///< It ends one, other than the path's last.
};

/// Measured in the space of the nib.
struct SLineSegment {
    double length = 0;
};

/// A flattened cubic, measured in document units.
struct SBrokenCurveSegment : SLineSegment {
    std::vector<tagPOINT> points;
    std::vector<double> pieceLengths;
};

struct DashRuns {
    /// Each start node has an empty run, before those of its segments.
    std::vector<DashRun> runs;
    /// By node: the index of its run, and the record of the segment that ends there.
    std::vector<size_t> runOfNode;
    std::vector<std::variant<std::monostate, SLineSegment, SBrokenCurveSegment>> segments;
    double totalLength = 0;
};

/// A run goes on over a smooth node between two segments of a kind, or over all nodes of a subpath when the pattern
/// spans the whole path. Without `dashed`, cubics are only flattened, and lines get neither a run nor a record.
DashRuns TOVBuildDashRuns(DEVICE& device, vek::PathView path, int curveLevel, bool dashed, const MATRIX& toNib,
                          TOV_ENH_DOTDASHSPEC::EDotDashLengthType lengthType);
