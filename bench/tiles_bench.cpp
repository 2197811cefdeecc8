// A turned tile repeated over a whole page, beside Cairo's repeated surface pattern.
#include <cmath>

#include "cairo_peer.h"
#include "support/fills.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/port/drawing_calls.h"

namespace {

constexpr int kSide = 4096;
constexpr int kTile = 64;
// The angle is in radians, about 17 degrees, so the tile edges do not follow the rows of pixels.
constexpr double kTurn = 0.3;

// The tile of `support::DrawQuartersTile` for Cairo, whose rows run in the same order as the page's.
bench::Surface CairoTile() {
    bench::Surface tile(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kTile, kTile), cairo_surface_destroy);
    const bench::Context cairo(cairo_create(tile.get()), cairo_destroy);
    // White covers the whole tile first, so the parts outside the two rectangles are white and not
    // the black of a new surface.
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    cairo_set_source_rgb(cairo.get(), 1, 0, 0);
    // Red takes 32 by 32 pixels at the origin, and blue the 32 by 16 beside it. The unequal sizes
    // make a wrongly flipped or turned tile show up in the comparison.
    cairo_rectangle(cairo.get(), 0, 0, kTile / 2, kTile / 2);
    cairo_fill(cairo.get());
    cairo_set_source_rgb(cairo.get(), 0, 0, 1);
    cairo_rectangle(cairo.get(), kTile / 2, 0, kTile / 2, kTile / 4);
    cairo_fill(cairo.get());
    cairo_surface_flush(tile.get());
    return tile;
}

const bench::Registration kTiles("fill/tiles", [] {
    bench::Pages pages{kSide};
    // The port draws straight into the page that is compared later, so it is told not to make a
    // destination image of its own.
    support::RasterPort port(kSide, kSide, [&](UDI_LAYER_RIP& params) {
        params.createDestinationImage = false;
        params.workingImage = pages.page.get();
    });
    TOV_FILL fill = support::MakeFill(TovFillType::Vector);
    TOV_VECTORFILL& picture = fill.GetVector();
    // One repeat is 64 pixels each way, the same size as the Cairo tile.
    picture.tiling = {support::PixelGrid::Length(kTile), support::PixelGrid::Length(kTile)};
    picture.mappingRect = {0, 1000, 1000, 0};
    picture.draw = support::DrawQuartersTile;
    const DISPATTRIB bundle(&fill, nullptr);
    // The box has inclusive edges, so the last unit is one less than the length of the side.
    const tagRECT box{0, support::PixelGrid::Length(kSide) - 1, support::PixelGrid::Length(kSide) - 1, 0};
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(box);
    MATRIX turn = TamMath::ConstructRotationMatrix(kTurn);

    const bench::Surface tile = CairoTile();
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile.get());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t toTile;
    // A Cairo pattern matrix leads from the page to the pattern, the opposite way to the turn
    // given to the port. The angle is therefore negated to get the same picture.
    cairo_matrix_init_rotate(&toTile, -kTurn);
    cairo_pattern_set_matrix(pattern, &toTile);

    UDI_RC result = UDIRC_OK;
    const bench::Times times = bench::Compare(
        [&] {
            result = RenderPatternFillViaRasterPort(port, port, path.size(), path.points.data(), path.types.data(),
                                                    &bundle, &box, &turn, 0);
        },
        [&] {
            cairo_set_source(pages.cairo.get(), pattern);
            cairo_paint(pages.cairo.get());
        });
    // The pattern is released before the checks, so a failed check cannot leave this reference
    // behind.
    cairo_pattern_destroy(pattern);
    bench::Require(result == UDIRC_OK, "the fill failed");
    pages.RequireSamePages("tiles", {.levels = 64, .radius = 1, .outliers = 0.01});
    return times;
});

}  // namespace
