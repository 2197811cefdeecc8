// Making, copying and freeing images.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "raster/image/image.h"
#include "raster/span/arithmetic.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/memory/huge_pages.h"

using namespace vek;
using namespace vek::raster;
using ColorSystem::ColorContext;

namespace {

// What the creation functions below boil their arguments down to, so that NewHeader can check them
// in one place. A bits value of 0 marks a type or depth that cannot be made.
struct Description {
    R_IMG_ENUM type;
    int32_t bits;
    int32_t width;
    int32_t height;
    uint32_t hRes;
    uint32_t vRes;
    R_MEM_ENUM memoryKind;
    __RPALETTE* palette;
};

// The depth of a paletted image; 0, which is refused, for one that cannot be.
int32_t PalettedBits(int32_t bitsPerPlane, int32_t planes) {
    return planes == 1 && bitsPerPlane >= 1 && bitsPerPlane <= 8 ? bitsPerPlane : 0;
}

// Takes everything but the size and the memory kind from the model, including the palette pointer.
// Pixels, attachments and compression are not part of a description.
Description DescriptionLike(const _RIMAGE& model, int32_t width, int32_t height, R_MEM_ENUM memoryKind) {
    return {model.type, model.bits, width, height, model.hRes, model.vRes, memoryKind, model.palette.get()};
}

// An image without pixels; null when the description is refused.
RasterPtr NewHeader(const Description& description, int32_t bytesPerLine) {
    const auto isSide = [](int32_t side) { return side >= 1 && side <= kMaxRasterSide; };
    if (description.bits == 0 || !isSide(description.width) || !isSide(description.height))
        return nullptr;
    // A bytesPerLine of 0 asks for the padded row size; any other value is taken as it is and must
    // hold at least one unpadded row. The product is worked out in 64 bits, so an image whose rows
    // together exceed UINT32_MAX bytes is refused, not wrapped to a small size.
    const int64_t stride = bytesPerLine ? bytesPerLine : PaddedRowBytes(description.width, description.bits);
    if (stride < UnpaddedRowBytes(description.width, description.bits) || stride * description.height > UINT32_MAX)
        return nullptr;

    // Pixels and capacity are left unset: the caller must supply them before touching a row. Any
    // memory kind other than kRasterSingleTile becomes kRasterTiled.
    RasterPtr image(new (std::nothrow) _RIMAGE{
        .type = description.type,
        .width = description.width,
        .height = description.height,
        .bits = description.bits,
        .stride = static_cast<int32_t>(stride),
        .hRes = description.hRes,
        .vRes = description.vRes,
        .memoryKind = description.memoryKind == kRasterSingleTile ? kRasterSingleTile : kRasterTiled,
    });
    RIPSetPalette(image.get(), description.palette);
    return image;
}

RasterPtr NewZeroedImage(const Description& description) {
    return UnlessOutOfMemory([&]() -> RasterPtr {
        RasterPtr image = NewHeader(description, 0);
        if (!image)
            return nullptr;
        image->capacity = image->dataSize();
        // The zeroes matter beyond the pixels: FillNewImage relies on the padding being clear, and
        // NewImage skips the fill when the starting pixel is all zero. The deleter has to be
        // std::free to match calloc.
        image->pixels.reset(static_cast<uint8_t*>(std::calloc(image->capacity, 1)), std::free);
        if (!image->pixels)
            return nullptr;
        AdviseHugePages(image->pixels.get(), image->capacity);
        return image;
    });
}

// Full channels for RGB and gray, which is white; other models begin at zero, which the fresh
// memory already holds.
Pixel DefaultBackground(const PixelFormat& format) {
    return format.isRgb() || format.model == PixelModel::Gray ? Pixel{kFull, kFull, kFull, kFull} : Pixel{};
}

// Leaves the padding zero, since it goes into files.
void FillNewImage(_RIMAGE& image, const Pixel& color) {
    const PixelFormat format = image.format();
    SpanBuffer buffer;
    // The colour is spread over one unpacked row and packed into row 0; the other rows are copies
    // of it by whole stride, so the packing is done once whatever the height.
    uint8_t* span = buffer.Get(image.width, format.channels());
    MixColor(color, nullptr, span, image.width, format.channels());
    PackSpan(format, span, image.Row(0), 0, image.width);
    for (int32_t y = 1; y < image.height; ++y)
        std::memcpy(image.Row(y), image.Row(0), image.stride);
}

_RIMAGE* NewImage(const Description& description, const CLR_COLORSPEC* background, const ColorContext* context) {
    return UnlessOutOfMemory([&]() -> _RIMAGE* {
        RasterPtr image = NewZeroedImage(description);
        if (!image)
            return nullptr;
        std::optional<Pixel> color;
        if (background)
            color = ColorToPixel(*background, image->format(), context ? *context : ColorContext());
        const Pixel start = color.value_or(DefaultBackground(image->format()));
        // A zero pixel without a requested colour needs no work. A requested colour on a Lab image
        // is packed even if all its channels are zero, instead of relying on the cleared memory.
        if (start != Pixel{} || (color && image->type == kRasterLab))
            FillNewImage(*image, start);
        return image.release();
    });
}

_RIMAGE* NewImageOver(const Description& description, std::span<uint8_t> pixels, int32_t bytesPerLine) {
    RasterPtr image = NewHeader(description, bytesPerLine);
    // RIPSetDataPtr refuses a null image, so a refused header and too small a buffer both end here
    // as null. The pixels stay the caller's and must outlive the image.
    return RIPSetDataPtr(image.get(), pixels) ? image.release() : nullptr;
}

}  // namespace

