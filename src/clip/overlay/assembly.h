// Joins the pieces that an operation keeps into subpaths of the true lines and cubics.
#pragma once

#include "clip/overlay/piece_graph.h"
#include "vekplatform/curve/polycurve.h"

namespace VekGfx::clip {

/// Appends a chain of segments with its own node flags, as a closed or an open subpath.
void CLP6EmitWholeSubpath(std::span<const CLP6Segment> segments, bool closed, VekCrv::Polycurve& out);

/// Appends the stretch of `strand` between two of its vertices as an open subpath.
void CLP6EmitOpenRun(const Strands& strands, const Strand& strand, uint32_t first, uint32_t last,
                     VekCrv::Polycurve& out);

/// How rings are found among the darts that may be taken.
struct Tracing {
    /// A piece that may be taken both ways is taken only once.
    bool eitherWay = false;
    /// At a junction a ring stays on its strand when it can, so that a mere touch changes nothing.
    bool followStrands = true;
    /// Otherwise it takes the first dart in this sense from where it came. Clockwise hugs the area on its left.
    Turn turn = Turn::Clockwise;
};

/// Appends closed subpaths that take each dart for which `usable`, indexed by id, is set. Rings are started on the
/// strands of `strandOrder` first, in that order, and `ends` gets the size of `out` after each of them; then on the
/// others. What a ring writes does not depend on what lies before it in `out`.
void CLP6AssembleRings(const PieceGraph& graph, std::vector<bool> usable, const Tracing& tracing,
                       VekCrv::Polycurve& out, std::span<const uint32_t> strandOrder = {},
                       std::vector<size_t>* ends = nullptr);

}  // namespace VekGfx::clip
