// What the tests of the raster ports share.
#pragma once

#include <gtest/gtest.h>

#include "port/queries.h"
#include "port/send.h"
#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port/region.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"

namespace rip_test {

using namespace support;
using namespace VekGfx;
using Grid = PixelGrid;

inline constexpr Rgba kWhite{255, 255, 255};
inline constexpr Rgba kBlack{0, 0, 0};
inline constexpr Rgba kRed{255, 0, 0};
inline constexpr Rgba kGreen{0, 255, 0};
inline constexpr Rgba kBlue{0, 0, 255};

// Alpha is dropped, so only the three colour channels count.
inline CLR_COLORSPEC Spec(Rgba color) {
    return CLR_COLORSPEC::MakeRGB(color.red, color.green, color.blue);
}

// The bundle has no outline, so only the inside is painted. A failed send is recorded and the test
// goes on.
inline void Fill(IUDI& port, vek::PathView path, const TOV_FILL& fill) {
    DISPATTRIB bundle(&fill, nullptr);
    EXPECT_EQ(Send(port, UDI_POLYCURVE(&bundle, path, nullptr)), UDIRC_OK);
}

inline void Fill(IUDI& port, vek::PathView path, Rgba color) {
    Fill(port, path, TOV_FILL(Spec(color)));
}

inline VekCrv::CirclePath Circle(double x, double y, double radius) {
    return VekCrv::BuildCircle(Grid::At(x, y), Grid::Length(radius));
}

// The region exists only during the call. Clips nest: PopClip takes off the one pushed last.
inline void PushClip(IUDI& port, vek::PathView path, UDICLIPMODE mode = kClipModeIntersect) {
    UDIRGN region = UDIRGN::OverPath(path);
    EXPECT_EQ(Send<UDIMSG_ADDCLIPPINGREGION>(port, UDI_CLIPPINGREGION{&region, mode}), UDIRC_OK);
}

inline void PopClip(IUDI& port) {
    EXPECT_EQ(Send<UDIMSG_REMOVELASTCLIPPINGREGION>(port), UDIRC_OK);
}

// Both rasters are released to the new handle, so the caller keeps no ownership. An absent mask
// passes on as null.
inline udi::ImagePtr HandleOf(vek::RasterPtr raster, vek::RasterPtr mask = nullptr) {
    return udi::ImagePtr(UDIIMGCreateFromPEXIMG(raster.release(), mask.release()));
}

/// A rectangle of whole pixels, without the first unit of the pixels beyond it.
inline tagRECT Inside(int left, int bottom, int right, int top) {
    // The members are left, top, right and bottom, unlike the parameters. Length(16) is already
    // the first unit of pixel 16, so a right side of 16 less one unit ends in pixel 15.
    return {Grid::Length(left), Grid::Length(top) - 1, Grid::Length(right) - 1, Grid::Length(bottom)};
}

/// An image payload with what it points at.
struct PlacedImage {
    // The payload points into this object, which must therefore live until the call returns.
    // Without a crop it carries null.
    UDI_RC SendTo(IUDI& port) {
        return Send(port, UDI_IMAGE(&bundle, {image, kind, &rect, &matrix, crop ? &*crop : nullptr}, nullptr));
    }

    // Borrowed, so the test's own handle must outlive the drawing. Tests fill the members by
    // position, so their order matters.
    UDIIMG* image;
    tagRECT rect;
    MATRIX matrix{};
    std::optional<tagRECT> crop{};
    uint32_t kind = kImageKindOrdinary;
    DISPATTRIB bundle{};
};

inline MATRIX Turn(int32_t degrees) {
    MATRIX turn;
    // The angle goes in as millionths of a degree, and the 32-bit product holds up to 2147
    // degrees.
    UTLRotateMatrix(turn, degrees * 1'000'000);
    return turn;
}

/// How much of the page black ink covers, in pixels.
inline double InkedArea(const Picture& picture) {
    double sum = 0;
    // Green stands for all channels, which holds for grays alone: white counts 0, black 1 and a
    // level of 64 about 0.75. Alpha is ignored.
    for (const Rgba& pixel : picture.pixels)
        sum += 1 - pixel.green / 255.0;
    return sum;
}

}  // namespace rip_test
