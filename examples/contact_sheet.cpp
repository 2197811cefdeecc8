// vekgfx-sheet: sets PNG pictures, each with a label beneath it, on one sheet, so that several drawings of the
// same thing can be compared at a glance.
//
// The pictures are scaled to one height and set in rows, the way words are set in lines: a row is as wide as
// COLUMNS pictures of the first one's proportions, and a picture that is wider than a row is made smaller to fit.
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "include/core/SkCanvas.h"
#include "include/core/SkFont.h"
#include "include/core/SkFontMgr.h"
#include "include/core/SkImage.h"
#include "include/core/SkPaint.h"
#include "include/core/SkSurface.h"
#include "include/core/SkTypeface.h"
#include "include/ports/SkFontMgr_empty.h"

namespace {

constexpr float kPictureHeight = 360;
constexpr float kGap = 16;
constexpr float kLabelSize = 20;
// At 32 pixels this leaves room for the baseline, which Draw puts 24 pixels below the picture, and
// for letters that hang beneath it.
constexpr float kLabelHeight = kLabelSize * 1.6F;
constexpr SkColor kBackground = 0xFFE8E8E8;
constexpr SkColor kFrame = 0xFF9A9A9A;

// `place` stays empty until Layout fills it in, so Layout has to run before Draw.
struct Panel {
    std::string label;
    sk_sp<SkImage> picture;
    SkRect place;  ///< Where the picture goes on the sheet; its label lies beneath.
};

sk_sp<SkImage> ReadPng(const std::string& path) {
    png_image png{.version = PNG_IMAGE_VERSION};
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    // The format must be set before the buffer is sized, because PNG_IMAGE_SIZE works from it. A
    // picture of 100 by 50 pixels then needs 100 * 4 * 50 = 20,000 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    const SkImageInfo info = SkImageInfo::Make(static_cast<int>(png.width), static_cast<int>(png.height),
                                               kRGBA_8888_SkColorType, kUnpremul_SkAlphaType);
    // PNG keeps colours unmultiplied by alpha, which the image info states. The pixels are copied,
    // so the vector may go away on return.
    return SkImages::RasterFromPixmapCopy(SkPixmap(info, pixels.data(), info.minRowBytes()));
}

void WritePng(SkSurface& surface, const std::string& path) {
    const SkImageInfo info =
        SkImageInfo::Make(surface.width(), surface.height(), kRGBA_8888_SkColorType, kUnpremul_SkAlphaType);
    std::vector<uint8_t> pixels(info.computeMinByteSize());
    // The sheet is drawn with premultiplied colours, and this call converts them to the plain RGBA
    // that PNG expects.
    if (!surface.readPixels(info, pixels.data(), info.minRowBytes(), 0, 0))
        throw std::runtime_error("cannot read the sheet back");
    png_image png{.version = PNG_IMAGE_VERSION,
                  .width = static_cast<png_uint_32>(info.width()),
                  .height = static_cast<png_uint_32>(info.height()),
                  .format = PNG_FORMAT_RGBA};
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), static_cast<png_int_32>(info.minRowBytes()),
                                 nullptr))
        throw std::runtime_error("cannot write " + path + ": " + png.message);
}

/// The file of the installed sans-serif face that fontconfig prefers.
std::string SansSerifFile() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    // The user's rules and then the defaults must be applied to the pattern before matching, or
    // the match would ignore the configured preference for sans-serif.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    std::string path;
    // The returned string belongs to `match`, so it is copied before the match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // The test comes after the fontconfig objects are destroyed, so throwing skips none of that.
    if (path.empty())
        throw std::runtime_error("no sans-serif font is installed");
    return path;
}

