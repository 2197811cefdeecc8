// The choice between a thick stroke and a line of one pixel, and the drawing of such lines.
#include <algorithm>

#include "render/outline/arrow/arrowhead.h"
#include "render/outline/dash/dasher.h"
#include "render/outline/stroke.h"
#include "vekgfx/outline/port_outline.h"
#include "vekgfx/outline/render.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;
using namespace VekGfx::stroke;

namespace {

/// In pen widths; twice that for an outside stroke.
constexpr int64_t kClipMargin = 2;

/// The line under them is not shortened.
void DrawThinArrowheads(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, const StrokeOptions& options) {
    if (!options.drawArrowheads || !outline.HasArrowheads())
        return;
    const Pen pen(outline, options.fullPen);
    Piece piece;
    const ArrowTarget target{device, piece, options.curveLevel, true};
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        if (!subpath.hasSegments() || subpath.closed())
            continue;
        for (const TOV_ARROWEND end : {kArrowAtStart, kArrowAtEnd})
            TOVRenderArrowhead(target, outline, pen, ArrowSite::Of(subpath, end));
    }
}

void DrawThinDashes(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, const StrokeOptions& options) {
    const Pen pen(outline, options.fullPen);
    const int32_t unit = COUTL_GetDotLength(outline);
    Dasher dasher(device, outline, path, pen, options.curveLevel, unit != 0 ? unit : kHairlineWidth,
                  kMostThinDashLengths);
    Piece line;
    const Dasher::Sink draw = [&](const DashStretch& stretch) {
        // A long path of fine dashes is mostly out of sight, and each dash is a call of its own.
        if (device.clipRect && !Touches(stretch, *device.clipRect))
            return;
        line.Set({stretch.from});
        line.Add(stretch.Corners());
        line.Add(stretch.to);
        device.PolyLine(&device, line.points().data(), static_cast<int>(line.size()));
    };
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        dasher.BeginSubpath(subpath);
        for (const vek::Segment& segment : subpath.segments())
            dasher.Walk(segment, draw);
    }
}

/// A pattern that is coarse against the width keeps its dashes even when the gaps are said to vanish.
/// A dash unit decides alone: a pattern of zero lengths in a coarse unit goes to the dasher, which draws it solid.
bool ShowsThinDashes(const TOV_OUTLINE& outline, bool gapsVanish) {
    if (!outline.IsDotDashLine() || outline.dashes.count == 0 || outline.dashes.count > TOV_DOTDASHSPEC::kMaxLengths)
        return false;
    if (outline.dashUnit != 0)
        return int64_t{outline.dashUnit} > outline.width;
    if (!HasDashPattern(outline))
        return false;
    const uint32_t first = *std::ranges::find_if(outline.dashes.lengths, [](uint32_t length) { return length != 0; });
    return !gapsVanish || static_cast<int32_t>(first) > outline.width;
}

void DrawThin(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, const StrokeOptions& options,
              bool dashed) {
    if (dashed)
        TOVDrawThinDashedLine(device, outline, path, options);
    else
        TOVDrawThinLine(device, outline, path, options);
}

}  // namespace

void VekGfx::EnlargeClipRect(DEVICE& device, const TOV_OUTLINE& outline) {
    if (!device.clipRect)
        return;
    const int64_t widths = outline.strokePosition == StrokePosition::Outside ? 2 * kClipMargin : kClipMargin;
    const int64_t margin = widths * outline.GetWidth(true);
    *device.clipRect = TamMath::Inflated(*device.clipRect, margin, margin);
}

void TOVDrawThinLine(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, const StrokeOptions& options) {
    if (device.PolyCurveLine)
        device.PolyCurveLine(&device, path.points.data(), path.types.data(), static_cast<int>(path.size()));
    DrawThinArrowheads(device, outline, path, options);
}

void TOVDrawThinDashedLine(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                           const StrokeOptions& options) {
    if (device.PolyLine)
        DrawThinDashes(device, outline, path, options);
    DrawThinArrowheads(device, outline, path, options);
}

bool TOVRenderStrokeWithNib(IUDI* port, DEVICE& device, vek::PathView path, const TOV_OUTLINE& outline,
                            StrokeOptions options, Thinness thinness) {
    EnlargeClipRect(device, outline);
    options.dashed = HasDashPattern(outline);
    options.arrowheadsOnly = false;
    if (thinness.thin)
        DrawThin(device, outline, path, options, ShowsThinDashes(outline, thinness.gapsVanish));
    else
        TOVStrokeOutline(port, device, outline, path, options);
    return true;
}

bool TOVRenderStrokeWithNibEx(IUDI* port, DEVICE& device, vek::PathView path, const TOV_OUTLINE& outline,
                              StrokeOptions options, Thinness thinness) {
    EnlargeClipRect(device, outline);
    options.dashed = TOVIsOutlineDashed(&outline);
    if (thinness.thin && !options.arrowheadsOnly)
        DrawThin(device, outline, path, options, options.dashed && !thinness.gapsVanish);
    else
        TOVStrokeOutlineEx(port, device, outline, path, options);
    return true;
}
