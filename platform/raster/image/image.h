// What an image and a mask are inside the library.
#pragma once

#include <memory>
#include <optional>

#include "raster/span/pixel_format.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

struct _RIMAGE {
    /// What limits drawing, or makes a source transparent. The image owns none of it, unless `ownsAlpha` says so.
    struct Attachments {
        std::optional<tagRECT> clip;
        _RIMAGE* alpha = nullptr;
        tagRECT alphaRect = vek::kEmptyRRect;
        bool ownsAlpha = false;
        _RMASK* mask = nullptr;
        const _RIMAGE* maskBits = nullptr;  ///< Those of `mask`, or a one-bit image that stands in for one.
        tagRECT maskRect = vek::kEmptyRRect;
    };

    R_IMG_ENUM type = kRasterNone;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    int32_t stride = 0;
    uint32_t hRes = 0;
    uint32_t vRes = 0;
    R_MEM_ENUM memoryKind = kRasterSingleTile;
    bool usesAlphaChannel = false;
    uint32_t compressionType = kRasterUncompressed;
    uint32_t compressedSize = 0;

    std::shared_ptr<uint8_t> pixels;  ///< Shared with header duplicates. Borrowed memory has no count.
    size_t capacity = 0;              ///< Bytes at `pixels`.

    std::shared_ptr<__RPALETTE> palette;
    bool ownsPalette = false;

    Attachments attached;

    uint8_t* Row(int32_t y) { return pixels.get() + static_cast<size_t>(y) * stride; }
    const uint8_t* Row(int32_t y) const { return pixels.get() + static_cast<size_t>(y) * stride; }
    tagRECT rect() const { return {0, height - 1, width - 1, 0}; }
    size_t dataSize() const { return static_cast<size_t>(stride) * height; }

    /// A paletted image without a palette gets a standard one here.
    vek::raster::PixelFormat format() const;
};

struct _RMASK {
    vek::RasterPtr bits;  ///< A one-bit image.
};

namespace vek::raster {

/// The format of a type, with no palette yet; nothing for an unknown type.
std::optional<PixelFormat> FormatOfType(R_IMG_ENUM type);

/// The bytes that `width` pixels fill, without padding.
constexpr int64_t UnpaddedRowBytes(int64_t width, int32_t bits) {
    return (width * bits + 7) / 8;
}

/// Whether `area` holds pixels, and all of them belong to the image.
inline bool HoldsArea(const _RIMAGE* image, const tagRECT& area) {
    return image && !RIPIsRRectEmpty(area) && TamMath::ContainsRect(image->rect(), area);
}

/// Whether writing one image can change the other.
bool SharePixels(const _RIMAGE& first, const _RIMAGE& second);

/// A compatible image with a copy of `area`, which lies within `image`. Null when memory runs out.
RasterPtr CopyArea(const _RIMAGE& image, const tagRECT& area);

}  // namespace vek::raster