/// Places the panels in rows of at most `rowWidth`, from (kGap, kGap), and returns the size of the sheet.
SkSize Layout(std::vector<Panel>& panels, float rowWidth) {
    float x = kGap;
    float y = kGap;
    float rowHeight = 0;
    for (Panel& panel : panels) {
        const float aspect = static_cast<float>(panel.picture->width()) / static_cast<float>(panel.picture->height());
        // A picture wider than a row is narrowed to it, and its height follows. With a row of
        // 1472, a picture of 3600 by 360 becomes 1472 by 147.2.
        const float width = std::min(kPictureHeight * aspect, rowWidth);
        const float height = width / aspect;
        // The first picture of a row never wraps, so no row is left empty. With three columns of
        // 480 the row is 1472 wide: pictures start at 16, 512 and 1008, the third ends exactly at
        // the limit of 1488, and a fourth moves down.
        if (x > kGap && x + width > kGap + rowWidth) {
            x = kGap;
            y += rowHeight + kLabelHeight + kGap;
            rowHeight = 0;
        }
        panel.place = SkRect::MakeXYWH(x, y, width, height);
        x += width + kGap;
        // The next row starts below the tallest picture of this one, so lower pictures may leave
        // space beneath their labels.
        rowHeight = std::max(rowHeight, height);
    }
    // The last row has not been added to y yet, so its height, label and margin are added here.
    // One row of full height gives 16 + 360 + 32 + 16 = 424.
    return {rowWidth + 2 * kGap, y + rowHeight + kLabelHeight + kGap};
}

void Draw(SkCanvas& canvas, const std::vector<Panel>& panels, const SkFont& font) {
    canvas.clear(kBackground);
    SkPaint frame;
    frame.setColor(kFrame);
    frame.setStyle(SkPaint::kStroke_Style);
    SkPaint ink;
    ink.setAntiAlias(true);
    for (const Panel& panel : panels) {
        canvas.drawImageRect(panel.picture, panel.place, SkSamplingOptions(SkCubicResampler::Mitchell()));
        // The hairline is centred half a pixel outside the picture, so it surrounds the picture
        // instead of covering its edge pixels.
        canvas.drawRect(panel.place.makeOutset(0.5F, 0.5F), frame);
        // The y of drawString is the baseline of the text, not its top.
        canvas.drawString(panel.label.c_str(), panel.place.left(), panel.place.bottom() + kLabelSize * 1.2F, font, ink);
    }
}

int Run(const std::vector<std::string_view>& arguments) {
    int columns = 0;
    const std::string_view count = arguments.size() > 1 ? arguments[1] : "";
    // An empty count gives an error, and one such as "3x" stops before its end; both are refused
    // below.
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), columns);
    // The output and the count are followed by pairs, so the number of arguments must be even and
    // at least four. That also guarantees a first picture for the proportions used below.
    if (arguments.size() < 4 || arguments.size() % 2 != 0 || error != std::errc() ||
        end != count.data() + count.size() || columns < 1 || columns > 64) {
        std::fputs("usage: vekgfx-sheet OUTPUT.png COLUMNS LABEL PICTURE.png [LABEL PICTURE.png...]\n", stderr);
        return 2;
    }

    std::vector<Panel> panels;
    for (size_t i = 2; i < arguments.size(); i += 2)
        panels.push_back({std::string(arguments[i]), ReadPng(std::string(arguments[i + 1])), {}});
    const SkImage& first = *panels.front().picture;
    const float cellWidth = kPictureHeight * static_cast<float>(first.width()) / static_cast<float>(first.height());
    // Each column brings a gap with it, and one is taken off because n pictures have only n - 1
    // gaps between them.
    const SkSize size = Layout(panels, static_cast<float>(columns) * (cellWidth + kGap) - kGap);

    // This font manager knows no fonts of its own, so the face is opened from the file that
    // fontconfig named.
    const sk_sp<SkTypeface> typeface = SkFontMgr_New_Custom_Empty()->makeFromFile(SansSerifFile().c_str());
    if (!typeface)
        throw std::runtime_error("cannot open the sans-serif font");
    // The size is rounded up, so a fraction of a pixel does not cut into the margin.
    const sk_sp<SkSurface> surface = SkSurfaces::Raster(SkImageInfo::MakeN32Premul(
        static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))));
    if (!surface)
        throw std::runtime_error("no memory for a sheet of that size");
    Draw(*surface->getCanvas(), panels, SkFont(typeface, kLabelSize));
    WritePng(*surface, std::string(arguments[0]));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The program's name is left out, so the first argument is the output. Wrong usage returns
        // 2 from Run, while failures thrown on the way end as 1.
        return Run({argv + 1, argv + argc});
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vekgfx-sheet: %s\n", failure.what());
        return 1;
    }
}
