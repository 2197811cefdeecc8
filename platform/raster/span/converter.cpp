// Sources of one byte a pixel go through a table of their 256 colours; deeper ones are reordered, or handed to the
// colour library. One-bit and indexed destinations are quantized afterwards.
#include "raster/span/converter.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "raster/span/arithmetic.h"

namespace vek::raster {
namespace {

// Converts spans and single colours from one pixel format to another. A SpanConverter chooses its
// route once, when it is made: Plan decides whether a quantizer must follow, RouteFrom picks the
// way to that quantizer's input or to the destination, and BuildTable runs the possible values of
// a one-byte source through that way beforehand. Convert then only runs the route and the
// quantizer on each span, reusing one result buffer. ColorToPixel and PixelToColor do the same for
// one colour without a converter object.
constexpr int kPercent = 100;

// Blue is at 2 minus this index, which the callers rely on.
int RedIndex(const PixelFormat& format) {
    return format.model == PixelModel::Rgba ? 0 : 2;
}

bool HoldsGrayLevels(const PixelFormat& format) {
    return format.isGrayLevel() || format.model == PixelModel::Mono;
}

// Whether every pixel means the same in both formats.
bool AreAlike(const PixelFormat& from, const PixelFormat& to) {
    // Between different models only the way to grey levels is free. Grey to one bit is not, since
    // it must be quantized.
    if (from.model != to.model)
        return HoldsGrayLevels(from) && to.isGrayLevel();
    if (from.model != PixelModel::Indexed)
        return true;
    // The indices must fit the destination: an 8-bit source with 16 colours can go to 4 bits as it
    // is, one with 17 cannot.
    const bool fits = from.bits <= to.bits || from.palette->count() <= 1 << to.bits;
    return fits && (from.palette == to.palette || from.palette->colors == to.palette->colors);
}

// Stores four bytes a pixel even where the destination has three. The next pixel overwrites the
// spare byte, so the order must be ascending, and the result needs one byte of room after the last
// pixel.
template <int kFromChannels, int kToChannels>
void Shuffle(const uint8_t* from, uint8_t* to, int32_t count, bool swapsRedAndBlue) {
    const int first = swapsRedAndBlue ? 2 : 0;
    for (int32_t i = 0; i < count; ++i, from += kFromChannels, to += kToChannels) {
        const Pixel pixel{from[first], from[1], from[2 - first], kFromChannels == 4 ? from[3] : kFull};
        std::memcpy(to, pixel.data(), sizeof pixel);
    }
}

void ShuffleRgb(const PixelFormat& from, const PixelFormat& to, const uint8_t* span, uint8_t* result, int32_t count) {
    const bool swaps = RedIndex(from) != RedIndex(to);
    if (from.channels() == 3)
        Shuffle<3, 4>(span, result, count, swaps);
    else if (to.channels() == 3)
        Shuffle<4, 3>(span, result, count, swaps);
    else
        Shuffle<4, 4>(span, result, count, swaps);
}

void TakeLuma(const PixelFormat& from, const uint8_t* span, uint8_t* result, int32_t count) {
    const int red = RedIndex(from);
    const int channels = from.channels();
    // A fourth channel is stepped over and does not affect the result.
    for (int32_t i = 0; i < count; ++i, span += channels)
        result[i] = Luma(span[red], span[1], span[2 - red]);
}

std::optional<Pixel> ConvertColor(const CLR_COLORSPEC& color, ClrColorType type,
                                  const ColorSystem::ColorConverter& converter) {
    CLR_COLORSPEC converted;
    if (!converter.Convert(color, type, converted))
        return std::nullopt;
    const CLR_COLORSPEC::Value& value = converted.GetValue();
    return Pixel{value[0], value[1], value[2], value[3]};
}

}  // namespace

std::optional<Pixel> ColorToPixel(const CLR_COLORSPEC& color, const PixelFormat& format,
                                  const ColorSystem::ColorContext& context) {
    // A spot colour on ink needs no colour conversion: its density in percent becomes the ink
    // value, rounded down, so 50 gives 127.
    if (format.model == PixelModel::Ink && color.IsSpot())
        return Pixel{static_cast<uint8_t>(color.GetDensity() * kFull / kPercent)};

    std::optional<Pixel> pixel = ConvertColor(color, format.lineFormat(), ColorSystem::ColorConverter(context));
    // The grey is cut at the middle, 127 to 0 and 128 to 255, so that the pixel is wholly one or
    // the other.
    if (pixel && format.model == PixelModel::Mono)
        return Pixel{(*pixel)[0] > kFull / 2 ? kFull : uint8_t{0}};
    if (pixel && format.model == PixelModel::Indexed)
        return Pixel{NearestEntry(format)({(*pixel)[0], (*pixel)[1], (*pixel)[2]})};
    return pixel;
}

CLR_COLORSPEC PixelToColor(const uint8_t* pixel, const PixelFormat& format) {
    if (format.model == PixelModel::Mono)
        return CLR_COLORSPEC::MakeBW(pixel[0] != 0);
    if (format.model == PixelModel::Indexed)
        return format.palette->SpecAt(pixel[0]);

    // Channels that the format lacks stay 0.
    CLR_COLORSPEC::Value value{};
    PackSpan(format, pixel, value.data(), 0, 1);
    return {format.model == PixelModel::Lab ? ClrColorType::Lab : format.lineFormat(), value};
}

SpanConverter::SpanConverter(const PixelFormat& from, const PixelFormat& to, const ColorSystem::ColorContext& context,
                             RIPRenderType renderType)
    : m_from(from), m_continuous(to), m_converter(context), m_managed(false) {
    // Like formats make no plan and so get no quantizer, even for one-bit or indexed destinations;
    // their pixels are already final.
    if (!AreAlike(from, to))
        Plan(to, renderType);
}

SpanConverter::SpanConverter(const PixelFormat& from, const PixelFormat& to,
                             const ColorSystem::ColorConverter& converter)
    : m_from(from), m_continuous(to), m_converter(converter), m_managed(true) {
    // No check for like formats here: a given converter may change colours between equal formats,
    // so its spans go to the library.
    Plan(to, kRenderNearest);
}

void SpanConverter::Plan(const PixelFormat& to, RIPRenderType renderType) {
    if (!to.isContinuous()) {
        // Must be set before a route is chosen, because routes lead to m_continuous and not to the
        // final format.
        m_continuous = Quantizer::InputFormat(to);
        m_quantizer.emplace(to, renderType);
    }
    m_route = RouteFrom(m_from);
    // A one-byte source has at most 256 different pixels, so each is converted once. If that
    // fails, Failed stays as the route and Convert returns null for each span.
    if (m_route != Route::Unchanged && m_from.channels() == 1)
        m_route = BuildTable() ? Route::Table : Route::Failed;
}

SpanConverter::Route SpanConverter::RouteFrom(const PixelFormat& from) const {
    // Comes first, or the shortcuts below would pass by the caller's converter.
    if (m_managed)
        return Route::ColorLibrary;
    if (AreAlike(from, m_continuous))
        return Route::Unchanged;
    if (from.isRgb() && m_continuous.isRgb())
        return Route::Shuffle;
    // Coverage and ink are no colours, and masks that were drawn in grey must come through exactly.
    if (from.isRgb() && m_continuous.isGrayLevel() && m_continuous.model != PixelModel::Gray)
        return Route::Luma;
    return Route::ColorLibrary;
}

bool SpanConverter::BuildTable() {
    const __RPALETTE* palette = m_from.palette;
    // The table is built from a span of palette colours, or of the values 0 to 255 themselves, so
    // index or grey value n finds its result at n.
    const PixelFormat entryFormat = palette ? kBgrFormat : m_from;
    uint8_t entries[kLevels * sizeof(RGBDATA)];
    if (palette) {
        for (int index = 0; index < kLevels; ++index) {
            const RGBDATA color = palette->ColorAt(index);
            std::memcpy(entries + index * sizeof color, &color, sizeof color);
        }
    } else {
        std::iota(entries, entries + kLevels, 0);
    }

    const int channels = m_continuous.channels();
    uint8_t* converted = m_result.Get(kLevels, channels);
    // RouteFrom never answers Table, so this does not need the table that is being built.
    if (!Run(RouteFrom(entryFormat), entryFormat, entries, converted, kLevels))
        return false;
    m_table.resize(kLevels);
    // Copied out because Convert reuses the buffer behind these pixels.
    for (int index = 0; index < kLevels; ++index)
        std::copy_n(converted + index * channels, channels, m_table[index].begin());

    // Entries of other models go straight to the destination's, not by way of their RGB look.
    for (size_t index = 0; palette && index < std::min<size_t>(palette->specs.size(), kLevels); ++index) {
        // If this conversion fails, the entry keeps the value that came from its RGB colour.
        if (const std::optional<Pixel> pixel =
                ConvertColor(palette->specs[index], m_continuous.lineFormat(), m_converter))
            m_table[index] = *pixel;
    }
    return true;
}

// Takes the source format as a parameter, since BuildTable passes palette colours and not pixels
// of m_from.
bool SpanConverter::Run(Route route, const PixelFormat& from, const uint8_t* span, uint8_t* result,
                        int32_t count) const {
    const int channels = m_continuous.channels();
    switch (route) {
        case Route::Unchanged: std::memcpy(result, span, static_cast<size_t>(count) * channels); return true;
        // With one channel a store reaches three bytes past its pixel, so the result needs that
        // room at the end.
        case Route::Table:
            // Whole pixels are stored, each over the spare bytes of the one before.
            for (int32_t i = 0; i < count; ++i)
                std::memcpy(result + i * channels, m_table[span[i]].data(), sizeof(Pixel));
            return true;
        case Route::Shuffle: ShuffleRgb(from, m_continuous, span, result, count); return true;
        case Route::Luma: TakeLuma(from, span, result, count); return true;
        case Route::ColorLibrary:
            return m_converter.ConvertPixels(span, from.lineFormat(), result, m_continuous.lineFormat(), count);
        case Route::Failed: break;
    }
    return false;
}

// Returns the caller's own span when nothing has to change, otherwise a buffer that the next call
// overwrites; null when the conversion fails.
const uint8_t* SpanConverter::Convert(const uint8_t* span, int32_t x, int32_t y, int32_t count) {
    if (m_route != Route::Unchanged) {
        uint8_t* result = m_result.Get(count, m_continuous.channels());
        if (!Run(m_route, m_from, span, result, count))
            return nullptr;
        span = result;
    }
    // The position matters only to the quantizer.
    return m_quantizer ? m_quantizer->Quantize(span, x, y, count) : span;
}

}  // namespace vek::raster
