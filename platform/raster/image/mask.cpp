// Masks, which are one-bit images inside, and the arithmetic of soft masks.
#include "vekplatform/raster/mask.h"

#include <algorithm>
#include <cstring>

#include "raster/image/image.h"
#include "raster/span/arithmetic.h"
#include "raster/span/coverage.h"
#include "raster/support.h"
#include "vekplatform/raster/blit.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Takes over `bits` and passes a null on, so callers need not test whether their image was made.
// If the allocation fails, the initialiser never runs, and `bits` still releases the image on
// return.
_RMASK* MaskOver(RasterPtr bits) {
    return bits ? new (std::nothrow) _RMASK{std::move(bits)} : nullptr;
}

// Hands each row of `rect` that lies in a one-bit or 8-bit image to `edit`, as (values, x, y, count).
template <typename Edit>
bool EditRows(_RIMAGE* image, int32_t bits, const tagRECT& rect, Edit edit) {
    // The depth decides how the bytes of a row are read below, so an image of another depth is
    // refused before any row is touched.
    if (RIPGetBitsPerPlane(image) != bits)
        return false;
    // Parts of `rect` outside the image are dropped without an error. The `x` and `count` that
    // `edit` receives are the clipped ones.
    const tagRECT area = RRectOverlap(rect, image->rect());
    const int32_t count = RRectWidth(area);
    return UnlessOutOfMemory([&] {
        constexpr PixelFormat kMono{PixelModel::Mono, 1};
        SpanBuffer buffer;
        for (int32_t y = area.bottom; y <= area.top; ++y) {
            // `edit` sees one byte per pixel in both cases. For 8-bit images that is the image's
            // own memory, and changes land at once. One-bit rows are edited in `buffer` and have
            // to be packed back.
            uint8_t* values = bits == 1 ? buffer.Get(count) : image->Row(y) + area.left;
            if (bits == 1)
                UnpackSpan(kMono, image->Row(y), area.left, count, values);
            edit(values, area.left, y, count);
            if (bits == 1)
                PackSpan(kMono, values, image->Row(y), area.left, count);
        }
        return true;
    });
}

// `image` placed so that its pixel (fromX, fromY) lies at (x, y).
CoverageLayer LayerAt(const _RIMAGE* image, int32_t fromX, int32_t fromY, int32_t x, int32_t y) {
    // To bring pixel 2 to x = 10, the image moves by 8. The difference is taken in 64 bits, as
    // that of two 32-bit coordinates can overflow.
    const tagRECT rect = TamMath::Translated(RasterRect(image), int64_t{x} - fromX, int64_t{y} - fromY);
    return CoverageLayer(image, &rect);
}

// The level itself counts as full: with 128, a value of 127 becomes 0 and 128 becomes kFull. A
// level of 0 fills everything. `result` may be `values` itself, as each byte depends on its own
// input alone.
void Threshold(const uint8_t* values, uint8_t level, uint8_t* result, int32_t count) {
    std::transform(values, values + count, result, [level](uint8_t value) { return value >= level ? kFull : 0; });
}

}  // namespace

_RMASK* RIPCreateMask(int32_t width, int32_t height) {
    return MaskOver(RasterPtr(RIPCreateImageEx(kRasterMono, width, height, 0, 0, kRasterSingleTile)));
}

// The type is changed on the copy, so the source keeps its own type and palette. A source of
// another depth leaves `bits` null, and the result is null too.
_RMASK* RIPCreateMaskFromBWImage(const _RIMAGE* image) {
    RasterPtr bits = RIPGetBitsPerPlane(image) == 1 ? CopyArea(*image, image->rect()) : nullptr;
    RIPSetImageType(bits.get(), kRasterMono, true);
    return MaskOver(std::move(bits));
}

// The image made from the mask is already a duplicate, so the new mask can simply take it over.
_RMASK* RIPDuplicateMask(const _RMASK* mask) {
    return MaskOver(RasterPtr(RIPCreateBWImageFromMask(mask)));
}

void RIPDestroyMask(_RMASK* mask) {
    delete mask;
}

// The caller owns the returned image, while the mask keeps its own.
_RIMAGE* RIPCreateBWImageFromMask(const _RMASK* mask) {
    return mask ? RIPDuplicateImage(mask->bits.get()) : nullptr;
}

_RIMAGE* RIPCreateSoftMaskFromMask(const _RMASK* mask, uint8_t value) {
    if (!mask)
        return nullptr;
    const _RIMAGE& bits = *mask->bits;
    _RIMAGE* soft = RIPCreateImageEx(kRasterCoverage, bits.width, bits.height, bits.hRes, bits.vRes, kRasterSingleTile);
    // `soft` is null if the image could not be made. The bound goes through RIPGetHeight instead
    // of reading the field, and the loop relies on getting no rows in that case.
    for (int32_t y = 0; y < RIPGetHeight(soft); ++y) {
        // The soft mask has one byte per pixel, so its own row serves as the buffer: the bits are
        // unpacked into it and then scaled in place by `value`.
        UnpackSpan(bits.format(), bits.Row(y), 0, bits.width, soft->Row(y));
        ScaleBytes(soft->Row(y), value, soft->Row(y), bits.width);
    }
    return soft;
}

