// Pictures for tests: one plain form for whatever was drawn, its comparison, and PNG files to look at.
// Tests assert through picture_match.h.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct _RIMAGE;
class SkPixmap;

namespace support {

/// Not premultiplied.
struct Rgba {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& color);

/// The largest difference in any one channel.
int ColorDistance(Rgba a, Rgba b);

/// Row 0 is the bottom row, as in raster images and documents.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    Picture() = default;
    Picture(int columns, int rows, Rgba color = {255, 255, 255})
        : width(columns), height(rows), pixels(static_cast<size_t>(columns) * rows, color) {}

    Rgba& At(int x, int y) { return pixels.at(Index(x, y)); }
    const Rgba& At(int x, int y) const { return pixels.at(Index(x, y)); }

    /// The picture laid over an opaque colour.
    Picture Flattened(Rgba background = {255, 255, 255}) const;

private:
    size_t Index(int x, int y) const { return x >= 0 && x < width ? static_cast<size_t>(y) * width + x : SIZE_MAX; }
};

/// A picture whose pixel (x, y) is `colorAt(x, y)`.
template <typename ColorAt>
Picture DrawPicture(int width, int height, ColorAt colorAt) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.At(x, y) = colorAt(x, y);
    }
    return picture;
}

/// A raster image of any type as the default colour context shows it; empty for null. The alpha comes from
/// `transparency` when that is given, else from the fourth byte of an RGBA or BGRA image.
Picture PictureOf(const _RIMAGE* image, const _RIMAGE* transparency = nullptr);

/// Skia's pixels, whose first row is the top one.
Picture PictureOf(const SkPixmap& pixmap);

/// Writes the picture as `name`.png in the output folder, and answers the path; empty on failure.
std::string WritePng(const Picture& picture, std::string_view name);

/// The peak signal-to-noise ratio, in decibels, of the grey levels of two pictures of one size (flattened on white);
/// infinite when they agree, 0 when their sizes differ.
double GrayPsnr(const Picture& actual, const Picture& expected);

struct Tolerance {
    int levels = 0;       ///< By which a channel may differ.
    int radius = 0;       ///< A pixel also matches when it lies between the other picture's pixels this near to it.
    double outliers = 0;  ///< The share of the pixels that need not match at all.
};

/// Nothing when the pictures match. Otherwise a complaint, and both pictures and their difference are written under
/// `name`. The colours of wholly transparent pixels do not count.
std::string ComparePictures(const Picture& actual, const Picture& expected, const Tolerance& tolerance,
                            std::string_view name);

}  // namespace support
