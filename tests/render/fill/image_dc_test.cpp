// Images on device contexts, against a resampler written here: every device pixel shows the image pixel that the
// inverse of the placement finds under its middle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <span>

#include "render/fill/image/draw_context.h"
#include "support/images.h"
#include "support/platform/colors.h"
#include "support/platform/device.h"
#include "support/platform/host.h"
#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/bitmap_view.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/levels.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

namespace {

using namespace support;

// Pixels along a side of the default device. Pictures here count rows upward from 0 at the bottom,
// as document units do, while GDI counts them downward, so picture row y is device row kSide - 1 -
// y. Row 40, for instance, is device row 87.
constexpr int kSide = 128;
constexpr int kUnit = 1000;  // Document units in a device pixel.

// Takes the corners in the order left, bottom, right, top, but tagRECT stores left, top, right,
// bottom, so the values change places here. Pixels(30, 40, 78, 72) becomes {30000, 72000, 78000,
// 40000}, with top above bottom because y points up.
constexpr tagRECT Pixels(int left, int bottom, int right, int top) {
    return {left * kUnit, top * kUnit, right * kUnit, bottom * kUnit};
}

/// Quarters of four colours, each with a lighter stripe along its outer edges, so that any turn or mirroring shows.
Picture Corners(int width, int height) {
    return DrawPicture(width, height, [&](int x, int y) {
        // Row 0 is the bottom row, so the lower half is red on the left and green on the right,
        // and the upper half is blue on the left and black on the right. The four quarters differ,
        // which tells a mirrored image from a flipped one and from one turned over both ways.
        const bool right = x >= width / 2;
        const bool top = y >= height / 2;
        const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        const auto level = static_cast<uint8_t>(edge ? 255 : 160);
        if (top)
            return right ? Rgba{0, 0, 0} : Rgba{0, 0, level};
        return right ? Rgba{0, level, 0} : Rgba{level, 0, 0};
    });
}

/// A device whose document units have y up, 1000 to the pixel.
struct Screen {
    // The viewport extent of 1 by -1 over a window of 1000 by 1000 scales down and turns y over,
    // and the origin at (0, side) moves document row 0 to the bottom edge. With 128 pixels a side,
    // document point (30000, 72000) lands at device point (30, 56). This mapping belongs to the
    // CGI context; the mapping of the HDC stays MM_TEXT.
    explicit Screen(const vek::DeviceTraits& traits = {}, int side = kSide) : device(side, side, traits) {
        __CGIDC* dc = device.cgi();
        CgiSetMapMode(dc, MM_ANISOTROPIC);
        CgiSetWindowExt(dc, kUnit, kUnit);
        CgiSetViewportExt(dc, 1, -1);
        CgiSetViewportOrg(dc, 0, side);
        TOVInitGraphicState(&state, dc);
    }

    // Passes no clip outline and no clip image, so tests that need one call the library directly
    // with `state`. The answer is the library's own: 0 in the ordinary case and also for
    // placements that show nothing, 1 when the clip region of the context is empty. One-bit images
    // need `foreground`; without it they leave the device as it was.
    int Draw(UDIIMG* image, const tagRECT& dest, const MATRIX* transform = nullptr, const tagRECT* part = nullptr,
             TOV_FILL* background = nullptr, TOV_FILL* foreground = nullptr) {
        return TOVIMGDrawImageGeneral(&state, image, &dest, transform, part, nullptr, background, foreground, nullptr,
                                      nullptr, nullptr, 0, 1, nullptr);
    }

