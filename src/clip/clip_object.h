// Clipping for the engine's own use: of outlines, and of many objects by one prepared shape.
#pragma once

#include "vekgfx/clip/clip_object.h"

/// `CLPClipObject`, but with `outlineFlag` closed subpaths too are clipped as lines, and come out open.
int CLPClipObjectEx(const tagPOINT* points, const NODETYPE* nodeTypes, int count, const CLPClipShape* shape,
                    CLPResultCallback callback, void* user1, int outlineFlag, void* user2);

/// Turns a path, band or rectangle into a prepared shape, which borrows nothing and which clipping never changes.
/// Answers 1, also for a shape that is prepared already; 0 leaves the shape as it was.
int CLPPrepareClip(CLPClipShape* shape);

/// Frees the operand of a prepared shape. A shape of any kind becomes one of kind `None`.
void CLPReleaseClip(CLPClipShape* shape);

/// 1 when `shape` is prepared, is a single rectangle along the axes, and holds `rect`, edges included.
int CLPClipContainsRect(const CLPClipShape* shape, const tagRECT* rect);
