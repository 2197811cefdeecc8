// Lists of Coons patches: drawing them, and finding the place in them that lies under a point.
//
// A patch is bounded by four cubics through its twelve points p0 to p11, of which p0, p3, p6 and p9 are the corners.
// Inside it, s runs from p3 to p6 and t from p3 to p0. Each point has a colour at the same index; those of the inner
// points are control values of a cubic too. Later patches lie over earlier ones.
// A list with a kind that is unknown, or with too few points or colours for its patches, makes every call fail.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/math/vector.h"
#include "vekplatform/raster/types.h"

class SkCanvas;
class WClrColorSpaceDeviceN;
enum class DeviceN_Plate_Type : uint32_t;

enum class PatchKind : int32_t {
    Whole = 0,      ///< Has twelve points of its own.
    Continued = 2,  ///< Has p4 to p11; its p0 to p3 are p9 to p6 of the patch before it.
    End = 4,        ///< No patch: the list ends here, if not sooner with its array.
};

struct PatchProperties {
    PatchKind kind = PatchKind::Whole;
    bool firstRow = false;  ///< The patch lies on that side of its mesh. Drawing does not depend on it.
    bool firstColumn = false;

    friend constexpr bool operator==(const PatchProperties&, const PatchProperties&) = default;
};

// Drawing leaves no cracks, even between patches whose common edge is cut differently. It also reaches up to a pixel
// beyond the outer edges, so that an anti-aliased contour finds colour in every pixel that it touches.

/// Draws one plate of the patches, whose points are in the logical units of `state`, with its operation and opacity.
/// A Process plate is the process part of the colours, a SoftMask plate their opacity, and any other the amount of
/// that ink. `plateIndex` counts the plates of `space` without its registration plate. Without a space the whole
/// colour is the Process plate. `clip`, in pixels, may be null; the image's own clip, mask and alpha are honoured too.
/// Fails, drawing nothing, for a one-bit or paletted image, an invalid colour and a plate that the space lacks.
VEKPLATFORM_API bool RIPDrawCoonsPatchFill(const _RS* state, _RIMAGE* image, const tagRECT* clip,
                                           std::span<const tagPOINT> points, std::span<const PatchProperties> patches,
                                           std::span<const CLR_COLORSPEC> colors, int plateIndex,
                                           DeviceN_Plate_Type plateType, const WClrColorSpaceDeviceN* space);

/// Draws the patches as they look, with their opacity, within `box`. The box, the points and `pixelLength`, the size
/// of one device pixel, are in the canvas's current coordinates. Fails, drawing nothing, for an invalid colour and a
/// length that is not positive.
VEKPLATFORM_API bool RIPDrawVertices(SkCanvas* canvas, const tagRECT& box, double pixelLength,
                                     std::span<const tagPOINT> points, std::span<const PatchProperties> patches,
                                     std::span<const CLR_COLORSPEC> colors, const ColorSystem::ColorContext& context);

/// Finds the topmost patch under `point`, else the nearest one within `tolerance` across and up, and the position
/// (s, t) in it. False, leaving both results alone, when there is none.
VEKPLATFORM_API bool RIPCoonsPatchHitTest(TamMath::Vector2d& position, int& patchIndex, tagPOINT point,
                                          tagSIZE tolerance, std::span<const tagPOINT> points,
                                          std::span<const PatchProperties> patches);
