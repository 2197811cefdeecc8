// The middle of each device pixel is taken back into the tile. Along a row those points lie on a line, which is walked
// in fixed point and folded back into the first tile as it goes, so no pixel costs a division.
//
// The tile is kept so that it is always its rows that are shifted: with shifted columns it is transposed. Mirroring in
// the direction u of those rows doubles the tile; in the direction v it depends on whether the row of tiles is odd.
#include "vekplatform/raster/bitmap_fill.h"

#include <algorithm>
#include <cstring>

#include "raster/image/image.h"
#include "raster/span/compositor.h"
#include "raster/span/converter.h"
#include "raster/span/lanes.h"
#include "raster/support.h"

using namespace vek;
using namespace vek::raster;
using TamMath::Vector2d;

namespace {

// Walks start on multiples of this in device x, so that their rounding does not depend on the chunk.
constexpr int32_t kStripWidth = 512;

constexpr int kFractionBits = 32;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
constexpr double kPercent = 100;

// What is left of `value` when whole periods are taken off, in fixed point; 0 for what is too large to tell.
int64_t FixedRemainder(double value, int32_t period) {
    const double remainder = value - std::floor(value / period) * period;
    return remainder > 0 && remainder < period ? std::min(Round<int64_t>(remainder * kOne), period * kOne - 1) : 0;
}

// A position folded into the first tile, or a step folded likewise.
struct TilePoint {
    int64_t u;
    int64_t v;
    bool oddRow;
};

// How tiles cover the plane.
class Lattice {
public:
    Lattice(int32_t width, int32_t height, double shift)
        : m_width(width), m_height(height), m_shift(FixedRemainder(shift, width)) {}

    TilePoint Fold(Vector2d point) const {
        // Whole fractions keep the row and the remainder in step where a point lies on a tile's edge.
        const double v = std::round(point.y * kOne) / kOne;
        const double row = std::floor(v / m_height);
        const double shift = static_cast<double>(m_shift) / kOne;
        return {FixedRemainder(point.x - row * shift, m_width), FixedRemainder(v, m_height), std::fmod(row, 2) != 0};
    }

    void Advance(TilePoint& point, const TilePoint& step) const {
        point.u += step.u;
        point.u -= point.u >= m_width * kOne ? m_width * kOne : 0;
        point.oddRow ^= step.oddRow;
        Raise(point, step.v);
    }

    // `distance` is at most the tile's height.
    void Raise(TilePoint& point, int64_t distance) const {
        point.v += distance;
        const bool leaves = point.v >= m_height * kOne;
        point.v -= leaves ? m_height * kOne : 0;
        point.u -= leaves ? m_shift : 0;
        point.u += point.u < 0 ? m_width * kOne : 0;
        point.oddRow ^= leaves;
    }

private:
    int32_t m_width;
    int32_t m_height;
    int64_t m_shift;
};

// The tile's pixels as words, in rows along u. Each row ends with a copy of its first pixel, its neighbour there.
class Texels {
public:
    Texels(const _RIMAGE& tile, bool transposed, bool mirrorsU, bool mirrorsV)
        : m_width((transposed ? tile.height : tile.width) * (mirrorsU ? 2 : 1)),
          m_height(transposed ? tile.width : tile.height),
          m_stride(m_width + size_t{1}),
          m_mirrorsV(mirrorsV),
          m_colors(m_stride * m_height) {
        if (tile.attached.alpha || tile.attached.maskBits)
            m_alphas.resize(m_colors.size());
        Load(tile, transposed ? m_stride : 1, transposed ? 1 : m_stride);
        Complete(m_colors, mirrorsU);
        Complete(m_alphas, mirrorsU);
    }

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const uint32_t* colors() const { return m_colors.data(); }
    // Null for an opaque tile.
    const uint8_t* alphas() const { return m_alphas.empty() ? nullptr : m_alphas.data(); }

    // A plain value, which a loop can keep in registers while it stores bytes.
    auto Indexer() const {
        return [stride = m_stride, lastRow = m_height - 1, mirrors = m_mirrorsV](const TilePoint& point) {
            const int64_t row = point.v >> kFractionBits;
            return ((mirrors & point.oddRow) ? lastRow - row : row) * stride + (point.u >> kFractionBits);
        };
    }

private:
    void Load(const _RIMAGE& tile, size_t perX, size_t perY) {
        const PixelFormat format = tile.format();
        const int channels = format.channels();
        CoverageLayer alpha = CoverageLayer::AlphaOf(tile);
        CoverageLayer mask = CoverageLayer::MaskOf(tile);
        SpanBuffer buffer;
        for (int32_t y = 0; y < tile.height; ++y) {
            const uint8_t* span = ViewSpan(format, tile.Row(y), 0, tile.width, buffer);
            const uint8_t* coverage = mask.Apply(alpha.Read(0, y, tile.width), 0, y, tile.width);
            for (int32_t x = 0; x < tile.width; ++x) {
                std::memcpy(&m_colors[x * perX + y * perY], span + x * channels, channels);
                if (coverage)
                    m_alphas[x * perX + y * perY] = coverage[x];
            }
        }
    }

