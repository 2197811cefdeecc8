// A linear and a radial fountain into a raster, beside Cairo's gradients.
#include <cairo.h>

#include "harness.h"
#include "support/fills.h"
#include "support/platform/rasters.h"
#include "vekgfx/fill/fountain_raster.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"

namespace {

// Times two 4096-pixel fountains, one linear and one radial, against the same two gradients
// painted by Cairo. Each Pages pairs a raster for our side with one for Cairo's, and every round
// paints over both again. Once the timing is done, the pictures left by the last round are
// compared, so a fast but wrong result fails the benchmark.
constexpr int kSide = 4096;
constexpr double kMiddle = kSide / 2;

// Takes the pattern, which runs from red to blue unless it is `reversed`.
void PaintWithCairo(_RIMAGE* image, cairo_pattern_t* pattern, bool reversed) {
    // The surface borrows the raster's memory and its row stride, so Cairo paints straight into
    // the image and there is nothing to copy back.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(RIPGetImageDataPtr(image), CAIRO_FORMAT_RGB24, kSide,
                                                                   kSide, RIPGetBytesPerLine(image));
    cairo_t* cairo = cairo_create(surface);
    // Offset 0 of a radial pattern is its centre, so `reversed` puts blue in the middle and red at
    // the rim.
    cairo_pattern_add_color_stop_rgb(pattern, reversed ? 1 : 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(pattern, reversed ? 0 : 1, 0, 0, 1);
    cairo_set_source(cairo, pattern);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(surface);
}

struct Pages {
    void Draw(const TOV_FOUNTAINFILL& fountain) const {
        VekGfx::RenderFountainFill(nullptr, fountain, ours.get(), {0, kSide, kSide, 0}, vek::RasterRect(ours.get()), 0,
                                   false, 1);
    }

    void RequireSame(std::string_view name) const {
        // Cairo's RGB24 pixel takes four bytes and leaves the top one unused; the blit into a
        // three-byte raster drops it before the comparison.
        const vek::RasterPtr opaque = support::BlankRaster(kRasterBGR, kSide, kSide);
        RIPFastBlit(opaque.get(), 0, 0, kSide, kSide, theirs.get(), 0, 0);
        const std::string complaint = support::ComparePictures(support::PictureOf(ours.get()),
                                                               support::PictureOf(opaque.get()), {.levels = 2}, name);
        bench::Require(complaint.empty(), complaint);
    }

    vek::RasterPtr ours = support::BlankRaster(kRasterBGR, kSide, kSide);
    vek::RasterPtr theirs = support::BlankRaster(kRasterBGRA, kSide, kSide);
};

const bench::Registration kFountain("fill/fountain", [] {
    // From corner to corner, so that no two rows are alike.
    TOV_FOUNTAINFILL linear = support::MakeFountain(ClrFountainFillType::Linear);
    // The matrix turns the fill by 45 degrees and stretches it by the square root of 2.
    linear.SetMatrix({1, -1, 0, 1, 1, 0});
    const TOV_FOUNTAINFILL radial = support::MakeFountain(ClrFountainFillType::Radial);
    const Pages linearPages;
    const Pages radialPages;
    const bench::Times times = bench::Compare(
        [&] {
            linearPages.Draw(linear);
            radialPages.Draw(radial);
        },
        [&] {
            PaintWithCairo(linearPages.theirs.get(), cairo_pattern_create_linear(0, 0, kSide, kSide), false);
            PaintWithCairo(radialPages.theirs.get(),
                           cairo_pattern_create_radial(kMiddle, kMiddle, 0, kMiddle, kMiddle, kMiddle), true);
        });
    linearPages.RequireSame("linear");
    radialPages.RequireSame("radial");
    return times;
});

}  // namespace
