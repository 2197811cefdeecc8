// Affine distortion. The middle of each destination pixel is taken back into the source. Along a row those points lie
// on a line, so the stretch that meets the source is solved for once and then walked in fixed point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "raster/blit/distort.h"
#include "raster/image/image.h"
#include "raster/span/compositor.h"
#include "raster/span/converter.h"
#include "raster/span/lanes.h"
#include "raster/support.h"
#include "vekplatform/raster/transform.h"

using namespace vek;
using namespace vek::raster;
using TamMath::Vector2d;

namespace {

// The destination is drawn in strips of this width, so that a turned source is read from the cache.
constexpr int32_t kStripWidth = 256;

constexpr int kFractionBits = 32;

int64_t ToFixed(double value) {
    // Far outside any source, and still far from overflow after a strip of steps.
    constexpr double kFarAway = 4.0 * kMaxRasterSide;
    return Round<int64_t>(std::clamp(value, -kFarAway, kFarAway) * (int64_t{1} << kFractionBits));
}

// A straight walk through the source, from the corner of the area that is distorted.
struct Walk {
    int64_t x;
    int64_t y;
    int64_t stepX;
    int64_t stepY;

    Walk(Vector2d start, Vector2d step)
        : x(ToFixed(start.x)), y(ToFixed(start.y)), stepX(ToFixed(step.x)), stepY(ToFixed(step.y)) {}

    void Advance() {
        x += stepX;
        y += stepY;
    }
};

int32_t PixelIndex(int64_t position, int32_t last) {
    return static_cast<int32_t>(std::clamp<int64_t>(position >> kFractionBits, 0, last));
}

// The two pixels around a position, and the weight of the second.
struct Neighbours {
    int32_t first;
    int32_t second;
    unsigned weight;

    Neighbours(int64_t position, int32_t last) {
        constexpr int64_t kOne = int64_t{1} << kFractionBits;
        const int64_t fromMiddle = position - kOne / 2 + (kOne >> kWeightBits) / 2;
        first = PixelIndex(fromMiddle, last);
        second = PixelIndex(fromMiddle + kOne, last);
        weight = fromMiddle >> (kFractionBits - kWeightBits) & (kWholeWeight - 1);
    }
};

template <int kChannels>
uint32_t LoadPixel(const uint8_t* row, int32_t x) {
    const uint8_t* bytes = row + x * kChannels;
    if constexpr (kChannels == 3) {
        uint16_t firstTwo;
        std::memcpy(&firstTwo, bytes, sizeof firstTwo);
        return firstTwo | bytes[2] << 16;
    } else {
        uint32_t pixel = 0;
        std::memcpy(&pixel, bytes, kChannels);
        return pixel;
    }
}

thread_local bool t_wideSampling = true;

#if defined(__x86_64__)
bool HasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The positions of four pixels along a walk, one a lane.
__attribute__((target("avx2"))) inline __m256i FourPositions(int64_t at, int64_t step) {
    return _mm256_setr_epi64x(at, at + step, at + 2 * step, at + 3 * step);
}

// The whole pixels of eight positions, in order: each is the upper half of its position.
__attribute__((target("avx2"))) inline __m256i WholePixels(__m256i first, __m256i second) {
    const __m256 halves =
        _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(halves), _MM_SHUFFLE(3, 1, 2, 0));
}