    PixelDevice device;
    TOV_GRAPHICSTATE state;
    // Filled by On for the screen route in bands and empty otherwise. Being shared, the preference
    // object lives as long as the last copy of the screen that holds it, so it is still there when
    // the test draws.
    std::shared_ptr<ScopedPreference> chunks;  ///< Keeps upright images on screens from going out whole.
};

// The default limit of INT64_MAX lets blits of any size through. A small limit such as 4 makes a
// device on which enlarged images have to take another way.
vek::DeviceTraits Printer(int64_t largestBlit = INT64_MAX) {
    return {.technology = DT_RASPRINTER, .dpi = {300, 300}, .largestBlit = largestBlit};
}

/// Devices on which images go out whole and in bands.
struct Route {
    const char* name;
    vek::DeviceTraits traits;
    // Whether On asks for the image in one piece. The expected pictures do not depend on it, which
    // is what lets the tests run one expectation over several routes.
    bool whole;
};

// Tests pick routes by index as well as looping over them: 0 and 1 send images whole on a screen
// and on a printer, 2 and 3 send them in bands on a printer and on a screen. A new route belongs
// at the end, since a change of order would give those tests another device.
const Route kRoutes[] = {{"screen", {}, true},
                         {"printer, whole", Printer(), true},
                         {"printer, in bands", Printer(), false},
                         {"screen, in bands", {}, false}};

Screen On(const Route& route) {
    Screen screen(route.traits);
    // Both switches are set whatever the device, so a route needs no knowledge of which one its
    // technology reads. For a screen in bands they are not enough, because upright images would
    // still go out whole, hence the preference below.
    screen.state.sendSmallImagesWhole = route.whole ? 1 : 0;
    screen.state.printImagesWhole = route.whole ? 1 : 0;
    if (!route.whole && route.traits.technology != DT_RASPRINTER)
        screen.chunks = std::make_shared<ScopedPreference>(u"Rendering/AlwaysDisplayBitmapInChunks", u"1");
    return screen;
}

/// What the image looks like on the device, pixel by pixel, over `under`.
Picture Resampled(const Picture& image, const tagRECT& dest, const MATRIX* transform, const tagRECT* part,
                  const Picture& under = Picture(kSide, kSide)) {
    // The part only limits what is shown; the scale still comes from `dest`. In the placement
    // "enlarged and cropped", 24 columns span the 120 pixels from 10 to 130, so device column 17,
    // the first one shown, has its middle at 7.5 / 120 * 24 = 1.5 and shows image column 1, not
    // column 0.
    const tagRECT drawn = part ? *part : dest;
    // The placement turns around the left bottom corner of what is drawn, which is the corner of
    // the part when there is one and not that of `dest`. Without a transform the matrix is the
    // identity, and so is its inverse.
    MATRIX back = transform
                      ? TamMath::ConstructTransformAroundMatrix(*transform, {1.0 * drawn.left, 1.0 * drawn.bottom})
                      : MATRIX();
    // From here on the matrix leads from the device back to the untransformed placement. A
    // transform that flattens the image has no inverse and fails the expectation, so such
    // placements cannot be checked with this resampler.
    EXPECT_TRUE(back.Invert());
    return DrawPicture(kSide, kSide, [&](int x, int y) {
        const TamMath::Vector2d at = back.TransformPoint(TamMath::Vector2d{(x + 0.5) * kUnit, (y + 0.5) * kUnit});
        // The ranges are half open: the left and bottom edges belong to the image, the right and
        // top edges do not. An upright placement from 30 to 78 therefore covers columns 30 to 77,
        // which is 48 pixels.
        const bool inPart = at.x >= drawn.left && at.x < drawn.right && at.y >= drawn.bottom && at.y < drawn.top;
        // For the upright placement, 24 image columns over device columns 30 to 77, the middle of
        // device column 35 is at 35500 and gives u = 5500 / 48000 * 24 = 2.75, so image column 2
        // shows there.
        const double u = (at.x - dest.left) / (dest.right - dest.left) * image.width;
        const double v = (at.y - dest.bottom) / (dest.top - dest.bottom) * image.height;
        // The bounds are tested on the fractions, before the casts below. A cast truncates towards
        // zero, so a u of -0.3 would become 0 and smear the first column over pixels beside the
        // image whenever a part reaches past `dest`.
        if (!inPart || u < 0 || v < 0 || u >= image.width || v >= image.height)
            return under.At(x, y);
        return image.At(static_cast<int>(u), static_cast<int>(v));
    });
}

MATRIX Turned(double degrees) {
    return TamMath::ConstructRotationMatrix(degrees * std::numbers::pi / 180);
}

struct Placement {
    const char* name;
    MATRIX transform;
    // When false, tests hand the library a null transform and not an identity matrix, so that the
    // drawing without a transform is exercised too.
    bool hasTransform;
    tagRECT dest;
    std::optional<tagRECT> part;
};

// The first four entries must go on showing the whole image inside the device, because the test of
// the predicted rectangle takes exactly those. A transform works about the left bottom corner, so
// "mirrored" with columns 70 to 118 lands on 22 to 70, and the one partly off the device, 20 to
// 68, lands on -28 to 20 and loses its outer 28 columns.
const Placement kPlacements[] = {
    {"upright", {}, false, Pixels(30, 40, 78, 72), {}},
    {"mirrored", TamMath::ConstructScaleMatrix(-1, 1), true, Pixels(70, 40, 118, 72), {}},
    {"flipped", TamMath::ConstructScaleMatrix(1, -1), true, Pixels(30, 60, 78, 92), {}},
    {"rotated", Turned(30), true, Pixels(60, 30, 108, 62), {}},
    {"turned and cropped", Turned(-20), true, Pixels(20, 50, 100, 98), Pixels(30, 60, 90, 90)},
    {"enlarged and cropped", {}, false, Pixels(10, 10, 130, 130), Pixels(17, 23, 95, 81)},
    {"reduced", {}, false, Pixels(40, 40, 52, 48), {}},
    {"reduced and turned", Turned(40), true, Pixels(40, 40, 52, 48), {}},
    // Turned over where the image is cropped or leaves the device, the pixels drawn do not reach the device
    // rectangle alike on both sides.
    {"mirrored, partly off the device", TamMath::ConstructScaleMatrix(-1, 1), true, Pixels(20, 40, 68, 72), {}},
    {"flipped and cropped, partly off the device", TamMath::ConstructScaleMatrix(1, -1), true, Pixels(30, 20, 78, 52),
     Pixels(37, 25, 70, 50)},
    {"turned over both ways", TamMath::ConstructScaleMatrix(-1, -1), true, Pixels(60, 20, 108, 62), {}},
    {"mirrored and reduced, partly off the device",
     TamMath::ConstructScaleMatrix(-0.7, 1),
     true,
     Pixels(10, 20, 70, 62),
     {}},
};

/// Images of 20 x 14 pixels turned over, three device pixels to an image pixel, so that the runs of a mask land on
/// whole pixels everywhere.
const Placement kTurnedOver[] = {
    {"mirrored, partly off the device", TamMath::ConstructScaleMatrix(-1, 1), true, Pixels(40, 20, 100, 62), {}},
    {"flipped and cropped, partly off the device", TamMath::ConstructScaleMatrix(1, -1), true, Pixels(30, 30, 90, 72),
     Pixels(37, 35, 80, 60)},
    {"turned over both ways", TamMath::ConstructScaleMatrix(-1, -1), true, Pixels(70, 50, 130, 92), {}},
};

TEST(ImageOnDC, LandsWhereTheResamplerPutsItOnEveryDevice) {
    const Picture corners = Corners(24, 16);
    const udi::ImagePtr image = ImageOf(corners);
    for (const Route& route : kRoutes) {
        for (const Placement& placement : kPlacements) {
            SCOPED_TRACE(std::string(route.name) + ", " + placement.name);
            // A fresh device for each combination, since a picture left by the drawing before
            // could hide pixels that the next one misses.
            Screen screen = On(route);
            const MATRIX* transform = placement.hasTransform ? &placement.transform : nullptr;
            const tagRECT* part = placement.part ? &*placement.part : nullptr;
            EXPECT_EQ(screen.Draw(image.get(), placement.dest, transform, part), 0);
            EXPECT_TRUE(PicturesMatch(screen.device.picture(), Resampled(corners, placement.dest, transform, part),
                                      {.radius = 1}));
        }
    }
}

// Draws once turned and once upright, so that both ways of drawing have to restore what they
// change on the context. The window origin, colours and brush are set on the HDC after the Screen
// has made its own mapping, and are given values unlike the defaults, so a reset to the defaults
// would show.
TEST(ImageOnDC, LeavesTheMappingColoursAndBrushAsTheyWere) {
    const udi::ImagePtr image = ImageOf(Corners(24, 16));
    for (const bool printer : {false, true}) {
        Screen screen(printer ? Printer() : vek::DeviceTraits{});
        const HDC hdc = screen.device.handle();
        SetWindowOrgEx(hdc, 3, 4);
        SetTextColor(hdc, RGB(1, 2, 3));
        SetBkColor(hdc, RGB(4, 5, 6));
        const vek::OwnedGdi<HBRUSH> brush(CreateSolidBrush(RGB(7, 8, 9)));
        const HGDIOBJ stock = SelectObject(hdc, brush.get());
        const MATRIX before = CgiGetLPtoDPMatrix(screen.device.cgi());
        const MATRIX turn = Turned(15);
        screen.Draw(image.get(), Pixels(30, 40, 78, 72), &turn);
        screen.Draw(image.get(), Pixels(30, 40, 78, 72));

        tagPOINT origin{};
        GetWindowOrgEx(hdc, origin);
        EXPECT_EQ(origin.x, 3);
        EXPECT_EQ(origin.y, 4);
        EXPECT_EQ(GetMapMode(hdc), MM_TEXT);
        // Compared with a tolerance of 0: the matrix must come back exactly, not merely be
        // recomputed to something close, or the error would grow with the number of images drawn.
        EXPECT_TRUE(TamMath::IsEqual(CgiGetLPtoDPMatrix(screen.device.cgi()), before, 0));
        EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
        EXPECT_EQ(GetBkColor(hdc), RGB(4, 5, 6));
        // SelectObject answers the object that was selected until now, so this line checks the
        // brush and puts the stock brush back in one step. The second effect is needed because GDI
        // does not delete a brush properly while it is selected into a context, and `brush` goes
        // at the end of the loop body.
        EXPECT_EQ(SelectObject(hdc, stock), brush.get());
    }
}

TEST(ImageOnDC, AContextThatShowsNothingAnswers1AndStaysUntouched) {
    Screen screen;
    const vek::OwnedGdi<HRGN> nothing(CreateRectRgn(0, 0, 0, 0));
    // GDI copies the region into the context. An empty region clips everything away, unlike a null
    // one, which would remove the clipping.
    SelectClipRgn(screen.device.handle(), nothing.get());
    const udi::ImagePtr image = ImageOf(Corners(24, 16));
    EXPECT_EQ(screen.Draw(image.get(), Pixels(30, 40, 78, 72)), 1);
    EXPECT_TRUE(PicturesMatch(screen.device.picture(), Picture(kSide, kSide)));
}

}  // namespace
namespace {

// The left bottom corner, in pixels, at which OneToOne places an image. Tests subtract it from a
// device pixel to get the image pixel: device pixel (25, 33) shows image pixel (5, 3).
constexpr int kImageX = 20;
constexpr int kImageY = 30;

/// A picture of colours that no two neighbours share, and none of them white.
Picture Noise(int width, int height, uint32_t seed) {
    // The standard fixes the sequence of mt19937, so a seed and a size give the same picture on
    // each call. The exclusive-or test depends on this when it builds two images from seed 13.
    std::mt19937 random(seed);
    return DrawPicture(width, height, [&](int, int) {
        // Each channel stays within 0 to 199, so noise cannot be mistaken for the white of an
        // untouched device. Braced initialisers are evaluated from left to right, which fixes
        // which random number goes to which channel.
        return Rgba{static_cast<uint8_t>(random() % 200), static_cast<uint8_t>(random() % 200),
                    static_cast<uint8_t>(random() % 200)};
    });
}

vek::RasterPtr RandomMask(int width, int height, uint32_t seed) {
    vek::RasterPtr mask(RIPCreateImageEx(kRasterMono, width, height, 0, 0, kRasterSingleTile));
    std::mt19937 random(seed);
    // Fills the raster's bytes whole, including the bits behind the last column. A row of 45
    // pixels needs 6 bytes and leaves 3 bits over, and those are random too, so code that reads
    // past the width of a mask would paint pixels that the expected picture does not have.
    for (uint8_t& byte : vek::RasterBytes(mask.get()))
        byte = static_cast<uint8_t>(random());
    return mask;
}

bool IsSet(const _RIMAGE* mask, int x, int y) {
    CLR_COLORSPEC bit;
    // A pixel that cannot be read counts as clear, and the order of the two conditions keeps `bit`
    // from being looked at before it has been filled.
    return RIPGetPixelAt(bit, mask, x, y) && bit.GetGray() != 0;
}

/// At scale 1 on the device, from (kImageX, kImageY).
tagRECT OneToOne(int width, int height) {
    return Pixels(kImageX, kImageY, kImageX + width, kImageY + height);
}

TEST(ImageMasks, AOneBitMaskChangesExactlyItsPixels) {
    const Picture noise = Noise(45, 30, 1);
    for (const auto& [route, full] : {std::pair{kRoutes[0], false},
                                      {kRoutes[1], false},
                                      {kRoutes[2], false},
                                      {kRoutes[3], false},
                                      {kRoutes[0], true},
                                      {kRoutes[1], true},
                                      {kRoutes[2], true},
                                      {kRoutes[3], true}}) {
        SCOPED_TRACE(std::string(route.name) + (full ? ", full mask" : ", random mask"));
        vek::RasterPtr mask = RandomMask(45, 30, 2);
        if (full)
            RIPMemsetData(mask.get(), 0xFF);
        // Taken before the raster moves into the image, and read afterwards to work out the
        // expected picture. That works only as long as `image` lives and keeps this raster as its
        // mask.
        const _RIMAGE* bits = mask.get();
        const udi::ImagePtr image = ImageOf(RasterOf(noise, kRasterBGR), std::move(mask));
        // A full mask runs beside the random one because a mask without holes may be drawn in a
        // way of its own, and it has to give the same pixels as the image alone.
        Screen screen = On(route);
        screen.Draw(image.get(), OneToOne(45, 30));
        const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
            const int u = x - kImageX;
            const int v = y - kImageY;
            const bool inside = u >= 0 && v >= 0 && u < 45 && v < 30;
            return inside && IsSet(bits, u, v) ? noise.At(u, v) : Rgba{255, 255, 255};
        });
        EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected));
    }
}

// A mask turns over with its image, wherever the image is cut.
TEST(ImageMasks, AMaskTurnsOverWithItsImage) {
    const Picture noise = Noise(20, 14, 31);
    vek::RasterPtr mask = RandomMask(20, 14, 9);
    const _RIMAGE* bits = mask.get();
    const udi::ImagePtr image = ImageOf(RasterOf(noise, kRasterBGR), std::move(mask));
    // The mask's hidden pixels in a colour that the noise does not have, which the device shows white.
    constexpr Rgba kHidden{1, 2, 3};
    // Image and mask are merged into one picture first, so that a single resampling moves both
    // together. Resampling them apart could hide an error that shifts the one against the other.
    // The marker colour is turned back into white after the resampling.
    const Picture masked =
        DrawPicture(20, 14, [&](int u, int v) { return IsSet(bits, u, v) ? noise.At(u, v) : kHidden; });
    for (const Placement& placement : kTurnedOver) {
        const MATRIX* transform = &placement.transform;
        const tagRECT* part = placement.part ? &*placement.part : nullptr;
        const Picture resampled = Resampled(masked, placement.dest, transform, part);
        // Worked out once for a placement and then compared on each route, since the route must
        // not change what is seen.
        const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
            return resampled.At(x, y) == kHidden ? Rgba{255, 255, 255} : resampled.At(x, y);
        });
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(std::string(route.name) + ", " + placement.name);
            Screen screen = On(route);
            screen.Draw(image.get(), placement.dest, transform, part);
            EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected, {.radius = 1}));
        }
    }
}

