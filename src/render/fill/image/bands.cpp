// Images in square bands of the device: each band's source pixels are distorted into a band image, and go out with
// a mask of what the band may show.
#include <algorithm>

#include "render/fill/image/draw_context.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/color/color_spec.h"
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
                _RIMAGE* clip = nullptr;
                if (needsClip) {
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
    context.bandImage = CreateCompatibleImage(raster, bw, bh);
    if (!context.bandImage)
        return;
    if (mask) {
        const CLR_COLORSPEC hidden = CLR_COLORSPEC::MakeBW(0);
        context.bandMask.reset(RIPCreateImageEx2(RIPGetImageType(mask), bw, bh, RIPGetHRes(mask), RIPGetVRes(mask),
                                                 kRasterSingleTile, &hidden, nullptr, &context.colorContext()));
        if (!context.bandMask)
            return;
    }
    const MATRIX intoBand = IntoBand(toDevice, band);
    RIPAffineDistortEx(context.rs.get(), raster, context.bandImage.get(), nullptr, &source, intoBand);
    _RIMAGE* outputMask = clipMask;
    if (mask) {
        RIPAffineDistortEx(context.rs.get(), mask, context.bandMask.get(), nullptr, &source, intoBand);
        RIPFlipImage(context.bandMask.get());
        if (clipMask)
            RIPStretchBlitInContext(context.rs.get(), context.bandMask.get(), 0, 0, bw, bh, nullptr, clipMask, 0, 0, bw,
                                    bh, nullptr, kRopAnd);
        outputMask = context.bandMask.get();
    }
    context.imageRect = vek::RRectAt(0, 0, bw, bh);
    context.deviceImageRect = band;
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
        const vek::RasterPtr footprint(RIPCreateImageEx(kRasterMono, vek::RRectWidth(*source),
                                                        vek::RRectHeight(*source), 0, 0, kRasterSingleTile, &set));
        MATRIX intoMask = Followed(*toBand, 0, -1.0 - whole.top);
        UTLStretchMatrix(intoMask, 1, -1);
        if (!footprint || !RIPAffineDistortEx(context.rs.get(), footprint.get(), mask, nullptr, nullptr, intoMask))
            return mask;
        RIPFlipImage(mask, &whole);
    }

    vek::RasterPtr scratch;
    const auto intersect = [&] {
        RIPStretchBlitInContext(context.rs.get(), mask, 0, 0, width, height, nullptr, scratch.get(), 0, 0, width,
                                height, nullptr, kRopAnd);
    };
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
