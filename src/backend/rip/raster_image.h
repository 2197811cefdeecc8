// Placing the picture of an image handle on a raster, with its mask, opacity, operation, tints and colour converter.
#pragma once

#include "image/placement.h"
#include "vekgfx/port/result.h"
#include "vekplatform/raster/types.h"

struct DISPATTRIB;
struct UDIIMG;

namespace VekGfx::rip {

/// What an image is drawn on.
struct ImageTarget {
    const _RS& state;                 ///< Gives the mapping, the stretch mode and the colour context.
    _RIMAGE& image;                   ///< Its clip is honoured.
    _RIMAGE* transparency = nullptr;  ///< The image's own alpha, if it has one.
    bool snaps = false;               ///< The port's snap mode, which decides where an edge on half a pixel goes.
    bool usesLevels = false;          ///< The picture comes from the level that fits, not from the base.
    bool updatesTransparency = true;  ///< Off for all but the last of the plates that share it.
};

/// Draws the first plate of `image`; with an `ink`, only its dark pixels, in that colour and at full opacity.
/// Having nothing to draw is success. `UDIRC_NOMEMORY` when a band fails, else `UDIRC_FAILED`.
UDI_RC DrawRasterImage(UDIIMG& image, const RIPImagePlacement& placement, const ImageTarget& target,
                       const CLR_COLORSPEC* ink = nullptr);

/// The normalised placement of a payload, with upward rectangles: one that is upside down mirrors the picture.
RIPImagePlacement DrawnPlacement(const UDI_IMAGEDATA& image);

/// The whole pixels that a rectangle of a picture takes up; their box, when it is turned.
tagRECT PixelsUnder(const tagRECT& rect, const MATRIX& toPixels, bool snaps);

/// The frame with a pixel more on every side.
VekCrv::RectanglePath WidenedFrame(const RIPImagePlacement& placement, const _RS& state);

/// Whether the image is a stencil: the bundle's fill lies behind it, and its outline gives the ink.
bool TakesBundleColors(const UDI_IMAGEDATA& image);

/// That ink; null when the bundle, which may be null, has no visible outline.
const CLR_COLORSPEC* StencilColor(const DISPATTRIB* bundle);

}  // namespace VekGfx::rip