// The mask's pixel (0, 0) is taken from (x, y) of the image.
bool RIPEncodeMask(_RMASK* mask, const _RIMAGE* image, int32_t x, int32_t y) {
    if (!mask || !image)
        return false;
    _RIMAGE* bits = mask->bits.get();
    // The blit may cover just a part of the mask. Clearing first makes sure that no earlier bits
    // survive where the image does not reach.
    RIPMemsetData(bits, 0);
    // A mask that lies wholly beside the image is a success with an empty result. A mask 10 pixels
    // wide at x = 100 over an image 50 wide stays cleared, and no blit is tried.
    return !TamMath::RectsMeet(RRectAt(x, y, bits->width, bits->height), image->rect()) ||
           RIPFastBlit(bits, 0, 0, bits->width, bits->height, image, x, y);
}

// The operation reads the destination alone, so no source is passed.
bool RIPInvertMask(_RMASK* mask) {
    return mask && RIPStretchBlitInContext(nullptr, mask->bits.get(), nullptr, kRopNotDestination);
}

bool RIPMergeMask(_RMASK* mask, const tagRECT& maskRect, const _RMASK* other, const tagRECT& otherRect,
                  RIPROP operation) {
    const MergeMode* mode = FindMergeMode(operation);
    // Values here are one bit deep, so blend modes of other kinds are refused.
    if (!mask || !other || !mode || mode->kind != MergeMode::Kind::Bitwise)
        return false;
    // Both rectangles are given in one shared space, but the rows below are counted from the
    // mask's own corner. With `maskRect.left` at 10 and `otherRect.left` at 15, the other mask
    // starts at x = 5.
    const tagRECT relative = TamMath::Translated(otherRect, -int64_t{maskRect.left}, -int64_t{maskRect.bottom});
    CoverageLayer layer(other->bits.get(), &relative);
    return EditRows(mask->bits.get(), 1, mask->bits->rect(), [&](uint8_t* values, int32_t x, int32_t y, int32_t count) {
        mode->merge(layer.Read(x, y, count), values, values, count);
    });
}

bool RIPSetValueToSoftMask(_RIMAGE* softMask, uint8_t value) {
    return RIPSetSoftMaskRect(softMask, RasterRect(softMask), value);
}

// The fill is clipped to the mask by EditRows, and memset suffices because a pixel is one byte.
bool RIPSetSoftMaskRect(_RIMAGE* softMask, const tagRECT& rect, uint8_t value) {
    return EditRows(softMask, 8, rect,
                    [value](uint8_t* values, int32_t, int32_t, int32_t count) { std::memset(values, value, count); });
}

bool RIPSoftMaskThreshold(_RIMAGE* softMask, uint8_t level, const tagRECT* rect) {
    return EditRows(
        softMask, 8, rect ? *rect : RasterRect(softMask),
        [level](uint8_t* values, int32_t, int32_t, int32_t count) { Threshold(values, level, values, count); });
}

bool RIPMultSoftMaskEx(_RIMAGE* softMask, int32_t x, int32_t y, const _RIMAGE* factor, int32_t factorX, int32_t factorY,
                       int32_t width, int32_t height) {
    // The layer is placed in the coordinates of `softMask`, so `multiply` can pass on the position
    // it gets from EditRows, even when clipping has moved the start.
    CoverageLayer layer = LayerAt(factor, factorX, factorY, x, y);
    const auto multiply = [&](uint8_t* values, int32_t left, int32_t row, int32_t count) {
        MultiplyBytes(values, layer.Read(left, row, count), values, count);
    };
    // The layer is tested before any row is edited, so an unusable factor leaves the soft mask
    // unchanged.
    return layer && EditRows(softMask, 8, RRectAt(x, y, width, height), multiply);
}

bool RIPSetBWImgFromGrayImg(_RIMAGE* target, int32_t x, int32_t y, const _RIMAGE* gray, int32_t grayX, int32_t grayY,
                            int32_t width, int32_t height, uint8_t level) {
    CoverageLayer layer = LayerAt(gray, grayX, grayY, x, y);
    const auto threshold = [&](uint8_t* values, int32_t left, int32_t row, int32_t count) {
        // The target's old values are overwritten, not combined, for each pixel in the clipped
        // area. EditRows then packs the 0 and kFull bytes back into bits.
        Threshold(layer.Read(left, row, count), level, values, count);
    };
    return layer && EditRows(target, 1, RRectAt(x, y, width, height), threshold);
}