TEST(ImageMasks, AClipOutlineChangesItsInsideApartFromTheEdge) {
    const Picture noise = Noise(60, 50, 3);
    const udi::ImagePtr image = ImageOf(noise);
    // A triangle that reaches beyond the image on the right, and one beside the image.
    const std::array<tagPOINT, 4> inside{
        {{30 * kUnit, 35 * kUnit}, {70 * kUnit, 75 * kUnit}, {100 * kUnit, 40 * kUnit}, {30 * kUnit, 35 * kUnit}}};
    const std::array<tagPOINT, 4> beside{
        {{90 * kUnit, 100 * kUnit}, {120 * kUnit, 120 * kUnit}, {110 * kUnit, 90 * kUnit}, {90 * kUnit, 100 * kUnit}}};
    // The outline closes by repeating its first point as the last, so a triangle takes four nodes:
    // a start, two line ends, and a line end that closes. The count of 4 in the calls below has to
    // match both arrays.
    const std::array<NODETYPE, 4> types{vek::kNodeStart | vek::kNodeClosed, vek::kNodeLineEnd, vek::kNodeLineEnd,
                                        vek::kNodeLineEnd | vek::kNodeClosed};
    // A point is inside when it lies on the same side of all three edges; accepting either sign
    // makes the test independent of the direction in which the triangle runs. For pixel (60, 50)
    // the three products are -600, -1100 and -900, times 1000 squared, so it is inside. Points on
    // an edge count as inside. The arguments are in pixels and the corners in document units.
    const auto inTriangle = [&](double x, double y) {
        const auto side = [&](tagPOINT a, tagPOINT b) {
            return (b.x - a.x) * (y * kUnit - a.y) - (b.y - a.y) * (x * kUnit - a.x);
        };
        const double s0 = side(inside[0], inside[1]), s1 = side(inside[1], inside[2]), s2 = side(inside[2], inside[0]);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Screen screen = On(route);
        // Called directly because Screen::Draw takes no outline. The rectangle is a temporary,
        // which lives until the end of the full expression and so until the call returns; its
        // address must not be kept.
        TOVIMGDrawImageGeneral(&screen.state, image.get(), &static_cast<const tagRECT&>(OneToOne(60, 50)), nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, inside.data(), types.data(), 4, 1, nullptr);
        const Picture shown = screen.device.picture();
        int wrong = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // A pixel is left out when the outline separates its corners, compared along both
                // diagonals and the bottom side. How much of such a pixel the clip paints is a
                // matter of rounding; the pixels left over must match exactly.
                const bool onEdge = inTriangle(x, y) != inTriangle(x + 1, y + 1) ||
                                    inTriangle(x + 1, y) != inTriangle(x, y + 1) ||
                                    inTriangle(x, y) != inTriangle(x + 1, y);
                const int u = x - kImageX;
                const int v = y - kImageY;
                const bool inImage = u >= 0 && v >= 0 && u < 60 && v < 50;
                // Away from the edge the middle of the pixel decides. Where the triangle reaches
                // beyond the image, on the right, the device stays white.
                const Rgba expected = inImage && inTriangle(x + 0.5, y + 0.5) ? noise.At(u, v) : Rgba{255, 255, 255};
                wrong += !onEdge && !(shown.At(x, y) == expected);
            }
        }
        EXPECT_EQ(wrong, 0);

        // The second triangle spans 90 to 120 in both directions, while the image ends at 80, so
        // the clip leaves nothing of the image and the device must stay blank.
        Screen untouched = On(route);
        TOVIMGDrawImageGeneral(&untouched.state, image.get(), &static_cast<const tagRECT&>(OneToOne(60, 50)), nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, beside.data(), types.data(), 4, 1, nullptr);
        EXPECT_TRUE(PicturesMatch(untouched.device.picture(), Picture(kSide, kSide)));
    }
}

TEST(ImageMasks, AClipOutlineThatCannotBeReadLeavesTheImageWhole) {
    const Picture noise = Noise(60, 50, 3);
    const udi::ImagePtr image = ImageOf(noise);
    // A triangle that ends within a curve: two control points that no curve end follows.
    const std::array<tagPOINT, 4> outline{
        {{30 * kUnit, 35 * kUnit}, {70 * kUnit, 75 * kUnit}, {100 * kUnit, 40 * kUnit}, {30 * kUnit, 35 * kUnit}}};
    const std::array<NODETYPE, 4> types{vek::kNodeStart | vek::kNodeClosed, vek::kNodeLineEnd, vek::kNodeControl,
                                        vek::kNodeControl};
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Screen whole = On(route);
        whole.Draw(image.get(), OneToOne(60, 50));
        Screen clipped = On(route);
        TOVIMGDrawImageGeneral(&clipped.state, image.get(), &static_cast<const tagRECT&>(OneToOne(60, 50)), nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, outline.data(), types.data(), 4, 1,
                               nullptr);
        // Both checks are needed. The comparison below would also pass if neither drawing had put
        // anything on its device, and this line shows that the image with the unreadable outline
        // really appeared.
        EXPECT_FALSE(PicturesMatch(clipped.device.picture(), Picture(kSide, kSide)));
        EXPECT_TRUE(PicturesMatch(clipped.device.picture(), whole.device.picture()));
    }
}

/// Source over: the colour, weighed by its coverage, over what lies below.
uint8_t Over(uint8_t source, uint8_t below, int coverage) {
    // The coverage runs from 0, which keeps what lies below, to 255, which takes the source. With
    // source 200, below 100 and coverage 128 the sum is 25600 + 12700 = 38300, and divided by 255
    // it rounds to 150. The factor 255.0 makes the arithmetic floating point, so rounding happens
    // once, at the end.
    return static_cast<uint8_t>(std::lround((source * coverage + below * (255.0 - coverage)) / 255.0));
}

Rgba Over(Rgba source, Rgba below, int coverage) {
    return {Over(source.red, below.red, coverage), Over(source.green, below.green, coverage),
            Over(source.blue, below.blue, coverage)};
}

TEST(ImageBlending, SoftMasksAndOpacityFollowSourceOver) {
    const Picture noise = Noise(40, 30, 4);
    const Picture under = Noise(kSide, kSide, 5);
    const udi::ImagePtr background = ImageOf(under);
    vek::RasterPtr coverage(RIPCreateImageEx(kRasterCoverage, 40, 30, 0, 0, kRasterSingleTile));
    std::mt19937 random(6);
    for (uint8_t& byte : vek::RasterBytes(coverage.get()))
        byte = static_cast<uint8_t>(random());
    // The coverage raster as a picture of greys, whose channels are equal, so the expected picture
    // below can read the level from the red one.
    const Picture alpha = PictureOf(coverage.get());
    struct Case {
        const char* name;
        bool soft;
        uint8_t opacity;
    };
    for (const Route& route : kRoutes) {
        for (const Case& blend : {Case{"soft mask", true, 255}, Case{"half opaque", false, 128},
                                  Case{"soft mask, partly opaque", true, 200}}) {
            SCOPED_TRACE(std::string(route.name) + ", " + blend.name);
            // The image takes ownership of its mask, so each case gets a duplicate and `coverage`
            // remains for the cases that follow.
            const udi::ImagePtr image = ImageOf(
                RasterOf(noise, kRasterBGR), blend.soft ? vek::RasterPtr(RIPDuplicateImage(coverage.get())) : nullptr);
            UDIIMGSetOpacity(image.get(), blend.opacity);
            Screen screen = On(route);
            // The background goes over the same device first and without opacity of its own, so
            // that the blend has known colours other than white below it.
            screen.Draw(background.get(), Pixels(0, 0, kSide, kSide));
            screen.Draw(image.get(), OneToOne(40, 30));
            const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
                const int u = x - kImageX;
                const int v = y - kImageY;
                if (u < 0 || v < 0 || u >= 40 || v >= 30)
                    return under.At(x, y);
                // Mask and opacity multiply before the colours are mixed. A mask level of 100 at
                // opacity 200 gives 20000, and divided by 255 a coverage of 78. Without a mask the
                // level is 255, so the coverage is the opacity itself.
                const int weight = (blend.soft ? alpha.At(u, v).red : 255) * blend.opacity;
                return Over(noise.At(u, v), under.At(x, y), static_cast<int>(std::lround(weight / 255.0)));
            });
            EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected, {.levels = 2}));
        }
    }
}

TEST(ImageBlending, BlendsWhereTheResamplerPutsTheImageAndLeavesTheRestAlone) {
    const Picture corners = Corners(24, 16);
    const Picture under = Noise(kSide, kSide, 7);
    const udi::ImagePtr background = ImageOf(under);
    const udi::ImagePtr image = ImageOf(corners);
    UDIIMGSetOpacity(image.get(), 160);
    for (const Route& route : kRoutes) {
        for (const Placement& placement : kPlacements) {
            SCOPED_TRACE(std::string(route.name) + ", " + placement.name);
            const MATRIX* transform = placement.hasTransform ? &placement.transform : nullptr;
            const tagRECT* part = placement.part ? &*placement.part : nullptr;
            Screen screen = On(route);
            screen.Draw(background.get(), Pixels(0, 0, kSide, kSide));
            screen.Draw(image.get(), placement.dest, transform, part);
            // Where the resampler puts no image, the background must stay as it was, give or take the edge.
            const Picture marked =
                Resampled(corners, placement.dest, transform, part, Picture(kSide, kSide, {255, 255, 255, 0}));
            // Alpha serves as the marker in `marked`: the background handed to the resampler has
            // alpha 0, so a pixel with any other alpha shows the image. The colours alone would
            // not tell, as a blended pixel can come close to what was there before.
            const Picture shown = screen.device.picture();
            int changed = 0;
            int unblended = 0;
            // The outermost pixels are skipped so that the 3 by 3 neighbourhood read below stays
            // within the picture.
            for (int y = 1; y < kSide - 1; ++y) {
                for (int x = 1; x < kSide - 1; ++x) {
                    int marks = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            marks += marked.At(x + dx, y + dy).alpha != 0;
                    // With no mark among the nine pixels the image is at least a pixel away, and
                    // the background must be untouched to the last level. With nine marks the
                    // pixel lies well inside and must be blended. Counts from 1 to 8 are the edge,
                    // where a difference of one pixel in the placement is accepted, and they are
                    // not judged.
                    if (marks == 0)
                        changed += !(shown.At(x, y) == under.At(x, y));
                    // Inside, the image is blended.
                    if (marks == 9)
                        unblended += ColorDistance(shown.At(x, y), Over(marked.At(x, y), under.At(x, y), 160)) > 2;
                }
            }
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(unblended, 0);
        }
    }
}

}  // namespace
namespace {

/// A one-bit raster whose set bits form the picture's light pixels.
vek::RasterPtr OneBitOf(int width, int height, uint32_t seed) {
    return RandomMask(width, height, seed);
}

// Cropped, the part starts inside the image, and the pixels that reach the device are still taken from their place.
TEST(OneBitImages, EnlargedTheyLookTheSameOnScreensAndOnPrintersThatRefuseLargeBlits) {
    constexpr int kFactor = 3;
    // In a one-bit image the clear bits are painted with the foreground and the set bits with the
    // background. Without a background fill the set bits leave the device alone, which is the
    // transparent case.
    TOV_FILL ink(CLR_COLORSPEC::MakeRGB(200, 0, 0));
    TOV_FILL paper(CLR_COLORSPEC::MakeRGB(0, 0, 200));
    const tagRECT dest = Pixels(kImageX, kImageY, kImageX + 20 * kFactor, kImageY + 14 * kFactor);
    // The crop starts 7 pixels to the right and 5 up, neither a multiple of the factor 3. It cuts
    // through image pixels: device columns 6, 7 and 8 of the placement show image column 2, and
    // only the last two of them are drawn.
    const tagRECT cropped = Pixels(kImageX + 7, kImageY + 5, kImageX + 50, kImageY + 35);
    for (const bool opaque : {true, false}) {
        for (const tagRECT* part : {static_cast<const tagRECT*>(nullptr), &cropped}) {
            SCOPED_TRACE(std::string(opaque ? "opaque" : "transparent") + (part ? ", cropped" : ""));
            vek::RasterPtr bits = OneBitOf(20, 14, 8);
            vek::RasterPtr mask = RandomMask(20, 14, 9);
            const _RIMAGE* pixels = bits.get();
            const _RIMAGE* shown = mask.get();
            const udi::ImagePtr image = ImageOf(std::move(bits), std::move(mask));
            const tagRECT drawn = part ? *part : dest;
            const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
                const int u = (x - kImageX) / kFactor;
                const int v = (y - kImageY) / kFactor;
                const bool inPart = x * kUnit >= drawn.left && x * kUnit < drawn.right && y * kUnit >= drawn.bottom &&
                                    y * kUnit < drawn.top;
                // The division above truncates towards zero, so device column 19 would give (19 -
                // 20) / 3 = 0 and pass for image column 0. The comparisons with the corner of the
                // image keep such pixels white.
                if (!inPart || x < kImageX || y < kImageY || u >= 20 || v >= 14 || !IsSet(shown, u, v))
                    return Rgba{255, 255, 255};
                if (!IsSet(pixels, u, v))
                    return Rgba{200, 0, 0};
                return opaque ? Rgba{0, 0, 200} : Rgba{255, 255, 255};
            });
            // The screens here are built from the traits alone, without On, so the switches for
            // whole images keep the values that the graphic state starts with.
            const std::pair<const char*, vek::DeviceTraits> devices[] = {
                {"screen", {}}, {"printer", Printer()}, {"printer that refuses large blits", Printer(4)}};
            for (const auto& [name, traits] : devices) {
                SCOPED_TRACE(name);
                Screen device(traits);
                device.Draw(image.get(), dest, nullptr, part, opaque ? &paper : nullptr, &ink);
                EXPECT_TRUE(PicturesMatch(device.device.picture(), expected));
            }
        }
    }
}

