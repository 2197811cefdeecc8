// What lies to the left and to the right of each piece.
#pragma once

#include "clip/overlay/noding.h"
#include "clip/overlay/piece_graph.h"

namespace VekGfx::clip {

/// `Positive` and `Negative` cover where the winding number has that sign, with y up: anticlockwise is positive.
enum class FillRule { EvenOdd, NonZero, Positive, Negative };

/// Which areas cover the place beside a piece.
struct Cover {
    bool own = false;    ///< That of the piece's operand.
    bool other = false;  ///< That of any other operand.
};

/// The cover to the left of each dart, by its id, with y up; to its right lies that of the reversed dart. The sides of
/// a piece are those of its whole bundle.
///
/// `pairs` is how the junctions were found. Unless that was `Pairs::All`, `own` is only known for a piece that shares
/// its edge with another operand's ring, and nothing is known for the operands after the second.
std::vector<Cover> CLP6ClassifyPath(const PieceGraph& graph, Pairs pairs, FillRule rule);

/// Whether any of `darts` belongs to another operand than `dart` does.
bool MeetsOtherOperand(const PieceGraph& graph, Dart dart, DartRun darts);

/// Whether pieces of two operands start anywhere at one point: `MeetsOtherOperand` of some dart's junction, with each
/// junction looked at once however many darts it has.
bool OperandsMeet(const PieceGraph& graph);

/// For each strand, whether one of its pieces starts at a point where a piece of another operand does.
std::vector<bool> FindStrandsMeetingOtherOperands(const PieceGraph& graph);

}  // namespace VekGfx::clip
