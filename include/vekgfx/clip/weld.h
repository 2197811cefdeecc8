// Boolean operations on the objects of one pair of arrays.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

// Operation codes. Any other code leaves nothing, unless the operands are identical.
inline constexpr uint32_t kClipUnion = 0;
inline constexpr uint32_t kClipIntersection = 1;
inline constexpr uint32_t kClipDifference = 2;         ///< A - B. Open subpaths of B cut A like a knife.
inline constexpr uint32_t kClipReverseDifference = 3;  ///< B - A.
inline constexpr uint32_t kClipSplitThree = 5;         ///< A and B, then A - B, then B - A, as three objects.
inline constexpr uint32_t kClipFirstTrim = 6;          ///< This and the next two are other codes for A - B.
inline constexpr uint32_t kClipTrim = 7;
inline constexpr uint32_t kClipLastTrim = 8;
/// A weld ignores this bit of its code.
inline constexpr uint32_t kClipIgnoredFlag = 0x8000;

/// How finely cubics are followed in the search for crossings. Without settings their size decides, up to 64 lines.
struct CLP6FlattenSettings {
    uint8_t enabled = 0;
    int32_t tolerance = 0;  ///< The greatest distance between a curve and its lines.
};

/// Combines the first two objects by `op`, then the result with each further one. Each object is an even-odd area,
/// but a single one is resolved against itself, into the outline of what it covers by the non-zero rule.
/// A difference ignores further objects when a start node of the second lacks the closed flag.
///
/// `starts` holds the first node of each object, then `count`. Only `kClipSplitThree` writes to it: the bounds of its
/// three parts, for which it needs four entries. The result arrays are those of `CLPCreateResultPointsAndNodeTypes`,
/// or null with a capacity of 0; they and `capacity` grow as needed. `status` and `settings` may be null.
///
/// Answers 1, with status 1, when the result has points. Otherwise the status and the result count are 0, and so is
/// the answer, unless it was an open second object that left nothing.
VEKGFX_API int CLPWeld2(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int* starts, uint32_t op,
                        tagPOINT** resultPoints, NODETYPE** resultTypes, int* resultCount, uint32_t* status,
                        int* capacity, const CLP6FlattenSettings* settings);