// Tests whether the two byte ranges overlap, padding included, with each end excluded. Ranges 0 to
// 100 and 100 to 200 do not share: 0 is before 200, but 100 is not before 100. std::less is used
// because it orders pointers into unrelated blocks, where the plain operator promises nothing.
bool vek::raster::SharePixels(const _RIMAGE& first, const _RIMAGE& second) {
    const std::less<const uint8_t*> before;
    return before(first.Row(0), second.Row(second.height)) && before(second.Row(0), first.Row(first.height));
}

// An area reaching outside the image makes RIPGetImageData fail and the half-made copy is freed.
// Only pixels, description and the alpha flag come across; clip, mask, alpha layer and compression
// do not.
RasterPtr vek::raster::CopyArea(const _RIMAGE& image, const tagRECT& area) {
    RasterPtr copy = NewZeroedImage(DescriptionLike(image, RRectWidth(area), RRectHeight(area), image.memoryKind));
    if (!copy || !RIPGetImageData(&image, area.left, area.bottom, copy->width, copy->height, RasterBytes(copy.get())))
        return nullptr;
    copy->usesAlphaChannel = image.usesAlphaChannel;
    return copy;
}

_RIMAGE* RIPCreateImageEx2(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                           R_MEM_ENUM memoryKind, const CLR_COLORSPEC* background, __RPALETTE* palette,
                           const ColorContext* context) {
    return NewImage({type, RasterTypeBits(type), width, height, hRes, vRes, memoryKind, palette}, background, context);
}

_RIMAGE* RIPCreatePalettedImageEx2(__RPALETTE* palette, int32_t width, int32_t height, int32_t bitsPerPlane,
                                   int32_t planes, uint32_t hRes, uint32_t vRes, R_MEM_ENUM memoryKind,
                                   const CLR_COLORSPEC* background, const ColorContext* context) {
    const int32_t bits = PalettedBits(bitsPerPlane, planes);
    return NewImage({kRasterPaletted, bits, width, height, hRes, vRes, memoryKind, palette}, background, context);
}

_RIMAGE* RIPCreateCompatibleImageEx(const _RIMAGE* model, int32_t width, int32_t height, R_MEM_ENUM memoryKind,
                                    const CLR_COLORSPEC* background, const ColorContext* context) {
    if (!model)
        return nullptr;
    _RIMAGE* image = NewImage(DescriptionLike(*model, width, height, memoryKind), background, context);
    RIPSetUseRGBAAlphaChannel(image, model->usesAlphaChannel);
    return image;
}

_RIMAGE* RIPCreateImageHeader(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                              std::span<uint8_t> pixels, int32_t bytesPerLine) {
    // Memory that belongs to the caller is one block, hence the single-tile kind.
    return NewImageOver({type, RasterTypeBits(type), width, height, hRes, vRes, kRasterSingleTile, nullptr}, pixels,
                        bytesPerLine);
}

_RIMAGE* RIPCreatePalettedImageHeader(__RPALETTE* palette, int32_t width, int32_t height, int32_t bitsPerPlane,
                                      int32_t planes, uint32_t hRes, uint32_t vRes, std::span<uint8_t> pixels,
                                      int32_t bytesPerLine) {
    const int32_t bits = PalettedBits(bitsPerPlane, planes);
    return NewImageOver({kRasterPaletted, bits, width, height, hRes, vRes, kRasterSingleTile, palette}, pixels,
                        bytesPerLine);
}

_RIMAGE* RIPDuplicateImage(const _RIMAGE* image) {
    RasterPtr copy = image ? CopyArea(*image, image->rect()) : nullptr;
    if (!copy)
        return nullptr;
    // CopyArea has copied the bytes as plain pixels and left the padding zero, which would damage
    // packed data. The raw copy takes the smaller size because the source may have a different
    // stride from the copy.
    if (image->compressionType != kRasterUncompressed) {
        // A packed form runs through the padding as well.
        std::memcpy(copy->Row(0), image->Row(0), std::min(copy->dataSize(), image->dataSize()));
        RIPSetCompression(copy.get(), image->compressionType, image->compressedSize);
    }
    // A palette the source owns goes away with the source, so the copy needs its own. A borrowed
    // palette stays borrowed. If the duplicate cannot be made, the whole copy is given up.
    if (image->ownsPalette) {
        RIPSetPalette(copy.get(), RIPDuplicatePalette(image->palette.get()));
        RIPSetPaletteOwnership(copy.get(), true);
        if (!copy->palette)
            return nullptr;
    }
    return copy.release();
}

_RIMAGE* RIPDuplicateImageHeader(const _RIMAGE* image) {
    // Copying the struct copies the shared pointer to the pixels, so both headers see the same
    // bytes and allocated pixels live until the last header goes. For pixels borrowed through
    // RIPSetDataPtr there is no such hold.
    _RIMAGE* copy = image ? new (std::nothrow) _RIMAGE(*image) : nullptr;
    if (copy) {
        // Ownership stays with the original alone. Left as copied, these fields would have the
        // palette or the alpha layer released twice.
        copy->ownsPalette = false;
        copy->attached = {};
    }
    return copy;
}

void RIPDestroyImage(_RIMAGE* image) {
    if (!image)
        return;
    // Recursion, as the alpha layer is an image that may own a layer itself. Unlike the alpha, a
    // mask is not freed here and remains with whoever set it.
    if (image->attached.ownsAlpha)
        RIPDestroyImage(image->attached.alpha);
    RIPSetPalette(image, nullptr);
    delete image;
}
