// The sample's panels of images and of fills that repeat a tile. The pictures are computed here.
#include <algorithm>
#include <cmath>
#include <new>

#include "sample/panels.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"

namespace play::sample {
namespace {

/// A grey or BGR raster whose pixels come from their place in the unit square.
_RIMAGE* Paint(R_IMG_ENUM type, int width, int height, Rgb (*colorAt)(Point)) {
    _RIMAGE* raster = RIPCreateImageEx(type, width, height, 0, 0, kRasterSingleTile);
    if (!raster)
        throw std::bad_alloc();
    // Gives 3 for BGR and 1 for grey. A colour such as 0xFFF4D6 is stored as D6, F4, FF; a grey
    // raster keeps just the lowest byte, so its colour function should return equal channels.
    const int channels = RIPGetBitsPerPlane(raster) / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The half moves the sample to the middle of the pixel, so the coordinates stay
            // strictly between 0 and 1.
            const Rgb color = colorAt({(x + 0.5) / width, (y + 0.5) / height});
            for (int channel = 0; channel < channels; ++channel)
                RIPGetImageDataPtr(raster, x, y)[channel] = static_cast<uint8_t>(color >> 8 * channel);
        }
    }
    return raster;
}

// The clamp lets callers pass any slope: a share below 0 gives `from` and one above 1 gives `to`.
// A difference times 120 thus becomes an edge that is soft over 1/120 of the unit square, two rows
// of a picture 240 high.
Rgb Blend(Rgb from, Rgb to, double share) {
    return Mix(from, to, std::clamp(share, 0.0, 1.0));
}

/// Hills before a setting sun.
Rgb Landscape(Point p) {
    // Gold holds up to y = 0.43 and has turned to coral by 0.77. Plum sets in at 0.7 and reaches a
    // share of 0.9 at the top.
    Rgb color = Blend(Blend(kGold, kCoral, p.y * 3 - 1.3), kPlum, p.y * 3 - 2.1);
    // The factor 4 / 3 matches the 320 by 240 picture, without which the sun would be an oval.
    color = Blend(color, 0xFFF4D6, (0.13 - std::hypot((p.x - 0.62) * 4 / 3, p.y - 0.6)) * 120);
    // Mean crests lie at 0.52, 0.40, 0.28 and 0.16. The ridges are painted from the highest to the
    // lowest, so a nearer one covers the foot of the one behind it.
    for (int ridge = 0; ridge < 4; ++ridge) {
        const double crest =
            0.52 - 0.12 * ridge + 0.06 * std::sin(7 * p.x + 2.1 * ridge) + 0.02 * std::sin(19 * p.x - 3 * ridge);
        color = Blend(color, Blend(0xB0668C, kInk, ridge / 3.0), (crest - p.y) * 120);
    }
    return color;
}

Rgb Vignette(Point p) {
    // Stays white up to 0.36 from the middle and falls to black at 0.5, so the corners, 0.71 away,
    // are fully black.
    return Blend(0, kWhite, (0.5 - TamMath::Distance(p, {0.5, 0.5})) * 7);
}

/// The landscape as black lines that swell in its shadows.
Rgb Engraving(Point p) {
    // The shift binds tighter than the mask, so this takes the green byte as the measure of light.
    const double light = (Landscape(p) >> 8 & 0xFF) / 255.0;
    // At light 0 the share is never above 0, which gives solid black. At light 1 it is at least
    // 0.8, which is almost white. Between them the sine, with about 24 waves over the height,
    // decides how wide a black line is.
    return Blend(0, kWhite, (light * 2.4 - 1 - std::sin(p.y * 150)) * 2);
}

Rgb Weave(Point p) {
    // True in two diagonally opposite quarters, where the thread runs upright. The sine is near 0
    // at 0, 0.5 and 1, so threads darken at their edges and the tile joins its neighbours without
    // a seam.
    const bool upright = (p.x < 0.5) == (p.y < 0.5);
    return Blend(Mix(kCoral, kInk, 0.45), upright ? kGold : kCoral, std::abs(std::sin((upright ? p.x : p.y) * 6.283)));
}