// The nearest pixels of three bytes along a walk that stays inside the area, eight at a time: the positions are those
// of the walk, whose steps are added up in the same integers, so the pixels are the very ones that the plain loop
// reads. `firstRow` must hold four readable bytes at every pixel that is read. Returns how many pixels were done.
__attribute__((target("avx2"))) int32_t GatherNearestThree(const uint8_t* firstRow, int32_t stride, int32_t cornerX,
                                                           Walk walk, int32_t count, uint32_t spanOffset,
                                                           uint8_t* pixels) {
    __m256i xs = FourPositions(walk.x, walk.stepX);
    __m256i ys = FourPositions(walk.y, walk.stepY);
    const __m256i stepX = _mm256_set1_epi64x(4 * walk.stepX);
    const __m256i stepY = _mm256_set1_epi64x(4 * walk.stepY);
    const __m256i rowBytes = _mm256_set1_epi32(stride);
    const __m256i corner = _mm256_set1_epi32(cornerX);
    const __m256i offset = _mm256_set1_epi32(static_cast<int>(spanOffset));
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t i = 0;
    // Each half is stored as sixteen bytes, the last four of which the next store writes again.
    for (; i + 10 <= count; i += 8, pixels += 24) {
        const __m256i nextXs = _mm256_add_epi64(xs, stepX);
        const __m256i nextYs = _mm256_add_epi64(ys, stepY);
        const __m256i x = _mm256_add_epi32(WholePixels(xs, nextXs), corner);
        const __m256i y = WholePixels(ys, nextYs);
        const __m256i at =
            _mm256_add_epi32(_mm256_mullo_epi32(y, rowBytes), _mm256_add_epi32(x, _mm256_add_epi32(x, x)));
        const __m256i read =
            _mm256_xor_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(firstRow), at, 1), offset);
        const __m256i packed = _mm256_shuffle_epi8(read, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 12), _mm256_extracti128_si256(packed, 1));
        xs = _mm256_add_epi64(nextXs, stepX);
        ys = _mm256_add_epi64(nextYs, stepY);
    }
    return i;
}
#endif

// Reads an area of the source along a walk, as spans. Positions outside the area read its edge.
class Sampler {
public:
    Sampler(const _RIMAGE& image, const tagRECT& area, CoverageLayer alpha)
        : m_format(image.format()),
          m_firstRow(image.Row(area.bottom)),
          m_stride(image.stride),
          m_corner{area.left, area.bottom},
          m_last{area.right - area.left, area.top - area.bottom},
          m_spanOffset(m_format.model == PixelModel::Lab ? kLabOffset << 8 | kLabOffset << 16 : 0),
          m_readable(image.capacity - std::min(image.capacity, static_cast<size_t>(area.bottom) * image.stride)),
          m_alpha(std::move(alpha)) {}

    const PixelFormat& format() const { return m_format; }

    // `coverage` is null without an alpha, and receives it otherwise.
    void Sample(const Walk& walk, bool smooth, int32_t count, uint8_t* pixels, uint8_t* coverage) const {
        WithChannels(m_format.channels(), [&](auto n) {
            if (!smooth)
                Nearest<n>(walk, count, pixels, coverage);
            else if (coverage)
                Bilinear<n, true>(walk, count, pixels, coverage);
            else
                Bilinear<n, false>(walk, count, pixels, coverage);
        });
    }

private:
    uint8_t AlphaAt(int32_t x, int32_t y) const { return m_alpha.At(m_corner.x + x, m_corner.y + y); }

    template <int kChannels>
    void Nearest(Walk walk, int32_t count, uint8_t* pixels, uint8_t* coverage) const {
        // Copies, because the compiler must assume that storing a byte changes the members.
        const uint8_t* const firstRow = m_firstRow;
        const size_t stride = m_stride;
        const tagPOINT last = m_last;
        const int32_t cornerX = m_corner.x;
        const uint32_t spanOffset = m_spanOffset;
        const int bits = m_format.bits;
        const bool mono = m_format.model == PixelModel::Mono;
        if (bits >= 8 && !mono && !coverage) {
            if constexpr (kChannels == 3) {
                if (StaysInside(walk, count)) {
                    const int32_t done = NearestInside(walk, count, pixels);
                    walk.x += done * walk.stepX;
                    walk.y += done * walk.stepY;
                    count -= done;
                    pixels += static_cast<size_t>(done) * kChannels;
                }
            }
            for (int32_t i = 0; i < count; ++i, walk.Advance()) {
                const uint8_t* row = firstRow + PixelIndex(walk.y, last.y) * stride;
                const uint32_t pixel = LoadPixel<kChannels>(row, cornerX + PixelIndex(walk.x, last.x)) ^ spanOffset;
                std::memcpy(pixels + i * kChannels, &pixel, sizeof pixel);
            }
            return;
        }
        if (bits < 8 && !coverage) {
            const uint32_t scale = mono ? kFull : 1;
            for (int32_t i = 0; i < count; ++i, walk.Advance()) {
                const uint8_t* row = firstRow + PixelIndex(walk.y, last.y) * stride;
                const uint32_t pixel = LoadBits(row, cornerX + PixelIndex(walk.x, last.x), bits) * scale;
                std::memcpy(pixels + i * kChannels, &pixel, sizeof pixel);
            }
            return;
        }
        for (int32_t i = 0; i < count; ++i, walk.Advance()) {
            const int32_t x = PixelIndex(walk.x, last.x);
            const int32_t y = PixelIndex(walk.y, last.y);
            const uint8_t* row = firstRow + y * stride;
            uint32_t pixel =
                bits < 8 ? LoadBits(row, cornerX + x, bits) : LoadPixel<kChannels>(row, cornerX + x) ^ spanOffset;
            if (mono)
                pixel *= kFull;
            std::memcpy(pixels + i * kChannels, &pixel, sizeof pixel);
            if (coverage)
                coverage[i] = AlphaAt(x, y);
        }
    }

