// Outlines and arrowheads for tests, a device that keeps what is stroked on it, and Clipper as the judge of strokes.
#pragma once

#include <array>
#include <vector>

#include "support/path_oracle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/outline/device.h"
#include "vekplatform/memory/block.h"

namespace support {

TOV_OUTLINE PlainPen(int32_t width, LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter);
TOV_OUTLINE RoundPen(int32_t width);
TOV_OUTLINE Dashed(TOV_OUTLINE outline, const std::vector<uint32_t>& lengths,
                   TOV_DASH_ADJUST adjust = TOV_DASH_ADJUST::None);

/// Each node is a distance and the two side widths.
TOV_OUTLINE Varied(TOV_OUTLINE outline, std::initializer_list<std::array<double, 3>> nodes);

/// A TOV_ARROWHEAD block.
vek::OwnedBlock MakeArrowhead(vek::PathView shape, int32_t shortenLength);

/// A lopsided triangle with its tip on the origin. In stroke widths its other corners are (-4, 2) and (-4, -1), and it
/// pulls the line back by 3.
vek::OwnedBlock LopsidedArrowhead();

/// One drawing call. The node types of polygons and polylines are line ends after a start.
struct DeviceCall {
    enum class Kind { Line, Polygon, CurveLine, CurveFill } kind;
    VekCrv::Polycurve path;
    bool winding = true;
};

struct StrokeDevice : DEVICE {
    /// Has all drawing callbacks, `PolyCurveFill` only with `fillsCurves`. With a pixel size it converts coordinates.
    explicit StrokeDevice(bool fillsCurves, double pixelSize = 0);
    StrokeDevice(const StrokeDevice&) = delete;

    /// TOVRenderOutline with the full pen and arrowheads.
    int Render(vek::PathView path, const TOV_OUTLINE& outline, bool thin = false);

    /// All that has been filled, each call by its own rule.
    ClipperLib::Paths Ink() const;

    std::vector<DeviceCall> calls;
    double pixel;
    int answer = 1;
};

/// The stroke of `path` with round caps and joins.
ClipperLib::Paths OracleStroke(vek::PathView path, double width);

/// Whether what only one of the two areas covers is nowhere thicker than `slack`.
bool AgreeWithin(const ClipperLib::Paths& a, const ClipperLib::Paths& b, double slack);

bool Covers(const ClipperLib::Paths& area, tagPOINT point);

}  // namespace support
