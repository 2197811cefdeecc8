// Conversion of single colours and of spans into a pixel format.
#pragma once

#include <optional>

#include "raster/span/pixel_format.h"
#include "raster/span/quantizer.h"
#include "vekplatform/color/color_converter.h"

namespace vek::raster {

/// Nothing for a colour that cannot be converted. Greys go unchanged into grey, ink and coverage pixels, and a spot
/// colour gives its density to an ink pixel.
std::optional<Pixel> ColorToPixel(const CLR_COLORSPEC& color, const PixelFormat& format,
                                  const ColorSystem::ColorContext& context);

/// The colour of a pixel of a span, in the colour type of its format.
CLR_COLORSPEC PixelToColor(const uint8_t* pixel, const PixelFormat& format);

class SpanConverter {
public:
    /// Converts within one colour context, so that formats of one model need no colour management.
    SpanConverter(const PixelFormat& from, const PixelFormat& to, const ColorSystem::ColorContext& context,
                  RIPRenderType renderType = kRenderNearest);
    /// Takes every colour through `converter`.
    SpanConverter(const PixelFormat& from, const PixelFormat& to, const ColorSystem::ColorConverter& converter);

    /// The converted span, which is `span` itself or valid until the next call; null when the colour library fails.
    /// The position, in the destination, matters only for dithering.
    const uint8_t* Convert(const uint8_t* span, int32_t x, int32_t y, int32_t count);

private:
    // How spans get from the source format to m_continuous.
    enum class Route { Unchanged, Table, Shuffle, Luma, ColorLibrary, Failed };

    void Plan(const PixelFormat& to, RIPRenderType renderType);
    Route RouteFrom(const PixelFormat& from) const;
    bool BuildTable();
    bool Run(Route route, const PixelFormat& from, const uint8_t* span, uint8_t* result, int32_t count) const;

    PixelFormat m_from;
    PixelFormat m_continuous;  // the destination's format, or what its quantizer takes
    ColorSystem::ColorConverter m_converter;
    bool m_managed;
    Route m_route = Route::Unchanged;
    std::vector<Pixel> m_table;
    std::optional<Quantizer> m_quantizer;
    SpanBuffer m_result;
};

}  // namespace vek::raster
