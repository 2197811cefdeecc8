// The chunks of an image in an archive. "UIMG" and "RIMG" hold lists of chunks, which end in an empty one of tag 0.
#pragma once

#include "vekplatform/io/wire.h"

namespace VekGfx::image {

inline constexpr uint32_t kImageChunk = vek::FourCC("UIMG");
inline constexpr uint32_t kRasterChunk = vek::FourCC("RIMG");

/// In an image: overprint, mask operation and opacity, as three u32. In a raster: a RasterDescription.
inline constexpr uint32_t kInfoChunk = vek::FourCC("INF1");
/// In an image: a u32 count and that many rasters. In a raster: its rows.
inline constexpr uint32_t kDataChunk = vek::FourCC("DATA");
/// A u32 type and count, then the entries: C, M, Y, K or archived colours as the type says, else R, G, B.
inline constexpr uint32_t kPaletteChunk = vek::FourCC("PALE");

inline constexpr uint32_t kMaskChunk = vek::FourCC("MASK");
inline constexpr uint32_t kDuotoneChunk = vek::FourCC("DUOT");
inline constexpr uint32_t kColorSpaceChunk = vek::FourCC("DEVN");
inline constexpr uint32_t kEpsDataChunk = vek::FourCC("EPSD");

// The path of a link, by its kind.
inline constexpr uint32_t kOpiLinkChunk = vek::FourCC("OPIL");
inline constexpr uint32_t kExternalLinkChunk = vek::FourCC("EXTL");
inline constexpr uint32_t kEpsLinkChunk = vek::FourCC("EPSL");

}  // namespace VekGfx::image
