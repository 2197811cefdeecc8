// Technical wide lines: a band of threads, which are gathered into one path and stroked with a thin plain outline.
// All of it throws for want of memory.
#pragma once

#include "render/outline/stroke.h"

struct TOV_LENS;

/// Draws the threads as a message to `port`, with `lens`, or without a port on `device`. A band no wider than a
/// hairline is drawn as one plain line. False when the outline is no wide line of the kind that is drawn, when a thread
/// cannot be built, and when the drawing fails.
bool TOVRenderWidelineThreads(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, const TOV_LENS* lens,
                              vek::PathView path, int curveLevel);

/// The threads and then the arrowheads: with `asPolygons` by TOVStrokeOutline, and else by TOVStrokeOutlineEx.
bool TOVRenderWidelineOutline(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, const TOV_LENS* lens,
                              vek::PathView path, VekGfx::StrokeOptions options, bool asPolygons);

/// Strokes all that the threads and arrowheads can cover.
bool TOVRenderWidelineForBBox(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path);
