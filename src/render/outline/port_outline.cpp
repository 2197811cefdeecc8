// Outlines for ports that cannot stroke: the choice of a route by the outline and the kind of port, and the messages
// that go round each route.
#include "vekgfx/outline/port_outline.h"

#include <array>

#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "render/outline/outline_variants.h"
#include "render/outline/port_device.h"
#include "render/outline/wideline/wideline.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/outline/variable.h"
#include "vekplatform/curve/polycurve.h"

using namespace VekGfx;
using namespace VekGfx::stroke;
using vek::PathView;
using VekCrv::Polycurve;

namespace {

// Draws an outline on a port by the route that suits both. COUTL_OutlineShape wraps its outline in
// a bundle for COUTL_OutlineShapeEx, which copies the outline, deals with lone arrowheads and
// widelines, and leaves the rest to StrokeOnPort. That chooses between variable width, a centred
// stroke and a stroke on one side of closed subpaths. The routes build a PortDevice first, since
// its thinness decides how they go on. Brackets for outline, fill rule and clip are local objects,
// so they end in the reverse of the order in which they were opened.
ScopedOutline BracketOutline(IUDI& port, const TOV_OUTLINE& outline, bool thin) {
    return {port, {const_cast<TOV_OUTLINE*>(&outline), thin}, CloseIf::Always};
}

bool IsMetafile(const IUDI& port) {
    const UDIPORT_TYPE type = BackEndTypeOf(port);
    return type == UDIPORT_EMF || type == UDIPORT_WMFDISPLAY;
}

// On these kinds COUTL_StrokeByPosition ignores the side even for closed subpaths. Open subpaths
// are centred on every kind.
bool CentersAllStrokes(const IUDI& port) {
    const UDIPORT_TYPE type = BackEndTypeOf(port);
    return type == UDIPORT_DISPLAY || type == UDIPORT_WIREFRAME || type == UDIPORT_RIPWIREFRAME;
}

/// A recording in a format without adjusted dashes gets them as one welded shape.
bool EmulatesDashAdjust(IUDI& port, const TOV_OUTLINE& outline) {
    // The order of the tests matters: a chain without a top port reports kPortTypeNone, so
    // GetTopPort is dereferenced only once the recorder type has shown that there is one.
    return outline.IsDashAdjusted() && BackEndTypeOf(port) == UDIPORT_RECORDER && !CanDraw(*port.GetTopPort(), outline);
}

bool COUTL_StrokeAsShapes(IUDI& port, PathView path, const TOV_OUTLINE& outline, const StrokeOptions& options) {
    PortDevice device(port, outline);
    const ScopedOutline bracket = BracketOutline(port, outline, device.thinness().thin);
    // The pieces of a stroke overlap, and under the alternate rule a spot covered twice would
    // become a hole.
    const ScopedFillMode fillMode(port, kFillModeWinding);
    return TOVRenderStrokeWithNibEx(&port, device, path, outline, options, device.thinness());
}

/// A metafile stays small with one shape for a solid stroke.
bool COUTL_StrokeForMetafile(IUDI& port, PathView path, const TOV_OUTLINE& outline, int curveLevel) {
    PortDevice device(port, outline);
    const ScopedOutline bracket = BracketOutline(port, outline, device.thinness().thin);
    // Declared out here so that the winding rule, once set, still holds during the last call of
    // the method. A thin line leaves the port's rule alone.
    std::optional<ScopedFillMode> fillMode;
    if (!device.thinness().thin) {
        fillMode.emplace(port, kFillModeWinding);
        // The direct call reports a failed weld and gives false for an empty path, whereas
        // TOVRenderStrokeWithNib always answers true. Dashes and arrowheads need the latter.
        if (!outline.HasArrowheads() && !outline.IsDotDashLine())
            return !path.empty() && TOVStrokeOutline(&port, device, outline, path, {.curveLevel = curveLevel});
    }
    return TOVRenderStrokeWithNib(&port, device, path, outline, {.curveLevel = curveLevel}, device.thinness());
}

bool StrokeCentered(IUDI& port, PathView path, const TOV_OUTLINE& outline, int curveLevel) {
    return IsMetafile(port) ? COUTL_StrokeForMetafile(port, path, outline, curveLevel)
                            : COUTL_StrokeAsShapes(port, path, outline, {.curveLevel = curveLevel});
}

/// The port cuts away the wrong half of the doubled stroke itself.
bool StrokeInClipShape(IUDI& port, DEVICE& device, PathView path, const TOV_OUTLINE& outline, int curveLevel) {
    Polycurve area(path);
    area.CloseOpenSubpaths();
    // The port's own fill rule decides what counts as inside the path, so it must be read before
    // the winding rule for the stroke is set below.
    const UDI_CLIP_SHAPE shape{UDI_POLYCURVEDATA::Over(area), static_cast<uint16_t>(outline.strokePosition),
                               AskFillMode(port) == kFillModeWinding};
    ScopedClipShape clip(port, shape);
    if (!clip.pushed())
        return false;
    const ScopedFillMode fillMode(port, kFillModeWinding);
    // The stroke is made at twice its width: a width of 100 gives 200, of which the clip leaves
    // 100. Empty thinness forces a real stroke, since a thin line would have no half to cut away.
    const bool stroked =
        TOVRenderStrokeWithNibEx(&port, device, path, outline, {.curveLevel = curveLevel, .drawArrowheads = false}, {});
    // The clip has to end before the arrowheads are drawn, or it would cut them along the path
    // too. Their call cannot fail, so only the stroke's result is returned.
    clip.Close();
    TOVStrokeOutlineEx(&port, device, outline, path, {.curveLevel = curveLevel, .arrowheadsOnly = true});
    return stroked;
}

/// A line of one pixel has no sides, so it becomes a stroke as wide.
TOV_OUTLINE AsWideAsHairline(IUDI& port, TOV_OUTLINE outline, int32_t hairlinePixels) {
    // Converts a horizontal run of hairline pixels back to document units. With one pixel to 10
    // units, a hairline of 1 pixel gives a width of 10; taking the distance between both ends
    // cancels any shift of the origin.
    std::array<TamMath::Vector2d, 2> ends{{{0, 0}, {static_cast<double>(hairlinePixels), 0}}};
    port.DevToLog(ends.size(), ends.data(), ends.data());
    outline.width = vek::Round(TamMath::Distance(ends[0], ends[1]));
    return outline;
}

/// The path has only closed subpaths, unless the outline is centred and its adjusted dashes are emulated.
bool COUTL_StrokeByPosition(IUDI& port, PathView path, const TOV_OUTLINE& given, int curveLevel,
                            bool emulateDashAdjust) {
    if (CentersAllStrokes(port))
        return COUTL_StrokeAsShapes(port, path, Centered(given), {.curveLevel = curveLevel});

    PortDevice device(port, given);
    // The device goes on pointing at `given`, not at this widened copy, which differs from it only
    // in width.
    TOV_OUTLINE outline = device.thinness().thin ? AsWideAsHairline(port, given, device.hairlinePixels) : given;
    // Announced as not thin, because a hairline has just been given a width of its own.
    const ScopedOutline bracket = BracketOutline(port, outline, false);
    if (AskFlag(port, kReqTakesClipShapes))
        return StrokeInClipShape(port, device, path, outline, curveLevel);
    return TOVRenderOutlineByLetter(&port, device, path, outline, curveLevel, emulateDashAdjust);
}

bool COUTL_StrokeVariable(IUDI& port, PathView path, const TOV_OUTLINE& outline, int curveLevel) {
    PortDevice device(port, outline);
    // A thin line cannot show a changing width, so the profile is cleared from a copy and the
    // ordinary thin route draws it.
    if (device.thinness().thin) {
        TOV_OUTLINE plain = outline;
        plain.variableWidth.Clear();
        return TOVRenderStrokeWithNibEx(&port, device, path, plain, {.curveLevel = curveLevel}, device.thinness());
    }
    const DISPATTRIB bundle(nullptr, &outline);
    return TOVRenderVariableOutline(&port, &bundle, &device, path.types.data(), path.points.data(),
                                    static_cast<uint32_t>(path.size()), curveLevel, true, VarRenderType::ForPort);
}

bool StrokeOnPort(IUDI& port, PathView path, const TOV_OUTLINE& outline, int curveLevel) {
    // Tested first, so an outline of variable width is never split into open and closed subpaths
    // here.
    if (outline.HasVariableWidth())
        return COUTL_StrokeVariable(port, path, outline, curveLevel);
    const bool emulate = EmulatesDashAdjust(port, outline);
    if (!IsOneSided(outline) && !emulate)
        return StrokeCentered(port, path, outline, curveLevel);

    Polycurve closed(path);
    // Moves the open subpaths out and leaves `closed` with the rest, so it must run before
    // `closed` is tested or drawn. For an inside outline on a square and a loose line, the line is
    // stroked centred and the square on its inside.
    const Polycurve open = closed.ExtractOpenSubpaths();
    bool openDrawn = true;
    if (!open.empty()) {
        openDrawn = emulate ? COUTL_StrokeByPosition(port, open, Centered(outline), curveLevel, true)
                            : StrokeCentered(port, open, Centered(outline), curveLevel);
    }
    // Worked out before the results are combined, so the closed subpaths are drawn even if the
    // open ones failed. A part with no subpaths counts as drawn.
    const bool closedDrawn = closed.empty() || COUTL_StrokeByPosition(port, closed, outline, curveLevel, emulate);
    return openDrawn && closedDrawn;
}

}  // namespace

