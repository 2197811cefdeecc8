// Lays the threads of a wide line out across its band, and draws them.
#include "render/outline/wideline/wideline.h"

#include <algorithm>
#include <array>

#include "port/brackets.h"
#include "port/queries.h"
#include "render/outline/piece/point_math.h"
#include "render/outline/wideline/thread_stroker.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekgfx/outline/render.h"
#include "vekplatform/math/device_rect.h"

using namespace VekGfx;
using namespace VekGfx::stroke;
using namespace VekGfx::wideline;
using vek::PathView;
using VekCrv::Polycurve;

namespace {

/// An entry's cap or join code above this means that of the outline.
constexpr uint8_t kLastOwnCode = 2;

/// Threads are built with y pointing down.
void Mirror(std::span<tagPOINT> points) {
    // The sign is changed in 64 bits, because the lowest 32-bit value has no 32-bit opposite.
    // Mirroring twice gives the points back, and TOVRenderWidelineThreads relies on this to return
    // the threads to the path's own coordinates.
    for (tagPOINT& point : points)
        point.y = vek::Saturate(-int64_t{point.y});
}

ThreadCap CapOf(const TOV_VARO_WIDELINE_ENTRY& entry, LineCap cap) {
    // Codes 0, 1 and 2 are cast straight to Round, Butt and Square, so these enumerators must keep
    // their values. InnerSquare, which is 3, cannot come from an entry: like higher codes it falls
    // through to the outline's cap.
    if (const auto code = static_cast<uint8_t>(entry.capCode); code <= kLastOwnCode)
        return static_cast<ThreadCap>(code);
    return cap == LineCap::Butt ? ThreadCap::Butt : cap == LineCap::Square ? ThreadCap::Square : ThreadCap::Round;
}

ThreadJoin JoinOf(const TOV_VARO_WIDELINE_ENTRY& entry, LineJoin join) {
    // The same limit fits here because ThreadJoin ends at Miter, which is 2. A code of 255, say,
    // takes the outline's join.
    if (const auto code = static_cast<uint8_t>(entry.joinCode); code <= kLastOwnCode)
        return static_cast<ThreadJoin>(code);
    return join == LineJoin::Miter   ? ThreadJoin::Miter
           : join == LineJoin::Bevel ? ThreadJoin::Bevel
                                     : ThreadJoin::Round;
}

bool OutlinesBand(const TOV_VARO_WIDELINE_ENTRY& entry) {
    return entry.style && (entry.style->hollow != 0 || entry.style->bar != 0);
}

// The answer is used twice: it lets a single entry through in AddThreads, and makes ThreadOutline
// choose butt caps and bevel joins.
bool StartsWithFigure(const TOV_VARO_WIDELINE& wideline) {
    return wideline.IsCyclical() || wideline.IsHollow() || wideline.IsBar();
}

/// Where a thread lies in the band.
struct Strip {
    // Signed, from the path to the thread's middle: StripOf measures from the band's edge and
    // takes off half the band, so 0 is the centre line.
    int32_t offset;
    int32_t halfWidth;
    int32_t halfSwing;
};

Strip StripOf(const TOV_VARO_WIDELINE_ENTRY& entry, int32_t half, int32_t grid) {
    const int32_t whole = vek::Saturate(2 * int64_t{half});
    const int32_t halfWidth = std::max(MulDiv(half, entry.span, grid), 1);
    // With half = 500 and grid = 5, an entry at position 1 with span 1 has a half width of 100 and
    // its middle at 200 + 100 = 300 from the edge, which makes the offset -200.
    int64_t fromEdge = int64_t{MulDiv(entry.position, whole, grid)} + halfWidth;
    // A mere line lies on a grid line, so that the outer ones make the band's edges.
    if (grid > 1 && !entry.cyclical && !OutlinesBand(entry)) {
        const int64_t line = int64_t{entry.position} + (entry.span > 1 && entry.position > 0 ? entry.span - 1 : 0);
        fromEdge = MulDiv(vek::Saturate(line), whole, grid - 1);
    }
    return {vek::Saturate(fromEdge - half), halfWidth,
            std::max(MulDiv(halfWidth, 1, vek::Saturate(entry.widthDivisor)), 1)};
}

bool AddThreads(const ThreadPath& path, const TOV_OUTLINE& outline, Polycurve& out) {
    const TOV_VARO_WIDELINE& wideline = *outline.GetVaroWideline();
    const int32_t patternWidth = TOVGetPenWidth(outline, false);
    std::span<const TOV_VARO_WIDELINE_ENTRY> entries = wideline.entries;
    // A single entry without a figure, or a band under two units, has nothing to lay out: the path
    // itself becomes the one thread.
    if ((entries.size() < 2 && !StartsWithFigure(wideline)) || patternWidth < 2) {
        AppendThread(out, path.points, path.closed);
        return true;
    }
    const int32_t half = MulDiv(patternWidth, 1, 2);
    const int32_t grid = vek::Saturate(wideline.gridPositions);
    // The grid is used when one step of it comes to at least a unit. With half = 5 and grid = 30 a
    // step is 10 / 30, which gives 0, so just the first entry is drawn, on the centre line and as
    // wide as the band.
    const bool spread = (entries.size() > 1 || grid > 1) && MulDiv(half, 2, grid) >= 1;
    for (const TOV_VARO_WIDELINE_ENTRY& entry : spread ? entries : entries.first(1)) {
        const Strip strip = spread ? StripOf(entry, half, grid) : Strip{0, half, half};
        // Each entry works on its own copy, since the offset changes the points and Render takes
        // them away.
        ThreadPath thread = path;
        if (strip.offset != 0)
            OffsetThreadPolyline(thread, strip.offset);
        if (entry.cyclical) {
            // Swings take the whole width, hence the doubling. On failure `out` may already hold
            // threads of earlier entries; the caller then returns without drawing them.
            if (!BuildCyclicalThread(thread, *entry.cyclical, vek::Saturate(2 * int64_t{strip.halfSwing}), out))
                return false;
            continue;
        }
        // The last value is half of the whole band, not of this thread, because dash lengths are
        // measured by the pattern width.
        ThreadStyle style{OutlinesBand(entry), CapOf(entry, outline.cap), JoinOf(entry, outline.join), strip.halfWidth,
                          half};
        if (entry.style)
            style.dashLengths = entry.style->lengths;
        CWideline(style, out).Render(std::move(thread));
    }
    return true;
}

// The outline must have a wide line, which is dereferenced untested. The result is built afresh
// and not copied, so that the wide line is not carried into the stroking of its own threads.
TOV_OUTLINE ThreadOutline(const TOV_OUTLINE& outline) {
    const TOV_VARO_WIDELINE& wideline = *outline.GetVaroWideline();
    TOV_OUTLINE thread(outline.color, wideline.GetThreadWidth(outline));
    thread.screen = outline.screen;
    thread.cap = StartsWithFigure(wideline) ? LineCap::Butt : outline.cap;
    thread.join = StartsWithFigure(wideline) ? LineJoin::Bevel : outline.join;
    return thread;
}

/// A round pen as wide as the band with its outer threads.
TOV_OUTLINE AsPlain(const TOV_OUTLINE& outline) {
    // What is not set below stays as in the outline, arrowheads and variable width included;
    // TOVRenderWidelineForBBox deals with those itself.
    TOV_OUTLINE plain = outline;
    plain.type = kOutlineSolid;
    plain.width = outline.GetWidth(false);
    plain.penMatrix = MATRIX();
    plain.stretch = TOV_OUTLINE::kRoundNib;
    plain.nibAngle = 0;
    return plain;
}

bool StrokeOnDevice(DEVICE& device, const TOV_OUTLINE& outline, PathView path, int curveLevel, bool withFigures) {
    return TOVRenderOutline(&device, path.types.data(), path.points.data(), static_cast<uint32_t>(path.size()),
                            &outline, curveLevel, /*fullPen=*/withFigures, /*thinLine=*/0,
                            /*drawArrowheads=*/withFigures, /*solidThinDashes=*/0, /*plainStroke=*/0,
                            /*asFilledShape=*/0) != 0;
}

bool Draw(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, const TOV_LENS* lens, PathView path, int curveLevel) {
    if (!port)
        return StrokeOnDevice(device, outline, path, curveLevel, false);
    const TOV_FILL noFill;
    DISPATTRIB bundle(&noFill, &outline, lens);
    tagRECT box = VekCrv::GetLooseBBox(path.points);
    return Send(*port, UDI_POLYCURVE(&bundle, path, &box, &box)) == UDIRC_OK;
}

/// The step in document units from the device's origin to `corner`.
TamMath::Vector2d LogicalStep(DEVICE& device, tagPOINT corner) {
    // Both corners are converted and then subtracted, so a shift in the device's mapping cancels
    // out. Without a conversion function the pixels count as document units.
    std::array<tagPOINT, 2> corners{{{0, 0}, corner}};
    if (device.DevToLogPoints)
        device.DevToLogPoints(&device, corners.data(), corners.data(), static_cast<int>(corners.size()));
    return TamMath::ToVector(corners[1] - corners[0]);
}

/// The extents in document units of a square of device pixels.
TamMath::Vector2d LogicalExtents(DEVICE& device, int32_t pixels) {
    const TamMath::Vector2d diagonal = LogicalStep(device, {pixels, pixels});
    // A mapping that flips an axis gives a negative step: (500, -500) becomes (500, 500).
    return {std::abs(diagonal.x), std::abs(diagonal.y)};
}

}  // namespace