// Turned over, the colours and the mask of a one-bit image stay with its pixels, opaque or transparent.
TEST(OneBitImages, TurnedOverTheyKeepTheirColoursAndMask) {
    TOV_FILL ink(CLR_COLORSPEC::MakeRGB(200, 0, 0));
    TOV_FILL paper(CLR_COLORSPEC::MakeRGB(0, 0, 200));
    vek::RasterPtr bits = OneBitOf(20, 14, 8);
    vek::RasterPtr mask = RandomMask(20, 14, 9);
    const _RIMAGE* pixels = bits.get();
    const _RIMAGE* shown = mask.get();
    const udi::ImagePtr image = ImageOf(std::move(bits), std::move(mask));
    // Stands for pixels that the drawing leaves alone. It is neither the ink nor the paper, so
    // after the resampling it can be turned into white without touching a painted pixel.
    constexpr Rgba kUntouched{1, 2, 3};
    for (const bool opaque : {true, false}) {
        const Picture drawn = DrawPicture(20, 14, [&](int u, int v) {
            if (!IsSet(shown, u, v))
                return kUntouched;
            if (!IsSet(pixels, u, v))
                return Rgba{200, 0, 0};
            return opaque ? Rgba{0, 0, 200} : kUntouched;
        });
        for (const Placement& placement : kTurnedOver) {
            const tagRECT* part = placement.part ? &*placement.part : nullptr;
            const Picture resampled = Resampled(drawn, placement.dest, &placement.transform, part);
            const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
                return resampled.At(x, y) == kUntouched ? Rgba{255, 255, 255} : resampled.At(x, y);
            });
            for (const Route& route : kRoutes) {
                SCOPED_TRACE(std::string(route.name) + ", " + placement.name + (opaque ? ", opaque" : ", transparent"));
                Screen screen = On(route);
                screen.Draw(image.get(), placement.dest, &placement.transform, part, opaque ? &paper : nullptr, &ink);
                EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected, {.radius = 1}));
            }
        }
    }
}

TEST(OneBitImages, WithoutAForegroundNothingIsDrawn) {
    const udi::ImagePtr image = ImageOf(OneBitOf(20, 14, 10));
    for (const Route& route : kRoutes) {
        Screen screen = On(route);
        // Draw passes no foreground by default. The clear bits of the image then have no colour to
        // be painted in, and the device must stay blank on each route.
        screen.Draw(image.get(), OneToOne(20, 14));
        EXPECT_TRUE(PicturesMatch(screen.device.picture(), Picture(kSide, kSide)));
    }
}

TEST(ImageBands, ATintedPalettedImageShowsTheTintOnceWholeAndInBands) {
    vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 4));
    const std::array<RGBDATA, 4> entries{{{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {120, 120, 120}}};
    for (int i = 0; i < 4; ++i)
        RIPSetPaletteEntry(palette.get(), i, entries[static_cast<size_t>(i)]);
    constexpr int kWidth = 90;
    constexpr int kHeight = 70;
    vek::RasterPtr raster(RIPCreatePalettedImageEx(palette.get(), kWidth, kHeight, 8, 1, 0, 0, kRasterSingleTile));
    // Ownership passes in two steps: the raster is told to free the palette, then the smart
    // pointer lets go of it. Without the release below the palette would be freed twice, and
    // without this line nobody would free it.
    RIPSetPaletteOwnership(raster.get(), true);
    palette.release();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            *RIPGetImageDataPtr(raster.get(), x, y) = static_cast<uint8_t>((x / 7 + y / 5) % 4);
    // Must be read before the raster moves into the image on the next line, and before a tint is
    // set, as it is the start for the expected colours.
    const Picture untinted = PictureOf(raster.get());
    const udi::ImagePtr image = ImageOf(std::move(raster));
    TINT_LIST tints =
        TintListOf({TINT{.kind = TintKind::Overlay, .color = CLR_COLORSPEC::MakeRGB(255, 255, 0), .amount = 400}});
    UDIIMGSetTintList(image.get(), &tints);
    // Applies the tint a single time to the plain colours. If a band tinted the palette that the
    // next band uses again, later bands would move further towards yellow than this picture.
    const Picture tintedOnce = DrawPicture(kWidth, kHeight, [&](int x, int y) {
        Rgba color = untinted.At(x, y);
        TNTApplyTintListToRGB(&tints, color.red, color.green, color.blue, DefaultContext());
        return color;
    });
    const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
        const int u = x - 10;
        const int v = y - 10;
        return u >= 0 && v >= 0 && u < kWidth && v < kHeight ? tintedOnce.At(u, v) : Rgba{255, 255, 255};
    });
    const tagRECT dest = Pixels(10, 10, 10 + kWidth, 10 + kHeight);
    // Small bands, so that the image is cut into many, which keep the palette. A margin beyond the band is cut.
    for (const int margin : {150, 1000}) {
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(std::string(route.name) + ", margin " + std::to_string(margin));
            Screen screen = On(route);
            screen.state.printBandMargin = margin;
            screen.state.printImagesAsRgb = 0;
            screen.Draw(image.get(), dest);
            EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected, {.levels = 1}));
        }
    }
    // `tints` is declared after `image` and so is destroyed before it. Taking the list off here
    // keeps the image from outliving a list that it might still refer to.
    UDIIMGSetTintList(image.get(), nullptr);
}

// Answers the number of calls so far, which is 1 the first time, and an answer other than 0 asks
// the library to end the drawing.
int StopAtOnce(void* calls) {
    return ++*static_cast<int*>(calls);
}

// The answer of 0 lets the drawing go on, so this one counts the steps of a complete drawing.
int Count(void* calls) {
    ++*static_cast<int*>(calls);
    return 0;
}

