// Raster images: making them, what they say of themselves, and their bytes.
// The calls here go straight to the pixels; clip rectangles, masks and alphas play no part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vekplatform/color/color_type.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

// Making images. Every call answers null for an unknown type, a side below 1 or above kMaxRasterSide, a data size
// that leaves 32 bits, and when memory runs out. Rows are padded to four bytes. An image starts out in `background`,
// converted through `context`; without one it is white in the BGR, RGBA, BGRA and grey types and zero in the others.
// An image never starts as the owner of the palette that it is given.

inline constexpr int32_t kMaxRasterSide = 1 << 24;

VEKPLATFORM_API _RIMAGE* RIPCreateImageEx2(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                                           R_MEM_ENUM memoryKind, const CLR_COLORSPEC* background = nullptr,
                                           __RPALETTE* palette = nullptr,
                                           const ColorSystem::ColorContext* context = nullptr);
inline _RIMAGE* RIPCreateImageEx(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                                 R_MEM_ENUM memoryKind, const CLR_COLORSPEC* background = nullptr) {
    return RIPCreateImageEx2(type, width, height, hRes, vRes, memoryKind, background);
}

/// An image of type kRasterPaletted with 1 to 8 bits in one plane.
VEKPLATFORM_API _RIMAGE* RIPCreatePalettedImageEx2(__RPALETTE* palette, int32_t width, int32_t height,
                                                   int32_t bitsPerPlane, int32_t planes, uint32_t hRes, uint32_t vRes,
                                                   R_MEM_ENUM memoryKind, const CLR_COLORSPEC* background = nullptr,
                                                   const ColorSystem::ColorContext* context = nullptr);
inline _RIMAGE* RIPCreatePalettedImageEx(__RPALETTE* palette, int32_t width, int32_t height, int32_t bitsPerPlane,
                                         int32_t planes, uint32_t hRes, uint32_t vRes, R_MEM_ENUM memoryKind) {
    return RIPCreatePalettedImageEx2(palette, width, height, bitsPerPlane, planes, hRes, vRes, memoryKind);
}

/// An image with the type, depth, resolutions, palette and use of the fourth byte of `model`.
VEKPLATFORM_API _RIMAGE* RIPCreateCompatibleImageEx(const _RIMAGE* model, int32_t width, int32_t height,
                                                    R_MEM_ENUM memoryKind, const CLR_COLORSPEC* background = nullptr,
                                                    const ColorSystem::ColorContext* context = nullptr);

/// A single-tile image over the caller's memory, which must outlive it and its header duplicates. Rows lie
/// `bytesPerLine` apart, or with the usual padding when that is 0. Null when `pixels` does not hold them all.
VEKPLATFORM_API _RIMAGE* RIPCreateImageHeader(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes,
                                              uint32_t vRes, std::span<uint8_t> pixels, int32_t bytesPerLine = 0);
VEKPLATFORM_API _RIMAGE* RIPCreatePalettedImageHeader(__RPALETTE* palette, int32_t width, int32_t height,
                                                      int32_t bitsPerPlane, int32_t planes, uint32_t hRes,
                                                      uint32_t vRes, std::span<uint8_t> pixels,
                                                      int32_t bytesPerLine = 0);

/// A copy with pixels of its own, padded as usual. It owns a copy of the palette when the original owns its palette,
/// and shares it otherwise. Clip rectangle, mask and alpha stay behind.
VEKPLATFORM_API _RIMAGE* RIPDuplicateImage(const _RIMAGE* image);

/// A second image over the same pixels and palette, which last until both images are gone. It does not own the
/// palette, and has no clip rectangle, mask or alpha.
VEKPLATFORM_API _RIMAGE* RIPDuplicateImageHeader(const _RIMAGE* image);

// Properties.

VEKPLATFORM_API R_IMG_ENUM RIPGetImageType(const _RIMAGE* image);
VEKPLATFORM_API int32_t RIPGetWidth(const _RIMAGE* image);
VEKPLATFORM_API int32_t RIPGetHeight(const _RIMAGE* image);
/// Always 1, so that the bits per plane are the bits of a whole pixel.
VEKPLATFORM_API int32_t RIPGetPlanes(const _RIMAGE* image);
VEKPLATFORM_API int32_t RIPGetBitsPerPlane(const _RIMAGE* image);
VEKPLATFORM_API int32_t RIPGetBytesPerLine(const _RIMAGE* image);
/// Bytes per line times height.
VEKPLATFORM_API uint32_t RIPGetDataSize(const _RIMAGE* image);
VEKPLATFORM_API R_MEM_ENUM RIPGetMemType(const _RIMAGE* image);
VEKPLATFORM_API bool RIPIsSingleTileImage(const _RIMAGE* image);

VEKPLATFORM_API uint32_t RIPGetHRes(const _RIMAGE* image);
VEKPLATFORM_API uint32_t RIPGetVRes(const _RIMAGE* image);
VEKPLATFORM_API void RIPSetHRes(_RIMAGE* image, uint32_t resolution);
VEKPLATFORM_API void RIPSetVRes(_RIMAGE* image, uint32_t resolution);