bool TOVRenderWidelineThreads(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, const TOV_LENS* lens,
                              PathView path, int curveLevel) {
    if (!outline.GetVaroWideline())
        return false;
    // Tested after the wide line, so an outline without one is refused even for an empty path.
    if (path.size() < 2)
        return true;
    const TamMath::Vector2d hairline = LogicalExtents(device, device.hairlinePixels);
    if (outline.GetWidth(true) <= std::min(hairline.x, hairline.y))
        return Draw(port, device, AsPlain(outline), lens, path, curveLevel);

    // Curves are followed to within one device pixel, however the device is turned.
    const double pixel = TamMath::Length(LogicalStep(device, {0, 1}));
    const int maxLines = port ? DEVICE::kFineCurvePoints : std::min(device.maxCurvePoints, DEVICE::kFineCurvePoints);
    // The tolerance is passed squared: a pixel of 25 units gives 625.
    Polycurve polylines = Polycurve(path).GetPolyline(false, maxLines, pixel * pixel);
    Mirror(polylines.points());
    Polycurve threads;
    for (const vek::Subpath& polyline : vek::Subpaths(polylines)) {
        if (!polyline.hasSegments())
            continue;
        ThreadPath thread{{polyline.points.begin(), polyline.points.end()}, polyline.closed()};
        // The first point is repeated at the end, so that the closing segment is there like the
        // others.
        if (thread.closed && thread.points.back() != thread.points.front())
            thread.points.push_back(polyline.points.front());
        if (!AddThreads(thread, outline, threads))
            return false;
    }
    Mirror(threads.points());
    // The threads of all subpaths go out in one drawing, after the last has been built, so a
    // failure above leaves nothing half drawn. Having no threads counts as success.
    return threads.empty() || Draw(port, device, ThreadOutline(outline), lens, threads, curveLevel);
}