    // Whether every position of the walk lies on a pixel of the area, so that none needs to be moved onto its edge.
    bool StaysInside(const Walk& walk, int32_t count) const {
        const auto inside = [](int64_t first, int64_t step, int32_t count, int32_t last) {
            const int64_t end = first + (count - 1) * step;
            return std::min(first, end) >= 0 && (std::max(first, end) >> kFractionBits) <= last;
        };
        return count > 0 && inside(walk.x, walk.stepX, count, m_last.x) && inside(walk.y, walk.stepY, count, m_last.y);
    }

    // Nearest pixels of three bytes along a walk that stays inside; how many it did, from the first.
    int32_t NearestInside(const Walk& walk, int32_t count, uint8_t* pixels) const {
#if defined(__x86_64__)
        // The offsets of the pixels read must fit the gather's 32 bits, and four bytes must be readable at each.
        const int64_t farthest =
            int64_t{m_last.y} * static_cast<int64_t>(m_stride) + (int64_t{m_corner.x} + m_last.x) * 3;
        if (t_wideSampling && HasWideVectors() && farthest + 4 <= INT32_MAX &&
            static_cast<size_t>(farthest) + 4 <= m_readable)
            return GatherNearestThree(m_firstRow, static_cast<int32_t>(m_stride), m_corner.x, walk, count, m_spanOffset,
                                      pixels);
#endif
        return 0;
    }

    template <int kChannels, bool kWithAlpha>
    void Bilinear(Walk walk, int32_t count, uint8_t* pixels, uint8_t* coverage) const {
        // Copies, because the compiler must assume that storing a byte changes the members.
        const uint8_t* const corner = m_firstRow + m_corner.x * kChannels;
        const size_t stride = m_stride;
        const tagPOINT last = m_last;
        const uint32_t spanOffset = m_spanOffset;

        for (int32_t i = 0; i < count; ++i, walk.Advance()) {
            const Neighbours x(walk.x, last.x);
            const Neighbours y(walk.y, last.y);
            unsigned lowerWeight = x.weight;
            unsigned upperWeight = x.weight;
            unsigned rowWeight = y.weight;
            if constexpr (kWithAlpha) {
                const unsigned lower = Reweigh(AlphaAt(x.first, y.first), AlphaAt(x.second, y.first), lowerWeight);
                const unsigned upper = Reweigh(AlphaAt(x.first, y.second), AlphaAt(x.second, y.second), upperWeight);
                coverage[i] = static_cast<uint8_t>(Reweigh(lower, upper, rowWeight));
            }
            const auto alongRow = [&](int32_t rowIndex, unsigned weight) {
                const uint8_t* row = corner + rowIndex * stride;
                return Interpolate(ToLanes(LoadPixel<kChannels>(row, x.first) ^ spanOffset),
                                   ToLanes(LoadPixel<kChannels>(row, x.second) ^ spanOffset), weight);
            };
            const uint32_t pixel =
                FromLanes(Interpolate(alongRow(y.first, lowerWeight), alongRow(y.second, upperWeight), rowWeight));
            std::memcpy(pixels + i * kChannels, &pixel, sizeof pixel);
        }
    }

    PixelFormat m_format;
    const uint8_t* m_firstRow;
    size_t m_stride;
    tagPOINT m_corner;
    tagPOINT m_last;
    uint32_t m_spanOffset;
    size_t m_readable;  // bytes from the first row of the area to the end of the pixels
    CoverageLayer m_alpha;
};

