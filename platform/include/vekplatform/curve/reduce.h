// Fewer nodes for the same shape, by fitting cubics over runs of segments.
#pragma once

#include "vekplatform/curve/polycurve.h"

namespace VekCrv {

struct NodeReductionSettings {
    double maxError = 254;        ///< How far the result may lie from the path, in the path's units.
    int iterations = 100;         ///< The most rounds of refinement for one fit.
    int pointsPerSegment = 7;     ///< Samples taken of a segment; small ones get fewer and much bent ones more.
    double angleToSmooth = 5.54;  ///< A node where the path turns by more degrees than this is a corner, and stays.
    bool onlySelected = false;    ///< Only enabled nodes may go.

    void SetMaxError(double error) { maxError = error; }
};

/// The path without the nodes that it does not need. The ends of subpaths and the corners stay; every node that
/// stays keeps its point and its flags. Lines alone may become a line; a run that holds a cubic becomes a cubic.
/// The result never has more entries than `path`.
VEKPLATFORM_API Polycurve ReduceNodes(vek::PathView path, const NodeReductionSettings& settings);

}  // namespace VekCrv
