/*
 * Brings raster images and Skia pixmaps into one bottom-up RGBA form, then compares such pictures
 * or writes them as PNG files. A failed conversion gives an empty picture, which ComparePictures
 * reports as a wrong size and GrayPsnr as 0. ComparePictures judges each pixel with MatchesAt and
 * writes files only when more pixels differ than the tolerance allows.
 */
#include "support/platform/picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "include/core/SkPixmap.h"
#include "support/platform/paths.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"

namespace support {
namespace {

using Channels = std::array<uint8_t, 4>;

// Wholly transparent pixels all become four zeros, so whatever colour they still carry cannot
// cause a mismatch.
Channels VisibleChannels(Rgba color) {
    return color.alpha == 0 ? Channels{} : std::bit_cast<Channels>(color);
}

// Whether `color` lies, in every channel, within the range of the pixels around (x, y).
bool LiesAmong(Rgba color, const Picture& picture, int x, int y, const Tolerance& tolerance) {
    const Channels channels = VisibleChannels(color);
    // The range starts inside out, so the first neighbour sets both ends. The window is clipped at
    // the picture's edges but always holds (x, y) itself.
    Channels lowest{255, 255, 255, 255};
    Channels highest{};
    const int reach = tolerance.radius;
    for (int row = std::max(y - reach, 0); row <= std::min(y + reach, picture.height - 1); ++row) {
        for (int column = std::max(x - reach, 0); column <= std::min(x + reach, picture.width - 1); ++column) {
            const Channels near = VisibleChannels(picture.At(column, row));
            for (size_t c = 0; c < near.size(); ++c) {
                lowest[c] = std::min(lowest[c], near[c]);
                highest[c] = std::max(highest[c], near[c]);
            }
        }
    }
    for (size_t c = 0; c < channels.size(); ++c) {
        // The arithmetic is in int, so the limits may pass 0 or 255 without wrapping: a range of
        // 100 to 140 with 2 levels accepts 98 to 142.
        if (channels[c] < lowest[c] - tolerance.levels || channels[c] > highest[c] + tolerance.levels)
            return false;
    }
    return true;
}

// The range test must hold both ways. For a black dot on white against plain white, the white
// pixel does lie among the dot and its neighbours, but the dot does not lie among the white ones,
// so it is caught. Even at radius 0 the second test matters, as it lets transparent pixels of
// different colours match.
bool MatchesAt(const Picture& a, const Picture& b, int x, int y, const Tolerance& tolerance) {
    return ColorDistance(a.At(x, y), b.At(x, y)) <= tolerance.levels ||
           (LiesAmong(a.At(x, y), b, x, y, tolerance) && LiesAmong(b.At(x, y), a, x, y, tolerance));
}

std::span<uint8_t> BytesOf(Picture& picture) {
    return {reinterpret_cast<uint8_t*>(picture.pixels.data()), picture.pixels.size() * sizeof(Rgba)};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& color) {
    // The plus signs turn the bytes into ints, which would otherwise print as characters.
    return out << "rgba(" << +color.red << ", " << +color.green << ", " << +color.blue << ", " << +color.alpha << ")";
}

int ColorDistance(Rgba a, Rgba b) {
    return std::max(std::max(std::abs(a.red - b.red), std::abs(a.green - b.green)),
                    std::max(std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha)));
}

Picture Picture::Flattened(Rgba background) const {
    Picture flat = *this;
    for (Rgba& pixel : flat.pixels) {
        const auto over = [alpha = pixel.alpha](int top, int under) {
            // Adding 127 rounds to the nearest level: 10 at alpha 100 over 0 is 1127 / 255 = 4,
            // where plain division would give 3.
            return static_cast<uint8_t>((top * alpha + under * (255 - alpha) + 127) / 255);
        };
        // The alpha is left out and so takes its default of 255, which makes the result opaque.
        pixel = {over(pixel.red, background.red), over(pixel.green, background.green),
                 over(pixel.blue, background.blue)};
    }
    return flat;
}

Picture PictureOf(const _RIMAGE* image, const _RIMAGE* transparency) {
    Picture picture(RIPGetWidth(image), RIPGetHeight(image));
    // The header is laid over the picture's own pixels, so the conversion below fills the picture
    // without a copy.
    const vek::RasterPtr view(RIPCreateImageHeader(kRasterRGBA, picture.width, picture.height, 0, 0, BytesOf(picture)));
    if (!RIPConvertImageToImage(nullptr, view.get(), image))
        return {};
    if (transparency)
        RIPCombineImage(nullptr, view.get(), transparency, offsetof(Rgba, alpha));
    return picture;
}

Picture PictureOf(const SkPixmap& pixmap) {
    Picture picture(pixmap.width(), pixmap.height());
    const SkImageInfo row = SkImageInfo::Make(picture.width, 1, kRGBA_8888_SkColorType, kUnpremul_SkAlphaType);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are read one at a time because their order turns round: in a picture 10 high, row 0
        // comes from Skia's row 9.
        if (!pixmap.readPixels(row, &picture.At(0, y), row.minRowBytes(), 0, picture.height - 1 - y))
            return {};
    }
    return picture;
}

