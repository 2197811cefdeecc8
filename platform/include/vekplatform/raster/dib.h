// Device-independent bitmaps to and from raster images.
//
// A packed bitmap is a header, a colour table and the bits in one block; its "info" is the part before the bits.
// Read are 1, 4, 8, 16, 24 and 32 bits, rows in either order, bit fields, both run-length forms, and every size of
// header. The bytes are untrusted: a bitmap that is malformed or shorter than its header says fails the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vekplatform/raster/types.h"

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  ///< Negative when the top row comes first.
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

namespace vek {

class ByteWriter;

/// The header of a bitmap that can be read, and where its parts lie.
struct DibLayout {
    BITMAPINFOHEADER header;  ///< The 12-byte header of old files is widened, but keeps its biSize.
    size_t colorTableOffset;
    size_t colorCount;
    size_t bitsOffset;  ///< In a packed bitmap, and so the size of its info.
};

/// Looks at the header only; nothing when that is cut short or describes no bitmap that can be read.
VEKPLATFORM_API std::optional<DibLayout> ReadDibLayout(std::span<const uint8_t> info);

/// Writes the 40 bytes of the header.
VEKPLATFORM_API void WriteDibHeader(ByteWriter& writer, const BITMAPINFOHEADER& header);

}  // namespace vek

/// A new single-tile image with the bitmap's pixels and resolution; null on failure. One bit with black as 0 and white
/// as 1 gives kRasterMono, other bitmaps of up to 8 bits a kRasterPaletted image of that depth which owns its palette,
/// and deeper ones kRasterBGR.
VEKPLATFORM_API _RIMAGE* RIPCreateImageFromDIB_New(std::span<const uint8_t> packed);
VEKPLATFORM_API _RIMAGE* RIPCreateImageFromDIB_New(std::span<const uint8_t> info, std::span<const uint8_t> bits);

/// The same, but over the bitmap's own bits when they are laid out as the image's would be: uncompressed, bottom row
/// first and not of 16 or 32 bits. They must then outlive the image.
VEKPLATFORM_API _RIMAGE* RIPCreateImagePtrToDIB(std::span<uint8_t> packed);
VEKPLATFORM_API _RIMAGE* RIPCreateImagePtrToDIB(std::span<const uint8_t> info, std::span<uint8_t> bits);

/// Converts the bitmap into `image`, with the left-bottom corners on each other. Of two different colours, the lighter
/// one becomes the set bit of a one-bit image.
VEKPLATFORM_API bool RIPCopyDIBtoImage(const _RS* state, _RIMAGE* image, std::span<const uint8_t> packed);
VEKPLATFORM_API bool RIPCopyDIBtoImage(const _RS* state, _RIMAGE* image, std::span<const uint8_t> info,
                                       std::span<const uint8_t> bits);

/// Converts `image` into the bits of a packed bitmap whose info the caller has written: uncompressed, of 1, 4, 8, 24
/// or 32 bits. The left-bottom corners lie on each other.
VEKPLATFORM_API bool RIPCopyImagetoDIB(const _RS* state, const _RIMAGE* image, std::span<uint8_t> packed);
