/*
 * Reduces spans of grey or B, G, R values to one byte a pixel: 0 or 255 without a palette, the
 * index of an entry with one. Quantize takes one of three ways: error diffusion if the render type
 * has a kernel, a bare threshold, or Dither, which at amplitude 0 is a plain search for the
 * nearest entry. Diffuse and Dither both leave the decision on a pixel to Choose, which hands the
 * remaining error back through its argument. Diffusion keeps errors between calls, so they carry
 * over only while rows come downwards with the same x and count.
 */
#include "raster/span/quantizer.h"

#include <algorithm>
#include <cmath>

namespace vek::raster {
namespace {

constexpr int kDitherSide = 8;
constexpr int kDitherCells = kDitherSide * kDitherSide;
constexpr uint8_t kBayerMatrix[kDitherSide][kDitherSide] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// How many pixels to either side an error travels.
constexpr int kReach = 2;

// The usual distance from an entry to its nearest neighbour, which is the step that a dither has to bridge.
int EntrySpacing(const __RPALETTE& palette, int bits) {
    const int count = std::min(palette.count(), 1 << bits);
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const RGBDATA a = palette.colors[i];
        int nearest = kFull;
        for (int j = 0; j < count; ++j) {
            const RGBDATA b = palette.colors[j];
            const int distance =
                std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            // Duplicates of an entry, at distance 0, do not count as neighbours, or they would
            // drag the average down. In a palette of just black and white both entries keep 255,
            // and so does the result.
            nearest = distance > 0 ? std::min(nearest, distance) : nearest;
        }
        total += nearest;
    }
    return total / std::max(count, 1);
}

}  // namespace

// Row 0 is the pixel's own row and column kReach its own place, so the weights up to there are
// zero: those pixels are already decided. A kernel's weights add up to its total, as in 7 + 3 + 5
// + 1 = 16.
struct Quantizer::Kernel {
    int total;
    int weights[3][2 * kReach + 1];
};

const Quantizer::Kernel* Quantizer::KernelOf(RIPRenderType renderType) {
    static constexpr Kernel kFloydSteinberg{16, {{0, 0, 0, 7, 0}, {0, 3, 5, 1, 0}, {}}};
    static constexpr Kernel kStucki{42, {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}};
    static constexpr Kernel kJarvis{48, {{0, 0, 0, 7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}}};
    switch (renderType) {
        case kRenderFloydSteinberg: return &kFloydSteinberg;
        case kRenderStucki: return &kStucki;
        case kRenderJarvis: return &kJarvis;
        default: return nullptr;
    }
}

Quantizer::Quantizer(const PixelFormat& format, RIPRenderType renderType)
    : m_palette(format.palette), m_channels(InputFormat(format).channels()), m_renderType(renderType) {
    if (m_palette)
        m_nearest.emplace(format);
    if (renderType == kRenderOrderedDither)
        m_ditherAmplitude = m_palette ? EntrySpacing(*m_palette, format.bits) : kFull;
}

const uint8_t* Quantizer::Quantize(const uint8_t* colors, int32_t x, int32_t y, int32_t count) {
    uint8_t* result = m_result.Get(count);
    if (const Kernel* kernel = KernelOf(m_renderType)) {
        AdvanceErrors(x, y, count);
        Diffuse(*kernel, colors, count, result);
    } else if (!m_palette && m_ditherAmplitude == 0) {
        std::transform(colors, colors + count, result, [](uint8_t gray) { return gray > kFull / 2 ? kFull : 0; });
    } else {
        Dither(colors, x, y, count, result);
    }
    return result;
}

// The error may be negative: without a palette, 200 is shown as 255 and leaves -55, while 100 is
// shown as 0 and leaves 100.
uint8_t Quantizer::Choose(Wanted& wanted) {
    if (!m_palette) {
        const uint8_t shown = wanted[0] > kFull / 2 ? kFull : 0;
        wanted[0] -= shown;
        return shown;
    }
    // Clamping first keeps the errors of colours that the palette cannot reach from piling up.
    const auto level = [&](int channel) { return static_cast<uint8_t>(std::clamp<int>(wanted[channel], 0, kFull)); };
    const RGBDATA color{level(0), level(1), level(2)};
    const uint8_t index = (*m_nearest)(color);
    const RGBDATA shown = m_palette->ColorAt(index);
    wanted = {color.blue - shown.blue, color.green - shown.green, color.red - shown.red};
    return index;
}

void Quantizer::Dither(const uint8_t* colors, int32_t x, int32_t y, int32_t count, uint8_t* result) {
    const uint8_t* ranks = kBayerMatrix[y & (kDitherSide - 1)];
    for (int32_t i = 0; i < count; ++i, colors += m_channels) {
        Wanted wanted{};
        std::copy_n(colors, m_channels, wanted.begin());
        Wanted error = wanted;
        result[i] = Choose(error);
        // A colour that can be shown exactly stays clean.
        if (m_ditherAmplitude == 0 || error == Wanted{})
            continue;

        const int rank = ranks[(x + i) & (kDitherSide - 1)];
        // The shifts are centred on zero to keep the average brightness: at amplitude 255, rank 0
        // gives -63 * 255 / 128 = -125 and rank 63 gives 125.
        const int shift = (2 * rank + 1 - kDitherCells) * m_ditherAmplitude / (2 * kDitherCells);
        for (int& channel : wanted)
            channel += shift;
        result[i] = Choose(wanted);
    }
}

void Quantizer::AdvanceErrors(int32_t x, int32_t y, int32_t count) {
    const size_t length = static_cast<size_t>(count) + 2 * kReach;
    const bool continues = m_nextSpan == tagPOINT{x, y} && m_errors[0].size() == length;
    // The row below the last span becomes the current one. If the span continues, only the row
    // that comes round to the end is cleared, else all three are; the first call clears all
    // because the rows are still empty.
    std::ranges::rotate(m_errors, m_errors.begin() + 1);
    for (size_t row = continues ? m_errors.size() - 1 : 0; row < m_errors.size(); ++row)
        m_errors[row].assign(length, Wanted{});
    m_nextSpan = {x, y + 1};
}

void Quantizer::Diffuse(const Kernel& kernel, const uint8_t* colors, int32_t count, uint8_t* result) {
    for (int32_t i = 0; i < count; ++i, colors += m_channels) {
        Wanted wanted{};
        // Dividing only the finished sum avoids rounding every share. An error of 100 adds 700 to
        // the next pixel under Floyd-Steinberg, which is 43 after division by 16.
        for (int c = 0; c < m_channels; ++c)
            wanted[c] = colors[c] + m_errors[0][i + kReach][c] / kernel.total;
        result[i] = Choose(wanted);
        if (wanted == Wanted{})
            continue;

        // The margins of kReach at both ends take the shares that fall outside the span, so no
        // column needs a bounds check.
        for (size_t row = 0; row < m_errors.size(); ++row) {
            for (int column = 0; column <= 2 * kReach; ++column) {
                for (int c = 0; c < m_channels; ++c)
                    m_errors[row][i + column][c] += wanted[c] * kernel.weights[row][column];
            }
        }
    }
}

}  // namespace vek::raster
