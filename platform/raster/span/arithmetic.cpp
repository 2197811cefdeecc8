// The inner loops of compositing.
//
// Mixing works on blocks of sixteen pixels. Most blocks of a shape or a mask are wholly covered or not at all, and are
// copied or skipped. For the rest each coverage is repeated once a channel, after which the block is a plain run of
// bytes that vector instructions can mix whatever the pixel size. Where the processor has 256-bit vectors, blocks of
// three-byte pixels, those of our pages, repeat their coverage by one shuffle and are mixed sixteen bytes at a time in
// sixteen-bit lanes, with the same arithmetic and so the same results.
#include "raster/span/arithmetic.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vek::raster {
namespace {

constexpr int kBlock = kCoverageBlock;
constexpr int kAlphaShift = 24;  // of the coverage in a four-byte pixel

thread_local bool t_wideVectors = true;

using Words = uint16_t __attribute__((vector_size(kBlock)));

Words LoadWords(const uint8_t* bytes) {
    Words words;
    std::memcpy(&words, bytes, sizeof words);
    return words;
}

// Mix for eight bytes, each in a word of its own.
Words MixWords(Words from, Words to, Words weight) {
    const Words sum = from * (kFull - weight) + to * weight + 128;
    return (sum + (sum >> 8)) >> 8;
}

void MixSixteenBytes(const uint8_t* source, const uint8_t* weights, uint8_t* target) {
    const Words from = LoadWords(target);
    const Words to = LoadWords(source);
    const Words weight = LoadWords(weights);
    const Words even = MixWords(from & 0xFF, to & 0xFF, weight & 0xFF);
    const Words odd = MixWords(from >> 8, to >> 8, weight >> 8);
    const Words mixed = even | odd << 8;
    std::memcpy(target, &mixed, sizeof mixed);
}

#if defined(__x86_64__)
// The mix of sixteen bytes into `target`, with sixteen weights already repeated a channel.
__attribute__((target("avx2"))) inline void MixWideBytes(__m128i source, __m128i weights, uint8_t* target) {
    const __m256i from = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(target)));
    const __m256i to = _mm256_cvtepu8_epi16(source);
    const __m256i weight = _mm256_cvtepu8_epi16(weights);
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(kFull), weight);
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(from, rest), _mm256_mullo_epi16(to, weight));
    sum = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
    const __m256i mixed = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(sum, 8)), 8);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(mixed), _mm256_extracti128_si256(mixed, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), bytes);
}

// Spreads sixteen weights over the three blocks of sixteen bytes that sixteen three-byte pixels take.
struct WideSpread {
    __m128i masks[3];

    __attribute__((target("avx2"))) WideSpread()
        : masks{_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)} {}

    // Sixteen pixels: copied where all are covered, left where none is, mixed otherwise.
    __attribute__((target("avx2"))) void MixBlock(const __m128i sources[3], __m128i weights, uint8_t* target) const {
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(weights, _mm_set1_epi8(-1))) == 0xFFFF) {
            for (int j = 0; j < 3; ++j)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + j * kBlock), sources[j]);
        } else if (!_mm_testz_si128(weights, weights)) {
            for (int j = 0; j < 3; ++j)
                MixWideBytes(sources[j], _mm_shuffle_epi8(weights, masks[j]), target + j * kBlock);
        }
    }
};

// One three-byte pixel in each of three registers, repeated, so that they hold sixteen pixels.
__attribute__((target("avx2"))) void RepeatColor(const uint8_t* color, __m128i colors[3]) {
    uint32_t pixel;
    std::memcpy(&pixel, color, sizeof pixel);
    const __m128i one = _mm_cvtsi32_si128(static_cast<int>(pixel));
    colors[0] = _mm_shuffle_epi8(one, _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0));
    colors[1] = _mm_shuffle_epi8(one, _mm_setr_epi8(1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1));
    colors[2] = _mm_shuffle_epi8(one, _mm_setr_epi8(2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2));
}

