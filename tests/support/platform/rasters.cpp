/*
 * Makes test pictures, raster images and placement matrices, and reads an image's stored bytes
 * back. RasterOf first turns a picture into an RGBA image with RasterFromBytes, then converts that
 * to the type asked for. RasterFromBytes and StoredBytes both take their row length from RowBytes,
 * so they agree on the layout. Data that does not fit or convert throws std::invalid_argument.
 */
#include "support/platform/rasters.h"

#include <cmath>
#include <stdexcept>

#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

namespace support {
namespace {

int RowBytes(const _RIMAGE* image) {
    // Rows are rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    return (RIPGetWidth(image) * RIPGetBitsPerPlane(image) + 7) / 8;
}

}  // namespace

Picture GradientPicture(int width, int height) {
    return DrawPicture(width, height, [&](int x, int y) {
        // Since x and y stay below the width and height, red runs from 60 to below 210, green from
        // 80 to below 180 and blue from 150 down to above 100, so no channel reaches 0 or 255.
        return Rgba{static_cast<uint8_t>(60 + 150 * x / width), static_cast<uint8_t>(80 + 100 * y / height),
                    static_cast<uint8_t>(150 - 50 * (x + y) / (width + height))};
    });
}

Picture LetterPicture(int width, int height) {
    constexpr std::string_view kRows[] = {".....", ".###.", ".#...", ".##..", ".#...", ".#.o.", "....."};
    return DrawPicture(width, height, [&](int x, int y) -> Rgba {
        // The rows are listed from the top while y counts from the bottom, hence the 6 minus: at a
        // height of 14, y = 0 picks the last row and y = 13 the first. The shape has no symmetry,
        // so a flipped or turned result differs from it.
        const char cell = kRows[6 - y * 7 / height][x * 5 / width];
        return cell == '#' ? Rgba{0, 0, 128} : cell == 'o' ? Rgba{255, 0, 0} : Rgba{255, 255, 255};
    });
}

vek::RasterPtr BlankRaster(R_IMG_ENUM type, int width, int height) {
    return vek::RasterPtr(RIPCreateImageEx(type, width, height, 0, 0, kRasterSingleTile));
}

vek::RasterPtr RasterOf(const Picture& picture, R_IMG_ENUM type) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.pixels.data());
    const vek::RasterPtr source = RasterFromBytes(kRasterRGBA, picture.width, picture.height,
                                                  {bytes, bytes + picture.pixels.size() * sizeof(Rgba)});
    vek::RasterPtr image = BlankRaster(type, picture.width, picture.height);
    if (type == kRasterPaletted) {
        // The palette has to be in place before the conversion below, which needs colours to map
        // to. The image is made its owner, as nothing here keeps the pointer.
        RIPSetPalette(image.get(), RIPGetOptimizedPaletteRImage(source.get(), 256));
        RIPSetPaletteOwnership(image.get(), true);
    }
    if (!RIPConvertImageToImage(nullptr, image.get(), source.get()))
        throw std::invalid_argument("the picture cannot be converted");
    return image;
}

vek::RasterPtr RasterFromBytes(R_IMG_ENUM type, int width, int height, const std::vector<uint8_t>& bytes) {
    vek::RasterPtr image = BlankRaster(type, width, height);
    const int rowBytes = RowBytes(image.get());
    if (bytes.size() != static_cast<size_t>(rowBytes) * height ||
        !RIPSetImageData(image.get(), 0, 0, width, height, rowBytes, bytes))
        throw std::invalid_argument("the bytes do not fit the image");
    return image;
}

std::vector<uint8_t> StoredBytes(const _RIMAGE* image) {
    std::vector<uint8_t> bytes(static_cast<size_t>(RowBytes(image)) * RIPGetHeight(image));
    RIPGetImageDataEx(image, 0, 0, RIPGetWidth(image), RIPGetHeight(image), RowBytes(image), bytes);
    return bytes;
}

MATRIX TurnedAbout(double sx, double sy, double radians, TamMath::Vector2d from, TamMath::Vector2d to) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // The linear part scales first and then turns, and the offsets are solved so that `from` lands
    // on `to`. With both scales 2, a quarter turn, from (1, 0) and to (5, 5), m21 is 2 and the
    // offsets come to 5 and 3.
    MATRIX m{sx * c, -sy * s, 0, sx * s, sy * c, 0};
    m.dx = to.x - m.m11 * from.x - m.m12 * from.y;
    m.dy = to.y - m.m21 * from.x - m.m22 * from.y;
    return m;
}

}  // namespace support
