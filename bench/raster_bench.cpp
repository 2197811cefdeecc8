// Shapes and whole-image work of the raster library, beside Cairo's image back end.
#include <cairo.h>

#include <numbers>

#include "cairo_peer.h"
#include "skia_peer.h"
#include "support/meshes.h"
#include "support/platform/rasters.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rasterizer.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

using namespace bench;

namespace {

// Measures four operations of the raster library, each on a page of its own, with Cairo or Skia
// doing the same on another: filling shapes, painting a mesh, rotating a picture and blending
// through a mask. Each benchmark prepares its input and the peer's state first, times only the
// drawing, then requires the two pages to agree within a tolerance. Fills and the mesh use pages
// of 2048 pixels, the whole-image work the larger size set here.
constexpr int kSide = 4096;

// The same with a picture to draw.
struct Stage : Pages {
    // The base is set up first, so the pages exist at the full size before the pictures below are
    // made.
    Stage() : Pages{kSide} {}

    support::Picture picture = support::GradientPicture(kSide, kSide);
    vek::RasterPtr source = support::RasterOf(picture);
    // Cairo gets its own copy with four bytes to a pixel; its RGB24 format takes 32 bits and
    // ignores the upper eight, so the alpha byte has no effect.
    vek::RasterPtr peerSource = support::RasterOf(picture, kRasterBGRA);
    // Lies over peerSource, so it must be declared after it: it is then made later and destroyed
    // sooner.
    Surface sourceSurface = SurfaceOver(peerSource, CAIRO_FORMAT_RGB24);
};

/// A rasterizer for each shape, as the ports make them.
void FillOurs(_RIMAGE* page, const std::vector<Blob>& blobs) {
    // The extent makes kUnitsInPixel units one pixel, the same scale that the peers are given.
    const _RS state{.logExtent = {kUnitsInPixel, kUnitsInPixel}, .smoothingLevel = 2};
    for (const Blob& blob : blobs) {
        const vek::RasterizerPtr rasterizer(CreateRC(page, &state));
        rasterizer->SetColor(CLR_COLORSPEC::MakeRGB(blob.color.red, blob.color.green, blob.color.blue));
        rasterizer->PolyFill(blob.path);
    }
}

const bench::Registration kFill("raster/fill", [] {
    const Pages pages{.side = 2048};
    const std::vector<Blob> blobs = RandomBlobs(20000, pages.side);
    // Blobs are in document units, so Cairo's scale brings kUnitsInPixel of them to one pixel.
    cairo_scale(pages.cairo.get(), 1.0 / kUnitsInPixel, 1.0 / kUnitsInPixel);

    const bench::Times times = bench::Compare([&] { FillOurs(pages.page.get(), blobs); },
                                              [&] {
                                                  for (const Blob& blob : blobs)
                                                      FillWithCairo(pages.cairo.get(), blob);
                                              });
    pages.RequireSamePages("fill", {.levels = 24, .outliers = 0.005});
    return times;
});

const bench::Registration kFillSkia("raster/fill-skia", [] {
    constexpr int kPage = 2048;
    const vek::RasterPtr page = support::BlankRaster(kRasterBGR, kPage, kPage);
    const SkiaPage peer(kPage);
    const std::vector<Blob> blobs = RandomBlobs(20000, kPage);

    // Skia makes its paths from the points, as Cairo traces them.
    const bench::Times times = bench::Compare([&] { FillOurs(page.get(), blobs); },
                                              [&] {
                                                  for (const Blob& blob : blobs)
                                                      peer.canvas->drawPath(SkiaPathOf(blob), SkiaPaintOf(blob));
                                              });
    peer.RequireSame(page, "fill_skia", {.levels = 24, .outliers = 0.005});
    return times;
});

/// Cairo has colours only at the corners of a patch, so the mesh must be linear, and its patches whole.
void PaintWithCairo(cairo_t* cairo, const WCoonsMesh& form) {
    cairo_pattern_t* pattern = cairo_pattern_create_mesh();
    // A patch is twelve points round its edge, a corner at every third one, so the number of
    // points must be a multiple of twelve.
    for (size_t first = 0; first < form.GetPts().size(); first += 12) {
        const auto p = form.GetPts().subspan(first, 12);
        cairo_mesh_pattern_begin_patch(pattern);
        cairo_mesh_pattern_move_to(pattern, p[0].x, p[0].y);
        for (int side = 0, i = 0; side < 4; ++side, i += 3) {
            // The last side ends where the first began: at i = 9 the index 12 wraps to 0.
            const tagPOINT end = p[(i + 3) % 12];
            cairo_mesh_pattern_curve_to(pattern, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y, end.x, end.y);
            // Colours are indexed like the points, so those of a patch's corners are at 0, 3, 6
            // and 9 from its first. The result holds red in the lowest byte: 0xFF8040 is red 64,
            // green 128, blue 255.
            const uint32_t rgb =
                WClrConvert::ConvertColorSpecToCOLORREF(form.GetClrs()[first + i], support::DefaultContext());
            cairo_mesh_pattern_set_corner_color_rgb(pattern, side, (rgb & 255) / 255.0, (rgb >> 8 & 255) / 255.0,
                                                    (rgb >> 16 & 255) / 255.0);
        }
        cairo_mesh_pattern_end_patch(pattern);
    }
    cairo_set_source(cairo, pattern);
    cairo_paint(cairo);
    // The context keeps its own reference to the pattern, so this gives up only ours.
    cairo_pattern_destroy(pattern);
}

const bench::Registration kMesh("mesh/raster", [] {
    const Pages pages{.side = 2048};
    const int middle = pages.side * kUnitsInPixel / 2;
    WCoonsPatchMesh mesh =
        support::MeshOver(VekCrv::BuildCircle({middle, middle}, middle), {10, 10, WMesh::InterpolationMethod::Linear});
    support::PaintMotley(mesh);
    // Splitting has to come before the render form is taken, since both sides draw from that form.
    mesh.SplitAtFreeNodes();
    const auto form = support::RenderFormOf(mesh);
    // Built on a plain pointer to the form, which therefore has to outlive the drawing.
    const CMeshDrawing drawing(nullptr, form.get(), nullptr, {}, nullptr);
    const _RS state{.logExtent = {kUnitsInPixel, kUnitsInPixel}};
    cairo_scale(pages.cairo.get(), 1.0 / kUnitsInPixel, 1.0 / kUnitsInPixel);

    const bench::Times times = bench::Compare([&] { drawing.DrawSelectedPlate(&state, pages.page.get()); },
                                              [&] { PaintWithCairo(pages.cairo.get(), *form); });
    pages.RequireSamePages("mesh", {.levels = 6, .outliers = 0.01});
    return times;
});

const bench::Registration kAffine("raster/affine", [] {
    Stage stage;
    const MATRIX m = TamMath::ConstructTransformAroundMatrix(TamMath::ConstructRotationMatrix(std::numbers::pi / 6),
                                                             {kSide / 2.0, kSide / 2.0});
    const _RS state{.stretchMode = kStretchSmooth};

    // Cairo lists its matrix by columns, xx, yx, xy, yy, so m21 comes before m12. Swapping them
    // would turn the peer's picture the other way.
    const cairo_matrix_t peerMatrix{m.m11, m.m21, m.m12, m.m22, m.dx, m.dy};
    // Must come before the source is set, because Cairo fixes a source to the transformation in
    // force at that moment.
    cairo_set_matrix(stage.cairo.get(), &peerMatrix);
    cairo_set_source_surface(stage.cairo.get(), stage.sourceSurface.get(), 0, 0);
    // The filter belongs to the current source pattern, so it can only be set once that source is
    // in place.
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
        // Coverage runs from 64 to 191, never quite clear or full, so every pixel needs real
        // blending: x = 100, y = 10 gives 64 + 130 % 128 = 66.
        for (int x = 0; x < kSide; ++x)
            row[x] = static_cast<uint8_t>(64 + (x + 3 * y) % 128);
    }
    RIPSetAlpha(stage.source.get(), mask.get());
    const Surface maskSurface = SurfaceOver(mask, CAIRO_FORMAT_A8);
    cairo_set_source_surface(stage.cairo.get(), stage.sourceSurface.get(), 0, 0);

    const bench::Times times = bench::Compare(
        [&] { RIPStretchBlitInContext(nullptr, stage.page.get(), stage.source.get(), kRopUseSourceAlpha); },
        [&] { cairo_mask_surface(stage.cairo.get(), maskSurface.get(), 0, 0); });
    // The mask is declared after the stage and so destroyed before it; taking it off first leaves
    // the source without a mask that is gone.
    RIPSetAlpha(stage.source.get(), nullptr);
    stage.RequireSamePages("blend", {.levels = 3});
    return times;
});

}  // namespace
