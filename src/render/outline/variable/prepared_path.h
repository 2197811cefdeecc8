// A path and its width nodes in a common frame: every width node lies on a node of the path.
// Distances are shares of the length of the whole path.
#pragma once

#include <vector>

#include "vekgfx/core/outline/variable_width.h"
#include "vekplatform/curve/polycurve.h"

namespace VekGfx::stroke {

using WidthNode = TOV_VARIABLEATTRIB::VariableNode;

struct PreparedVariablePath {
    VekCrv::Polycurve basePath;         ///< Cleaned, and split where a curve folds over its neighbour.
    VekCrv::Polycurve workPath;         ///< The same with a node at each width node.
    std::vector<double> nodeDistances;  ///< By node of `workPath`; 0 for control points.
    TOV_VARIABLEATTRIB widths;
    /// By node of `workPath`, the node of `basePath` that ends the same segment. Empty when the two do not match.
    std::vector<uint32_t> nodeMap;
};

/// The width of a side that no width node governs.
double DefaultSideWidth(uint32_t penWidth);

/// All is empty for a path without length.
PreparedVariablePath PrepareVariablePath(const TOV_VARIABLEATTRIB& widths, uint32_t penWidth, vek::PathView path);

}  // namespace VekGfx::stroke
