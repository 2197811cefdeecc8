// Images in square bands of the device: each band's source pixels are distorted into a band image, and go out with
// a mask of what the band may show.
#include <algorithm>
#include <array>
#include <span>

#include "render/fill/image/draw_context.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/shapes.h"
#include "vekplatform/raster/transform.h"

namespace VekGfx::image_dc {
namespace {

/// How an image is cut into bands, in device pixels.
struct BandLayout {
    /// The side of a band, margin included.
    static constexpr int32_t kSide = 192;
    /// Bands are halved for strong reductions, but not below this.
    static constexpr int32_t kSmallestHalved = 64;
    /// Source pixels around a band's footprint, for the resampler's neighbours, which the working image has room for.
    static constexpr int32_t kFootprintMargin = 3;
};

/// Bands start on a grid of cells, so that drawings of overlapping areas cut the same bands.
constexpr int32_t kCell = 32;

int32_t FloorToCell(int32_t v) {
    const int64_t cells = v >= 0 ? v / kCell : -((-int64_t{v} + kCell - 1) / kCell);
    return vek::Saturate(cells * kCell);
}

/// From the band's corner, with rows from its top: the raster library's rows count up from the bottom.
MATRIX IntoBand(const MATRIX& toDevice, const tagRECT& band) {
    MATRIX m = Followed(toDevice, -1.0 * band.left, -1.0 - band.top);
    UTLStretchMatrix(m, 1, -1);
    return m;
}

struct BandSizes {
    int32_t width = BandLayout::kSide;
    int32_t height = BandLayout::kSide;
    int32_t workWidth = 0;
    int32_t workHeight = 0;
};

/// Halves the bands until the source pixels of one fit the band's area.
BandSizes ComputeBandSize(const MATRIX& fromDevice, int32_t side, int32_t margin) {
    BandSizes sizes{side, side};
    const int64_t area = int64_t{side} * side;
    tagRECT footprint{};
    for (;;) {
        footprint = MapRect(fromDevice, vek::RRectAt(0, 0, sizes.width + margin, sizes.height + margin), true);
        const int64_t pixels = int64_t{vek::RRectWidth(footprint)} * vek::RRectHeight(footprint);
        if (pixels <= area || sizes.width < BandLayout::kSmallestHalved || sizes.height < BandLayout::kSmallestHalved)
            break;
        sizes.width /= 2;
        sizes.height /= 2;
    }
    sizes.width += margin;
    sizes.height += margin;
    sizes.workWidth = vek::Saturate(int64_t{vek::RRectWidth(footprint)} + 2 * BandLayout::kFootprintMargin);
    sizes.workHeight = vek::Saturate(int64_t{vek::RRectHeight(footprint)} + 2 * BandLayout::kFootprintMargin);
    return sizes;
}

/// The corners of a band's pixels, in device pixels.
std::array<TamMath::Vector2d, 4> BandCorners(const tagRECT& band, double margin) {
    const double left = band.left - margin;
    const double right = band.right + 1.0 + margin;
    const double bottom = band.bottom - margin;
    const double top = band.top + 1.0 + margin;
    return {{{left, bottom}, {right, bottom}, {right, top}, {left, top}}};
}

/// Whether the point lies inside the convex outline, on the same side of every edge.
bool InsideConvex(std::span<const tagPOINT> outline, TamMath::Vector2d point) {
    int sides = 0;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const double ex = static_cast<double>(outline[i + 1].x) - outline[i].x;
        const double ey = static_cast<double>(outline[i + 1].y) - outline[i].y;
        const double cross = ex * (point.y - outline[i].y) - ey * (point.x - outline[i].x);
        if (cross == 0)
            return false;
        sides |= cross > 0 ? 1 : 2;
    }
    return sides == 1 || sides == 2;
}

/// Whether every pixel of the band shows the image, so that its clip mask would be full: the middles of its pixels
/// all take source pixels well inside `source`, and lie well inside the outline when that is only the frame.
bool ShowsWholly(const ImageDrawContext& context, const MATRIX& fromDevice, const tagRECT& band,
                 const tagRECT& source) {
    // A pixel of room on the source, and two on the device, leave rounding no say.
    for (const TamMath::Vector2d corner : BandCorners(band, 0)) {
        const TamMath::Vector2d at = fromDevice.TransformPoint(corner);
        if (!(at.x >= source.left + 1.0 && at.x <= source.right && at.y >= source.bottom + 1.0 && at.y <= source.top))
            return false;
    }
    if (context.clipPoints.empty())
        return true;
    if (!context.outlineIsFrame || context.clipPoints.size() != 5 ||
        context.clipPoints.front() != context.clipPoints.back())
        return false;
    const TamMath::Vector2d corner{1.0 * context.outlineCorner.x, 1.0 * context.outlineCorner.y};
    return std::ranges::all_of(BandCorners(band, 2), [&](TamMath::Vector2d point) {
        return InsideConvex(context.clipPoints, {point.x - corner.x, point.y - corner.y});
    });
}

/// Keeps the bits of a one-bit `mask` that `other` sets too, as the raster library's AND of the two would, but a
/// byte at a time where both are single tiles of the same size.
void IntersectMasks(const _RS* rs, _RIMAGE* mask, const _RIMAGE* other, int32_t width, int32_t height) {
    const auto sameLayout = [&](const _RIMAGE* image) {
        return RIPIsSingleTileImage(image) && RIPGetImageType(image) == kRasterMono && RIPGetWidth(image) == width &&
               RIPGetHeight(image) == height && RIPGetBytesPerLine(image) == RIPGetBytesPerLine(mask);
    };
    if (!sameLayout(mask) || !sameLayout(other)) {
        RIPStretchBlitInContext(rs, mask, 0, 0, width, height, nullptr, other, 0, 0, width, height, nullptr, kRopAnd);
        return;
    }
    const std::span<uint8_t> to = vek::RasterBytes(mask);
    const std::span<const uint8_t> from = vek::RasterBytes(other);
    const auto stride = static_cast<size_t>(RIPGetBytesPerLine(mask));
    const auto wholeBytes = static_cast<size_t>(width / 8);
    // Bits past the width are left as they are.
    const auto partBits = static_cast<uint8_t>(width % 8 == 0 ? 0 : 0xFF << (8 - width % 8));
    for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
        uint8_t* into = to.data() + row * stride;
        const uint8_t* with = from.data() + row * stride;
        for (size_t i = 0; i < wholeBytes; ++i)
            into[i] &= with[i];
        if (partBits != 0)
            into[wholeBytes] &= static_cast<uint8_t>(with[wholeBytes] | ~partBits);
    }
}

