// Palettes, and how images hold them.
// A palette has one owner: whoever made it, or the image that was told to own it. Other images may share it, see its
// changes, and keep it alive after the owner has destroyed it.
#pragma once

#include <cstdint>

#include "vekplatform/raster/types.h"

/// What the entries of a palette hold. Files store the number; any other number is kept and means RGB.
enum RIPPaletteType : uint32_t {
    kPaletteRGB = 4,
    kPaletteCMYK = 7,
    kPaletteColorSpecs = 8,
};

/// In the byte order of a kRasterBGR pixel.
struct RGBDATA {
    uint8_t blue;
    uint8_t green;
    uint8_t red;

    friend constexpr bool operator==(const RGBDATA&, const RGBDATA&) = default;
};

/// Inks from 0 to 255.
struct CMYKDATA {
    uint8_t cyan;
    uint8_t magenta;
    uint8_t yellow;
    uint8_t black;

    friend constexpr bool operator==(const CMYKDATA&, const CMYKDATA&) = default;
};

inline constexpr int32_t kMaxPaletteEntries = 65535;

/// A palette of `count` black entries; null unless `count` is 0 to kMaxPaletteEntries. Pixels past the last entry
/// are black.
VEKPLATFORM_API __RPALETTE* RIPCreatePalette(RIPPaletteType type, int32_t count);
/// Null for null.
VEKPLATFORM_API __RPALETTE* RIPDuplicatePalette(const __RPALETTE* palette);
/// A copy of type kPaletteColorSpecs.
VEKPLATFORM_API __RPALETTE* RIPConvertPaletteToCS(const __RPALETTE* palette);

VEKPLATFORM_API RIPPaletteType RIPGetPaletteType(const __RPALETTE* palette);
VEKPLATFORM_API int32_t RIPGetPaletteEntryCount(const __RPALETTE* palette);

/// Any form of entry works with any type of palette; the default colour context converts between them. False,
/// changing nothing, for an index that the palette lacks or a colour that cannot be converted.
VEKPLATFORM_API bool RIPGetPaletteEntry(const __RPALETTE* palette, int32_t index, RGBDATA& entry);
VEKPLATFORM_API bool RIPGetPaletteEntry(const __RPALETTE* palette, int32_t index, CMYKDATA& entry);
VEKPLATFORM_API bool RIPGetPaletteEntry(const __RPALETTE* palette, int32_t index, CLR_COLORSPEC& entry);
VEKPLATFORM_API bool RIPSetPaletteEntry(__RPALETTE* palette, int32_t index, const RGBDATA& entry);
VEKPLATFORM_API bool RIPSetPaletteEntry(__RPALETTE* palette, int32_t index, const CMYKDATA& entry);
VEKPLATFORM_API bool RIPSetPaletteEntry(__RPALETTE* palette, int32_t index, const CLR_COLORSPEC& entry);

/// Builds and drops the index that finds the nearest entry to a colour. It is also built when first needed and
/// dropped when an entry changes, so these only choose the moment.
VEKPLATFORM_API bool RIPCreatePalLookup(const __RPALETTE* palette);
VEKPLATFORM_API void RIPResetPalLookup(__RPALETTE* palette);

/// Null when the image has none. Only the paletted types read their pixels through it.
VEKPLATFORM_API __RPALETTE* RIPGetPalette(const _RIMAGE* image);
/// The image shares `palette`, which may be null, and destroys the one that it owned. Setting the palette that it
/// already has changes nothing.
VEKPLATFORM_API void RIPSetPalette(_RIMAGE* image, __RPALETTE* palette);
/// Hands the image's palette over to the image, or back to the caller.
VEKPLATFORM_API void RIPSetPaletteOwnership(_RIMAGE* image, bool owned);
VEKPLATFORM_API bool RIPDoesImageOwnPalette(const _RIMAGE* image);

/// Every colour of the image once, in the order in which they first appear and in the image's own colour type, as a
/// palette of type kPaletteColorSpecs. Null when there are more than `maxColors`.
VEKPLATFORM_API __RPALETTE* RIPCreateExactPalette(const _RIMAGE* image, int32_t maxColors);

/// An RGB palette of at most `maxColors` entries that suits the image: its own colours when they are that few.
VEKPLATFORM_API __RPALETTE* RIPGetOptimizedPaletteRImage(const _RIMAGE* image, int32_t maxColors);