int COUTL_OutlineShapeEx(IUDI* port, const NODETYPE* types, const tagPOINT* points, uint32_t count,
                         const DISPATTRIB* bundle, int curveLevel, int arrowheadsOnly) {
    const TOV_OUTLINE* primary = SimpleOutlineOrNull(bundle);
    if (!port || !primary)
        return 0;
    const PathView path(points, types, count);
    return GuardedOr(0, [&] {
        // The ports on the way get to see the outline, and may write to it.
        TOV_OUTLINE outline = *primary;
        // Goes this way even for a metafile, because only TOVRenderStrokeWithNibEx heeds
        // `arrowheadsOnly`; the metafile route would draw the whole stroke.
        if (arrowheadsOnly)
            return COUTL_StrokeAsShapes(*port, path, outline, {.curveLevel = curveLevel, .arrowheadsOnly = true});
        // An outline marked as a wideline but without wideline data falls through and is stroked
        // like any other.
        if (outline.IsWideline() && outline.wideline) {
            PortDevice device(*port, outline);
            return TOVRenderWidelineOutline(port, device, outline, bundle->GetSimpleLens(), path,
                                            {.curveLevel = curveLevel}, IsMetafile(*port));
        }
        return StrokeOnPort(*port, path, outline, curveLevel);
    });
}

int COUTL_OutlineShape(IUDI* port, const NODETYPE* types, const tagPOINT* points, uint32_t count,
                       const TOV_OUTLINE* outline, int curveLevel) {
    return GuardedOr(0, [&] {
        const DISPATTRIB bundle(nullptr, outline);
        return COUTL_OutlineShapeEx(port, types, points, count, &bundle, curveLevel, 0);
    });
}