// The band of the destination that lies between two opposite edges of the source.
struct Band {
    double perX;  // one source coordinate, as a function of the destination's
    double perY;
    double atOrigin;
    double size;
    double pixel = std::hypot(perX, perY);  // how much it changes over one destination pixel across the edges

    double At(int32_t x, int32_t y) const { return perX * (x + 0.5) + perY * (y + 0.5) + atOrigin; }

    // Cuts the columns of row `y` to those whose middles lie in the band, widened by `margin` destination pixels.
    void Cut(int32_t y, double margin, int32_t& first, int32_t& last) const {
        const double low = -margin * pixel - At(0, y);
        const double high = size + margin * pixel - At(0, y);
        if (perX > 0) {
            first = std::max(first, Saturate(std::ceil(low / perX)));
            last = std::min(last, Saturate(std::ceil(high / perX) - 1));
        } else if (perX < 0) {
            first = std::max(first, Saturate(std::floor(high / perX) + 1));
            last = std::min(last, Saturate(std::floor(low / perX)));
        } else if (!(low <= 0 && high > 0)) {
            last = INT32_MIN;
        }
    }

    // The share of a pixel that lies in the band.
    double Share(int32_t x, int32_t y) const {
        const double at = At(x, y);
        return std::max(std::min(at / pixel, 0.5) + std::min((size - at) / pixel, 0.5), 0.0);
    }
};

enum class AlphaUse { Transparency, WeightsOnly };

class Distortion {
public:
    // With `uniformSize`, the source stands for an image of that size, each of whose pixels is its own pixel (0, 0).
    Distortion(const _RS& state, const _RIMAGE& source, const tagRECT& area, CoverageLayer alpha, AlphaUse alphaUse,
               const MATRIX& inverse, Compositor& compositor, std::optional<tagSIZE> uniformSize = {})
        : m_uniform(uniformSize.has_value()),
          m_hasAlpha(static_cast<bool>(alpha)),
          m_drawsAlpha(m_hasAlpha && alphaUse == AlphaUse::Transparency),
          m_sampler(source, area, std::move(alpha)),
          m_smooth(state.stretchMode == kStretchSmooth && m_sampler.format().isContinuous()),
          m_fadesEdges(m_drawsAlpha && state.stretchMode == kStretchSmooth),
          m_columns{inverse.m11, inverse.m12, inverse.dx,
                    static_cast<double>(uniformSize ? uniformSize->cx : RRectWidth(area))},
          m_rows{inverse.m21, inverse.m22, inverse.dy,
                 static_cast<double>(uniformSize ? uniformSize->cy : RRectHeight(area))},
          // Spans that start at different columns cannot hand errors on.
          m_converter(m_sampler.format(), compositor.sourceFormat(), state.colorContext,
                      std::min(state.renderType, kRenderOrderedDither)),
          m_compositor(compositor) {}

    bool Draw(const tagRECT& target) {
        for (int32_t left = target.left; left <= target.right; left += kStripWidth) {
            for (int32_t y = target.bottom; y <= target.top; ++y) {
                if (!DrawSpan(left, std::min(left + kStripWidth - 1, target.right), y))
                    return false;
            }
        }
        return true;
    }

private:
    bool DrawSpan(int32_t first, int32_t last, int32_t y) {
        const double margin = m_fadesEdges ? 0.5 : 0;
        m_columns.Cut(y, margin, first, last);
        m_rows.Cut(y, margin, first, last);
        if (first > last)
            return true;

        const int32_t count = last - first + 1;
        if (m_uniform) {
            // Every pixel reads the one pixel: read it once and repeat it.
            const size_t size = static_cast<size_t>(m_sampler.format().channels());
            m_sampler.Sample(Walk({0, 0}, {0, 0}), m_smooth, 1, m_pixels, nullptr);
            // A pixel that needs no conversion is a colour to fill the span with, as its copies would draw.
            const PixelFormat& target = m_compositor.sourceFormat();
            if (!m_fadesEdges && m_sampler.format().model == target.model && target.model != PixelModel::Indexed &&
                target.channels() == static_cast<int>(size)) {
                Pixel color{};
                std::memcpy(color.data(), m_pixels, size);
                m_compositor.FillSpan(first, y, count, color, nullptr);
                return true;
            }
            // Each copy doubles what is filled.
            const size_t total = static_cast<size_t>(count) * size;
            for (size_t filled = size; filled < total; filled *= 2)
                std::memcpy(m_pixels + filled, m_pixels, std::min(filled, total - filled));
        } else {
            const Walk walk({m_columns.At(first, y), m_rows.At(first, y)}, {m_columns.perX, m_rows.perX});
            m_sampler.Sample(walk, m_smooth, count, m_pixels, m_hasAlpha ? m_coverage : nullptr);
        }
        if (m_fadesEdges)
            FadeEdges(first, last, y);

        const uint8_t* pixels = m_converter.Convert(m_pixels, first, y, count);
        if (pixels)
            m_compositor.DrawSpan(first, y, count, pixels, m_drawsAlpha ? m_coverage : nullptr);
        return pixels != nullptr;
    }

