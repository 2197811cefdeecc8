// A page of Skia's own CPU raster for the benchmarks that draw the shapes of cairo_peer.h, as a second peer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cairo_peer.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPaint.h"
#include "include/core/SkPath.h"
#include "include/core/SkPathBuilder.h"
#include "support/platform/picture.h"
#include "support/platform/rasters.h"
#include "vekplatform/raster/image.h"

namespace bench {

/// A white page in Skia's native pixel order, over rows in the order of ours, in the units of the shapes.
struct SkiaPage {
    explicit SkiaPage(int pageSide) : side(pageSide) { canvas->scale(1.0f / kUnitsInPixel, 1.0f / kUnitsInPixel); }

    void RequireSame(const vek::RasterPtr& ours, std::string_view name, const support::Tolerance& tolerance) const {
        const std::string complaint =
            support::ComparePictures(support::PictureOf(ours.get()), support::PictureOf(pixels.get()), tolerance, name);
        bench::Require(complaint.empty(), complaint);
    }

    int side;
    vek::RasterPtr pixels =
        support::BlankRaster(kN32_SkColorType == kBGRA_8888_SkColorType ? kRasterBGRA : kRasterRGBA, side, side);
    std::unique_ptr<SkCanvas> canvas = SkCanvas::MakeRasterDirect(
        SkImageInfo::MakeN32Premul(side, side), RIPGetImageDataPtr(pixels.get()), RIPGetBytesPerLine(pixels.get()));
};

inline SkPath SkiaPathOf(const Blob& blob) {
    const auto& p = blob.path.points;
    SkPathBuilder builder;
    builder.moveTo(p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); i += 3)
        builder.cubicTo(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
    builder.close();
    return builder.detach();
}

inline SkPaint SkiaPaintOf(const Blob& blob) {
    SkPaint paint(SkColor4f::FromColor(SkColorSetRGB(blob.color.red, blob.color.green, blob.color.blue)));
    paint.setAntiAlias(true);
    return paint;
}

}  // namespace bench
