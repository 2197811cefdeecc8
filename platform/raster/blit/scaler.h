// Lays an area of a source onto a rectangle of another size, and delivers the result row by row.
#pragma once

#include <vector>

#include "raster/span/converter.h"
#include "raster/span/coverage.h"
#include "vekplatform/math/geometry.h"

namespace vek::raster {

/// The pixels and the transparency of a source.
struct BlitSource {
    const _RIMAGE* image = nullptr;
    tagPOINT origin{0, 0};  ///< Where the image's pixel (0, 0) lies, in the coordinates of everything else here.
    tagRECT area{};         ///< May reach beyond the image.
    int channel = 0;        ///< From 1: only this one is read, as grey.
    CoverageLayer alpha;
    CoverageLayer mask;

    /// The part of the area that has pixels.
    tagRECT PresentArea() const;
};

/// How the pixels of a source lie on those of a destination along one axis.
class ScaledAxis {
public:
    struct Range {
        int32_t first;
        int32_t last;

        double size() const { return static_cast<double>(last) - first + 1; }
    };

    ScaledAxis(Range source, Range present, Range destination)
        : m_source(source), m_present(present), m_destination(destination) {}

    bool isScaled() const { return m_source.size() != m_destination.size(); }

    /// The destination pixels whose middles fall on pixels that are present.
    Range Covered() const;

    int32_t Nearest(int32_t destination) const;

    /// Appends the weights of the consecutive source pixels that make up a destination pixel, and answers the first
    /// of them. The weights add up to 1: areas when reducing, linear interpolation when enlarging.
    int32_t AppendWeights(int32_t destination, std::vector<float>& weights) const;

private:
    double ToSource(double destination) const;
    double ToDestination(double source) const;

    Range m_source;
    Range m_present;
    Range m_destination;
};

class Scaler {
public:
    struct Row {
        const uint8_t* pixels;
        const uint8_t* coverage;  ///< Null for full.
    };

    /// Only what falls within `limit` is computed. `source` has pixels in its area.
    Scaler(BlitSource source, const tagRECT& placement, const tagRECT& limit, bool smooth);

    /// The destination pixels that receive something; perhaps none.
    const tagRECT& bounds() const { return m_bounds; }
    /// Of the rows: the source's, except that one-bit and indexed pixels are filtered as greys and colours.
    const PixelFormat& format() const { return m_format; }

    /// Row `y` of the bounds, valid until the next call.
    Row GetRow(int32_t y);

private:
    struct Taps {
        int32_t first;  // counted from m_firstColumn
        int32_t count;
    };

    void PlanColumns();
    Row ReadSource(int32_t y);
    Row PickNearest(int32_t y);
    Row Filter(int32_t y);
    void SumRows(int32_t y);
    template <int kChannels>
    void SumColumns(uint8_t* pixels, uint8_t* coverage) const;

    BlitSource m_source;
    ScaledAxis m_horizontal;
    ScaledAxis m_vertical;
    tagRECT m_bounds;
    bool m_filters;
    bool m_transparent;
    PixelFormat m_stored;
    PixelFormat m_format;
    std::optional<SpanConverter> m_expander;

    int32_t m_firstColumn = 0;  // the source columns that are read
    int32_t m_columnCount = 0;
    std::vector<Taps> m_columns;
    std::vector<float> m_columnWeights;
    std::vector<float> m_rowWeights;
    std::vector<float> m_colorSums;
    std::vector<float> m_coverageSums;

    std::optional<int32_t> m_pickedRow;
    Row m_picked{};
    SpanBuffer m_unpacked, m_channel, m_pixels, m_coverage;
};

}  // namespace vek::raster