void Place(const Sheet& sheet, UDIIMG* image, Point center, Point size, double degrees,
           UDIIMAGEKIND kind = kImageKindOrdinary, const Look& look = {}) {
    tagRECT rect{0, Length(size.y), Length(size.x), 0};
    // The order matters: the picture's middle is moved to the origin, then turned, then moved to
    // its place. Turning first would swing it round its corner.
    MATRIX matrix = TamMath::ConstructTranslationMatrix(-rect.right / 2.0, -rect.top / 2.0);
    UTLRotateMatrix(matrix, Degrees(degrees));
    UTLTranslateMatrix(matrix, sheet.At(center).x, sheet.At(center).y);
    tagRECT box = TamMath::GetTransformedBBox(rect, matrix);
    DISPATTRIB bundle = look.Bundle();
    Check(UDIDrawImage(sheet.port(), &bundle, image, kind, &rect, &matrix, &rect, &box, 0, nullptr));
}

constexpr double kMotifSide = 100;

// Called back through the fill's `draw` member. It draws in a square of kMotifSide from the
// origin, which must agree with the mappingRect set in DrawPatterns; the ocean square covers it to
// the edges.
int DrawFlower(IUDI* port, HMEM) {
    const Sheet tile(port, {0, 0});
    const Point middle{kMotifSide / 2, kMotifSide / 2};
    tile.Draw(tile.Rectangle({0, 0}, middle * 2), {Solid(kOcean)});
    for (int petal = 0; petal < 5; ++petal)
        tile.Draw(tile.Circle(Polar(middle, 24, 90 + 72 * petal), 15), {Solid(kWhite)});
    tile.Draw(tile.Circle(middle, 13), {Solid(kGold)});
    return 1;
}

TOV_FILL Pattern(TovFillType type, double tileSide) {
    TOV_FILL fill;
    fill.SetType(type);
    fill.GetTOVTiling()->width = fill.GetTOVTiling()->height = Length(tileSide);
    return fill;
}

}  // namespace

/// One picture plain, turned, through a soft mask, and as a stencil in the colours of its outline and fill.
void DrawImages(const Sheet& sheet) {
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    const auto picture = [](R_IMG_ENUM type, Rgb (*colorAt)(Point)) { return Paint(type, kWidth, kHeight, colorAt); };
    const udi::ImagePtr plain(UDIIMGCreateFromPEXIMG(picture(kRasterBGR, Landscape), nullptr));
    const udi::ImagePtr masked(
        UDIIMGCreateFromPEXIMG(picture(kRasterBGR, Landscape), picture(kRasterCoverage, Vignette)));
    const udi::ImagePtr stencil(UDIIMGCreateFromPEXIMG(picture(kRasterGray, Engraving), nullptr));

    Place(sheet, plain.get(), {62, 72}, {100, 75}, 8);
    Place(sheet, masked.get(), {156, 103}, {76, 60}, 0);
    Place(sheet, stencil.get(), {156, 39}, {68, 51}, 0, kImageKindStencil, {Solid(kPaper), Pen(kOcean, 1)});
}

/// A drawing repeated in shifted rows, and a bitmap repeated on the slant.
void DrawPatterns(const Sheet& sheet) {
    TOV_FILL flowers = Pattern(TovFillType::Vector, 22);
    flowers.GetVector().tiling.rowOffset = 50;
    // The drawing's 100 units are mapped to a tile of 22, so a petal of radius 15 comes out at
    // 3.3.
    flowers.GetVector().mappingRect = {0, Length(kMotifSide), Length(kMotifSide), 0};
    flowers.GetVector().draw = DrawFlower;
    sheet.DrawRoundedBox({54, 70}, {88, 110}, 8, 0, {flowers});

    const udi::ImagePtr cloth(UDIIMGCreateFromPEXIMG(Paint(kRasterBGR, 64, 64, Weave), nullptr));
    // The fill below carries only this file's id, so `file` has to stay in scope until the circle
    // has been drawn.
    const vek::ScopedTempFile file(TMPRegisterPrivateData(cloth.get()));
    Look woven{Pattern(TovFillType::ColorBitmap, 20), Pen(Mix(kCoral, kInk, 0.45), 2)};
    woven.fill.GetColorBitmap().tempFile = file.id();
    MATRIX slant;
    UTLRotateMatrix(slant, Degrees(30));
    DISPATTRIB bundle = woven.Bundle();
    // The bundle holds a pointer, so `slant` must live until the Draw call below.
    bundle.fillMatrix = &slant;
    sheet.Draw(sheet.Circle({149, 70}, 41), bundle);
}

}  // namespace play::sample
