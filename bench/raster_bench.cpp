// Whole-image work of the raster library, beside Cairo's image back end.
#include <cairo.h>

#include <memory>
#include <numbers>

#include "harness.h"
#include "support/platform/rasters.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

namespace {

constexpr int kSide = 4096;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Cairo draws on the same rows in the same order, so that both sides can share one matrix.
Surface SurfaceOver(const vek::RasterPtr& image, cairo_format_t format) {
    return {cairo_image_surface_create_for_data(RIPGetImageDataPtr(image.get()), format, kSide, kSide,
                                                RIPGetBytesPerLine(image.get())),
            cairo_surface_destroy};
}

// A picture and a white page for each side: three bytes a pixel for us, as the ports have, and four for Cairo.
struct Stage {
    support::Picture picture = support::GradientPicture(kSide, kSide);
    vek::RasterPtr source = support::RasterOf(picture);
    vek::RasterPtr page = support::BlankRaster(kRasterBGR, kSide, kSide);
    vek::RasterPtr peerSource = support::RasterOf(picture, kRasterBGRA);
    vek::RasterPtr peerPage = support::BlankRaster(kRasterBGRA, kSide, kSide);
    Surface sourceSurface = SurfaceOver(peerSource, CAIRO_FORMAT_RGB24);
    Surface pageSurface = SurfaceOver(peerPage, CAIRO_FORMAT_RGB24);
    Context cairo{cairo_create(pageSurface.get()), cairo_destroy};

    void RequireSamePages(std::string_view name, const support::Tolerance& tolerance) const {
        cairo_surface_flush(pageSurface.get());
        RIPFastBlit(source.get(), 0, 0, kSide, kSide, peerPage.get(), 0, 0);  // drops the byte that Cairo ignores
        const std::string complaint =
            support::ComparePictures(support::PictureOf(page.get()), support::PictureOf(source.get()), tolerance, name);
        bench::Require(complaint.empty(), complaint);
    }
};

const bench::Registration kAffine("raster/affine", [] {
    Stage stage;
    const MATRIX m = TamMath::ConstructTransformAroundMatrix(TamMath::ConstructRotationMatrix(std::numbers::pi / 6),
                                                             {kSide / 2.0, kSide / 2.0});
    const _RS state{.stretchMode = kStretchSmooth};

    const cairo_matrix_t peerMatrix{m.m11, m.m21, m.m12, m.m22, m.dx, m.dy};
    cairo_set_matrix(stage.cairo.get(), &peerMatrix);
    cairo_set_source_surface(stage.cairo.get(), stage.sourceSurface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(stage.cairo.get()), CAIRO_FILTER_BILINEAR);

    const bench::Times times =
        bench::Compare([&] { RIPAffineDistort(&state, stage.source.get(), stage.page.get(), m); },
                       [&] { cairo_paint(stage.cairo.get()); });
    stage.RequireSamePages("affine", {.levels = 2, .outliers = 0.002});
    return times;
});

const bench::Registration kBlend("raster/blend", [] {
    Stage stage;
    const vek::RasterPtr mask = support::BlankRaster(kRasterCoverage, kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = RIPGetImageDataPtr(mask.get(), 0, y);
        for (int x = 0; x < kSide; ++x)
            row[x] = static_cast<uint8_t>(64 + (x + 3 * y) % 128);
    }
    RIPSetAlpha(stage.source.get(), mask.get());
    const Surface maskSurface = SurfaceOver(mask, CAIRO_FORMAT_A8);
    cairo_set_source_surface(stage.cairo.get(), stage.sourceSurface.get(), 0, 0);

    const bench::Times times = bench::Compare(
        [&] { RIPStretchBlitInContext(nullptr, stage.page.get(), stage.source.get(), kRopUseSourceAlpha); },
        [&] { cairo_mask_surface(stage.cairo.get(), maskSurface.get(), 0, 0); });
    RIPSetAlpha(stage.source.get(), nullptr);
    stage.RequireSamePages("blend", {.levels = 3});
    return times;
});

}  // namespace