    void FadeEdges(int32_t first, int32_t last, int32_t y) {
        int32_t firstWhole = first;
        int32_t lastWhole = last;
        m_columns.Cut(y, -0.5, firstWhole, lastWhole);
        m_rows.Cut(y, -0.5, firstWhole, lastWhole);
        for (int32_t x = first; x <= last; ++x) {
            uint8_t& coverage = m_coverage[x - first];
            if (x < firstWhole || x > lastWhole)
                coverage = Round<uint8_t>(coverage * m_columns.Share(x, y) * m_rows.Share(x, y));
        }
    }

    bool m_uniform;
    bool m_hasAlpha;
    bool m_drawsAlpha;
    Sampler m_sampler;
    bool m_smooth;
    bool m_fadesEdges;
    Band m_columns;
    Band m_rows;
    SpanConverter m_converter;
    Compositor& m_compositor;
    uint8_t m_pixels[(kStripWidth + 1) * kMaxChannels];
    uint8_t m_coverage[kStripWidth];
};

// Beyond this, the sums of a matrix's terms could overflow.
bool IsTame(const MATRIX& m) {
    constexpr double kLargestTerm = 1e100;
    return std::ranges::all_of(std::array{m.m11, m.m12, m.dx, m.m21, m.m22, m.dy},
                               [](double term) { return std::abs(term) < kLargestTerm; });
}

// The destination pixels that the area can touch, with room for a faded edge.
tagRECT Footprint(const tagRECT& area, const MATRIX& matrix) {
    const tagRECT box = TamMath::GetTransformedBBox(tagRECT{0, RRectHeight(area), RRectWidth(area), 0}, matrix);
    return TamMath::Inflated(box, 2, 2);
}

// The matrix that Distort uses for an area cut from `sourceRect`, and its inverse; false when either is wild.
bool AreaMatrices(const tagRECT& area, const tagRECT& sourceRect, MATRIX& matrix, MATRIX& inverse) {
    matrix = matrix * TamMath::ConstructTranslationMatrix(static_cast<double>(area.left) - sourceRect.left,
                                                          static_cast<double>(area.bottom) - sourceRect.bottom);
    inverse = matrix;
    return IsTame(matrix) && inverse.Invert(0) && IsTame(inverse);
}

bool Distort(const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect, _RIMAGE* destination,
             const tagRECT& destinationRect, MATRIX matrix, AlphaUse alphaUse) {
    tagRECT area = RRectOverlap(sourceRect, RasterRect(source));
    if (RIPIsRRectEmpty(area) || !TamMath::RectsMeet(destinationRect, RasterRect(destination)))
        return false;
    MATRIX inverse;
    if (!AreaMatrices(area, sourceRect, matrix, inverse))
        return false;

    return UnlessOutOfMemory([&] {
        CoverageLayer alpha = CoverageLayer::AlphaOf(*source);
        const bool inPlace = SharePixels(*source, *destination);
        const RasterPtr snapshot = inPlace ? CopyArea(*source, source->rect()) : nullptr;
        if (inPlace && !snapshot)
            return false;

        Compositor compositor(*destination);
        const tagRECT target =
            RRectOverlap(RRectOverlap(destinationRect, compositor.bounds()), Footprint(area, matrix));
        return Distortion(StateOrDefault(state), inPlace ? *snapshot : *source, area, std::move(alpha), alphaUse,
                          inverse, compositor)
            .Draw(target);
    });
}

// What a distortion of nearest pixels into a fresh image of `size` works with, for those that hand its rows on.
struct NearestRows {
    tagRECT area;    // of the source
    tagRECT target;  // of the destination that the area can touch
    Band columns;
    Band rows;
};

