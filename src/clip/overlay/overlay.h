// The boolean operations themselves. Each runs through the same stages:
//
//   strands         flatten the subpaths, remembering where each vertex lies on the true segments
//   noding          give the polylines a common vertex wherever they meet
//   piece graph     cut them into pieces there, and order the pieces about each junction
//   classification  find which operands cover the two sides of each piece
//   assembly        join the wanted pieces, and write them as parts of the true lines and cubics
//
// From the flattening on every decision is exact, so touching and coinciding boundaries need no rules of their own.
// The functions append to `out`, leave their operands alone, and throw for want of memory.
#pragma once

#include "clip/operand.h"
#include "vekplatform/curve/polycurve.h"

namespace VekGfx::clip {

/// How the outlines of two areas meet.
struct Contact {
    bool meets = false;
    int crossings = 0;  ///< The places where they cross, touch, join or part. A shared stretch has none within it.
};

Contact FindContact(const CLP6Path& a, const CLP6Path& b);

/// With `includeOpen`, the lines of one operand take the open subpaths of the other for areas.
void Intersect(const CLP6Path& a, const CLP6Path& b, bool includeOpen, VekCrv::Polycurve& out);

/// a - b. The lines of `b` are not kept, and do not cut. The result goes pair by pair of subpaths, each of `a` with
/// each of `b`, unless `byPairs` is false: then the rings that start on `a` come first, those of `b` after them, and
/// the lines last.
void Subtract(const CLP6Path& a, const CLP6Path& b, bool includeOpen, VekCrv::Polycurve& out, bool byPairs = true);

/// b - a, in the order of an operation whose first operand is `a`.
void SubtractFrom(const CLP6Path& a, const CLP6Path& b, bool includeOpen, VekCrv::Polycurve& out);

/// The union of any number of operands. Where they meet at all, every hole of the result runs against its outline,
/// so that both fill rules give the same picture; a ring that meets no other ring is written whole, or not at all,
/// however thin it is. The lines of one operand lose what the others cover; when several operands have lines, all are
/// passed on uncut.
void Unite(std::span<const CLP6Path* const> operands, VekCrv::Polycurve& out);

/// The operands of an array in the form that `Unite` takes.
std::vector<const CLP6Path*> Addresses(std::span<const CLP6Path> paths);

/// The outline of where the rings of `path` wind the way that `positive` says, anticlockwise with y up, or the other
/// way. Its outlines run that way round and its holes against it; its lines are left out.
void KeepWinding(const CLP6Path& path, bool positive, VekCrv::Polycurve& out);

/// The outline of what the rings of `path` cover by the non-zero rule, and its lines as they are.
void ResolveOverlaps(const CLP6Path& path, VekCrv::Polycurve& out);

/// Cuts `shape` along the lines of `knife`: areas into closed parts, with a slit where a line ends inside, and lines
/// into open parts. A line that lies within an area and touches nothing is added as it is.
void CLP6CutByOpenPath(const CLP6Path& shape, const CLP6Path& knife, VekCrv::Polycurve& out);

}  // namespace VekGfx::clip
