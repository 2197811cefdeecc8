// The inner loops of compositing.
//
// Mixing works on blocks of sixteen pixels. Most blocks of a shape or a mask are wholly covered or not at all, and are
// copied or skipped. For the rest each coverage is repeated once a channel, after which the block is a plain run of
// bytes that vector instructions can mix whatever the pixel size.
#include "raster/span/arithmetic.h"

#include <algorithm>
#include <cstring>

namespace vek::raster {
namespace {

constexpr int kBlock = 16;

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
    if (coverage)
        WithChannels(channels, [&](auto n) { MixBlocks<n>(source, true, coverage, target, count); });
    else
        std::memmove(target, source, static_cast<size_t>(count) * channels);
}

void MixColor(const Pixel& color, const uint8_t* coverage, uint8_t* target, int32_t count, int channels) {
    WithChannels(channels, [&](auto n) { MixColorBlocks<n>(color, coverage, target, count); });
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