/// Distorts the band's source pixels into the context's band image, rows from the band's top. False without room.
bool DistortIntoBand(ImageDrawContext& context, _RIMAGE* raster, const tagRECT& source, const MATRIX& toDevice,
                     const tagRECT& band) {
    const int32_t bw = vek::RRectWidth(band);
    const int32_t bh = vek::RRectHeight(band);
    context.bandImage = CreateCompatibleImage(raster, bw, bh);
    if (!context.bandImage)
        return false;
    RIPAffineDistortEx(context.rs.get(), raster, context.bandImage.get(), nullptr, &source, IntoBand(toDevice, band));
    context.imageRect = vek::RRectAt(0, 0, bw, bh);
    context.deviceImageRect = band;
    return true;
}

/// Puts a band that shows the image wholly straight on the device's own pixels, as the blit of its full mask would
/// from a memory bitmap.
void DrawWholeBand(ImageDrawContext& context, _RIMAGE* raster, const tagRECT& source, const MATRIX& toDevice,
                   const tagRECT& band) {
    const bool exclusiveOr = context.image->maskRop == kRopXor;
    // Pixels that need no change of format go from the image to the device in one pass.
    if (vek::RIPDistortOntoPixels(context.rs.get(), context.hdc, raster, source, IntoBand(toDevice, band), band,
                                  exclusiveOr ? SRCINVERT : SRCCOPY))
        return;
    if (!DistortIntoBand(context, raster, source, toDevice, band))
        return;
    _RS state = *context.rs;
    if (exclusiveOr)
        RIPSetROP(&state, kRopXor);
    RIPDisplay(&state, context.hdc, context.bandImage.get(), band, band, context.imageRect);
}