    template <typename Value>
    void Complete(std::vector<Value>& values, bool mirrorsU) const {
        for (Value* row = values.data(); row != values.data() + values.size(); row += m_stride) {
            if (mirrorsU)
                std::reverse_copy(row, row + m_width / 2, row + m_width / 2);
            row[m_width] = row[0];
        }
    }

    int32_t m_width;
    int32_t m_height;
    size_t m_stride;
    bool m_mirrorsV;
    std::vector<uint32_t> m_colors;
    std::vector<uint8_t> m_alphas;
};

unsigned Weight(int64_t position) {
    return position >> (kFractionBits - kWeightBits) & (kWholeWeight - 1);
}

// Where the samples of one row go. `coverage` is written only for a tile with transparency.
struct SampleRow {
    int32_t count;
    int channels;
    uint8_t* pixels;
    uint8_t* coverage;
};

void SampleNearest(const Texels& texels, const Lattice lattice, TilePoint point, const TilePoint step,
                   const SampleRow out) {
    const auto indexOf = texels.Indexer();
    const uint32_t* const colors = texels.colors();
    const uint8_t* const alphas = texels.alphas();
    for (int32_t i = 0; i < out.count; ++i, lattice.Advance(point, step)) {
        const size_t index = indexOf(point);
        std::memcpy(out.pixels + i * out.channels, colors + index, sizeof *colors);
        if (alphas)
            out.coverage[i] = alphas[index];
    }
}

// The walk runs over the left-bottom one of the four pixels that are mixed.
template <bool kWithAlpha>
void SampleSmooth(const Texels& texels, const Lattice lattice, TilePoint point, const TilePoint step,
                  const SampleRow out) {
    const auto indexOf = texels.Indexer();
    const uint32_t* const colors = texels.colors();
    const uint8_t* const alphas = texels.alphas();
    for (int32_t i = 0; i < out.count; ++i, lattice.Advance(point, step)) {
        TilePoint above = point;
        lattice.Raise(above, kOne);
        const size_t lower = indexOf(point);
        const size_t upper = indexOf(above);
        unsigned lowerWeight = Weight(point.u);
        unsigned upperWeight = Weight(above.u);
        unsigned rowWeight = Weight(point.v);
        if constexpr (kWithAlpha) {
            const unsigned lowerAlpha = Reweigh(alphas[lower], alphas[lower + 1], lowerWeight);
            const unsigned upperAlpha = Reweigh(alphas[upper], alphas[upper + 1], upperWeight);
            out.coverage[i] = static_cast<uint8_t>(Reweigh(lowerAlpha, upperAlpha, rowWeight));
        }
        const Lanes lowerColor = Interpolate(ToLanes(colors[lower]), ToLanes(colors[lower + 1]), lowerWeight);
        const Lanes upperColor = Interpolate(ToLanes(colors[upper]), ToLanes(colors[upper + 1]), upperWeight);
        const uint32_t pixel = FromLanes(Interpolate(lowerColor, upperColor, rowWeight));
        std::memcpy(out.pixels + i * out.channels, &pixel, sizeof pixel);
    }
}

// Converts rows and stores them in a chunk.
class ChunkWriter {
public:
    ChunkWriter(_RIMAGE& chunk, const PixelFormat& from, const _RS& state, tagPOINT origin)
        : m_compositor(chunk),
          m_converter(from, chunk.format(), state.colorContext, state.renderType),
          m_origin(origin) {}

    bool Write(int32_t x, int32_t y, int32_t count, const uint8_t* span) {
        const uint8_t* converted = m_converter.Convert(span, x, y, count);
        if (converted)
            m_compositor.DrawSpan(x - m_origin.x, y - m_origin.y, count, converted);
        return converted != nullptr;
    }

private:
    Compositor m_compositor;
    SpanConverter m_converter;
    tagPOINT m_origin;
};

}  // namespace