// None when the distortion would smooth or read an alpha of the source, when the source rectangle misses the source,
// and for a matrix without an inverse.
std::optional<NearestRows> PlanNearestRows(const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect,
                                           tagSIZE size, const MATRIX& matrix) {
    if (!source || size.cx < 1 || size.cy < 1)
        return std::nullopt;
    const tagRECT area = RRectOverlap(sourceRect, RasterRect(source));
    MATRIX forward = matrix;
    MATRIX inverse;
    if (RIPIsRRectEmpty(area) || !AreaMatrices(area, sourceRect, forward, inverse))
        return std::nullopt;
    const _RS& settings = StateOrDefault(state);
    if ((settings.stretchMode == kStretchSmooth && source->format().isContinuous()) || CoverageLayer::AlphaOf(*source))
        return std::nullopt;
    return NearestRows{area, Footprint(area, forward),
                       Band{inverse.m11, inverse.m12, inverse.dx, static_cast<double>(RRectWidth(area))},
                       Band{inverse.m21, inverse.m22, inverse.dy, static_cast<double>(RRectHeight(area))}};
}

}  // namespace

void vek::raster::AllowWideSampling(bool allowed) {
    t_wideSampling = allowed;
}

bool RIPAffineDistort(const _RS* state, const _RIMAGE* source, _RIMAGE* destination, const MATRIX& matrix) {
    return Distort(state, source, RasterRect(source), destination, RasterRect(destination), matrix,
                   AlphaUse::Transparency);
}

bool RIPAffineDistortEx(const _RS* state, const _RIMAGE* source, _RIMAGE* destination, const tagRECT* destinationRect,
                        const tagRECT* sourceRect, const MATRIX& matrix) {
    return Distort(state, source, sourceRect ? *sourceRect : RasterRect(source), destination,
                   destinationRect ? *destinationRect : RasterRect(destination), matrix, AlphaUse::WeightsOnly);
}

bool RIPAffineDistortRows(const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect, tagSIZE size,
                          const MATRIX& matrix, const std::function<void(int32_t row, const uint8_t* pixels)>& visit) {
    const std::optional<NearestRows> plan = PlanNearestRows(state, source, sourceRect, size, matrix);
    const tagRECT whole = RRectAt(0, 0, size.cx, size.cy);
    if (!plan || RRectOverlap(whole, plan->target) != whole)
        return false;
    const tagRECT& area = plan->area;
    const Band& columns = plan->columns;
    const Band& rows = plan->rows;
    const PixelFormat format = source->format();

    // Every row must lie wholly between the source's edges, as Distortion cuts it.
    for (int32_t y = 0; y < size.cy; ++y) {
        for (int32_t left = 0; left < size.cx; left += kStripWidth) {
            const int32_t last = std::min(left + kStripWidth - 1, size.cx - 1);
            int32_t first = left;
            int32_t cutLast = last;
            columns.Cut(y, 0, first, cutLast);
            rows.Cut(y, 0, first, cutLast);
            if (first != left || cutLast != last)
                return false;
        }
    }
    return UnlessOutOfMemory([&] {
        const Sampler sampler(*source, area, CoverageLayer());
        const size_t pixelBytes = static_cast<size_t>(format.channels());
        std::vector<uint8_t> row(static_cast<size_t>(size.cx) * pixelBytes + sizeof(uint32_t));
        for (int32_t y = 0; y < size.cy; ++y) {
            for (int32_t left = 0; left < size.cx; left += kStripWidth) {
                const int32_t count = std::min(kStripWidth, size.cx - left);
                const Walk walk({columns.At(left, y), rows.At(left, y)}, {columns.perX, rows.perX});
                sampler.Sample(walk, false, count, row.data() + static_cast<size_t>(left) * pixelBytes, nullptr);
            }
            visit(y, row.data());
        }
        return true;
    });
}