/// Puts a band that shows the image in part straight on the device's own pixels through its clip mask, as the band
/// image would go through the mask. False when the device or the distortion does not allow it, with nothing drawn.
bool DrawBandThroughMask(ImageDrawContext& context, _RIMAGE* raster, const tagRECT& source, const MATRIX& toDevice,
                         const tagRECT& band, const _RIMAGE* clip) {
    const uint32_t operation = context.image->maskRop == kRopXor ? SRCINVERT : SRCCOPY;
    if (!vek::RIPDistortOntoPixelsThroughMask(context.rs.get(), context.hdc, raster, source, IntoBand(toDevice, band),
                                              band, clip, operation))
        return false;
    context.imageRect = vek::RRectAt(0, 0, vek::RRectWidth(band), vek::RRectHeight(band));
    context.deviceImageRect = band;
    return true;
}

}  // namespace

void AlignRectToCells(tagRECT& rect) {
    rect.left = FloorToCell(rect.left);
    rect.bottom = FloorToCell(rect.bottom);
    rect.right = FloorToCell(rect.right) + kCell - 1;
    rect.top = FloorToCell(rect.top) + kCell - 1;
}

bool DrawImageInBands(ImageDrawContext& context, const MATRIX& toDevice, const MATRIX& fromDevice,
                      const tagRECT& srcPix, const tagRECT& visible) {
    _RIMAGE* raster = context.raster;
    const bool oneBit = RIPGetImageType(raster) == kRasterMono;
    bool toRgb = PrintsAsRgb(context, raster);
    // Bands overlap by a margin, which the printer's resampling needs; it must leave bands a cell apart at least.
    const int32_t margin =
        context.isPrinter && !oneBit ? std::clamp(context.gs->printBandMargin, 0, BandLayout::kSide - kCell) : 0;

    ScopedImageColors colors(context);
    bool failed = false;
    if (!colors.Prepare(oneBit, toRgb, failed))
        return !failed;
    const OutputRoutine out = ChooseImageOutput(context.isPrinter, oneBit);
    const R_IMG_ENUM type = RIPGetImageType(raster);
    context.greyOrOneBit = oneBit || type == kRasterGray || type == kRasterGrayAlias;

    const BandSizes sizes = ComputeBandSize(fromDevice, BandLayout::kSide - margin, margin);
    // Tinting a paletted copy tints its palette, so each band gets a fresh copy.
    vek::RasterPtr work = CreateWorkImage(context, raster, sizes.workWidth, sizes.workHeight, toRgb, false);
    const bool freshWork = UDIIMGGetTintList(context.image) && RIPGetImageType(work.get()) == kRasterPaletted;
    vek::RasterPtr bandMaskSource;
    if (context.mask && work) {
        bandMaskSource = CreateCompatibleImage(context.mask, sizes.workWidth, sizes.workHeight);
        if (!bandMaskSource)
            return false;
    }

    tagRECT cells = visible;
    AlignRectToCells(cells);
    const int32_t stepX = sizes.width - margin;
    const int32_t stepY = sizes.height - margin;
    const int64_t rows = (int64_t{cells.top} - cells.bottom + stepY) / stepY;
    const int64_t columns = (int64_t{cells.right} - cells.left + stepX) / stepX;
    const int total = vek::Saturate(rows * columns);
    const bool needsClip = toDevice.IsSkewedOrRotated(kUprightTolerance) || context.mask || context.hasClip();
    // Bands that show the image wholly may skip their masks, and the others the band image and the memory bitmap,
    // where nothing would tell.
    const bool mayGoWhole = needsClip && !context.isPrinter && !oneBit && !context.mask && !context.clipImage &&
                            (context.clipPoints.empty() || context.outlineIsFrame) &&
                            vek::BlitOperationOf(RIPGetROP(context.rs.get())) == SRCCOPY &&
                            (GetDeviceCaps(context.hdc, RASTERCAPS) & RC_PALETTE) == 0;
    int done = 0;
    for (int64_t y = int64_t{cells.top} - stepY + 1; y >= int64_t{cells.bottom} - stepY + 1; y -= stepY) {
        for (int64_t x = int64_t{cells.right} - stepX + 1; x >= int64_t{cells.left} - stepX + 1; x -= stepX) {
            tagRECT band =
                vek::RRectAt(vek::Saturate(x - margin), vek::Saturate(y - margin), sizes.width, sizes.height);
            tagRECT source{};
            if (RIPIntersectRRect(band, band, visible)) {
                source = MapRect(fromDevice, band, true);
                RIPInflateRRect(source, BandLayout::kFootprintMargin, BandLayout::kFootprintMargin);
            }
            if (!RIPIsRRectEmpty(band) && RIPIntersectRRect(source, source, srcPix)) {
                if (work) {
                    source.right = std::min(source.right, source.left + RIPGetWidth(work.get()) - 1);
                    source.top = std::min(source.top, source.bottom + RIPGetHeight(work.get()) - 1);
                }
                const MATRIX toBand = Preceded(toDevice, source.left, source.bottom);
                const bool whole = mayGoWhole && ShowsWholly(context, fromDevice, band, source) &&
                                   vek::ShowsImagesOnItsOwnPixels(context.hdc, band);
                _RIMAGE* clip = nullptr;
                if (needsClip && !whole) {
                    const MATRIX toMask = Followed(toBand, -1.0 * band.left, -1.0 * band.bottom);
                    clip = BuildBandClipMask(context, {band.left, band.bottom}, vek::RRectWidth(band),
                                             vek::RRectHeight(band), &toMask, &source);
                    if (!clip)
                        return false;
                }
                _RIMAGE* mask = context.mask;
                if (bandMaskSource) {
                    RIMAGEStretchBlit(context.rs.get(), bandMaskSource.get(), 0, 0, vek::RRectWidth(source),
                                      vek::RRectHeight(source), mask, source.left, source.bottom, 0);
                    mask = bandMaskSource.get();
                }
                if (work && freshWork && done > 0)
                    work = CreateWorkImage(context, raster, sizes.workWidth, sizes.workHeight, toRgb, false);
                // The copies of pixels and mask both start at the origin.
                _RIMAGE* shown = FillWorkImage(context, raster, source, work.get(), toRgb);
                if (whole)
                    DrawWholeBand(context, shown, source, toBand, band);
                else if (!mayGoWhole || !DrawBandThroughMask(context, shown, source, toBand, band, clip))
                    DrawTransformedBand(context, shown, mask, source, toBand, band, clip, out);
            }
            if (ReportImageProgress(context.gs, done + 1, total, context.isPrinter) != 0)
                return false;
            ++done;
        }
    }
    // A printer's count reaches its end; when the last band has taken it there, once is enough.
    if (context.isPrinter && done != total)
        ReportImageProgress(context.gs, total, total, true);
    return true;
}

