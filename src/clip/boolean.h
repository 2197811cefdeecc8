// Boolean operations on operands. The codes are those of vekgfx/clip/weld.h.
//
// Each operation appends to result arrays (see clip/result.h) and answers 1, also for an empty result, or 0, having
// appended nothing, for want of memory. The closed subpaths of an operand make one even-odd area, and so do those of
// a result. Open subpaths are lines, of which the stretches inside or outside the other operand are kept; a stretch
// on its boundary is inside. With `includeOpen`, lines also take the other operand's open subpaths for areas.
#pragma once

#include "clip/operand.h"

/// Appends a `op` b; identical operands need no search for crossings. The operands are consumed: load them afresh
/// for another combination. `starts` gets the four bounds of the parts of `kClipSplitThree`, and may be null for every
/// other code.
int CLP6CombinePaths(CLP6Path* a, CLP6Path* b, uint32_t op, tagPOINT** points, NODETYPE** nodeTypes, int* count,
                     int* starts, int* capacity, int includeOpen);

/// The same without the test for identical operands, and not for `kClipSplitThree`.
int CLP6BooleanOp(CLP6Path* a, CLP6Path* b, uint32_t op, tagPOINT** points, NODETYPE** nodeTypes, int* count,
                  int* capacity, int includeOpen);

/// Appends the outline of what the closed subpaths cover by the non-zero rule, and the open ones as they are.
/// The operand is consumed.
int CLP6SelfUnion(CLP6Path* path, tagPOINT** points, NODETYPE** nodeTypes, int* count, int* capacity);

/// `CLPWeld2`, except that `status` is required and closing nodes may keep a joint flag. The result replaces what the
/// arrays held. A union of many objects is made at once, so prefer it to a loop over `CLP6CombinePaths`.
int CLP6WeldObjects(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int* starts, uint32_t op,
                    tagPOINT** resultPoints, NODETYPE** resultTypes, int* resultCount, uint32_t* status, int* capacity,
                    const CLP6FlattenSettings* settings);
