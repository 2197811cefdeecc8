// Long paths in pieces, for consumers that take only so many nodes at a time.
#pragma once

#include "vekgfx/clip/clip_object.h"

struct TOV_OUTLINE;

/// Hands a filled path to `callback` in closed pieces of at most `maxCount` nodes that together cover its area.
/// A path within the limit goes as it is. Of a longer one that has no closed subpath nothing is left, and an empty
/// piece is handed on with a count of 0.
/// Answers 0 when the callback does, when no piece gets small enough, and for a path that is malformed, has more than
/// 32768 nodes or crosses a cut more than 1024 times. Pieces that were delivered before stay delivered.
VEKGFX_API int CLPBreakUpFill(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int maxCount,
                              CLPResultCallback callback, void* user1, void* user2);

/// Hands each subpath to `callback` in runs of at most `maxCount` nodes. For a plain solid `outline`, or none, each
/// run repeats the segment before it where there is room, so that stroking the runs draws every join.
/// Answers 0 when the callback does, when a segment alone is over the limit, and for a malformed path.
VEKGFX_API int CLPBreakUpOutline(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int maxCount,
                                 const TOV_OUTLINE* outline, CLPResultCallback callback, void* user1, void* user2);
