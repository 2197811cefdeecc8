// Images on device contexts against Cairo: a turned image cut into bands, and one blended over what the device shows.
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "harness.h"
#include "support/images.h"
#include "support/platform/device.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/image/attributes.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/cgi.h"

namespace {

// Draws a 768-pixel square of noise, turned by a seventh of a half circle, onto a 1024-pixel
// device and has Cairo do the same from its own copy of the pixels. Scene prepares both sides
// once; the benchmarks then repeat the drawing, one with an opaque image and one with a
// half-transparent one. The pictures count rows from the bottom and Cairo from the top, so rows
// are turned over on their way into and out of Cairo's buffers.
constexpr int kSide = 1024;
constexpr int kImageSide = 768;

support::Picture Noise() {
    // The fixed seed gives the same noise on each run, and the braces below evaluate their three
    // calls from left to right.
    std::mt19937 random(1);
    return support::DrawPicture(kImageSide, kImageSide, [&](int, int) {
        return support::Rgba{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random())};
    });
}

/// The image turned about the middle of the device, which has y up in pixels; and the same for Cairo, whose y runs
/// down.
struct Scene {
    explicit Scene(uint8_t opacity) : image(support::ImageOf(picture)), device(kSide, kSide) {
        UDIIMGSetOpacity(image.get(), opacity);
        CgiSetMapMode(device.cgi(), MM_ANISOTROPIC);
        // With the origin set below, logical y becomes 1024 - y: y 0 lies at the lower edge of the
        // device, y 1024 at the upper.
        CgiSetViewportExt(device.cgi(), 1, -1);
        CgiSetViewportOrg(device.cgi(), 0, kSide);
        TOVInitGraphicState(&state, device.cgi());

        for (int y = 0; y < kImageSide; ++y) {
            for (int x = 0; x < kImageSide; ++x) {
                const support::Rgba color = picture.At(x, kImageSide - 1 - y);
                // Cairo reads one native-endian word per pixel, so red 18, green 52 and blue 86
                // are stored as 0x123456.
                sourcePixels[y * kImageSide + x] = uint32_t{color.red} << 16 | uint32_t{color.green} << 8 | color.blue;
            }
        }
        source.reset(cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(sourcePixels.data()),
                                                         CAIRO_FORMAT_RGB24, kImageSide, kImageSide, kImageSide * 4));
        cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(peerPixels.data()),
                                                                       CAIRO_FORMAT_RGB24, kSide, kSide, kSide * 4);
        cairo.reset(cairo_create(surface));
        // The context holds its own reference to the surface.
        cairo_surface_destroy(surface);
        // Cairo applies the last call first: the image's middle (384, 384) goes to the origin, is
        // turned there, and lands at (512, 512). The angle is negative because y runs down.
        cairo_translate(cairo.get(), kSide / 2.0, kSide / 2.0);
        cairo_rotate(cairo.get(), -kTurn);
        cairo_translate(cairo.get(), -kImageSide / 2.0, -kImageSide / 2.0);
        cairo_set_source_surface(cairo.get(), source.get(), 0, 0);
        // The filter belongs to the source pattern, so it can be set only once the source is in
        // place.
        cairo_pattern_set_filter(cairo_get_source(cairo.get()), CAIRO_FILTER_NEAREST);
    }

    void DrawOurs() {
        // A rectangle of n + 1 units holds n pixels, both its edges included.
        const tagRECT dest{kCorner, kCorner + kImageSide - 1, kCorner + kImageSide - 1, kCorner};
        // The transform acts about the corner of the image; this one turns it about the middle of the device.
        const MATRIX aboutMiddle = TamMath::ConstructTransformAroundMatrix(TamMath::ConstructRotationMatrix(kTurn),
                                                                           {kSide / 2.0, kSide / 2.0});
        // A point given from the image's corner is moved to device coordinates, turned and moved
        // back: the middle (384, 384) becomes (512, 512), stays there under the turn and returns
        // to (384, 384).
        const MATRIX transform = TamMath::ConstructTranslationMatrix(-kCorner, -kCorner) * aboutMiddle *
                                 TamMath::ConstructTranslationMatrix(kCorner, kCorner);
        TOVIMGDrawImageGeneral(&state, image.get(), &dest, &transform, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0, 1, nullptr);
    }

    void RequireSamePictures(std::string_view name) const {
        const support::Picture expected = support::DrawPicture(kSide, kSide, [&](int x, int y) {
            const uint32_t rgb = peerPixels[(kSide - 1 - y) * kSide + x];
            return support::Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb)};
        });
        const std::string difference =
            support::ComparePictures(device.picture(), expected, {.levels = 2, .radius = 1, .outliers = 0.01}, name);
        bench::Require(difference.empty(), difference);
    }

    static constexpr double kTurn = std::numbers::pi / 7;
    static constexpr int kCorner = (kSide - kImageSide) / 2;

    // Declared before `image`, which is made from it; members are initialized in the order of
    // their declarations.
    support::Picture picture = Noise();
    udi::ImagePtr image;
    support::PixelDevice device;
    TOV_GRAPHICSTATE state;
    std::vector<uint32_t> sourcePixels = std::vector<uint32_t>(kImageSide * kImageSide);
    std::vector<uint32_t> peerPixels = std::vector<uint32_t>(kSide * kSide, 0xFFFFFF);
    // Declared after the pixel vectors, so that the Cairo objects are destroyed before the memory
    // they point into.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> source{nullptr, cairo_surface_destroy};
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo{nullptr, cairo_destroy};
};

const bench::Registration kTurned("fill/dc-image", [] {
    Scene scene(UDIIMG::kOpaque);
    const bench::Times times = bench::Compare([&] { scene.DrawOurs(); }, [&] { cairo_paint(scene.cairo.get()); });
    scene.RequireSamePictures("dc-image");
    return times;
});

const bench::Registration kBlended("fill/dc-image-blend", [] {
    Scene scene(128);
    // Blending piles up over the rounds, so both sides start from white each time.
    const bench::Times times = bench::Compare(
        [&] {
            StretchBlt(scene.device.handle(), 0, 0, kSide, kSide, nullptr, 0, 0, kSide, kSide, WHITENESS);
            scene.DrawOurs();
        },
        [&] {
            std::fill(scene.peerPixels.begin(), scene.peerPixels.end(), 0xFFFFFF);
            // Opacity 128 of 255 on our side is about 0.502 here.
            cairo_paint_with_alpha(scene.cairo.get(), 128 / 255.0);
        });
    scene.RequireSamePictures("dc-image-blend");
    return times;
});

}  // namespace
