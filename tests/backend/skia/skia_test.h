// What the tests of the Skia port share.
#pragma once

#include <gtest/gtest.h>

#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/rect.h"

namespace skia_test {

using namespace support;

// What an untouched pixel reads as: alpha is 0. The colours below leave alpha to the default of
// Rgba.
inline constexpr Rgba kNothing{0, 0, 0, 0};
inline constexpr Rgba kBlack{0, 0, 0};
inline constexpr Rgba kWhite{255, 255, 255};
inline constexpr Rgba kRed{255, 0, 0};
inline constexpr Rgba kGreen{0, 255, 0};
inline constexpr Rgba kBlue{0, 0, 255};

// Alpha is dropped here, so a test that wants something see-through has to use a lens.
inline CLR_COLORSPEC ColorOf(Rgba color) {
    return CLR_COLORSPEC::MakeRGB(color.red, color.green, color.blue);
}

inline TOV_FILL Solid(Rgba color) {
    return TOV_FILL(ColorOf(color));
}

// The width is given in pixels and stored in logical units.
inline TOV_OUTLINE Pen(Rgba color, double pixels) {
    return {ColorOf(color), SkiaPort::Length(pixels)};
}

/// A transparency with that fill.
inline TOV_LENS Transparency(const TOV_FILL& fill, double startPercent, double endPercent,
                             LensTarget target = LensTarget::FillAndOutline) {
    TOV_LENS lens{.kind = LensKind::Bitmap};
    // The lens holds its own copy of the fill, so the caller's may go away first.
    lens.bitmap.SetFill(std::make_shared<TOV_FILL>(fill));
    lens.bitmap.startPercent = startPercent;
    lens.bitmap.endPercent = endPercent;
    lens.bitmap.target = target;
    return lens;
}

/// A uniform transparency.
inline TOV_LENS Fade(double percent, LensTarget target = LensTarget::FillAndOutline, uint32_t mergeMode = 0) {
    // White takes the start percentage and black the end one, so an all-white fill gives percent
    // everywhere and the 100 is never reached. Fade(50) over solid red leaves an alpha of about
    // 127.
    TOV_LENS lens = Transparency(Solid(kWhite), percent, 100, target);
    lens.bitmap.mergeMode = mergeMode;
    return lens;
}

/// An open path through these pixel positions.
inline VekCrv::Polycurve Line(std::initializer_list<TamMath::Vector2d> pixels) {
    VekCrv::Polycurve line;
    // The first point starts the path and each later one adds a segment. An empty list gives an
    // empty path.
    for (const auto [x, y] : pixels)
        line.empty() ? line.MoveTo(SkiaPort::At(x, y)) : line.LineTo(SkiaPort::At(x, y));
    return line;
}

inline void Fill(IUDI* port, vek::PathView path, Rgba color) {
    const TOV_FILL fill = Solid(color);
    // A failed draw is reported but does not stop the test.
    EXPECT_EQ(DrawShape(port, path, &fill), UDIRC_OK);
}

// The box starts at (0, 0), so it covers the canvas only if the port's source rectangle starts
// there too.
inline void FillAll(const SkiaPort& port, Rgba color) {
    Fill(port, SkiaPort::Box(0, 0, port.Params().width, port.Params().height), color);
}

inline void Opaque(UDI_SKIA_PARAM& params) {
    params.alphaType = UDI_SKIA_PARAM::AlphaType::Opaque;
}

inline testing::AssertionResult IsNear(Rgba actual, Rgba expected, int levels = 1) {
    // The limit itself still counts as near.
    if (ColorDistance(actual, expected) <= levels)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not " << expected;
}

/// The box round the pixels that are at least a quarter covered, with all four edges included.
inline tagRECT InkBox(const Picture& picture) {
    // Stays kEmptyRect if no pixel reaches an alpha of 64. Edges are pixel indices, so a single
    // inked pixel at (5, 7) has left and right both at 5.
    tagRECT box = TamMath::kEmptyRect;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y).alpha >= 64)
                TamMath::IncludePoint(box, {x, y});
        }
    }
    return box;
}

}  // namespace skia_test