struct RIPBitmapFill {
    _RS state;
    tagRECT deviceRect;
    PixelFormat format;
    std::shared_ptr<const __RPALETTE> palette;  // keeps that of `format` alive
    Texels texels;
    Lattice lattice;
    MATRIX toTile;
    bool smooth;

    // Samples `out.count` pixels of the device from (x, y) on.
    void Sample(int32_t x, int32_t y, SampleRow out) const {
        const TilePoint step = lattice.Fold(toTile.XAxis());
        // Half a weight more rounds the weights to nearest.
        const double back = smooth ? 0.5 - 0.5 / kWholeWeight : 0;
        const auto sample = !smooth ? SampleNearest : texels.alphas() ? SampleSmooth<true> : SampleSmooth<false>;

        for (int64_t first = x, end = first + out.count; first < end;) {
            const int64_t stripStart = first & -int64_t{kStripWidth};
            const Vector2d middle{static_cast<double>(stripStart) + 0.5, y + 0.5};
            TilePoint point = lattice.Fold(toTile.TransformPoint(middle) - Vector2d{back, back});
            for (int64_t skipped = stripStart; skipped < first; ++skipped)
                lattice.Advance(point, step);

            out.count = static_cast<int32_t>(std::min(end, stripStart + kStripWidth) - first);
            sample(texels, lattice, point, step, out);
            out.pixels += out.count * out.channels;
            out.coverage += out.count;
            first += out.count;
        }
    }
};

RIPBitmapFill* RIPBitmapFillInit(const _RS* state, const _RIMAGE* tile, const tagRECT& deviceRect, const MATRIX& matrix,
                                 uint32_t flags, double shiftPercent) {
    MATRIX toTile = matrix;
    if (!tile || !toTile.Invert() || !std::isfinite(toTile.dx + toTile.dy + shiftPercent))
        return nullptr;

    const bool shifts = flags & (kBitmapFillShiftRows | kBitmapFillShiftColumns);
    const bool transposed = shifts && !(flags & kBitmapFillShiftRows);
    bool mirrorsU = flags & kBitmapFillMirrorX;
    bool mirrorsV = flags & kBitmapFillMirrorY;
    if (transposed) {
        std::swap(mirrorsU, mirrorsV);
        toTile = TamMath::ConstructMatrix({0, 1}, {1, 0}, {0, 0}) * toTile;
    }
    const double shift = shifts ? (transposed ? tile->height : tile->width) * shiftPercent / kPercent : 0;

    return UnlessOutOfMemory([&] {
        Texels texels(*tile, transposed, mirrorsU, mirrorsV);
        const Lattice lattice(texels.width(), texels.height(), shift);
        return new RIPBitmapFill{.state = StateOrDefault(state),
                                 .deviceRect = deviceRect,
                                 .format = tile->format(),
                                 .palette = tile->palette,
                                 .texels = std::move(texels),
                                 .lattice = lattice,
                                 .toTile = toTile,
                                 .smooth = (flags & kBitmapFillSmooth) && tile->format().isContinuous()};
    });
}

bool RIPDrawBitmapFillChunk(const _RS* state, _RIMAGE* chunk, _RIMAGE* alphaChunk, const tagRECT& chunkRect,
                            const RIPBitmapFill* fill, tagPOINT origin) {
    if (!chunk || !fill)
        return false;
    const tagRECT area = RRectOverlap(RRectOverlap(chunkRect, fill->deviceRect),
                                      RRectAt(origin.x, origin.y, chunk->width, chunk->height));
    if (RIPIsRRectEmpty(area))
        return false;

    return UnlessOutOfMemory([&] {
        const _RS& settings = state ? *state : fill->state;
        ChunkWriter colors(*chunk, fill->format, settings, origin);
        std::optional<ChunkWriter> alphas;
        if (alphaChunk)
            alphas.emplace(*alphaChunk, kCoverageFormat, settings, origin);

        const int32_t width = RRectWidth(area);
        const int channels = fill->format.channels();
        SpanBuffer pixels;
        std::vector<uint8_t> coverage(width, kFull);
        const SampleRow row{width, channels, pixels.Get(width, channels), coverage.data()};
        for (int32_t i = 0; i < RRectHeight(area); ++i) {
            const int32_t y = area.bottom + i;
            fill->Sample(area.left, y, row);
            if (!colors.Write(area.left, y, width, row.pixels) ||
                (alphas && !alphas->Write(area.left, y, width, row.coverage)))
                return false;
        }
        return true;
    });
}

void RIPBitmapFillCleanup(RIPBitmapFill* fill) {
    delete fill;
}
