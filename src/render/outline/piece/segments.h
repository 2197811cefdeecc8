// Single segments as the stroke builders need them: flattened for a device, cut to a rectangle, or with their side.
#pragma once

#include <array>
#include <span>

#include "render/outline/piece/pen.h"
#include "render/outline/segment_clip.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/outline/device.h"
#include "vekplatform/curve/path_view.h"

namespace VekGfx::stroke {

/// Stands in for the direction of a segment without length.
inline constexpr tagPOINT kDefaultDirection{256, 0};

/// Room for any flattened cubic.
using CurvePoints = std::array<tagPOINT, DEVICE::kFineCurvePoints + 1>;

/// The directions in which a segment sets out and arrives. Zero only when all its points coincide.
tagPOINT StartDirection(const vek::Segment& segment);
tagPOINT EndDirection(const vek::Segment& segment);

/// The points of a line, or those of a flattened cubic, which are then kept in `storage`.
std::span<const tagPOINT> PolylineOf(DEVICE& device, const vek::Segment& segment, int curveLevel, CurvePoints& storage);

}  // namespace VekGfx::stroke

/// Cuts the cubic of four points into lines that stay within a device pixel, but into no more than the device and
/// `curveLevel` allow. Answers the number of lines, and writes one point more.
int TOVFlattenBezier(DEVICE& device, const tagPOINT* curve, std::span<tagPOINT> out, int curveLevel);

/// Whether an inside or outside stroke of `path` lies along the pen offset of the direction from `from` to `point`,
/// both on the path, and not against it. False for a centred stroke. `point` should not be a corner.
bool TOVIsOnStrokeSide(tagPOINT point, tagPOINT from, const VekGfx::stroke::Pen& pen, StrokePosition position,
                       vek::PathView path);

/// The parameters at which the endless line through two points enters and leaves `rect`; false when it does not.
bool IntersectSegmentWithRect(tagPOINT p0, tagPOINT p1, const tagRECT& rect, double& enter, double& leave);
