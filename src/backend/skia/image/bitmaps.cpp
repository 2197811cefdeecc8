// Every image here lies over the pixels of a raster: the caller's own, or a converted copy.
#include "backend/skia/image/bitmaps.h"

#include "include/core/SkColor.h"
#include "include/core/SkImage.h"
#include "include/core/SkPixmap.h"
#include "vekgfx/image/levels.h"
#include "vekplatform/dc/premultiply.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::skia {
namespace {

constexpr int kPixelBytes = 4;
// Holds for RGBA and BGRA alike, which differ only in the order of the first three bytes.
constexpr int kAlphaByte = 3;

bool IsGray(R_IMG_ENUM type) {
    return type == kRasterGray || type == kRasterCoverage;
}

bool HasFourthByte(R_IMG_ENUM type) {
    return type == kRasterRGBA || type == kRasterBGRA;
}

SkImageInfo InfoOf(const _RIMAGE* raster, SkColorType colorType, SkAlphaType alphaType) {
    return SkImageInfo::Make(RIPGetWidth(raster), RIPGetHeight(raster), colorType, alphaType);
}

// Whatever is not RGBA is described as BGRA, so callers must pass one of the two four-byte types.
SkColorType ColorTypeOf(R_IMG_ENUM type) {
    return type == kRasterRGBA ? kRGBA_8888_SkColorType : kBGRA_8888_SkColorType;
}

SkPixmap PixmapOf(const _RIMAGE* raster, SkColorType colorType, SkAlphaType alphaType) {
    return {InfoOf(raster, colorType, alphaType), RIPGetImageDataPtr(raster),
            static_cast<size_t>(RIPGetBytesPerLine(raster))};
}

/// The image keeps the pixels alive, since a canvas that records may hold it for longer than the raster lasts.
sk_sp<SkImage> Share(const _RIMAGE* raster, SkColorType colorType, SkAlphaType alphaType) {
    // The image gets a header of its own, so the caller may destroy its raster as soon as this
    // returns.
    vek::RasterPtr header(RIPDuplicateImageHeader(raster));
    const auto release = [](const void*, void* held) { RIPDestroyImage(static_cast<_RIMAGE*>(held)); };
    sk_sp<SkImage> image =
        SkImages::RasterFromPixmap(PixmapOf(header.get(), colorType, alphaType), release, header.get());
    // Ownership passes to the image only once there is one, and the release callback then destroys
    // the header. On failure `header` still owns it and frees it here.
    if (image)
        static_cast<void>(header.release());
    return image;
}

vek::RasterPtr NewRasterFor(const _RIMAGE* source, R_IMG_ENUM type) {
    return vek::RasterPtr(RIPCreateImageEx(type, RIPGetWidth(source), RIPGetHeight(source), 0, 0, kRasterSingleTile));
}

/// Writes `mask`, of any depth and size, into the fourth byte.
bool ApplyMask(_RIMAGE* pixels, const _RIMAGE* mask, bool premultiply) {
    // Declared outside the branch because `mask` may point into it until the last row is read.
    vek::RasterPtr fitted;
    // The loop below reads one mask byte for each pixel at the same row and column. A mask of
    // another depth or rectangle is therefore first drawn into a coverage raster that matches the
    // pixels.
    if (!IsGray(RIPGetImageType(mask)) || vek::RasterRect(mask) != vek::RasterRect(pixels)) {
        fitted = NewRasterFor(pixels, kRasterCoverage);
        if (!RIPStretchBlitInContext(nullptr, fitted.get(), mask))
            return false;
        mask = fitted.get();
    }
    const int32_t width = RIPGetWidth(pixels);
    const int32_t height = RIPGetHeight(pixels);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* const row = RIPGetImageDataPtr(pixels, 0, y);
        uint8_t* pixel = row;
        for (const uint8_t alpha : std::span(RIPGetImageDataPtr(mask, 0, y), width)) {
            pixel[kAlphaByte] = alpha;
            pixel += kPixelBytes;
        }
        // Each row while it is at hand.
        if (premultiply)
            Vectorized_SIMD::PremultiplyAlpha(std::span(row, static_cast<size_t>(width) * kPixelBytes));
    }
    return true;
}

void MakeOpaque(_RIMAGE* pixels) {
    // The raster is walked as one run of bytes, at offsets 3, 7, 11 and so on. That stays on the
    // fourth byte across rows only while the length of a row is a multiple of four.
    const std::span<uint8_t> bytes = vek::RasterBytes(pixels);
    for (size_t i = kAlphaByte; i < bytes.size(); i += kPixelBytes)
        bytes[i] = SK_AlphaOPAQUE;
}

