// Welding the subpaths of one path with each other.
#pragma once

#include <cstdint>
#include <vector>

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

/// The usual room of the arrays that a weld of fixed size writes to.
inline constexpr int kWeldCapacity = 13000;

/// Cuts every subpath into loops that do not cross themselves, merges closed loops that overlap into the outline of
/// what they cover, and appends the result. Loops shorter than 10 units are dropped, and so are, when there is more
/// than one subpath, closed ones of less than 1000000 square units. A loop that meets no other stays as it is.
///
/// `dropTwists` removes the loops that run against their subpath, whose sense is the sign of its entry in `areas`
/// (one for each subpath) or, when that is null, of the area that it encloses along its curves. Without `keepWinding`
/// the loops of a merge are first turned counter-clockwise, holes too. `changed`, which may be null, tells whether
/// anything was cut or merged. Answers 0, with nothing appended, for a malformed path and for an outline of 32768 nodes
/// or more.
VEKGFX_API int CLPContourWeld(const tagPOINT* points, const NODETYPE* nodeTypes, int count,
                              std::vector<tagPOINT>* outPoints, std::vector<NODETYPE>* outTypes, uint32_t dropTwists,
                              uint32_t keepWinding, const double* areas, uint32_t* changed);

/// The same into arrays with room for `capacity` nodes. A result that does not fit fails; a failure writes nothing.
VEKGFX_API int CLPOldWeld(const tagPOINT* points, const NODETYPE* nodeTypes, int count, tagPOINT* outPoints,
                          NODETYPE* outTypes, int* outCount, uint32_t dropTwists, uint32_t keepWinding,
                          uint32_t* changed, int capacity = kWeldCapacity);