TEST(ImageBands, ProgressIsOneStepABandOnScreensAndFiftyOnPrinters) {
    const udi::ImagePtr image = ImageOf(Noise(100, 100, 16));
    const MATRIX turn = Turned(10);
    // On screens the count is the number of bands: the turned image takes four, the upright one a
    // single step even with the preference for bands. On printers it is fifty, whether the image
    // goes whole or in bands.
    const struct {
        const char* name;
        Route route;
        bool turned;
        int calls;
    } cases[] = {{"screen, whole", kRoutes[0], false, 1},
                 {"screen, in bands", kRoutes[0], true, 4},
                 {"printer, whole", kRoutes[1], false, 50},
                 {"printer, in bands", kRoutes[2], false, 50},
                 {"screen, upright in bands", kRoutes[3], false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen = On(c.route);
        int calls = 0;
        screen.state.progress = Count;
        screen.state.progressData = &calls;
        screen.Draw(image.get(), Pixels(10, 10, 110, 110), c.turned ? &turn : nullptr);
        EXPECT_EQ(calls, c.calls);
    }
}

// Goes on counting after it has first asked to stop, so the final count shows how many more steps
// were reported before the drawing ended.
int StopFromTheFortiethStep(void* calls) {
    return ++*static_cast<int*>(calls) >= 40 ? 1 : 0;
}

// A printer's fifty steps are shared among the bands that are really cut: an image enlarged twice over 256 x 352
// pixels takes 3 rows of 2 bands, so the fifth band reaches step 42, where a callback that stops from step 40 on ends
// the drawing.
TEST(ImageBands, PrinterProgressSharesItsStepsAmongTheBands) {
    constexpr int kLarge = 384;
    const udi::ImagePtr image = ImageOf(Noise(128, 176, 5));
    // With six bands the share after the fourth is 50 * 4 / 6, rounded to 33, and after the fifth
    // 41.67, rounded to 42. The fifth band thus makes calls 34 to 42, and though the callback
    // answers 1 from the fortieth on, the count of 42 shows that a band reports its steps to the
    // end before the drawing stops.
    for (const auto& [progress, calls] : {std::pair{&Count, 50}, {&StopFromTheFortiethStep, 42}}) {
        Screen printer(Printer(), kLarge);
        printer.state.printImagesWhole = 0;
        printer.state.sendSmallImagesWhole = 0;
        int made = 0;
        printer.state.progress = progress;
        printer.state.progressData = &made;
        // The 128 by 176 image covers 256 by 352 pixels, so the device of 384 a side holds all of
        // it and no band falls away at an edge.
        printer.Draw(image.get(), Pixels(0, 0, 256, 352));
        EXPECT_EQ(made, calls);
    }
}

// Each band of a printer's image moves the fifty steps on to the nearest step of its share.
TEST(ImageBands, PrinterProgressRoundsToTheNearestStep) {
    TOV_GRAPHICSTATE state{};
    int calls = 0;
    state.progress = Count;
    state.progressData = &calls;
    // `calls` is not reset between the rounds, so the expected values are running totals: 17, 33
    // and 50. The bands therefore add 17, 16 and 17 steps. Rounding the total and not each share
    // is what makes the last band end exactly at fifty.
    for (const auto& [done, total] : {std::pair{1, 3}, {2, 3}, {3, 3}}) {
        VekGfx::image_dc::ReportImageProgress(&state, done, total, true);
        EXPECT_EQ(calls, std::lround(50.0 * done / total)) << done;
    }
}

TEST(ImageBands, AProgressCallbackStopsTheBands) {
    const udi::ImagePtr image = ImageOf(Noise(100, 100, 11));
    const MATRIX turn = Turned(10);
    Screen screen;
    int calls = 0;
    screen.state.progress = StopAtOnce;
    screen.state.progressData = &calls;
    screen.Draw(image.get(), Pixels(10, 10, 110, 110), &turn);
    // Turned by ten degrees, this size goes out in four bands on a screen, so one call means that
    // the drawing ended with the first. The comparison with a complete drawing below shows that
    // something is really missing.
    EXPECT_EQ(calls, 1);
    Screen whole;
    whole.Draw(image.get(), Pixels(10, 10, 110, 110), &turn);
    EXPECT_FALSE(PicturesMatch(screen.device.picture(), whole.device.picture()));
}

}  // namespace
namespace {

TEST(ImageOnDC, TheDestinationRectangleIsWhereTheImageLands) {
    // Black, so that the pixels of the image are easily told from the white device and their
    // extent can be measured.
    const udi::ImagePtr image = ImageOf(Picture(24, 16, {0, 0, 0}));
    // Those that show the whole image.
    for (const Placement& placement : std::span(kPlacements).first(4)) {
        SCOPED_TRACE(placement.name);
        Screen screen;
        const MATRIX* transform = placement.hasTransform ? &placement.transform : nullptr;
        // The prediction is in device pixels and includes its last row and column. It must be
        // asked for the same context and transform that the drawing then uses.
        tagRECT predicted{};
        EXPECT_EQ(TOVIMGCalcDestRect(screen.device.cgi(), image.get(), &placement.dest, transform, nullptr, &predicted),
                  0);
        screen.Draw(image.get(), placement.dest, transform);
        // Starts inside out, so that the first black pixel replaces each side. Rows are counted
        // from the top here, with `bottom` the smallest row and `top` the largest. The upright
        // placement gives columns 30 to 77 and rows 56 to 87, which is {30, 87, 77, 56}.
        tagRECT inked{kSide, -1, -1, kSide};
        const Picture shown = screen.device.picture();
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                if (shown.At(x, y) == Rgba{0, 0, 0})
                    inked = {std::min<int32_t>(inked.left, x), std::max<int32_t>(inked.top, kSide - 1 - y),
                             std::max<int32_t>(inked.right, x), std::min<int32_t>(inked.bottom, kSide - 1 - y)};
            }
        }
        // A turned image reaches its box only at its corners, which may miss the middles of their pixels.
        const int slack = transform && transform->IsSkewedOrRotated() ? 2 : 0;
        EXPECT_NEAR(predicted.left, inked.left, slack);
        EXPECT_NEAR(predicted.right, inked.right, slack);
        EXPECT_NEAR(predicted.bottom, inked.bottom, slack);
        EXPECT_NEAR(predicted.top, inked.top, slack);
    }
}

TEST(ImageOnDC, PrintersTakeTheLevelThatFitsWhateverTheQuality) {
    const udi::ImagePtr image(UDIIMGCreate(kRasterBGR, nullptr, 128, 32, 0, 0));
    UDIIMGGenerateMultiRes(image.get());
    // The smaller levels must exist before they are asked for, so the test waits for the task that
    // makes them.
    UDIIMGWaitGenerateMultiResTask(image.get());
    // A rectangle that includes its last pixels: columns 0 to 63 are 64 pixels, half the width of
    // the image. At full quality the screen still answers the base raster of 128, while the
    // printer answers the level of 64.
    const tagRECT device{0, 24, 63, 0};
    Screen screen;
    Screen printer(Printer());
    _RIMAGE* mask = nullptr;
    EXPECT_EQ(RIPGetWidth(TOVIMGGetScaledImage(screen.device.cgi(), &device, kImageQualityFull, image.get(), &mask)),
              128);
    EXPECT_EQ(RIPGetWidth(TOVIMGGetScaledImage(printer.device.cgi(), &device, kImageQualityFull, image.get(), &mask)),
              64);
    // A quality of 3 yields no raster, so callers have to be ready for a null answer.
    EXPECT_EQ(TOVIMGGetScaledImage(screen.device.cgi(), &device, 3, image.get(), &mask), nullptr);
    // The grey copy is the caller's.
    const vek::RasterPtr gray(
        TOVIMGGetScaledImage(screen.device.cgi(), &device, kImageQualityQuarterGray, image.get(), &mask));
    EXPECT_EQ(RIPGetImageType(gray.get()), kRasterGray);
    // The conversion to grey works on a copy; the image itself keeps its colours for the next
    // drawing.
    EXPECT_EQ(RIPGetImageType(UDIIMGGetBaseImage(image.get())), kRasterBGR);
}

}  // namespace
namespace {

TEST(ImageOnDC, ExclusiveOrTwiceLeavesTheScreenAsItWas) {
    const Picture under = Noise(kSide, kSide, 12);
    const udi::ImagePtr background = ImageOf(under);
    const udi::ImagePtr byRop = ImageOf(Noise(30, 20, 13));
    UDIIMGSetMaskROP(byRop.get(), kRopXor);
    // The same seed as for `byRop`, so both images have the same pixels and differ only in how the
    // exclusive-or is asked for: by the operation on the image or by the switch in the graphic
    // state.
    const udi::ImagePtr plain = ImageOf(Noise(30, 20, 13));
    for (const bool bySetting : {false, true}) {
        SCOPED_TRACE(bySetting ? "by the graphic state" : "by the image");
        Screen screen;
        screen.Draw(background.get(), Pixels(0, 0, kSide, kSide));
        // Set only after the background has been drawn. The switch covers the whole graphic state,
        // and set earlier it would also combine the background with the white device.
        screen.state.xorImages = bySetting ? 1 : 0;
        UDIIMG* image = bySetting ? plain.get() : byRop.get();
        screen.Draw(image, OneToOne(30, 20));
        // Shows that the first drawing changed something. Without it, an image that is not drawn
        // at all would pass the check after the second drawing.
        EXPECT_FALSE(PicturesMatch(screen.device.picture(), under));
        screen.Draw(image, OneToOne(30, 20));
        EXPECT_TRUE(PicturesMatch(screen.device.picture(), under));
    }
}

}  // namespace
namespace {

TEST(ImageBands, EveryBandOfATurnedImageGoesOutAlike) {
    // Inner bands, whose clip masks are full, go out through the same masked blits as the bands at the edge, which
    // copy the image whatever the exclusive-or switch says.
    constexpr int kLarge = 640;
    constexpr Rgba kRed{255, 0, 0};
    const udi::ImagePtr image = ImageOf(Picture(500, 500, kRed));
    const MATRIX turn = Turned(1);
    Screen screen({}, kLarge);
    screen.state.xorImages = 1;
    screen.Draw(image.get(), Pixels(60, 60, 560, 560), &turn);
    const Picture drawn = screen.device.picture();
    int red = 0, inverted = 0;
    for (const Rgba& pixel : drawn.pixels) {
        red += pixel == kRed;
        // White combined with red by exclusive-or is (255 ^ 255, 255 ^ 0, 255 ^ 0) = (0, 255,
        // 255), so a single pixel of this colour gives away a band that was inverted and not
        // copied.
        inverted += pixel == Rgba{0, 255, 255};
    }
    // The image covers about 250000 pixels. The bound of 240100 leaves room for what the turned
    // edges lose, but not for a missing band.
    EXPECT_GT(red, 490 * 490);
    EXPECT_EQ(inverted, 0);
    if (inverted != 0)
        ADD_FAILURE() << "written to " << WritePng(drawn, "turned_bands");
}

TEST(ImageMasks, AClipImageChangesExactlyItsPixels) {
    const Picture noise = Noise(45, 30, 14);
    const vek::RasterPtr clip = RandomMask(45, 30, 15);
    const udi::ImagePtr image = ImageOf(noise);
    const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
        const int u = x - kImageX;
        const int v = y - kImageY;
        const bool inside = u >= 0 && v >= 0 && u < 45 && v < 30;
        return inside && IsSet(clip.get(), u, v) ? noise.At(u, v) : Rgba{255, 255, 255};
    });
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Screen screen = On(route);
        const tagRECT dest = OneToOne(45, 30);
        // The clip image goes in beside the image and stays with the test, which passes the same
        // one on each route. At scale 1 its pixels lie over those of the image, from the same
        // corner.
        TOVIMGDrawImageWithMask(&screen.state, image.get(), &dest, nullptr, nullptr, nullptr, nullptr, nullptr,
                                clip.get(), nullptr, nullptr, nullptr);
        EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected));
    }
}

}  // namespace
namespace {

TEST(ImageOnDC, ASpotInkImageKeepsItsPlates) {
    const udi::ImagePtr image = SpotImageOf(Corners(24, 16), {NamedInk(u"Gold", CLR_COLORSPEC::MakeRGB(240, 180, 0))});
    for (const int quality : {kImageQualityFull, kImageQualityQuarterGray}) {
        Screen screen;
        screen.state.imageQuality = quality;
        screen.Draw(image.get(), Pixels(30, 40, 78, 72));
        EXPECT_FALSE(PicturesMatch(screen.device.picture(), Picture(kSide, kSide)));
        // The base raster must still be there in its full size after the drawing, also when
        // quarter grey quality was asked for.
        EXPECT_EQ(RIPGetWidth(UDIIMGGetBaseImage(image.get())), 24);
    }
}

}  // namespace
namespace {

TEST(ImageMasks, AMaskedImageReducedOnAPrinterShowsItsNearestPixels) {
    constexpr Rgba kRed{200, 0, 0}, kBlue{0, 0, 200};
    // Columns alternate between two colours, and the image is drawn at half its size. An average
    // of two neighbours would be (100, 0, 100), a colour that is neither stripe, so any smoothing
    // shows up as a mixed pixel.
    const Picture stripes = DrawPicture(48, 36, [&](int x, int) { return x % 2 == 0 ? kRed : kBlue; });
    vek::RasterPtr mask(RIPCreateImageEx(kRasterMono, 48, 36, 0, 0, kRasterSingleTile));
    RIPMemsetData(mask.get(), 0xFF);
    const udi::ImagePtr image = ImageOf(RasterOf(stripes, kRasterBGR), std::move(mask));
    const tagRECT dest = Pixels(30, 30, 54, 48);
    Screen printer = On(kRoutes[1]);
    printer.Draw(image.get(), dest);
    const Picture shown = printer.device.picture();
    int mixed = 0, stripe = 0;
    for (const Rgba& pixel : shown.pixels) {
        stripe += pixel == kRed || pixel == kBlue;
        mixed += !(pixel == kRed || pixel == kBlue || pixel == Rgba{255, 255, 255});
    }
    // The placement covers 24 by 18 pixels. With a full mask each of them must show a stripe, so
    // the count also catches pixels that were left out.
    EXPECT_EQ(stripe, 24 * 18);
    EXPECT_EQ(mixed, 0);
}

TEST(ImageMasks, AFullMaskReducedOnAPrinterGoesOutInBlocks) {
    const Picture quarters = DrawPicture(48, 36, [](int x, int y) {
        return x < 24 ? (y < 18 ? Rgba{200, 0, 0} : Rgba{0, 0, 200}) : (y < 18 ? Rgba{0, 200, 0} : Rgba{0, 0, 0});
    });
    vek::RasterPtr mask(RIPCreateImageEx(kRasterMono, 48, 36, 0, 0, kRasterSingleTile));
    RIPMemsetData(mask.get(), 0xFF);
    const udi::ImagePtr image = ImageOf(RasterOf(quarters, kRasterBGR), std::move(mask));
    // 48 by 36 pixels shrink to 16 by 12, three to one. The borders between the quarters, at
    // column 24 and row 18, fall on whole device pixels, 8 and 6, so no device pixel straddles two
    // colours.
    const tagRECT dest = Pixels(30, 30, 46, 42);
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Screen screen = On(route);
        screen.Draw(image.get(), dest);
        EXPECT_TRUE(PicturesMatch(screen.device.picture(), Resampled(quarters, dest, nullptr, nullptr)));
    }
}

}  // namespace
namespace {

// A soft mask keeps its levels over the painted pixels: the image's bits only choose which of them are painted.
TEST(ImageBlending, AOneBitImagePaintsOnlyItsZeroPixelsInTheForeground) {
    const Picture under = Noise(kSide, kSide, 17);
    const udi::ImagePtr background = ImageOf(under);
    const vek::RasterPtr bits = RandomMask(40, 30, 18);
    vek::RasterPtr coverage(RIPCreateImageEx(kRasterCoverage, 40, 30, 0, 0, kRasterSingleTile));
    std::mt19937 random(19);
    for (uint8_t& byte : vek::RasterBytes(coverage.get()))
        byte = static_cast<uint8_t>(random());
    const vek::RasterPtr hard = RandomMask(40, 30, 20);
    TOV_FILL ink(CLR_COLORSPEC::MakeRGB(250, 20, 20));
    // The masks are borrowed pointers to rasters that live to the end of the test; each image
    // receives a duplicate, because it takes ownership of what it is given.
    const struct {
        const char* name;
        const _RIMAGE* mask;
        uint8_t opacity;
    } cases[] = {{"no mask", nullptr, 128},
                 {"soft mask", coverage.get(), 255},
                 {"soft mask, partly opaque", coverage.get(), 200},
                 {"one-bit mask", hard.get(), 128}};
    for (const auto& c : cases) {
        const udi::ImagePtr image = ImageOf(vek::RasterPtr(RIPDuplicateImage(bits.get())),
                                            c.mask ? vek::RasterPtr(RIPDuplicateImage(c.mask)) : nullptr);
        UDIIMGSetOpacity(image.get(), c.opacity);
        const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
            const int u = x - kImageX;
            const int v = y - kImageY;
            // Set bits are the background of a one-bit image, and none is given, so those pixels
            // stay as they were whatever the mask says.
            if (u < 0 || v < 0 || u >= 40 || v >= 30 || IsSet(bits.get(), u, v))
                return under.At(x, y);
            // Without a mask the level stays at 255. A one-bit mask gives 255 or 0, and a soft one
            // its own level. The opacity then scales it: under the one-bit mask at opacity 128 the
            // weight is either 128 or 0.
            CLR_COLORSPEC level = CLR_COLORSPEC::MakeGRAY(255);
            if (c.mask == hard.get())
                level = CLR_COLORSPEC::MakeGRAY(IsSet(hard.get(), u, v) ? 255 : 0);
            else if (c.mask)
                RIPGetPixelAt(level, c.mask, u, v);
            const int weight = static_cast<int>(std::lround(level.GetGray() * c.opacity / 255.0));
            return Over({250, 20, 20}, under.At(x, y), weight);
        });
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(std::string(route.name) + ", " + c.name);
            Screen screen = On(route);
            screen.Draw(background.get(), Pixels(0, 0, kSide, kSide));
            screen.Draw(image.get(), OneToOne(40, 30), nullptr, nullptr, nullptr, &ink);
            EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected, {.levels = 2}));
        }
    }
}