/// Null unless Skia can read the raster as it is.
sk_sp<SkImage> ShareIfReadable(const _RIMAGE* raster, bool grayAsAlpha) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    if (IsGray(type))
        return grayAsAlpha ? Share(raster, kAlpha_8_SkColorType, kPremul_SkAlphaType)
                           : Share(raster, kGray_8_SkColorType, kOpaque_SkAlphaType);
    // Other layouts, such as three-byte BGR, have to go through a conversion first.
    if (!HasFourthByte(type))
        return nullptr;
    // A raster that uses its alpha channel is taken as premultiplied already, without a look at
    // its pixels.
    if (RIPGetUseRGBAAlphaChannel(raster))
        return Share(raster, ColorTypeOf(type), kPremul_SkAlphaType);
    // Skia copies the fourth byte even of an image that is said to be opaque.
    const bool opaque = PixmapOf(raster, ColorTypeOf(type), kPremul_SkAlphaType).computeIsOpaque();
    // One fourth byte below 255 is enough to give null here. `RasterToBitmap` then makes a copy
    // and fills that byte, as the raster itself must not change.
    return opaque ? Share(raster, ColorTypeOf(type), kOpaque_SkAlphaType) : nullptr;
}

}  // namespace

MaskedRaster LevelFor(UDIIMG* image, int32_t width) {
    const UDIIMG_LEVEL* level = UDIIMGGetLevel(image, width);
    return level ? MaskedRaster{level->image(), level->mask.get()} : MaskedRaster();
}

vek::RasterPtr ConvertRaster(const _RIMAGE* source, R_IMG_ENUM type, const ColorSystem::ColorContext& context) {
    vek::RasterPtr copy = NewRasterFor(source, type);
    const _RS state{.colorContext = context};
    // The copy is handed out only after a successful conversion; otherwise it is freed on return.
    return RIPConvertImageToImage(&state, copy.get(), source) ? std::move(copy) : nullptr;
}

bool HasDevicePixels(const _RIMAGE* raster) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    return type == kRasterBGR || IsGray(type) || HasFourthByte(type);
}

sk_sp<SkImage> RasterToBitmap(MaskedRaster source, const BitmapOptions& options) {
    // A masked source is never shared, because its mask has to be written into the pixels.
    if (sk_sp<SkImage> shared = source.mask ? nullptr : ShareIfReadable(source.image, options.grayAsAlpha))
        return shared;

    const R_IMG_ENUM sourceType = RIPGetImageType(source.image);
    const R_IMG_ENUM portType = options.colorType == UDI_SKIA_PARAM::ColorType::Rgba ? kRasterRGBA : kRasterBGRA;
    // Four-byte pixels keep their own order whatever the port prefers: an RGBA raster stays RGBA
    // on a BGRA port, and `ColorTypeOf` tells Skia so. The port's order decides for the other
    // types alone.
    const R_IMG_ENUM type = HasFourthByte(sourceType) ? sourceType : portType;
    const vek::RasterPtr pixels = ConvertRaster(source.image, type, options.context);
    if (!pixels)
        return nullptr;

    if (!source.mask) {
        // An unmasked four-byte source gets this far only when its fourth byte is unused but not
        // 255 throughout.
        if (HasFourthByte(sourceType))
            MakeOpaque(pixels.get());
        return Share(pixels.get(), ColorTypeOf(type), kOpaque_SkAlphaType);
    }
    // The mask replaces whatever the fourth byte held. The alpha type given to `Share` below must
    // follow the same `premultiply` flag, or Skia would misread the colours.
    if (!ApplyMask(pixels.get(), source.mask, options.premultiply))
        return nullptr;
    return Share(pixels.get(), ColorTypeOf(type), options.premultiply ? kPremul_SkAlphaType : kUnpremul_SkAlphaType);
}

sk_sp<SkImage> InkCoverage(MaskedRaster source, const ColorSystem::ColorContext& context) {
    const vek::RasterPtr coverage = NewRasterFor(source.image, kRasterCoverage);
    const _RS state{.colorContext = context};
    // The inverting operation turns darkness into coverage: black, level 0, becomes 255 and white
    // becomes 0.
    if (!coverage || !RIPStretchBlitInContext(&state, coverage.get(), source.image, kRopNotSource))
        return nullptr;
    // The mask is applied after the inversion. The other way round, masked-out pixels would be 0
    // first and then inverted to full coverage.
    if (source.mask && !RIPMultSoftMaskEx(coverage.get(), 0, 0, source.mask, 0, 0, RIPGetWidth(source.image),
                                          RIPGetHeight(source.image)))
        return nullptr;
    // The image carries alpha alone, and `DrawMonochromeImage` gives it its colour through a
    // filter.
    return Share(coverage.get(), kAlpha_8_SkColorType, kPremul_SkAlphaType);
}

}  // namespace VekGfx::skia
