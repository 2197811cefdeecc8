// The composite of printing plates. Each ink filters the light that the paper and the other inks leave.
#include <vector>

#include "raster/image/image.h"
#include "raster/span/arithmetic.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/raster/image_colors.h"

using namespace vek;
using namespace vek::raster;
using ColorSystem::ColorContext;

namespace {

// One ink plate with the light its solid colour takes away; the image behind plate is borrowed,
// not owned.
struct Ink {
    const _RIMAGE* plate;
    Pixel absorbed;  // by the solid ink, of each channel's light
};

// Asked only of the first plate. If that is neither ink nor coverage, it is an image whose rows
// give the light the inks start from.
bool IsProcessPlate(const _RIMAGE& plate) {
    return plate.type != kRasterInk && plate.type != kRasterCoverage;
}

// The format in which inks are laid over each other.
PixelFormat MixingFormat(const PixelFormat& result) {
    // A result in another model, such as gray, is mixed as BGR and converted row by row at the
    // end.
    return result.isRgb() || result.model == PixelModel::Cmyk ? result : kBgrFormat;
}

// Gives nothing if a colour cannot be converted or an ink plate does not have 8 bits, since
// PrintInk reads one byte for each pixel.
std::optional<std::vector<Ink>> CollectInks(std::span<const CLR_COLORSPEC> colors,
                                            std::span<const _RIMAGE* const> plates, const PixelFormat& format,
                                            const ColorContext& context) {
    std::vector<Ink> inks;
    // The index serves plates and colors alike, so a skipped plate also skips its colour, and
    // colors[0] goes unread when the first plate is a process plate.
    for (size_t i = IsProcessPlate(*plates[0]) ? 1 : 0; i < plates.size(); ++i) {
        if (plates[i]->type == kRasterCoverage)
            continue;
        std::optional<Pixel> solid = ColorToPixel(colors[i], format, context);
        if (!solid || plates[i]->bits != 8)
            return std::nullopt;
        // An RGB colour is the light that is left, so its complement is absorbed: red, stored as
        // 0, 0, 255, becomes 255, 255, 0. The zero keeps a fourth channel unchanged. CMYK amounts
        // already say what is absorbed.
        if (format.isRgb()) {
            InvertBytes(solid->data(), solid->data(), 3);
            (*solid)[3] = 0;
        }
        inks.push_back({plates[i], *solid});
    }
    return inks;
}

void PrintInk(const Ink& ink, int32_t y, uint8_t* light, int channels) {
    const uint8_t* amounts = ink.plate->Row(y);
    for (int32_t x = 0; x < ink.plate->width; ++x, light += channels) {
        const uint8_t amount = amounts[x];
        // Half an ink (128) that absorbs all of a channel (255) brings light of 200 down to about
        // 100. An amount of 0 would change nothing, so the loop ends at once.
        for (int c = 0; amount != 0 && c < channels; ++c)
            light[c] = Multiply(light[c], kFull - Multiply(amount, ink.absorbed[c]));
    }
}

bool PrintPlates(_RIMAGE& result, std::span<const CLR_COLORSPEC> colors, std::span<const _RIMAGE* const> plates,
                 const ColorContext& context) {
    const PixelFormat stored = result.format();
    const PixelFormat format = MixingFormat(stored);
    // Collected before the first row, so an unusable ink fails while the result is still
    // untouched.
    const std::optional<std::vector<Ink>> inks = CollectInks(colors, plates, format, context);
    if (!inks)
        return false;

    const _RIMAGE* process = IsProcessPlate(*plates[0]) ? plates[0] : nullptr;
    SpanConverter fromProcess(process ? process->format() : format, format, context);
    SpanConverter toResult(format, stored, context);
    const int32_t width = result.width;
    const size_t bytes = static_cast<size_t>(width) * format.channels();
    SpanBuffer unpacked;
    std::vector<uint8_t> light(bytes);

    for (int32_t y = 0; y < result.height; ++y) {
        if (process) {
            const uint8_t* start =
                fromProcess.Convert(ViewSpan(process->format(), process->Row(y), 0, width, unpacked), 0, y, width);
            if (!start)
                return false;
            // Copied because PrintInk changes the light in place.
            light.assign(start, start + bytes);
            // CMYK bytes count ink, so they are inverted into light here and back after the last
            // ink.
            if (format.isSubtractive())
                InvertBytes(light.data(), light.data(), bytes);
        } else {
            // With no process plate the inks fall on bare paper, which is full light in each
            // channel.
            light.assign(bytes, kFull);
        }
        for (const Ink& ink : *inks)
            PrintInk(ink, y, light.data(), format.channels());
        if (format.isSubtractive())
            InvertBytes(light.data(), light.data(), bytes);

        const uint8_t* printed = toResult.Convert(light.data(), 0, y, width);
        if (!printed)
            return false;
        PackSpan(stored, printed, result.Row(y), 0, width);
    }
    return true;
}

}  // namespace

// Every plate must match the first in size, and a result passed in must also have the requested
// type. There may be more colours than plates.
RIPStatus RIPOverprint(R_IMG_ENUM type, _RIMAGE*& result, std::span<const CLR_COLORSPEC> colors,
                       std::span<const _RIMAGE* const> plates, const ColorContext* context) {
    if (plates.empty() || !plates[0] || colors.size() < plates.size())
        return kRipFailed;
    const _RIMAGE& first = *plates[0];
    const auto fits = [&](const _RIMAGE* image) { return RasterRect(image) == first.rect(); };
    if (!std::ranges::all_of(plates, fits) || (result && (result->type != type || !fits(result))))
        return kRipFailed;

    // A new image takes its size, resolution and memory kind from the first plate. It belongs to
    // made until printing succeeds, so a failure frees it and leaves result null.
    RasterPtr made(
        result ? nullptr : RIPCreateImageEx(type, first.width, first.height, first.hRes, first.vRes, first.memoryKind));
    _RIMAGE* target = result ? result : made.get();
    const ColorContext colorContext = context ? *context : ColorContext();
    if (!target || !UnlessOutOfMemory([&] { return PrintPlates(*target, colors, plates, colorContext); }))
        return kRipFailed;
    if (made)
        result = made.release();
    return kRipSucceeded;
}