bool TOVRenderWidelineOutline(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, const TOV_LENS* lens,
                              PathView path, StrokeOptions options, bool asPolygons) {
    if (!TOVRenderWidelineThreads(port, device, outline, lens, path, options.curveLevel))
        return false;
    if (!options.drawArrowheads)
        return true;
    std::optional<ScopedFillMode> fillMode;
    // The optional is declared outside the condition so that the mode lasts until the arrowheads
    // are stroked.
    if (port)
        fillMode.emplace(*port, kFillModeWinding);
    options.dashed = false;
    options.arrowheadsOnly = true;
    return (asPolygons ? TOVStrokeOutline : TOVStrokeOutlineEx)(port, device, outline, path, options);
}

bool TOVRenderWidelineForBBox(DEVICE& device, const TOV_OUTLINE& outline, PathView path) {
    if (path.size() < 2)
        return true;
    // Threads are mitred at all but the sharpest corners, and run on under the arrowheads.
    TOV_OUTLINE plain = AsPlain(outline);
    plain.join = LineJoin::Miter;
    plain.miterAngle = TOV_OUTLINE::kMetricMiterAngle;
    plain.variableWidth.Clear();
    const bool stroked = StrokeOnDevice(device, plain, path, 1, true);
    // Without arrowheads the first stroke covers the band to its ends. With them a second one is
    // needed, with the arrowheads taken off and the outline's own mitre limit.
    if (!stroked || !plain.HasArrowheads())
        return stroked;
    plain.SetMiterLimit(outline.miterAngle);
    plain.startArrowhead = plain.endArrowhead = nullptr;
    return StrokeOnDevice(device, plain, path, 1, true);
}