bool RIPAffineDistortSpans(
    const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect, tagSIZE size, const MATRIX& matrix,
    const std::function<void(int32_t row, int32_t first, int32_t last, const uint8_t* pixels)>& visit) {
    const std::optional<NearestRows> plan = PlanNearestRows(state, source, sourceRect, size, matrix);
    if (!plan)
        return false;
    const tagRECT& area = plan->area;
    const Band& columns = plan->columns;
    const Band& rows = plan->rows;
    const PixelFormat format = source->format();

    // The spans of Distortion::Draw: strips from the left of what the area can touch, each cut to the area.
    const tagRECT target = RRectOverlap(RRectAt(0, 0, size.cx, size.cy), plan->target);
    return UnlessOutOfMemory([&] {
        const Sampler sampler(*source, area, CoverageLayer());
        const size_t pixelBytes = static_cast<size_t>(format.channels());
        std::vector<uint8_t> row(static_cast<size_t>(size.cx) * pixelBytes + sizeof(uint32_t));
        for (int32_t y = 0; y < size.cy; ++y) {
            int32_t first = INT32_MAX;
            int32_t last = INT32_MIN;
            for (int32_t left = target.left; y >= target.bottom && y <= target.top && left <= target.right;
                 left += kStripWidth) {
                int32_t spanFirst = left;
                int32_t spanLast = std::min(left + kStripWidth - 1, target.right);
                columns.Cut(y, 0, spanFirst, spanLast);
                rows.Cut(y, 0, spanFirst, spanLast);
                if (spanFirst > spanLast)
                    continue;
                const Walk walk({columns.At(spanFirst, y), rows.At(spanFirst, y)}, {columns.perX, rows.perX});
                sampler.Sample(walk, false, spanLast - spanFirst + 1,
                               row.data() + static_cast<size_t>(spanFirst) * pixelBytes, nullptr);
                first = std::min(first, spanFirst);
                last = std::max(last, spanLast);
            }
            visit(y, first, last, row.data());
        }
        return true;
    });
}

bool RIPAffineDistortOnto(const _RS* state, const _RIMAGE* source, const tagRECT& sourceRect, _RIMAGE* destination,
                          const MATRIX& matrix, RIPROP rop) {
    if (!source || !destination)
        return false;
    const _RS& settings = StateOrDefault(state);
    const tagRECT area = RRectOverlap(sourceRect, RasterRect(source));
    if ((settings.stretchMode == kStretchSmooth && source->format().isContinuous()) ||
        CoverageLayer::AlphaOf(*source) || SharePixels(*source, *destination) || RIPIsRRectEmpty(area))
        return false;
    MATRIX forward = matrix;
    MATRIX inverse;
    if (!AreaMatrices(area, sourceRect, forward, inverse))
        return false;
    return UnlessOutOfMemory([&] {
        // The footprint's alpha is full where the distortion draws and nothing elsewhere, so the spans of the
        // distortion go onto the destination as they are, each at full coverage. They start where they would in an
        // image of the destination's size, whatever of it the destination lets be drawn.
        Compositor compositor(*destination, {.rop = rop, .opacity = settings.opacity});
        if (!compositor.isValid())
            return false;
        const tagRECT target = RRectOverlap(RasterRect(destination), Footprint(area, forward));
        return Distortion(settings, *source, area, CoverageLayer(), AlphaUse::WeightsOnly, inverse, compositor)
            .Draw(target);
    });
}

bool RIPAffineDistortUniform(const _RS* state, const _RIMAGE* pixel, tagSIZE size, _RIMAGE* destination,
                             const MATRIX& matrix) {
    if (!pixel || !destination || pixel->width != 1 || pixel->height != 1 || size.cx < 1 || size.cy < 1)
        return false;
    const _RS& settings = StateOrDefault(state);
    if (CoverageLayer::AlphaOf(*pixel) || (settings.stretchMode == kStretchSmooth && pixel->format().isContinuous()) ||
        SharePixels(*pixel, *destination))
        return false;
    const tagRECT area = RRectAt(0, 0, size.cx, size.cy);
    MATRIX forward = matrix;
    MATRIX inverse;
    if (!AreaMatrices(area, area, forward, inverse))
        return false;
    return UnlessOutOfMemory([&] {
        Compositor compositor(*destination);
        const tagRECT target =
            RRectOverlap(RRectOverlap(RasterRect(destination), compositor.bounds()), Footprint(area, forward));
        return Distortion(settings, *pixel, pixel->rect(), CoverageLayer(), AlphaUse::WeightsOnly, inverse, compositor,
                          size)
            .Draw(target);
    });
}
