// The structure of a poly-curve: where its subpaths and segments lie, and the closing and reversing of subpaths.
// A subpath is closed when its last node says so. Lone start nodes count as subpaths, but as neither open nor closed.
#pragma once

#include <optional>
#include <span>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/export.h"

VEKPLATFORM_API int CRV_NumSubpaths(std::span<const NODETYPE> types);
VEKPLATFORM_API int CRV_HowManyOpenSubpaths(std::span<const NODETYPE> types);
VEKPLATFORM_API bool CRV_ContainsOpenSubpath(std::span<const NODETYPE> types);
VEKPLATFORM_API bool CRV_ContainsClosedSubpath(std::span<const NODETYPE> types);

/// The ends of the subpath that holds `node`; -1 when there is no such node.
VEKPLATFORM_API int CRV_FirstNodeOfThisSubpath(std::span<const NODETYPE> types, int node);
VEKPLATFORM_API int CRV_LastNodeOfThisSubpath(std::span<const NODETYPE> types, int node);

/// Whether the subpath that holds `node` is closed; false when there is no such node.
VEKPLATFORM_API bool CRV_IsThisSubpathClosed(std::span<const NODETYPE> types, int node);

namespace VekCrv {

/// The length of the piece that `types` begins with, where pieces are letters: its nodes that carry the letter mark,
/// then the unmarked ones after them, up to the next mark. A path without marks is one piece, holes and all.
VEKPLATFORM_API size_t LetterPieceLength(std::span<const NODETYPE> types);

/// The end of the segment that starts at `node`; -1 when none starts there.
VEKPLATFORM_API int SegmentFirstNodeToSegmentLastNode(std::span<const NODETYPE> types, int node);

/// The segment that ends at `node`; nothing for a start node, a control point or an index outside the path.
VEKPLATFORM_API std::optional<vek::Segment> SegmentEndingAt(vek::PathView path, int node);

/// Copies `path` with every open subpath closed, by a line unless its ends meet, and answers the new count.
/// The outputs need room for `path.size() + CRV_HowManyOpenSubpaths(path.types)` entries and must not overlap it.
VEKPLATFORM_API int CloseOpenSubpaths(vek::PathView path, tagPOINT* outPoints, NODETYPE* outTypes);

/// Turns each subpath round, in its place. Flags stay with their points and the kinds move, so the result is valid.
VEKPLATFORM_API void Reverse(vek::PathSpan path);

/// Whether the path begins with a start node and has control points in pairs before curve ends, and only there.
VEKPLATFORM_API bool IsValidCurve(std::span<const NODETYPE> types);

/// Makes the kinds valid, by reading them as `vek::Segments` does. Answers whether anything changed.
VEKPLATFORM_API bool FixNodeTypes(std::span<NODETYPE> types);

}  // namespace VekCrv
