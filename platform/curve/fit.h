// Least-squares fitting of lines and cubics over chains of edges.
#pragma once

#include "curve/edge.h"
#include "vekplatform/curve/reduce.h"

namespace VekCrv {

struct FittedEdge {
    Edge edge;
    size_t lastSource;  ///< The last edge of the chain that it stands for.
};

/// Replaces runs of `chain`, which has no corners, by single edges within the settings' error. The directions at
/// both ends are kept, and the result takes no more path entries than the chain.
std::vector<FittedEdge> FitChain(std::span<const Edge> chain, const NodeReductionSettings& settings);

/// The one edge that follows `chain` best, however badly: a line if there are only lines, else a cubic.
Edge FitOneEdge(std::span<const Edge> chain);

}  // namespace VekCrv