TEST(ImageOnDC, TheContextsOwnOriginsMoveTheImage) {
    const Picture corners = Corners(24, 16);
    const udi::ImagePtr image = ImageOf(corners);
    const tagRECT dest = Pixels(30, 40, 78, 72);
    const Picture placed = Resampled(corners, dest, nullptr, nullptr);
    // The context's units are its pixels, moved by the window's origin and then the viewport's.
    const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
        // GDI adds the viewport origin and takes off the window origin, so the image moves 10 - 3
        // = 7 pixels to the right, and column 20 shows what stood in column 13. Rows count upward
        // here, which reverses the signs: 2 - 4 moves the image up by 2, and row 42 shows what
        // stood in row 40.
        const int u = x + 3 - 10;
        const int v = y - 4 + 2;
        return u >= 0 && v >= 0 && u < kSide && v < kSide ? placed.At(u, v) : Rgba{255, 255, 255};
    });
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Screen screen = On(route);
        SetWindowOrgEx(screen.device.handle(), 3, 4);
        SetViewportOrgEx(screen.device.handle(), 10, 2);
        screen.Draw(image.get(), dest);
        EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected));
    }
}

}  // namespace
namespace {

TEST(ImageOnDC, OddPlacementsAreSafe) {
    const udi::ImagePtr image = ImageOf(Corners(24, 16));
    // Two to the power of 30 still fits a coordinate, but the width from -kFar to kFar is 2 to the
    // power of 31, one more than a 32-bit int holds. The case "far away" thus needs sizes worked
    // out in a wider type.
    constexpr int32_t kFar = 1 << 30;
    // A scale of 0 across makes a matrix without an inverse, so a drawing that goes back from
    // device to image has nothing to go back with.
    const MATRIX flat = TamMath::ConstructScaleMatrix(0, 1);
    const MATRIX huge = TamMath::ConstructScaleMatrix(1e6, -1e6);
    const MATRIX turn = Turned(33);
    const struct {
        const char* name;
        tagRECT dest;
        const MATRIX* transform;
        std::optional<tagRECT> part;
    } cases[] = {
        {"no width", Pixels(30, 40, 30, 72), nullptr, {}},
        {"corners swapped", Pixels(78, 72, 30, 40), nullptr, {}},
        {"part beside the image", Pixels(30, 40, 78, 72), nullptr, Pixels(90, 90, 100, 100)},
        {"empty part", Pixels(30, 40, 78, 72), &turn, Pixels(50, 50, 50, 50)},
        {"flat transform", Pixels(30, 40, 78, 72), &flat, {}},
        {"huge transform", Pixels(30, 40, 78, 72), &huge, {}},
        {"far away", {-kFar, kFar, kFar, -kFar}, &turn, {}},
    };
    for (const Route& route : kRoutes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route.name) + ", " + c.name);
            Screen screen = On(route);
            // Only the answer is checked here: a placement that shows nothing is no failure and
            // answers 0, unlike an empty clip region. What such a drawing leaves on the device is
            // not compared.
            EXPECT_EQ(screen.Draw(image.get(), c.dest, c.transform, c.part ? &*c.part : nullptr), 0);
        }
    }
    Screen screen;
    const tagRECT dest = Pixels(30, 40, 78, 72);
    EXPECT_EQ(TOVIMGDrawImageGeneral(nullptr, image.get(), &dest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, 1, nullptr),
              0);
    // A null image answers 0 as well. The device of this screen must still be blank after it,
    // which the last line checks.
    EXPECT_EQ(screen.Draw(nullptr, dest), 0);
    EXPECT_TRUE(PicturesMatch(screen.device.picture(), Picture(kSide, kSide)));
}

}  // namespace
namespace {

TEST(ImageBlending, AGreatlyEnlargedImageIsDrawnWhereItShows) {
    const Picture under = Noise(kSide, kSide, 19);
    const udi::ImagePtr background = ImageOf(under);
    for (const bool masked : {false, true}) {
        vek::RasterPtr mask(masked ? RIPCreateImageEx(kRasterMono, 4, 4, 0, 0, kRasterSingleTile) : nullptr);
        if (mask)
            RIPMemsetData(mask.get(), 0xFF);
        const udi::ImagePtr image = ImageOf(RasterOf(Picture(4, 4, {0, 0, 0}), kRasterBGR), std::move(mask));
        // With a full mask the opacity is 255 and the device ends up black; without one it is 128
        // and the background shines through. This takes both ways of drawing through the same huge
        // placement.
        const int opacity = masked ? 255 : 128;
        UDIIMGSetOpacity(image.get(), static_cast<uint8_t>(opacity));
        const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
            return Over({0, 0, 0}, under.At(x, y), opacity);
        });
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(std::string(route.name) + (masked ? ", masked" : ", half opaque"));
            Screen screen = On(route);
            screen.Draw(background.get(), Pixels(0, 0, kSide, kSide));
            // Four image pixels stretch over 60000 device pixels, 15000 to each, while the device
            // shows 128. A copy of the whole enlarged image would take 3.6 thousand million
            // pixels, so only the visible piece can be prepared.
            screen.Draw(image.get(), Pixels(-30000, -30000, 30000, 30000));
            EXPECT_TRUE(PicturesMatch(screen.device.picture(), expected, {.levels = 2}));
        }
    }
}

}  // namespace
namespace {

TEST(MaskRuns, RunsCrossBytesAndStopAtTheLimit) {
    // One row of 32 pixels: 3 to 5, then 9 to 26 across a full byte, then 30 and 31.
    const std::array<uint8_t, 4> row{0b00011100, 0b01111111, 0b11111111, 0b11100011};
    // The leftmost pixel is the highest bit of a byte. A start within a run gives what is left of
    // it: from 4 the run 3 to 5 has length 2. The limit is exclusive and cuts a run: from 9 up to
    // 20 it has length 11 and not 18. A run that begins at the limit, such as 30 with limit 30, is
    // not found.
    const struct {
        int32_t start;
        int32_t limit;
        bool found;
        int32_t runStart;
        int32_t runLength;
    } cases[] = {
        {0, 32, true, 3, 3},  {6, 32, true, 9, 18},  {4, 32, true, 4, 2}, {27, 32, true, 30, 2},
        {9, 20, true, 9, 11}, {27, 30, false, 0, 0}, {0, 3, false, 0, 0}, {31, 32, true, 31, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.limit));
        int32_t runStart = -1;
        int32_t runLength = -1;
        EXPECT_EQ(VekGfx::image_dc::FindMaskRun(0, 4, row.data(), c.limit, c.start, runStart, runLength), c.found);
        // When no run is found the two outputs are not compared; the zeros in those rows of the
        // table are only fillers.
        if (c.found) {
            EXPECT_EQ(runStart, c.runStart);
            EXPECT_EQ(runLength, c.runLength);
        }
    }
}

}  // namespace
namespace {

/// A turned, mirrored, stretched, cropped and clipped placement of an image on a device of 640 pixels a side, or of
/// that divided by `divisor`.
struct TurnedPlacement {
    const char* name;
    MATRIX transform;
    tagRECT dest;
    std::optional<tagRECT> part;
    // In device pixels with rows counted from the top, as CreateRectRgn wants them, while `dest`
    // and `part` are in document units with y up.
    std::optional<tagRECT> deviceClip;
};

std::vector<TurnedPlacement> TurnedPlacements(int divisor) {
    // Divides in whole numbers before the change to document units, so edges stay on whole pixels.
    // In the clip, 555 halved becomes 277.
    const auto pixels = [&](int left, int bottom, int right, int top) {
        return Pixels(left / divisor, bottom / divisor, right / divisor, top / divisor);
    };
    const tagRECT clip{130 / divisor, 90 / divisor, 470 / divisor, 555 / divisor};
    return {
        {"turned", Turned(30), pixels(80, 120, 560, 520), {}, {}},
        {"mirrored", TamMath::ConstructScaleMatrix(-1, 1) * Turned(25), pixels(80, 120, 560, 520), {}, {}},
        {"stretched", TamMath::ConstructScaleMatrix(1.4, 0.8) * Turned(-35), pixels(40, 100, 520, 500), {}, {}},
        {"cropped", Turned(15), pixels(60, 60, 600, 580), pixels(90, 70, 590, 560), {}},
        {"clipped", Turned(-20), pixels(80, 120, 560, 520), {}, clip},
    };
}

/// Shows `under` over the whole of a screen of `side` pixels, and clips its device to `clip` when one is given.
void ShowUnder(Screen& screen, UDIIMG* under, int side, const std::optional<tagRECT>& clip) {
    // The background must come before the clip, or it would fill only the inside of the clip and
    // leave the rest white. GDI copies the region, so `region` may go at the end of the block.
    screen.Draw(under, Pixels(0, 0, side, side));
    if (clip) {
        const vek::OwnedGdi<HRGN> region(CreateRectRgn(clip->left, clip->top, clip->right, clip->bottom));
        SelectClipRgn(screen.device.handle(), region.get());
    }
}

TEST(ImageBands, BandsThatShowTheImageWhollyLookAsThroughAFullClipImage) {
    // Bands wholly inside a turned image go straight onto the device's pixels; a clip image, even one with every bit
    // set, sends them through their masks and a memory bitmap. Both must give the same pixels.
    constexpr int kLarge = 640;
    const udi::ImagePtr image = ImageOf(Noise(480, 400, 21));
    const udi::ImagePtr under = ImageOf(Noise(kLarge, kLarge, 22));
    vek::RasterPtr fullClip(RIPCreateImageEx(kRasterMono, 4 * kLarge, 4 * kLarge, 0, 0, kRasterSingleTile));
    RIPMemsetData(fullClip.get(), 0xFF);
    for (const TurnedPlacement& placement : TurnedPlacements(1)) {
        for (const RIPROP rop : {kRopCopy, kRopXor, kRopAnd}) {
            SCOPED_TRACE(std::string(placement.name) + ", operation " + std::to_string(rop));
            UDIIMGSetMaskROP(image.get(), rop);
            // With `drawn` false only the background and the clip are set up, which gives the
            // picture to compare against when checking that the image changed anything. Each call
            // starts from a new screen.
            const auto draw = [&](bool drawn, _RIMAGE* clip) {
                Screen screen({}, kLarge);
                ShowUnder(screen, under.get(), kLarge, placement.deviceClip);
                const tagRECT* part = placement.part ? &*placement.part : nullptr;
                if (drawn)
                    TOVIMGDrawImageWithMask(&screen.state, image.get(), &placement.dest, &placement.transform, part,
                                            nullptr, nullptr, nullptr, clip, nullptr, nullptr, nullptr);
                return screen.device.picture();
            };
            const Picture straight = draw(true, nullptr);
            // Guards the comparison below, which two drawings that both did nothing would pass.
            EXPECT_TRUE(straight.pixels != draw(false, nullptr).pixels);
            EXPECT_TRUE(PicturesMatch(straight, draw(true, fullClip.get())));
        }
    }
}

}  // namespace
namespace {

/// A device that shows the base image of `under` from its corner, clipped to `clip` when one is given.
std::unique_ptr<PixelDevice> DeviceShowing(UDIIMG* under, const _RS* rs, std::optional<tagRECT> clip) {
    auto pixels = std::make_unique<PixelDevice>(kSide, kSide);
    // Borrowed from `under`, whose image must outlive the call. The raster is shown directly on
    // the HDC, without a graphic state, and before the clip is set, so it covers the device as far
    // as it reaches.
    _RIMAGE* below = UDIIMGGetBaseImage(under);
    RIPDisplay(rs, pixels->handle(), below, vek::RasterRect(below), vek::RasterRect(below), vek::RasterRect(below));
    if (clip) {
        const vek::OwnedGdi<HRGN> region(CreateRectRgn(clip->left, clip->top, clip->right, clip->bottom));
        SelectClipRgn(pixels->handle(), region.get());
    }
    return pixels;
}

/// A mask whose rows hold runs that start and end anywhere, across whole bytes.
vek::RasterPtr RunsMask(int width, int height) {
    vek::RasterPtr mask(RIPCreateImageEx(kRasterMono, width, height, 0, 0, kRasterSingleTile));
    // The loop only sets bits, so the raster has to start clear.
    RIPMemsetData(mask.get(), 0);
    const size_t stride = static_cast<size_t>(RIPGetBytesPerLine(mask.get()));
    std::span<uint8_t> bytes = vek::RasterBytes(mask.get());
    for (int y = 0; y < height; ++y) {
        // Start, end and gaps move from row to row by different steps. At a width of 70, row 0 has
        // gaps at columns 7, 36 and 65 and so the runs 0 to 6, 8 to 35, 37 to 64 and 66 to 69; the
        // second of these covers three whole bytes.
        for (int x = (y * 3) % 20; x < width - (y * 5) % 23; ++x) {
            if (x % 29 != 7)
                bytes[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return mask;
}

TEST(MaskRuns, AnImageThroughAMaskLooksAsThroughAMemoryBitmapAndItsBlits) {
    const udi::ImagePtr image = ImageOf(Noise(70, 50, 31));
    const udi::ImagePtr small = ImageOf(Noise(35, 25, 32));
    const udi::ImagePtr under = ImageOf(Noise(kSide, kSide, 33));
    const vek::RasterPtr random = RandomMask(70, 50, 34);
    const vek::RasterPtr runs = RunsMask(70, 50);
    const vek::RenderStatePtr rs(RIPCreateRS(nullptr));
    const struct {
        const char* name;
        UDIIMG* image;
        const _RIMAGE* mask;
        tagPOINT corner;
        bool clipped;
    } cases[] = {
        {"random", image.get(), random.get(), {20, 30}, false},
        {"runs", image.get(), runs.get(), {20, 30}, false},
        {"runs, clipped", image.get(), runs.get(), {20, 30}, true},
        {"off the device", image.get(), runs.get(), {-10, 90}, false},
        {"stretched, clipped", small.get(), random.get(), {40, 10}, true},
    };
    for (const auto& c : cases) {
        for (const uint32_t operation : {SRCCOPY, SRCINVERT}) {
            SCOPED_TRACE(std::string(c.name) + (operation == SRCCOPY ? ", copied" : ", exclusive-or"));
            _RIMAGE* raster = UDIIMGGetBaseImage(c.image);
            // The area is 70 by 50 for both images. The small one has 35 by 25 pixels and is
            // therefore enlarged twice, while the mask keeps one bit to a device pixel.
            const tagRECT area = vek::RRectAt(c.corner.x, c.corner.y, 70, 50);
            const auto device = [&] {
                return DeviceShowing(under.get(), rs.get(),
                                     c.clipped ? std::optional<tagRECT>({30, 40, 100, 110}) : std::nullopt);
            };
            const auto blitted = device();
            const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(blitted->handle()));
            const vek::OwnedGdi<HBITMAP> bitmap(CreateCompatibleBitmap(blitted->handle(), 70, 50));
            {
                // The selection ends with this block, before `bitmap` is destroyed, since GDI does
                // not delete a bitmap that is still selected into a context.
                const vek::ScopedSelection selection(memory.get(), bitmap.get());
                ASSERT_TRUE(RIPDisplay(rs.get(), memory.get(), raster, vek::RRectAt(0, 0, 70, 50),
                                       vek::RRectAt(0, 0, 70, 50), vek::RasterRect(raster)));
                // The reference way: the image is first laid out whole in the memory bitmap, then
                // copied to the device through the mask. The direct way below has to reach the
                // same pixels without that bitmap.
                ASSERT_TRUE(VekGfx::image_dc::BlitMaskRects(blitted->handle(), c.mask, c.corner.x, c.corner.y,
                                                            memory.get(), operation));
            }
            const auto straight = device();
            ASSERT_TRUE(vek::RIPDisplayThroughMask(rs.get(), straight->handle(), raster, area, area,
                                                   vek::RasterRect(raster), c.mask, operation));
            EXPECT_TRUE(straight->picture().pixels != device()->picture().pixels);
            EXPECT_TRUE(PicturesMatch(straight->picture(), blitted->picture()));
        }
    }
}

TEST(MaskRuns, ADistortionThroughAMaskLooksAsItsBandImageThroughTheMask) {
    const udi::ImagePtr image = ImageOf(Noise(70, 50, 35));
    const udi::ImagePtr under = ImageOf(Noise(kSide, kSide, 36));
    const vek::RenderStatePtr rs(RIPCreateRS(nullptr));
    _RIMAGE* raster = UDIIMGGetBaseImage(image.get());
    constexpr int kBandWidth = 90;
    constexpr int kBandHeight = 70;
    // About the middles of the source and the band; corners reach past the band, and the band shows the image's
    // edges, where a band image keeps its fresh pixels.
    const auto about = [](double sx, double sy, double radians) {
        return TurnedAbout(sx, sy, radians, {35, 25}, {kBandWidth / 2.0 + 0.3, kBandHeight / 2.0 - 0.2});
    };
    vek::RasterPtr full(RIPCreateImageEx(kRasterMono, kBandWidth, kBandHeight, 0, 0, kRasterSingleTile));
    RIPMemsetData(full.get(), 0xFF);
    const vek::RasterPtr random = RandomMask(kBandWidth, kBandHeight, 37);
    const vek::RasterPtr runs = RunsMask(kBandWidth, kBandHeight);
    const struct {
        const char* name;
        MATRIX matrix;
        tagRECT source;
        const _RIMAGE* mask;
        bool clipped;
    } cases[] = {
        {"turned", about(1.1, 1.1, 0.5), vek::RasterRect(raster), full.get(), false},
        {"turned, random mask", about(1.1, 1.1, 0.5), vek::RasterRect(raster), random.get(), false},
        {"mirrored, clipped", about(-1.2, 1, -0.3), vek::RasterRect(raster), runs.get(), true},
        {"stretched", about(1.6, 0.7, 2.2), vek::RasterRect(raster), full.get(), false},
        {"cropped", about(1, 1, 0.9), vek::RRectAt(9, 4, 50, 40), full.get(), true},
    };
    for (const auto& c : cases) {
        for (const uint32_t operation : {SRCCOPY, SRCINVERT}) {
            SCOPED_TRACE(std::string(c.name) + (operation == SRCCOPY ? ", copied" : ", exclusive-or"));
            const tagRECT band = vek::RRectAt(20, 30, kBandWidth, kBandHeight);
            const auto device = [&] {
                return DeviceShowing(under.get(), rs.get(),
                                     c.clipped ? std::optional<tagRECT>({30, 40, 100, 80}) : std::nullopt);
            };
            const auto banded = device();
            // The reference way distorts into a band image of its own and then shows that through
            // the mask at scale 1. The direct way below gets the same matrix, source and band, and
            // writes onto the device without the image in between.
            const vek::RasterPtr bandImage(
                RIPCreateCompatibleImageEx(raster, kBandWidth, kBandHeight, kRasterSingleTile));
            RIPAffineDistortEx(rs.get(), raster, bandImage.get(), nullptr, &c.source, c.matrix);
            ASSERT_TRUE(vek::RIPDisplayThroughMask(rs.get(), banded->handle(), bandImage.get(), band, band,
                                                   vek::RasterRect(bandImage.get()), c.mask, operation));
            const auto straight = device();
            ASSERT_TRUE(vek::RIPDistortOntoPixelsThroughMask(rs.get(), straight->handle(), raster, c.source, c.matrix,
                                                             band, c.mask, operation));
            EXPECT_TRUE(straight->picture().pixels != device()->picture().pixels);
            EXPECT_TRUE(PicturesMatch(straight->picture(), banded->picture()));
        }
    }
}

}  // namespace
namespace {

TEST(ImageBlending, ATurnedImageBlendsInOnePassAsThroughAFullMask) {
    // Without a mask of its own a turned image blends through its footprint in one pass; with a soft mask that
    // covers it all it takes the distorted copies of image and mask. Both must give the same pixels.
    constexpr int kLarge = 320;
    const vek::RasterPtr pixels = RasterOf(Noise(240, 200, 23), kRasterBGR);
    const udi::ImagePtr image = ImageOf(vek::RasterPtr(RIPDuplicateImage(pixels.get())));
    vek::RasterPtr full(RIPCreateImageEx(kRasterCoverage, 240, 200, 0, 0, kRasterSingleTile));
    RIPMemsetData(full.get(), 0xFF);
    const udi::ImagePtr masked = ImageOf(vek::RasterPtr(RIPDuplicateImage(pixels.get())), std::move(full));
    const udi::ImagePtr under = ImageOf(Noise(kLarge, kLarge, 24));
    vek::RasterPtr clipImage(RIPCreateImageEx(kRasterMono, 4 * kLarge, 4 * kLarge, 0, 0, kRasterSingleTile));
    // Each byte is 10101010, so every second column is open. In the exclusive-or case the blend
    // must leave the columns between them as they were.
    RIPMemsetData(clipImage.get(), 0xAA);
    for (const TurnedPlacement& placement : TurnedPlacements(2)) {
        for (const RIPROP rop : {kRopCopy, kRopXor, kRopAnd}) {
            SCOPED_TRACE(std::string(placement.name) + ", operation " + std::to_string(rop));
            // The exclusive-or also goes through a clip image.
            const bool throughClipImage = rop == kRopXor;
            const auto draw = [&](UDIIMG* drawn) {
                Screen screen({}, kLarge);
                ShowUnder(screen, under.get(), kLarge, placement.deviceClip);
                if (drawn) {
                    // Operation and opacity are set anew before each drawing, since both images
                    // are reused through the loops. Both must be given the same values, or the
                    // comparison of the two ways would mean nothing.
                    UDIIMGSetMaskROP(drawn, rop);
                    UDIIMGSetOpacity(drawn, 128);
                    const tagRECT* part = placement.part ? &*placement.part : nullptr;
                    TOVIMGDrawImageWithMask(&screen.state, drawn, &placement.dest, &placement.transform, part, nullptr,
                                            nullptr, nullptr, throughClipImage ? clipImage.get() : nullptr, nullptr,
                                            nullptr, nullptr);
                }
                return screen.device.picture();
            };
            const Picture onePass = draw(image.get());
            // A null image leaves only the background, which shows that the one pass did change
            // the device.
            EXPECT_TRUE(onePass.pixels != draw(nullptr).pixels);
            EXPECT_TRUE(PicturesMatch(onePass, draw(masked.get())));
        }
    }
}

TEST(ImageBlending, TheDeviceIsReadBackAsThroughAMemoryBitmap) {
    const udi::ImagePtr under = ImageOf(Noise(kSide, kSide, 41));
    const vek::RenderStatePtr rs(RIPCreateRS(nullptr));
    // The second area starts at (-7, -5) and measures 140 by 137, so it ends at 133 and 132 and
    // reaches past the device on each side. The clip set below covers only a piece of either area,
    // and both ways of reading meet it alike.
    for (const tagRECT& area : {vek::RRectAt(10, 20, 50, 40), vek::RRectAt(-7, -5, kSide + 12, kSide + 9)}) {
        PixelDevice device(kSide, kSide);
        _RIMAGE* below = UDIIMGGetBaseImage(under.get());
        RIPDisplay(rs.get(), device.handle(), below, vek::RasterRect(below), vek::RasterRect(below),
                   vek::RasterRect(below));
        const vek::OwnedGdi<HRGN> region(CreateRectRgn(30, 30, 60, 60));
        SelectClipRgn(device.handle(), region.get());
        const int32_t w = vek::RRectWidth(area);
        const int32_t h = vek::RRectHeight(area);
        const vek::RasterPtr straight(RIPCreateImageEx(kRasterBGR, w, h, 0, 0, kRasterSingleTile));
        const vek::RasterPtr blitted(RIPCreateImageEx(kRasterBGR, w, h, 0, 0, kRasterSingleTile));
        ASSERT_TRUE(vek::ReadPixelsInto(device.handle(), area, straight.get()));
        const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(device.handle()));
        const vek::OwnedGdi<HBITMAP> bitmap(CreateCompatibleBitmap(device.handle(), w, h));
        {
            const vek::ScopedSelection selection(memory.get(), bitmap.get());
            // The source corner is left and bottom: in these raster rectangles `bottom` is the
            // smallest row, which on the device is the upper one.
            ASSERT_TRUE(StretchBlt(memory.get(), 0, 0, w, h, device.handle(), area.left, area.bottom, w, h, SRCCOPY));
        }
        // The header is released with std::free, so it needs that deleter in place of the default
        // delete. It describes the layout of the raster, so the rows can be copied straight into
        // its bytes.
        const std::unique_ptr<BITMAPINFO, decltype(&std::free)> header(
            RIMAGECreateBitmapInfo(kRasterBGR, w, h, blitted.get()), &std::free);
        ASSERT_EQ(GetDIBits(bitmap.get(), vek::RasterBytes(blitted.get()), *header), h);
        EXPECT_EQ(StoredBytes(straight.get()), StoredBytes(blitted.get()));
    }
}

}  // namespace
