// The raster library's handles and pixel types. This is all that a header needs in order to name an image.
//
// Throughout the library:
// - Row 0 is the bottom row and comes first in memory. Pixel (x, y) is the square from (x, y) to (x + 1, y + 1).
// - Rectangles include all four edges and have the larger y on top (see rect.h).
// - Resolutions are pixels per metre times 1000; 0 means unknown.
// - A null image makes a call fail, and reads as 0. A null render state stands for a new one.
// - Several threads may read one image at once, and may write different rows of it.
#pragma once

#include <cstdint>
#include <memory>

#include "vekplatform/export.h"

struct _RIMAGE;
struct _RMASK;
struct _RS;
struct __RPALETTE;
class CLR_COLORSPEC;

namespace ColorSystem {
class ColorContext;
class ColorConverter;
}  // namespace ColorSystem

/// The layout and meaning of an image's pixels. Files store these numbers; images of other numbers are refused.
/// Grey, ink and coverage values are exchanged unchanged, and count as grey when they meet a colour type.
enum R_IMG_ENUM : uint32_t {
    kRasterNone = 0,
    kRasterBGR = 1,
    kRasterCMYK = 3,       ///< 0 is no ink.
    kRasterGray = 5,       ///< 0 is black.
    kRasterMono = 6,       ///< One bit, the leftmost pixel in the top bit. A set bit is white, or drawn in a mask.
    kRasterPaletted8 = 8,  ///< Without a palette, a ramp of greys.
    kRasterPaletted4 = 9,  ///< Without a palette, the sixteen standard colours.
    kRasterPaletted = 10,  ///< 1 to 8 bits.
    kRasterLab = 11,       ///< L, then signed a and b.
    kRasterBGRAlias = 12,  ///< Laid out as kRasterBGR.
    kRasterGrayAlias = 14,
    kRasterRGBA = 17,  ///< The fourth byte is one more channel: drawing never takes it for transparency.
    kRasterInk = 19,   ///< One printing plate; 0 is no ink.
    kRasterBGRA = 20,
    kRasterCoverage = 99,  ///< Alpha, clip or soft mask; 255 is full.
};

/// How an image asked to be stored. Pixels always lie in one block, but the kind decides how files hold them.
enum R_MEM_ENUM : uint32_t {
    kRasterTiled = 1,
    kRasterSingleTile = 2,
};

/// An operation word: one of the operations of merge_mode.h in the low 16 bits, with the flags declared there.
using RIPROP = uint32_t;

/// The answer of the few calls that report success with 0.
enum RIPStatus : int32_t {
    kRipSucceeded = 0,
    kRipFailed = 1,
};

/// How pixels are sampled when an image is scaled or distorted.
enum RIPStretchMode : uint32_t {
    kStretchNearest = 1,
    kStretchSmooth = 2,
};

/// Frees the image, with the palette and alpha that it owns. Null is harmless, here and below.
VEKPLATFORM_API void RIPDestroyImage(_RIMAGE* image);
VEKPLATFORM_API void RIPDestroyMask(_RMASK* mask);
VEKPLATFORM_API void RIPDestroyRS(_RS* state);
/// Gives up the owner's hold on the palette. Images that still use it keep it alive.
VEKPLATFORM_API void RIPDestroyPalette(__RPALETTE* palette);

namespace vek {

/// Pixels per metre times 1000 in one dot per inch.
inline constexpr double kRasterResolutionPerDpi = 39370.07874;

struct RasterDeleter {
    void operator()(_RIMAGE* image) const { RIPDestroyImage(image); }
    void operator()(_RMASK* mask) const { RIPDestroyMask(mask); }
    void operator()(_RS* state) const { RIPDestroyRS(state); }
    void operator()(__RPALETTE* palette) const { RIPDestroyPalette(palette); }
};

using RasterPtr = std::unique_ptr<_RIMAGE, RasterDeleter>;
using RasterMaskPtr = std::unique_ptr<_RMASK, RasterDeleter>;
using RenderStatePtr = std::unique_ptr<_RS, RasterDeleter>;
using PalettePtr = std::unique_ptr<__RPALETTE, RasterDeleter>;

}  // namespace vek
