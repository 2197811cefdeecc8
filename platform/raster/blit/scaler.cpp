// Smooth scaling is separable: the source rows under a destination row are summed first, then the columns of that sum.
// Colours are weighted by their coverage, so that what is transparent does not tint its neighbours.
#include "raster/blit/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/image/image.h"
#include "raster/image/palette.h"
#include "raster/span/arithmetic.h"

namespace vek::raster {
namespace {

// Added to every coverage, so that where all is transparent the colours still have their plain average.
constexpr float kLeastCoverage = 1.0f / 64;

// Both ends of a range are included, as in the rectangle.
ScaledAxis::Range Columns(const tagRECT& rect) {
    return {rect.left, rect.right};
}

// Rows count upwards, so bottom is the first and top the last.
ScaledAxis::Range Rows(const tagRECT& rect) {
    return {rect.bottom, rect.top};
}

// The cap is applied before narrowing, as 256 would otherwise wrap to 0.
uint8_t ToByte(float value) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): half up; a value just below zero gives 0
    return static_cast<uint8_t>(std::min<int>(static_cast<int>(value + 0.5f), kFull));
}

// Entries are mixed in their own model where they share one. By way of RGB, black ink would come back as four inks.
PixelFormat MixingFormat(const __RPALETTE& palette) {
    // An empty list must fail the test: all_of is true of nothing, and would pick CMYK for a
    // palette without entries of its own.
    const auto all = [&](auto test) { return !palette.specs.empty() && std::ranges::all_of(palette.specs, test); };
    if (all([](const CLR_COLORSPEC& entry) { return entry.IsCMYK(); }))
        return kCmykFormat;
    return all([](const CLR_COLORSPEC& entry) { return entry.GetType() == ClrColorType::Gray; }) ? kGrayFormat
                                                                                                 : kBgrFormat;
}

}  // namespace

// The area asked for may reach beyond the image; only this overlap has pixels to read.
tagRECT BlitSource::PresentArea() const {
    return RRectOverlap(area, RRectAt(origin.x, origin.y, image->width, image->height));
}

// Works on edges, not pixel numbers: pixel n spans n to n + 1, so its centre is n + 0.5. With
// source 0 to 9 and destination 0 to 4, position 2.5 maps to 5.
double ScaledAxis::ToSource(double destination) const {
    return (destination - m_destination.first) * m_source.size() / m_destination.size() + m_source.first;
}

double ScaledAxis::ToDestination(double source) const {
    return (source - m_source.first) * m_destination.size() / m_source.size() + m_destination.first;
}

// The destination pixels whose centres fall on source pixels that exist. With source 0 to 9, of
// which 2 to 9 are present, and destination 0 to 4, this gives 1 to 4: the centre of pixel 0 maps
// to 1, which is missing.
ScaledAxis::Range ScaledAxis::Covered() const {
    return {Saturate(std::ceil(ToDestination(m_present.first) - 0.5)),
            Saturate(std::ceil(ToDestination(m_present.last + 1.0) - 0.5) - 1)};
}

// Doubling two columns maps the four centres to 0.25, 0.75, 1.25 and 1.75, so the picks are 0, 0,
// 1, 1. The clamp keeps rounding from leaving the present pixels.
int32_t ScaledAxis::Nearest(int32_t destination) const {
    return std::clamp(Saturate(std::floor(ToSource(destination + 0.5))), m_present.first, m_present.last);
}

// Appends the share of each source pixel under the window and returns the first of them; the
// caller learns the count from the growth of weights. Shrinking 10 pixels to 4 gives a reach of
// 1.25, so destination 0 covers 0 to 2.5 with weights 0.4, 0.4 and 0.2.
int32_t ScaledAxis::AppendWeights(int32_t destination, std::vector<float>& weights) const {
    // A window of one source pixel that slides over them interpolates linearly, so one rule serves both directions.
    const double reach = std::max(m_source.size() / m_destination.size(), 1.0) / 2;
    const double middle = std::clamp<double>(ToSource(destination + 0.5), m_present.first, m_present.last + 1.0);
    // The window is cut at the present edges, and dividing by the width that remains keeps the sum
    // of the weights at 1.
    const double low = std::max<double>(middle - reach, m_present.first);
    const double high = std::min(middle + reach, m_present.last + 1.0);

    const auto first = static_cast<int32_t>(std::floor(low));
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): whole numbers, which a double holds exactly
    for (double pixel = first; pixel < high; ++pixel)
        weights.push_back(static_cast<float>((std::min(high, pixel + 1) - std::max(low, pixel)) / (high - low)));
    return first;
}

