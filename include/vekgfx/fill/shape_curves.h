// Rectangles and ellipses as poly-curves, and small routines on the arrays of a path.
// Lengths are document units, angles millionths of a degree.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

class IUDI;
struct DISPATTRIB;
struct HMEM__;
struct TOV_ARROWHEAD;

/// The most nodes that a rectangle, an arc or ellipse, and a pie of up to one turn take.
inline constexpr int32_t kMaxRectangleNodes = 17;
inline constexpr int32_t kMaxArcNodes = 16;
inline constexpr int32_t kMaxPieNodes = 18;

/// Writes the closed path, turned counter-clockwise about its centre: 5 nodes, or 17 with a radius above 0.
/// Answers their number, or 0 when `capacity` is too small.
VEKGFX_API int32_t UUTL_CreateRectangle(int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t radius,
                                        int32_t rotation, int32_t capacity, tagPOINT* points, NODETYPE* types);

/// Writes the arc from `startAngle` counter-clockwise to `endAngle`, in cubics of at most a quarter turn; equal angles
/// give the whole ellipse. `rotation` turns it clockwise. The unnamed arguments are not read.
/// Answers the number of nodes, or 0 when `capacity` is too small.
VEKGFX_API int32_t UUTL_CreateEllipse(int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t, int32_t,
                                      int32_t startAngle, int32_t endAngle, int32_t, int32_t pie, int32_t rotation,
                                      int32_t capacity, tagPOINT* points, NODETYPE* types);

/// Send the shape to `port` as a poly-curve and give its answer; `UDIRC_NOMEMORY` when the curve cannot be built.
VEKGFX_API UDI_RC CBEZ_RenderRectangle(IUDI* port, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width,
                                       int32_t height, int32_t radius, int32_t rotation, tagRECT* box, tagRECT* box2);
VEKGFX_API UDI_RC CBEZ_RenderEllipse(IUDI* port, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width,
                                     int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie,
                                     int32_t rotation, tagRECT* box, tagRECT* box2);

/// A new, unlocked `TOV_ARROWHEAD` block for `count` nodes. Null when there is no room, or its head cannot hold
/// that count.
VEKGFX_API HMEM__* UUTL_AllocCurveBlock(uint32_t count);

/// Where the points of an arrowhead belong, counted from its node count; 0 for null.
VEKGFX_API int32_t TOVArrowGetPointOffset(const TOV_ARROWHEAD* arrowhead);

/// Copies a path, closing with a line each subpath whose start has the joint mark and is neither closed nor the start
/// of a letter. The outputs need room for one more node for each of them. Answers the new count.
VEKGFX_API uint32_t CloseFlaggedOpenSubpaths(uint32_t count, const tagPOINT* points, const NODETYPE* types,
                                             tagPOINT* outPoints, NODETYPE* outTypes);

struct UDI_ELLIPSE;
struct UDI_RECTANGLE;

namespace VekGfx {

/// `CBEZ_RenderRectangle` and `CBEZ_RenderEllipse` of a payload.
VEKGFX_API UDI_RC SendAsPolyCurve(IUDI& port, const UDI_RECTANGLE& rectangle);
VEKGFX_API UDI_RC SendAsPolyCurve(IUDI& port, const UDI_ELLIPSE& ellipse);

}  // namespace VekGfx