// MixBlocks<3> for processors with 256-bit vectors. A colour source is one pixel, repeated in registers.
template <bool kColor>
__attribute__((target("avx2"))) void MixWideBlocks(const uint8_t* source, const uint8_t* coverage, uint8_t* target,
                                                   int32_t count) {
    const WideSpread spread;
    __m128i colors[3] = {};
    if constexpr (kColor)
        RepeatColor(source, colors);
    for (; count >= kBlock; count -= kBlock) {
        if constexpr (!kColor) {
            for (int j = 0; j < 3; ++j)
                colors[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + j * kBlock));
            source += kBlock * 3;
        }
        spread.MixBlock(colors, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage)), target);
        coverage += kBlock;
        target += kBlock * 3;
    }
    for (int32_t i = 0; i < count; ++i, target += 3) {
        const unsigned weight = coverage[i];
        for (int c = 0; weight != 0 && c < 3; ++c)
            target[c] = Mix(target[c], source[c], weight);
        source += kColor ? 0 : 3;
    }
}

// The top bytes of sixteen four-byte pixels, in order.
__attribute__((target("avx2"))) __m128i AlphasOfBlock(const uint32_t* pixels) {
    const auto* block = reinterpret_cast<const __m256i*>(pixels);
    const __m256i low = _mm256_srli_epi32(_mm256_loadu_si256(block), kAlphaShift);
    const __m256i high = _mm256_srli_epi32(_mm256_loadu_si256(block + 1), kAlphaShift);
    // Packing works within each half of the registers, so the words come out as pixels 0-3, 8-11, 4-7, 12-15.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

__attribute__((target("avx2"))) void ClearBlock(uint32_t* pixels) {
    auto* const block = reinterpret_cast<__m256i*>(pixels);
    _mm256_storeu_si256(block, _mm256_setzero_si256());
    _mm256_storeu_si256(block + 1, _mm256_setzero_si256());
}

__attribute__((target("avx2"))) BlockStretch TakeWideAlphas(uint32_t* pixels, uint8_t* coverage, int32_t count) {
    BlockStretch stretch;
    for (int32_t x = 0; x < count; x += kBlock) {
        const __m128i alphas = AlphasOfBlock(pixels + x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(coverage + x), alphas);
        if (_mm_testz_si128(alphas, alphas))
            continue;
        ClearBlock(pixels + x);
        stretch.Add(x);
    }
    return stretch;
}

__attribute__((target("avx2"))) void MixWideColorByAlphas(const uint8_t* color, uint32_t* alphas, uint8_t* target,
                                                          int32_t count) {
    const WideSpread spread;
    __m128i colors[3];
    RepeatColor(color, colors);
    for (; count >= kBlock; count -= kBlock) {
        const __m128i weights = AlphasOfBlock(alphas);
        if (!_mm_testz_si128(weights, weights)) {
            spread.MixBlock(colors, weights, target);
            ClearBlock(alphas);
        }
        alphas += kBlock;
        target += kBlock * 3;
    }
    for (int32_t i = 0; i < count; ++i, target += 3) {
        const unsigned weight = std::exchange(alphas[i], 0) >> kAlphaShift;
        for (int c = 0; weight != 0 && c < 3; ++c)
            target[c] = Mix(target[c], color[c], weight);
    }
}
#endif

template <int kChannels>
void MixBlock(const uint8_t* source, const uint8_t* coverage, uint8_t* target) {
    uint64_t halves[2];
    std::memcpy(halves, coverage, sizeof halves);
    if ((halves[0] | halves[1]) == 0)
        return;
    if ((halves[0] & halves[1]) == UINT64_MAX) {
        std::memmove(target, source, kBlock * kChannels);
        return;
    }

    uint8_t repeated[kBlock * kChannels + sizeof(uint32_t)];
    if constexpr (kChannels > 1) {
#pragma GCC unroll 16
        for (int i = 0; i < kBlock; ++i) {
            const uint32_t four = coverage[i] * 0x01010101u;
            std::memcpy(repeated + i * kChannels, &four, sizeof four);
        }
        coverage = repeated;
    }
    for (int i = 0; i < kBlock * kChannels; i += kBlock)
        MixSixteenBytes(source + i, coverage + i, target + i);
}

// A source that does not advance is one block, used again and again.
template <int kChannels>
void MixBlocks(const uint8_t* source, bool sourceAdvances, const uint8_t* coverage, uint8_t* target, int32_t count) {
#if defined(__x86_64__)
    if constexpr (kChannels == 3) {
        if (UsesWideVectors()) {
            if (sourceAdvances)
                MixWideBlocks<false>(source, coverage, target, count);
            else
                MixWideBlocks<true>(source, coverage, target, count);
            return;
        }
    }
#endif
    for (; count >= kBlock; count -= kBlock) {
        MixBlock<kChannels>(source, coverage, target);
        source += sourceAdvances ? kBlock * kChannels : 0;
        coverage += kBlock;
        target += kBlock * kChannels;
    }
    for (int32_t i = 0; i < count; ++i, source += kChannels, target += kChannels) {
        const unsigned weight = coverage[i];
        if (weight == 0)
            continue;
#pragma GCC unroll 4
        for (int c = 0; c < kChannels; ++c)
            target[c] = Mix(target[c], source[c], weight);
    }
}

template <int kChannels>
void MixColorBlocks(const Pixel& color, const uint8_t* coverage, uint8_t* target, int32_t count) {
#if defined(__x86_64__)
    if constexpr (kChannels == 3) {
        if (coverage && UsesWideVectors()) {
            MixWideBlocks<true>(color.data(), coverage, target, count);
            return;
        }
    }
#endif
    uint8_t block[kBlock * kChannels + sizeof color];
#pragma GCC unroll 16
    for (int i = 0; i < kBlock; ++i)
        std::memcpy(block + i * kChannels, color.data(), sizeof color);

    if (coverage) {
        MixBlocks<kChannels>(block, false, coverage, target, count);
        return;
    }
    for (; count >= kBlock; count -= kBlock, target += kBlock * kChannels)
        std::memcpy(target, block, kBlock * kChannels);
    std::memcpy(target, block, static_cast<size_t>(count) * kChannels);
}

}  // namespace

