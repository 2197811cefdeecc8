// Device contexts against Cairo without anti-aliasing.
#include <cairo.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "harness.h"
#include "support/platform/device.h"

namespace {

constexpr int kSide = 1024;
constexpr int kPolygonCount = 100'000;
// Corners stay below 1024 - 24 = 1000 and points lie at most 23 further, so the largest coordinate
// is 999 + 23 = 1022 and nothing is clipped at the edge.
constexpr int kPolygonSize = 24;

struct Patch {
    // Five random points often make an outline that crosses itself, so the fill rule affects the
    // result.
    std::array<tagPOINT, 5> points;
    COLORREF color;
};

std::vector<Patch> ScatterPatches() {
    std::mt19937 random(1);
    const auto below = [&](int limit) { return static_cast<int32_t>(random() % limit); };
    std::vector<Patch> patches(kPolygonCount);
    for (Patch& patch : patches) {
        const tagPOINT corner{below(kSide - kPolygonSize), below(kSide - kPolygonSize)};
        for (tagPOINT& point : patch.points)
            point = {corner.x + below(kPolygonSize), corner.y + below(kPolygonSize)};
        // The limit keeps the colour to its three component bytes and leaves the top byte zero.
        patch.color = below(1 << 24);
    }
    return patches;
}

void FillOurs(__CGIDC* dc, const Patch& patch) {
    const HBRUSH brush = CreateSolidBrush(patch.color);
    // The old brush is kept and selected again before the new one is deleted, as a brush must not
    // be deleted while a device context still holds it. Making and deleting the brush are part of
    // the measured work.
    const HBRUSH displaced = CgiSelectBrush(dc, brush);
    CgiPolygonNew(dc, patch.points);
    CgiSelectBrush(dc, displaced);
    CgiDeleteBrush(brush);
}

void FillPeer(cairo_t* cairo, const Patch& patch) {
    cairo_set_source_rgb(cairo, GetRValue(patch.color) / 255.0, GetGValue(patch.color) / 255.0,
                         GetBValue(patch.color) / 255.0);
    // Without a current point the first cairo_line_to acts as a move. The fill closes the outline
    // itself and then clears the path, so the next patch starts afresh.
    for (const tagPOINT point : patch.points)
        cairo_line_to(cairo, point.x, point.y);
    cairo_fill(cairo);
}

const bench::Registration kPolygons("dc/polygons", [] {
    const std::vector<Patch> patches = ScatterPatches();
    support::PixelDevice device(kSide, kSide);
    // The null pen leaves out the outline, which cairo_fill does not draw either.
    device.Use(GetStockPen(NULL_PEN));

    // Cairo draws straight into this vector, which must keep its storage until the comparison has
    // read it.
    std::vector<uint32_t> peerPixels(kSide * kSide, 0xFFFFFF);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(peerPixels.data()),
                                                                   CAIRO_FORMAT_RGB24, kSide, kSide, kSide * 4);
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo(cairo_create(surface), cairo_destroy);
    // The context holds its own reference to the surface, so ours can be dropped at once.
    cairo_surface_destroy(surface);
    cairo_set_antialias(cairo.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cairo.get(), CAIRO_FILL_RULE_EVEN_ODD);

    // The patches are opaque and drawn in the same order, so repeated runs end with the same
    // pixels and the pictures can be compared whatever the number of runs.
    const bench::Times times = bench::Compare(
        [&] {
            for (const Patch& patch : patches)
                FillOurs(device.cgi(), patch);
        },
        [&] {
            for (const Patch& patch : patches)
                FillPeer(cairo.get(), patch);
        });

    // The two give a pixel whose middle lies on an edge to different sides.
    const support::Picture expected = support::DrawPicture(kSide, kSide, [&](int x, int y) {
        // The rows are read upside down: y = 0 takes row 1023 of Cairo's buffer. Each pixel is a
        // 32-bit number with red in bits 16 to 23 and blue in the lowest byte.
        const uint32_t rgb = peerPixels[(kSide - 1 - y) * kSide + x];
        return support::Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                             static_cast<uint8_t>(rgb)};
    });
    const std::string difference = support::ComparePictures(device.picture(), expected, {.outliers = 0.1}, "polygons");
    bench::Require(difference.empty(), difference);
    return times;
});

}  // namespace
