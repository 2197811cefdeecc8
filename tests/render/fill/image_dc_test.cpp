// Images on device contexts, against a resampler written here: every device pixel shows the image pixel that the
// inverse of the placement finds under its middle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "support/images.h"
#include "support/platform/device.h"
#include "support/platform/picture_match.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace support;

constexpr int kSide = 128;
constexpr int kUnit = 1000;  // Document units in a device pixel.

constexpr tagRECT Pixels(int left, int bottom, int right, int top) {
    return {left * kUnit, top * kUnit, right * kUnit, bottom * kUnit};
}

/// Quarters of four colours, each with a lighter stripe along its outer edges, so that any turn or mirroring shows.
Picture Corners(int width, int height) {
    return DrawPicture(width, height, [&](int x, int y) {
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
    explicit Screen(const vek::DeviceTraits& traits = {}) : device(kSide, kSide, traits) {
        __CGIDC* dc = device.cgi();
        CgiSetMapMode(dc, MM_ANISOTROPIC);
        CgiSetWindowExt(dc, kUnit, kUnit);
        CgiSetViewportExt(dc, 1, -1);
        CgiSetViewportOrg(dc, 0, kSide);
        TOVInitGraphicState(&state, dc);
    }

    int Draw(UDIIMG* image, const tagRECT& dest, const MATRIX* transform = nullptr, const tagRECT* part = nullptr,
             TOV_FILL* background = nullptr, TOV_FILL* foreground = nullptr) {
        return TOVIMGDrawImageGeneral(&state, image, &dest, transform, part, nullptr, background, foreground, nullptr,
                                      nullptr, nullptr, 0, 1, nullptr);
    }

    PixelDevice device;
    TOV_GRAPHICSTATE state;
};

vek::DeviceTraits Printer(int64_t largestBlit = INT64_MAX) {
    return {.technology = DT_RASPRINTER, .dpi = {300, 300}, .largestBlit = largestBlit};
}

/// What the image looks like on the device, pixel by pixel, over `under`.
Picture Resampled(const Picture& image, const tagRECT& dest, const MATRIX* transform, const tagRECT* part,
                  const Picture& under = Picture(kSide, kSide)) {
    const tagRECT drawn = part ? *part : dest;
    MATRIX back = transform ? TamMath::ConstructTransformAroundMatrix(*transform, {1.0 * drawn.left, 1.0 * drawn.bottom})
                            : MATRIX();
    EXPECT_TRUE(back.Invert());
    return DrawPicture(kSide, kSide, [&](int x, int y) {
        const TamMath::Vector2d at = back.TransformPoint(TamMath::Vector2d{(x + 0.5) * kUnit, (y + 0.5) * kUnit});
        const bool inPart = at.x >= drawn.left && at.x < drawn.right && at.y >= drawn.bottom && at.y < drawn.top;
        const double u = (at.x - dest.left) / (dest.right - dest.left) * image.width;
        const double v = (at.y - dest.bottom) / (dest.top - dest.bottom) * image.height;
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
    bool hasTransform;
    tagRECT dest;
    std::optional<tagRECT> part;
};

const Placement kPlacements[] = {
    {"upright", {}, false, Pixels(30, 40, 78, 72), {}},
    {"mirrored", TamMath::ConstructScaleMatrix(-1, 1), true, Pixels(70, 40, 118, 72), {}},
    {"flipped", TamMath::ConstructScaleMatrix(1, -1), true, Pixels(30, 60, 78, 92), {}},
    {"rotated", Turned(30), true, Pixels(60, 30, 108, 62), {}},
    {"turned and cropped", Turned(-20), true, Pixels(20, 50, 100, 98), Pixels(30, 60, 90, 90)},
    {"enlarged and cropped", {}, false, Pixels(10, 10, 130, 130), Pixels(17, 23, 95, 81)},
};

struct DeviceCase {
    const char* name;
    vek::DeviceTraits traits;
    bool whole;
};

TEST(ImageOnDC, LandsWhereTheResamplerPutsItOnEveryDevice) {
    const Picture corners = Corners(24, 16);
    const udi::ImagePtr image = ImageOf(corners);
    const DeviceCase devices[] = {
        {"screen", {}, true}, {"printer, whole", Printer(), true}, {"printer, in bands", Printer(), false}};
    for (const DeviceCase& device : devices) {
        for (const Placement& placement : kPlacements) {
            SCOPED_TRACE(std::string(device.name) + ", " + placement.name);
            Screen screen(device.traits);
            screen.state.sendSmallImagesWhole = device.whole ? 1 : 0;
            screen.state.printImagesWhole = device.whole ? 1 : 0;
            const MATRIX* transform = placement.hasTransform ? &placement.transform : nullptr;
            const tagRECT* part = placement.part ? &*placement.part : nullptr;
            EXPECT_EQ(screen.Draw(image.get(), placement.dest, transform, part), 0);
            EXPECT_TRUE(PicturesMatch(screen.device.picture(),
                                      Resampled(corners, placement.dest, transform, part), {.radius = 1}));
        }
    }
}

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
        EXPECT_TRUE(TamMath::IsEqual(CgiGetLPtoDPMatrix(screen.device.cgi()), before, 0));
        EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
        EXPECT_EQ(GetBkColor(hdc), RGB(4, 5, 6));
        EXPECT_EQ(SelectObject(hdc, stock), brush.get());
    }
}

TEST(ImageOnDC, AContextThatShowsNothingAnswers1AndStaysUntouched) {
    Screen screen;
    const vek::OwnedGdi<HRGN> nothing(CreateRectRgn(0, 0, 0, 0));
    SelectClipRgn(screen.device.handle(), nothing.get());
    const udi::ImagePtr image = ImageOf(Corners(24, 16));
    EXPECT_EQ(screen.Draw(image.get(), Pixels(30, 40, 78, 72)), 1);
    EXPECT_TRUE(PicturesMatch(screen.device.picture(), Picture(kSide, kSide)));
}

}  // namespace