void AllowWideVectors(bool allowed) {
    t_wideVectors = allowed;
}

bool UsesWideVectors() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && t_wideVectors;
#else
    return false;
#endif
}

void MultiplyBytes(const uint8_t* a, const uint8_t* b, uint8_t* result, size_t count) {
    std::transform(a, a + count, b, result, [](uint8_t first, uint8_t second) { return Multiply(first, second); });
}

void ScaleBytes(const uint8_t* values, uint8_t factor, uint8_t* result, size_t count) {
    std::transform(values, values + count, result, [factor](uint8_t value) { return Multiply(value, factor); });
}

void InvertBytes(const uint8_t* values, uint8_t* result, size_t count) {
    std::transform(values, values + count, result, [](uint8_t value) { return kFull - value; });
}

void MixSpan(const uint8_t* source, const uint8_t* coverage, uint8_t* target, int32_t count, int channels) {
    if (count <= 0)
        return;
    if (coverage)
        WithChannels(channels, [&](auto n) { MixBlocks<n>(source, true, coverage, target, count); });
    else
        std::memmove(target, source, static_cast<size_t>(count) * channels);
}

void MixColor(const Pixel& color, const uint8_t* coverage, uint8_t* target, int32_t count, int channels) {
    if (count <= 0)
        return;
    WithChannels(channels, [&](auto n) { MixColorBlocks<n>(color, coverage, target, count); });
}

BlockStretch TakeAlphas(uint32_t* pixels, uint8_t* coverage, int32_t count) {
#if defined(__x86_64__)
    return TakeWideAlphas(pixels, coverage, count);
#else
    return {};
#endif
}

void MixColorByAlphas(const Pixel& color, uint32_t* alphas, uint8_t* target, int32_t count) {
#if defined(__x86_64__)
    MixWideColorByAlphas(color.data(), alphas, target, count);
#endif
}

void GetChannel(const uint8_t* span, int channels, int channel, uint8_t* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        values[i] = span[i * channels + channel];
}

void SetChannel(const uint8_t* values, uint8_t* span, int channels, int channel, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        span[i * channels + channel] = values[i];
}

}  // namespace vek::raster
