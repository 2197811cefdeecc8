// A whole image in a stream of bytes, as files, the clipboard and classic display lists hold it.
#pragma once

#include <cstdint>

#include "vekgfx/image/raster_record.h"
#include "vekplatform/io/stream.h"

// The stream modes. From kImageStreamRaster on, each carries what the one before does, and more.
inline constexpr int kImageStreamBitmap = 0;        ///< The picture alone, as a Windows bitmap.
inline constexpr int kImageStreamRaster = 1;        ///< The picture alone, as a raster record; CMYK.
inline constexpr int kImageStreamMasked = 2;        ///< A header, the link, EPS data and a mask of one bit.
inline constexpr int kImageStreamMerged = 3;        ///< Soft masks, opacity and the mask operation; Lab.
inline constexpr int kImageStreamGrayDuotone = 4;   ///< A duotone's grey levels in place of its colours.
inline constexpr int kImageStreamDuotone = 5;       ///< Its inks, in the 12-byte form.
inline constexpr int kImageStreamPlates = 6;        ///< The plates of a spot-ink image, with 12-byte colours.
inline constexpr int kImageStreamPlateSpace = 7;    ///< Their colour space without loss.
inline constexpr int kImageStreamComplete = 8;      ///< The duotone without loss.
inline constexpr int kImageStreamNoEpsData = 0x80;  ///< Added to a mode: the link is written without its data.

/// Whether `mode` carries rasters of `type`, or spot inks for kImageTypeDeviceN, without converting them.
VEKGFX_API bool UDII_IsTypeSupported(int mode, R_IMG_ENUM type);

/// Writes the base level of `image`, converted or flattened to what `mode` carries. An EPS file that has vanished is
/// left out. False for an unknown mode, an image without pixels, EPS data under another kind of link, and when a write
/// fails; what was written until then stays.
VEKGFX_API bool UDII_WriteImage(UDIIMG_IOState* io, UDIIMG* image, int mode, const ColorSystem::ColorContext& context);
VEKGFX_API bool UDII_WriteImage(TamUtils::Stream stream, UDIIMG* image, int mode,
                                const ColorSystem::ColorContext& context);

/// Reads an image written in any mode; null on failure. EPS data goes into a new temporary file, which is the
/// caller's to delete. The three pointers may be null.
/// `*magic` says which form to expect, or 0 for any, and receives the one found. `space`, from `new`, stands in for
/// the stream's own plates, and is taken in every case: a failed read deletes it too. Missing pixels set `*shortRead`.
VEKGFX_API UDIIMG* UDII_ReadImage(UDIIMG_IOState* io, uint16_t* magic, const ColorSystem::ColorContext& context,
                                  WClrColorSpaceDeviceN* space, bool* shortRead);
VEKGFX_API UDIIMG* UDII_ReadImage(TamUtils::Stream stream, uint16_t* magic, const ColorSystem::ColorContext& context,
                                  WClrColorSpaceDeviceN* space, bool* shortRead);

/// About how many bytes the image takes in a stream or an archive, on the high side, not counting EPS data.
VEKGFX_API uint64_t UDIIMGApproximateStreamSize(const UDIIMG* image);
