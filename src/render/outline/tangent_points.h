// The neighbours that give a node its tangents: the nearest points of its subpath that do not coincide with it.
// `node` is an index into `path`. `closingPoint` is the neighbour on the far side of a closed subpath's seam.
#pragma once

#include <cstddef>

#include "vekplatform/curve/path_view.h"

/// The last point that differs from the end of the subpath of `node`, or else that subpath's start. It serves the seam
/// of a closed subpath, so the path's very first point is not looked at. For the path's last node it is that node.
tagPOINT TOVFindPointBeforeEnd(vek::PathView path, size_t node);

/// The first later point that differs. Without one, `closingPoint` in a closed subpath, and else the node's own point.
tagPOINT TOVFindNextDistinctPoint(vek::PathView path, size_t node, tagPOINT closingPoint);

/// The same backwards. The search begins before `node`, so for the start of a later subpath it runs through the
/// subpath before; for the path's first node the answer is that node.
tagPOINT TOVFindPrevDistinctPoint(vek::PathView path, size_t node, tagPOINT closingPoint);
