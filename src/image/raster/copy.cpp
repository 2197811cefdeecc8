// Copying areas and rows between rasters.
#include <algorithm>

#include "vekgfx/image/raster_operations.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

using ColorSystem::ColorContext;

namespace {

/// The pixels that a copy covers along one axis of one image.
struct Stretch {
    // The range is half open, and 64 bits wide because a start plus a length can exceed 32 bits.
    int64_t begin;
    int64_t end;

    int64_t length() const { return end - begin; }
};

/// Cuts `own` to an image of `size` pixels, and `other` by as much in its own scale. The lengths are the original ones.
void CutBoth(Stretch& own, int32_t size, int32_t ownLength, Stretch& other, int32_t otherLength) {
    // Limiting each cut to the length handles a range wholly outside the image: from -150 to -50,
    // the front cut is 100 instead of 150, which leaves an empty range at -50.
    const int64_t front = std::clamp<int64_t>(-own.begin, 0, ownLength);
    const int64_t back = std::clamp<int64_t>(own.end - size, 0, ownLength);
    own = {own.begin + front, own.end - back};
    // The cut is carried over in proportion, multiplied before it is divided to keep precision: 10
    // of 100 pixels here take 5 of 50 there. The division truncates, and it needs an ownLength
    // other than 0.
    other = {other.begin + front * otherLength / ownLength, other.end - back * otherLength / ownLength};
}

// Clips one axis of a copy to both images while keeping its scale. Take 100 pixels at -10 in a
// destination of 60, filled from 50 pixels at 0 in a source of 30. The first cut leaves 0 to 60
// and 5 to 35. The second shortens the source to 5 to 30 and hence the destination to 0 to 50,
// still at twice the size.
struct AxisOfCopy {
    AxisOfCopy(int32_t start, int32_t length, int32_t size, int32_t sourceStart, int32_t sourceLength,
               int32_t sourceSize)
        : to{start, int64_t{start} + length}, from{sourceStart, int64_t{sourceStart} + sourceLength} {
        // Returning early keeps zero lengths away from the divisions in CutBoth.
        if (isEmpty())
            return;
        CutBoth(to, size, length, from, sourceLength);
        // The second cut works on what the first left, but still takes the original lengths, since
        // their ratio is the scale.
        CutBoth(from, sourceSize, sourceLength, to, length);
    }

    // Cuts at both ends can make a length negative, so the test is for less than 1 instead of for
    // 0.
    bool isEmpty() const { return to.length() < 1 || from.length() < 1; }

    Stretch to;
    Stretch from;
};

tagRECT RectOf(const Stretch& across, const Stretch& up) {
    return vek::RRectAt(vek::Saturate(across.begin), vek::Saturate(up.begin), vek::Saturate(across.length()),
                        vek::Saturate(up.length()));
}

bool ChangesFormat(const _RIMAGE* destination, const _RIMAGE* source) {
    // The type alone is not enough, as two rasters of type kRasterPaletted can differ in depth.
    return RIPGetImageType(destination) != RIPGetImageType(source) ||
           RIPGetBitsPerPlane(destination) != RIPGetBitsPerPlane(source);
}

R_IMG_ENUM PlainTypeOf(int32_t bits) {
    // The order matters where types share a depth, because the first match wins. A depth that none
    // of them has gives kRasterNone.
    for (const R_IMG_ENUM type : {kRasterMono, kRasterPaletted4, kRasterGray, kRasterBGR, kRasterCMYK}) {
        if (vek::RasterTypeBits(type) == bits)
            return type;
    }
    return kRasterNone;
}

/// A raster over a row of pixels that are meant for `target`. It is only read.
vek::RasterPtr RowHeader(const _RIMAGE* target, int32_t bits, int32_t width, std::span<const uint8_t> row) {
    const std::span<uint8_t> bytes(const_cast<uint8_t*>(row.data()), row.size());
    // With a single row, the stride is the size of the whole span.
    const auto stride = vek::Saturate(row.size());
    // The row's values are taken as indexes into the target's own palette, so index 5 keeps
    // meaning the target's colour 5. Other rows get their type from the depth alone.
    if (RIPGetImageType(target) == kRasterPaletted && bits <= 8)
        return vek::RasterPtr(
            RIPCreatePalettedImageHeader(RIPGetPalette(target), width, 1, bits, 1, 0, 0, bytes, stride));
    return vek::RasterPtr(RIPCreateImageHeader(PlainTypeOf(bits), width, 1, 0, 0, bytes, stride));
}

}  // namespace