// The initialisers read m_source because source has been moved from. Smooth scaling at unchanged
// size falls back to plain picking.
Scaler::Scaler(BlitSource source, const tagRECT& placement, const tagRECT& limit, bool smooth)
    : m_source(std::move(source)),
      m_horizontal(Columns(m_source.area), Columns(m_source.PresentArea()), Columns(placement)),
      m_vertical(Rows(m_source.area), Rows(m_source.PresentArea()), Rows(placement)),
      m_filters(smooth && (m_horizontal.isScaled() || m_vertical.isScaled())),
      m_transparent(m_source.alpha || m_source.mask),
      m_stored(m_source.image->format()),
      m_format(m_stored) {
    // Averaged one-bit pixels take levels between off and on, so they need a byte each.
    if (m_source.channel || (m_filters && m_stored.model == PixelModel::Mono)) {
        m_format = kCoverageFormat;
    } else if (m_filters && m_stored.model == PixelModel::Indexed) {
        // Palette indexes cannot be averaged, as the mean of entries 2 and 4 would be the
        // unrelated entry 3. They are expanded to colours first; nearest picking keeps the
        // indexes.
        m_format = MixingFormat(*m_stored.palette);
        m_expander.emplace(m_stored, m_format, ColorSystem::ColorContext());
    }

    const ScaledAxis::Range columns = m_horizontal.Covered();
    const ScaledAxis::Range rows = m_vertical.Covered();
    m_bounds = RRectOverlap(limit, {columns.first, rows.last, columns.last, rows.first});
    if (!RIPIsRRectEmpty(m_bounds))
        PlanColumns();
}

// Works out once, for all rows, which source columns to read and which of them each destination
// column takes.
void Scaler::PlanColumns() {
    // Leaves m_columns empty, which tells PickNearest to hand out the row as it was read.
    if (!m_filters && !m_horizontal.isScaled()) {
        m_firstColumn = m_horizontal.Nearest(m_bounds.left);
        m_columnCount = RRectWidth(m_bounds);
        return;
    }
    m_columns.reserve(RRectWidth(m_bounds));
    for (int32_t x = m_bounds.left; x <= m_bounds.right; ++x) {
        const size_t before = m_columnWeights.size();
        const int32_t first = m_filters ? m_horizontal.AppendWeights(x, m_columnWeights) : m_horizontal.Nearest(x);
        const auto count = static_cast<int32_t>(m_filters ? m_columnWeights.size() - before : 1);
        if (m_columns.empty())
            m_firstColumn = first;
        // Taps count from m_firstColumn, since ReadSource starts its row there. Taps at 3 and 5 of
        // two columns each become 0 and 2, and four columns are read.
        m_columns.push_back({first - m_firstColumn, count});
        m_columnCount = std::max(m_columnCount, first - m_firstColumn + count);
    }
}

// Takes a destination row. The result points to memory that later calls may refill, so use it
// before asking for the next.
Scaler::Row Scaler::GetRow(int32_t y) {
    return m_filters ? Filter(y) : PickNearest(y);
}

// Here y is a source row, in the coordinates of the area; subtracting the origin gives the image's
// own row and column.
Scaler::Row Scaler::ReadSource(int32_t y) {
    const int32_t x = m_firstColumn;
    const uint8_t* row = m_source.image->Row(y - m_source.origin.y);
    const uint8_t* pixels = ViewSpan(m_stored, row, x - m_source.origin.x, m_columnCount, m_unpacked);
    // Channels count from 1, and 0 means none, so channel 3 is the byte at offset 2. A
    // single-channel image already holds the values.
    if (m_source.channel && m_stored.channels() > 1) {
        uint8_t* values = m_channel.Get(m_columnCount);
        GetChannel(pixels, m_stored.channels(), m_source.channel - 1, values, m_columnCount);
        pixels = values;
    }
    if (m_expander)
        pixels = m_expander->Convert(pixels, x, y, m_columnCount);
    return {pixels, m_source.mask.Apply(m_source.alpha.Read(x, y, m_columnCount), x, y, m_columnCount)};
}