void DrawTransformedBand(ImageDrawContext& context, _RIMAGE* raster, _RIMAGE* mask, const tagRECT& source,
                         const MATRIX& toDevice, const tagRECT& band, _RIMAGE* clipMask, OutputRoutine out) {
    const int32_t bw = vek::RRectWidth(band);
    const int32_t bh = vek::RRectHeight(band);
    if (!DistortIntoBand(context, raster, source, toDevice, band))
        return;
    if (mask) {
        const CLR_COLORSPEC hidden = CLR_COLORSPEC::MakeBW(0);
        context.bandMask.reset(RIPCreateImageEx2(RIPGetImageType(mask), bw, bh, RIPGetHRes(mask), RIPGetVRes(mask),
                                                 kRasterSingleTile, &hidden, nullptr, &context.colorContext()));
        if (!context.bandMask)
            return;
    }
    _RIMAGE* outputMask = clipMask;
    if (mask) {
        RIPAffineDistortEx(context.rs.get(), mask, context.bandMask.get(), nullptr, &source, IntoBand(toDevice, band));
        RIPFlipImage(context.bandMask.get());
        if (clipMask)
            IntersectMasks(context.rs.get(), context.bandMask.get(), clipMask, bw, bh);
        outputMask = context.bandMask.get();
    }
    out(context, band.left, band.bottom, bw, bh, context.bandImage.get(), 0, 0, bw, bh, outputMask);
}

