// The stroke builders and the routes between them: what the rest of the library may call of the outline renderer,
// beyond its exported interface. All of it throws for want of memory.
#pragma once

#include "vekgfx/outline/device.h"
#include "vekplatform/curve/path_view.h"

class CPolygonSet;
class IUDI;
struct TOV_OUTLINE;

namespace VekGfx {

/// So many dashes and gaps may a pattern make along a path before the path is stroked solid. A dash of a thin line is
/// one line; one of a pen is a few pieces with caps, which may be curves, so a pen gets fewer. More would take seconds
/// and hundreds of megabytes for one stroke, and could hardly be told apart.
inline constexpr double kMostThinDashLengths = 2e6;
inline constexpr double kMostPenDashLengths = 131072;
/// Dashes that are welded into one shape are each united with their neighbours, which costs many times what filling
/// them does; so a pattern may make far fewer of them along a path before the path is welded solid.
inline constexpr double kMostWeldedDashLengths = 8192;

/// What a builder makes of an outline.
struct StrokeOptions {
    int curveLevel = 1;
    bool dashed = false;  ///< A pattern that cannot be walked is stroked solid all the same.
    /// Beyond so many dashes and gaps along the path, the builders of pieces stroke it solid.
    double mostDashLengths = kMostPenDashLengths;
    bool drawArrowheads = true;
    bool fullPen = true;  ///< Caps, joins, and the nib's stretch and angle.
    bool arrowheadsOnly = false;
};

/// What a device can show of an outline, as TOVIsOutlineThin finds.
struct Thinness {
    bool thin = false;
    bool gapsVanish = false;
};

/// A device without conversions that adds whatever is filled to `set`.
DEVICE MakeCollectingDevice(CPolygonSet& set, void* context = nullptr);

/// Enlarges the device's clip rectangle, if it has one, by how far the outline can reach from its path.
void EnlargeClipRect(DEVICE& device, const TOV_OUTLINE& outline);

/// Whether the outline, welded into one shape along `path`, is welded solid: it has no dash pattern, or one too fine.
bool IsWeldedSolid(const TOV_OUTLINE& outline, vek::PathView path);

}  // namespace VekGfx

/// The two callbacks of a collecting device, whose `data` is a CPolygonSet. Always 1.
int PolygonSetPolygonCallback(DEVICE* device, const tagPOINT* points, int count, int winding);
int PolygonSetPathCallback(DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count,
                           const CLR_COLORSPEC* color);

/// Adds the area of a solid, centred stroke to `set` as overlapping pieces of either direction, with curves kept as
/// curves; weld them before they are filled. False when the path has no nodes.
bool TOVBuildStrokeOutline(CPolygonSet& set, const TOV_OUTLINE& outline, vek::PathView path, bool fullPen = true);

// Both builders stroke an inside or outside outline at twice its width, with its open subpaths closed, and leave it to
// the caller to cut away the other half. `port` may be null.

/// Strokes with polygons through `PolyFill`, whose answers are ignored. A solid stroke without arrowheads goes as one
/// welded shape to `PolyCurveFill` when the device has that, and only this can fail. A path without a closed subpath
/// is always stroked centred.
bool TOVStrokeOutline(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                      const VekGfx::StrokeOptions& options);

/// Strokes with closed paths through `PolyCurveFill`: one by one for a port that wants pieces, and otherwise all in one
/// call, to be filled by the non-zero rule. It cannot fail.
bool TOVStrokeOutlineEx(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                        const VekGfx::StrokeOptions& options);

/// Lines of one pixel with thin arrowheads: solid through `PolyCurveLine`, dashed through `PolyLine`.
void TOVDrawThinLine(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                     const VekGfx::StrokeOptions& options);
void TOVDrawThinDashedLine(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path,
                           const VekGfx::StrokeOptions& options);

/// Enlarge the clip rectangle, decide for themselves whether the outline is dashed, and draw a thin line or call
/// TOVStrokeOutline or TOVStrokeOutlineEx. Always true. Only the second heeds `arrowheadsOnly`.
bool TOVRenderStrokeWithNib(IUDI* port, DEVICE& device, vek::PathView path, const TOV_OUTLINE& outline,
                            VekGfx::StrokeOptions options, VekGfx::Thinness thinness);
bool TOVRenderStrokeWithNibEx(IUDI* port, DEVICE& device, vek::PathView path, const TOV_OUTLINE& outline,
                              VekGfx::StrokeOptions options, VekGfx::Thinness thinness);

/// Fills the welded stroke, cut to its side of the closed subpaths, and then the welded arrowheads. A closed subpath
/// with nothing to stroke adds nothing. False, with no more drawn, when the stroke or the area of the closed subpaths
/// cannot be welded, or the device fails.
bool TOVStrokeByShape(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, int curveLevel);

/// TOVStrokeByShape on the whole path or, with a port, on one letter after another under the alternate fill rule.
/// False also when the device fills no curves, or when the stroke is centred and `asFilledShape` is not set.
bool TOVRenderOutlineByLetter(IUDI* port, DEVICE& device, vek::PathView path, const TOV_OUTLINE& outline,
                              int curveLevel, bool asFilledShape);