Scaler::Row Scaler::PickNearest(int32_t y) {
    const int32_t sourceY = m_vertical.Nearest(y);
    // When enlarging, neighbouring rows often share a source row: at double height rows 0 and 1
    // both pick row 0, and the second reuses the finished result.
    if (std::exchange(m_pickedRow, sourceY) == sourceY)
        return m_picked;
    m_picked = ReadSource(sourceY);
    if (m_columns.empty())
        return m_picked;

    const auto pick = [this](const uint8_t* from, int channels, SpanBuffer& buffer) {
        uint8_t* picked = buffer.Get(RRectWidth(m_bounds), channels);
        WithChannels(channels, [&, to = picked](auto n) mutable {
            for (const Taps& taps : m_columns) {
                std::memcpy(to, from + taps.first * n, n);
                to += n;
            }
        });
        return picked;
    };
    m_picked.pixels = pick(m_picked.pixels, m_format.channels(), m_pixels);
    if (m_transparent)
        m_picked.coverage = pick(m_picked.coverage, 1, m_coverage);
    return m_picked;
}

// SumRows must run first, as SumColumns reads the sums it leaves. Null coverage tells SumColumns
// that the source is opaque.
Scaler::Row Scaler::Filter(int32_t y) {
    SumRows(y);
    uint8_t* pixels = m_pixels.Get(RRectWidth(m_bounds), m_format.channels());
    uint8_t* coverage = m_transparent ? m_coverage.Get(RRectWidth(m_bounds)) : nullptr;
    WithChannels(m_format.channels(), [&](auto n) { SumColumns<n>(pixels, coverage); });
    return {pixels, coverage};
}

void Scaler::SumRows(int32_t y) {
    const size_t channels = m_format.channels();
    const size_t columns = m_columnCount;
    m_colorSums.assign(columns * channels, 0);
    m_coverageSums.assign(m_transparent ? columns : 0, 0);
    float* colorSums = m_colorSums.data();
    float* coverageSums = m_coverageSums.data();

    // AppendWeights only adds, so the last row's weights must go first.
    m_rowWeights.clear();
    int32_t sourceY = m_vertical.AppendWeights(y, m_rowWeights);
    for (const float rowWeight : m_rowWeights) {
        const Row row = ReadSource(sourceY++);
        if (!m_transparent) {
            for (size_t i = 0; i < columns * channels; ++i)
                colorSums[i] += rowWeight * row.pixels[i];
            continue;
        }
        for (size_t x = 0; x < columns; ++x) {
            // The same weight goes into both sums, so that dividing one by the other later gives
            // the colour back.
            const float weight = rowWeight * (row.coverage[x] + kLeastCoverage);
            coverageSums[x] += weight;
            for (size_t i = x * channels; i < (x + 1) * channels; ++i)
                colorSums[i] += weight * row.pixels[i];
        }
    }
}

template <int kChannels>
void Scaler::SumColumns(uint8_t* pixels, uint8_t* coverage) const {
    const float* weights = m_columnWeights.data();
    const float* colorSums = m_colorSums.data();
    const float* coverageSums = m_coverageSums.data();
    // The weights run on from one destination column to the next, in the order in which
    // PlanColumns appended them.
    for (const Taps taps : m_columns) {
        float color[kChannels] = {};
        float covered = 0;
        for (int32_t x = taps.first; x < taps.first + taps.count; ++x, ++weights) {
#pragma GCC unroll 4
            for (int c = 0; c < kChannels; ++c)
                color[c] += *weights * colorSums[x * kChannels + c];
            if (coverage)
                covered += *weights * coverageSums[x];
        }
        // Never divides by zero, thanks to kLeastCoverage. An opaque pixel of 200 and a
        // transparent one of 0, mixed equally, give about 25501.6 / 127.52, which rounds to 200
        // rather than 100.
        const float scale = coverage ? 1 / covered : 1;
#pragma GCC unroll 4
        for (int c = 0; c < kChannels; ++c)
            *pixels++ = ToByte(color[c] * scale);
        // The weights sum to 1, so exactly one kLeastCoverage has to come off: in the same mix
        // 127.5 remains, stored as 128.
        if (coverage)
            *coverage++ = ToByte(covered - kLeastCoverage);
    }
}

}  // namespace vek::raster