_RIMAGE* BuildBandClipMask(ImageDrawContext& context, tagPOINT corner, int32_t width, int32_t height,
                           const MATRIX* toBand, const tagRECT* source) {
    context.bandClipMask.reset(RIPCreateImageEx(kRasterMono, width, height, 0, 0, kRasterSingleTile));
    _RIMAGE* mask = context.bandClipMask.get();
    if (!mask)
        return nullptr;
    const tagRECT whole = vek::RasterRect(mask);
    if (!toBand || !source || !toBand->IsSkewedOrRotated(kUprightTolerance)) {
        RIPMemsetData(mask, 0xFF);
    } else {
        // The footprint of the turned image: its pixels all set, distorted into the band.
        RIPMemsetData(mask, 0);
        const CLR_COLORSPEC set = CLR_COLORSPEC::MakeBW(1);
        const vek::RasterPtr pixel(RIPCreateImageEx(kRasterMono, 1, 1, 0, 0, kRasterSingleTile, &set));
        MATRIX intoMask = Followed(*toBand, 0, -1.0 - whole.top);
        UTLStretchMatrix(intoMask, 1, -1);
        if (!pixel || !RIPAffineDistortUniform(context.rs.get(), pixel.get(),
                                               {vek::RRectWidth(*source), vek::RRectHeight(*source)}, mask, intoMask))
            return mask;
        RIPFlipImage(mask, &whole);
    }

    vek::RasterPtr scratch;
    const auto intersect = [&] { IntersectMasks(context.rs.get(), mask, scratch.get(), width, height); };
    if (context.clipImage) {
        scratch.reset(RIPCreateImageEx(kRasterMono, width, height, 0, 0, kRasterSingleTile));
        if (!scratch)
            return mask;
        // The clip image's rows run from the top of the drawn part, whose bottom row is its last.
        const int64_t x = int64_t{corner.x} - context.partCorner.x;
        const int64_t y = int64_t{corner.y} - context.partCorner.y;
        RIMAGECopyRect(scratch.get(), 0, 0, width, height, context.clipImage, vek::Saturate(x),
                       vek::Saturate(RIPGetHeight(context.clipImage) - y - height), &context.colorContext());
        RIPFlipImage(scratch.get());
        intersect();
    }
    if (!context.clipPoints.empty()) {
        if (!scratch)
            scratch.reset(RIPCreateImageEx(kRasterMono, width, height, 0, 0, kRasterSingleTile));
        if (!scratch)
            return mask;
        RIPMemsetData(scratch.get(), 0);
        _RS outline = *context.rs;
        RIPSetDevOriginPoint(&outline, {vek::Saturate(int64_t{context.outlineCorner.x} - corner.x),
                                        vek::Saturate(int64_t{context.outlineCorner.y} - corner.y)});
        const CLR_COLORSPEC white = CLR_COLORSPEC::MakeBW(1);
        RIPSetBackgroundClr(&outline, white);
        RIPChangeFillMode(outline.fillMode, kRipFillSolid, false, white);
        RIPCurve(&outline, scratch.get(), context.clipPoints, context.clipFlags);
        // The outline was drawn with device rows down, and the mask has them so.
        intersect();
    }
    return mask;
}

}  // namespace VekGfx::image_dc