/// Whether the fourth byte of an RGBA or BGRA image means opacity to its users. Off at first.
VEKPLATFORM_API bool RIPGetUseRGBAAlphaChannel(const _RIMAGE* image);
VEKPLATFORM_API void RIPSetUseRGBAAlphaChannel(_RIMAGE* image, bool use);

inline constexpr uint32_t kRasterOwnsPalette = 1;
inline constexpr uint32_t kRasterUsesAlphaChannel = 2;
inline constexpr uint32_t kRasterBorrowsPixels = 4;
VEKPLATFORM_API uint32_t RIPGetRIMAGEFlags(const _RIMAGE* image);

/// Gives the pixels another meaning without touching them. False, changing nothing, unless `type` has the image's
/// depth. With `dropPalette` the image also lets go of its palette.
VEKPLATFORM_API bool RIPSetImageType(_RIMAGE* image, R_IMG_ENUM type, bool dropPalette = false);

/// An image's bytes may hold a packed form in place of pixels. The library only remembers that they do.
inline constexpr uint32_t kRasterUncompressed = 1;
inline constexpr uint32_t kRasterRunLength = 255;
VEKPLATFORM_API uint32_t RIPGetComprType(const _RIMAGE* image);
/// The bytes of the packed form, never more than the data size; 0 until one is set.
VEKPLATFORM_API uint32_t RIPGetComprBufSize(const _RIMAGE* image);
VEKPLATFORM_API void RIPSetCompression(_RIMAGE* image, uint32_t compressionType, uint32_t compressedSize);

/// The colour type of one pixel: Rgb for paletted types, BlackWhite for one bit, Invalid for an unknown type.
VEKPLATFORM_API ClrColorType RIPGetColorTypeForImageType(R_IMG_ENUM type);

// Bytes.

/// The byte in which pixel (x, y) starts; null outside the image.
VEKPLATFORM_API uint8_t* RIPGetImageDataPtr(_RIMAGE* image, int32_t x = 0, int32_t y = 0);
VEKPLATFORM_API const uint8_t* RIPGetImageDataPtr(const _RIMAGE* image, int32_t x = 0, int32_t y = 0);

/// Changes the distance between rows. False, changing nothing, when they would overlap or leave the image's memory.
VEKPLATFORM_API bool RIPSetBytesPerLine(_RIMAGE* image, int32_t bytesPerLine);

/// Moves the image onto the caller's memory. False, changing nothing, when that is less than the data size.
VEKPLATFORM_API bool RIPSetDataPtr(_RIMAGE* image, std::span<uint8_t> pixels);

/// Sets every byte, padding included.
VEKPLATFORM_API bool RIPMemsetData(_RIMAGE* image, uint8_t value);

/// Copies `width` x `height` pixels from (x, y) into rows of `buffer` that lie `bytesPerLine` apart and are padded
/// with zeros. False, with nothing copied, when the area leaves the image or the buffer is too small.
VEKPLATFORM_API bool RIPGetImageDataEx(const _RIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                       int32_t bytesPerLine, std::span<uint8_t> buffer);
/// The same into rows that are padded to four bytes.
VEKPLATFORM_API bool RIPGetImageData(const _RIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                     std::span<uint8_t> buffer);
/// The reverse of RIPGetImageDataEx. The last row needs no padding.
VEKPLATFORM_API bool RIPSetImageData(_RIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                     int32_t bytesPerLine, std::span<const uint8_t> buffer);

/// The colour of one pixel, in the type that RIPGetColorTypeForImageType names; a paletted pixel gives its entry as
/// the palette holds it. False, leaving `color` alone, outside the image.
VEKPLATFORM_API bool RIPGetPixelAt(CLR_COLORSPEC& color, const _RIMAGE* image, int32_t x, int32_t y);

namespace vek {

/// (0, height - 1, width - 1, 0); empty for a null image.
VEKPLATFORM_API tagRECT RasterRect(const _RIMAGE* image);

/// The data block of the image.
inline std::span<uint8_t> RasterBytes(_RIMAGE* image) {
    return {RIPGetImageDataPtr(image), RIPGetDataSize(image)};
}
inline std::span<const uint8_t> RasterBytes(const _RIMAGE* image) {
    return {RIPGetImageDataPtr(image), RIPGetDataSize(image)};
}

/// Bits in a pixel of `type`: 8 for kRasterPaletted, 0 for an unknown type.
VEKPLATFORM_API int32_t RasterTypeBits(R_IMG_ENUM type);

/// The length of a row that is padded to four bytes.
constexpr int64_t PaddedRowBytes(int64_t width, int32_t bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace vek

inline void RIPSetDevRectFromImage(tagRECT& rect, const _RIMAGE* image) {
    rect = vek::RasterRect(image);
}