std::string WritePng(const Picture& picture, std::string_view name) {
    std::string fileName(name);
    // Names of parameterized tests contain slashes, which would otherwise be taken for folders.
    std::ranges::replace(fileName, '/', '_');
    const std::string path = OutputPath(fileName + ".png");

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = picture.width;
    png.height = picture.height;
    png.format = PNG_FORMAT_RGBA;
    // A negative stride tells libpng that the buffer begins with the bottom row.
    const int bottomUpStride = -picture.width * static_cast<int>(sizeof(Rgba));
    const bool written = !picture.pixels.empty() &&
                         png_image_write_to_file(&png, path.c_str(), 0, picture.pixels.data(), bottomUpStride, nullptr);
    return written ? path : std::string();
}

double GrayPsnr(const Picture& actual, const Picture& expected) {
    if (actual.width != expected.width || actual.height != expected.height || actual.pixels.empty())
        return 0;
    const Picture a = actual.Flattened();
    const Picture b = expected.Flattened();
    const auto gray = [](Rgba c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue; };
    double squares = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        squares += std::pow(gray(a.pixels[i]) - gray(b.pixels[i]), 2);
    const double mean = squares / static_cast<double>(a.pixels.size());
    constexpr double kPeak = 255;
    // Equal pictures have a mean of 0, which must not reach the division. Grey levels that are all
    // off by 1 give a mean of 1 and about 48.1 dB.
    return mean > 0 ? 10 * std::log10(kPeak * kPeak / mean) : std::numeric_limits<double>::infinity();
}

std::string ComparePictures(const Picture& actual, const Picture& expected, const Tolerance& tolerance,
                            std::string_view name) {
    std::ostringstream complaint;
    if (actual.width != expected.width || actual.height != expected.height || actual.pixels.empty()) {
        complaint << "the picture is " << actual.width << " x " << actual.height << " and should be " << expected.width
                  << " x " << expected.height;
        return complaint.str();
    }

    size_t mismatches = 0;
    // DrawPicture calls this row by row from the bottom left, so the complaint quotes the lowest
    // mismatch, and the leftmost in its row. Matching pixels are drawn white, others in a red that
    // darkens with the distance: 5 levels give 250, 255 give black.
    const Picture difference = DrawPicture(actual.width, actual.height, [&](int x, int y) -> Rgba {
        if (MatchesAt(actual, expected, x, y, tolerance))
            return {255, 255, 255};
        if (mismatches++ == 0)
            complaint << "(" << x << ", " << y << ") is " << actual.At(x, y) << " and should be " << expected.At(x, y);
        return {static_cast<uint8_t>(255 - ColorDistance(actual.At(x, y), expected.At(x, y))), 0, 0};
    });
    // A share of 0.01 lets 10 of 1000 pixels differ; the complaint begun above is then dropped.
    if (static_cast<double>(mismatches) <= tolerance.outliers * static_cast<double>(actual.pixels.size()))
        return {};

    const std::string stem(name);
    WritePng(actual, stem + ".actual");
    WritePng(expected, stem + ".expected");
    complaint << "; " << mismatches << " of " << actual.pixels.size() << " pixels differ, see "
              << WritePng(difference, stem + ".difference");
    return complaint.str();
}

}  // namespace support
