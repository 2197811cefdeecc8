// The pieces that only variable widths have: the band between two edges, and the wedge between two bands.
#pragma once

#include <functional>

#include "render/outline/dash/dasher.h"
#include "render/outline/piece/figures.h"
#include "render/outline/variable/width_profile.h"

namespace VekGfx::stroke {

/// A place on the path.
struct Station {
    tagPOINT point{};
    tagPOINT direction{};
    double distance = 0;
};

/// The places at which a straight stretch is measured across: its ends, and more where its widths are eased.
std::vector<Station> SampleLine(const VariableSegmentWidths& widths, uint32_t penWidth, Station from, Station to);

/// The same for a stretch of a cubic.
std::vector<Station> SampleCurve(const VariableSegmentWidths& widths, const vek::Segment& segment,
                                 const DashStretch& stretch);

/// Puts the band over `stations` into `out` and calls `send`; several times where it bends more tightly than it is
/// wide. `straight` says that the stations lie on a line segment rather than a curve.
void BuildVariableBand(const VariableSegmentWidths& widths, const Pen& pen, uint32_t penWidth,
                       std::span<const Station> stations, bool straight, Piece& out, const std::function<void()>& send);

/// The triangle on the outer side of a corner. Nothing where the path goes straight on or back.
size_t CornerJoinPolygon(const Corner& corner, const Pen& pen, const VariableWidthContext& context, Piece& out);

}  // namespace VekGfx::stroke
