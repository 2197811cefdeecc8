// Pages and shapes for the benchmarks that have Cairo's image back end as their peer.
#pragma once

#include <cairo.h>

#include <memory>
#include <random>
#include <vector>

#include "harness.h"
#include "support/platform/rasters.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"

namespace bench {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Cairo draws on the same rows in the same order, so that both sides can share one matrix.
inline Surface SurfaceOver(const vek::RasterPtr& image, cairo_format_t format) {
    return {cairo_image_surface_create_for_data(RIPGetImageDataPtr(image.get()), format, RIPGetWidth(image.get()),
                                                RIPGetHeight(image.get()), RIPGetBytesPerLine(image.get())),
            cairo_surface_destroy};
}

// A white page for each side: three bytes a pixel for us, as the ports have, and four for Cairo.
struct Pages {
    int side;
    vek::RasterPtr page = support::BlankRaster(kRasterBGR, side, side);
    vek::RasterPtr peerPage = support::BlankRaster(kRasterBGRA, side, side);
    Surface pageSurface = SurfaceOver(peerPage, CAIRO_FORMAT_RGB24);
    Context cairo{cairo_create(pageSurface.get()), cairo_destroy};

    void RequireSamePages(std::string_view name, const support::Tolerance& tolerance) const {
        cairo_surface_flush(pageSurface.get());
        const vek::RasterPtr theirs = support::BlankRaster(kRasterBGR, side, side);
        RIPFastBlit(theirs.get(), 0, 0, side, side, peerPage.get(), 0, 0);  // drops the byte that Cairo ignores
        const std::string complaint =
            support::ComparePictures(support::PictureOf(page.get()), support::PictureOf(theirs.get()), tolerance, name);
        bench::Require(complaint.empty(), complaint);
    }
};

inline constexpr int kUnitsInPixel = 100;

struct Blob {
    VekCrv::CirclePath path;
    support::Rgba color;
};

// Circles of 16 to 128 pixels, with their control points pushed about.
inline std::vector<Blob> RandomBlobs(int count, int side) {
    std::mt19937 random(1);
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    const auto level = [&] { return static_cast<uint8_t>(random()); };
    std::vector<Blob> blobs;
    while (std::ssize(blobs) < count) {
        const int radius = 8 * kUnitsInPixel + below(56 * kUnitsInPixel);
        const tagPOINT centre{below(side * kUnitsInPixel), below(side * kUnitsInPixel)};
        Blob& blob = blobs.emplace_back(Blob{VekCrv::BuildCircle(centre, radius), {level(), level(), level()}});
        for (size_t i = 0; i < blob.path.size(); ++i) {
            if (!vek::IsControl(blob.path.types[i]))
                continue;
            blob.path.points[i].x += below(radius / 2) - radius / 4;
            blob.path.points[i].y += below(radius / 2) - radius / 4;
        }
    }
    return blobs;
}

inline void TraceWithCairo(cairo_t* cairo, const Blob& blob) {
    const auto& p = blob.path.points;
    cairo_move_to(cairo, p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); i += 3)
        cairo_curve_to(cairo, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
    cairo_set_source_rgb(cairo, blob.color.red / 255.0, blob.color.green / 255.0, blob.color.blue / 255.0);
}

inline void FillWithCairo(cairo_t* cairo, const Blob& blob) {
    TraceWithCairo(cairo, blob);
    cairo_fill(cairo);
}

}  // namespace bench