_RIMAGE* RIMAGECreateCompatible(const _RIMAGE* model, int32_t width, int32_t height, R_MEM_ENUM memoryKind) {
    return RIPCreateCompatibleImageEx(model, width, height, memoryKind);
}

_RIMAGE* RIMAGECreateCompatible(const _RIMAGE* model, int32_t width, int32_t height) {
    return RIMAGECreateCompatible(model, width, height, kRasterTiled);
}

bool RIMAGEStretchBlit(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                       const _RIMAGE* source, int32_t sourceX, int32_t sourceY, RIPROP rop) {
    // Both rectangles have the same size, so nothing is scaled. They are passed on without being
    // clipped here, unlike in RIMAGECopyRect.
    return RIPStretchBlitInContext(state, destination, vek::RRectAt(x, y, width, height), source,
                                   vek::RRectAt(sourceX, sourceY, width, height), rop);
}

bool RIMAGECopyRect(_RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height, const _RIMAGE* source,
                    int32_t sourceX, int32_t sourceY, const ColorContext* context) {
    tagRECT to{};
    tagRECT from{};
    // A copy that lies wholly outside either image returns false, just like a failed one.
    if (!RIMAGEClipRects(destination, x, y, width, height, &to, source, sourceX, sourceY, width, height, &from))
        return false;
    // Going to fewer bits, as from 8 to 4, uses ordered dithering; an equal or greater depth takes
    // the nearest colour.
    const bool losesBits = RIPGetBitsPerPlane(destination) < RIPGetBitsPerPlane(source);
    const _RS state{.colorContext = context ? *context : ColorContext(),
                    .renderType = losesBits ? kRenderOrderedDither : kRenderNearest};
    return RIPStretchBlitInContext(&state, destination, to, source, from);
}

bool RIMAGECopyRectWithLookup(_RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                              const _RIMAGE* source, int32_t sourceX, int32_t sourceY, const ColorContext* context) {
    const bool looksUp = RIPGetImageType(destination) == kRasterPaletted && ChangesFormat(destination, source);
    // The lookup has to exist before the copy starts, and if it cannot be made the destination
    // stays unchanged. Equal formats do not ask for it.
    if (looksUp && !RIPCreatePalLookup(RIPGetPalette(destination)))
        return false;
    return RIMAGECopyRect(destination, x, y, width, height, source, sourceX, sourceY, context);
}

bool RIMAGEClipRects(const _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                     tagRECT* destinationRect, const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                     int32_t sourceWidth, int32_t sourceHeight, tagRECT* sourceRect) {
    // Equal sizes are the scale 1, at which nothing is truncated.
    return RIMAGEClipScaledRects(destination, x, y, width, height, destinationRect, source, sourceX, sourceY,
                                 sourceWidth, sourceHeight, sourceRect);
}

bool RIMAGEClipScaledRects(const _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                           tagRECT* destinationRect, const _RIMAGE* source, int32_t sourceX, int32_t sourceY,
                           int32_t sourceWidth, int32_t sourceHeight, tagRECT* sourceRect) {
    if (!destinationRect || !sourceRect)
        return false;
    // The axes are clipped independently. Both rectangles are written even when the result is
    // false, so callers have to check the result before using them.
    const AxisOfCopy across(x, width, RIPGetWidth(destination), sourceX, sourceWidth, RIPGetWidth(source));
    const AxisOfCopy up(y, height, RIPGetHeight(destination), sourceY, sourceHeight, RIPGetHeight(source));
    *destinationRect = RectOf(across.to, up.to);
    *sourceRect = RectOf(across.from, up.from);
    return !across.isEmpty() && !up.isEmpty();
}

bool RIMAGESetRow(_RIMAGE* raster, int32_t sourceBits, int32_t sourceStride, int32_t y, int32_t width,
                  std::span<const uint8_t> pixels, const ColorContext* context) {
    // Pixels of equal depth are stored as they are: the types are not compared and the colour
    // context has no effect. Any other depth goes through RIMAGECopyRect, which clips, converts
    // and, when bits are lost, dithers.
    if (sourceBits == RIPGetBitsPerPlane(raster))
        return RIPSetImageData(raster, 0, y, width, 1, sourceStride, pixels);
    // The header does not use sourceStride; it relies on the span covering exactly one row.
    const vek::RasterPtr row = RowHeader(raster, sourceBits, width, pixels);
    return RIMAGECopyRect(raster, 0, y, width, 1, row.get(), 0, 0, context);
}
