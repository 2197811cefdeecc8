// Fits the formulas of the merge modes, which know only light and R, G, B, to each pixel format.
#include "raster/span/merger.h"

#include <algorithm>

#include "raster/span/arithmetic.h"

namespace vek::raster {
namespace {

// The leading channels of a pixel that hold amounts of light, or their complements.
int LightChannels(const PixelFormat& format) {
    // The a and b of Lab are positions on colour axes, not amounts of light. The fourth byte of an
    // RGB format is left out too, while in other formats, such as CMYK, every channel counts.
    if (format.model == PixelModel::Lab)
        return 1;
    return format.isRgb() ? 3 : format.channels();
}

// Solves merged = share * own + (1 - share) * background for `own`. With a background of 100, a
// merged value of 150 and a share of 128 it gets (150 * 255 - 127 * 100 + 64) / 128 = 200.
void Unmerge(const uint8_t* background, const uint8_t* merged, const uint8_t* shares, uint8_t* result, int32_t count,
             int channels) {
    for (int32_t i = 0; i < count; ++i) {
        const int share = shares[i];
        for (int at = i * channels; at < (i + 1) * channels; ++at) {
            const int own = merged[at] * kFull - (kFull - share) * background[at];
            // Under a share of 0 nothing of the own colour is left to recover, so the merged byte
            // stays and the division by 0 is avoided. The clamp is needed because merged bytes
            // were rounded, and small shares magnify the error.
            result[at] = share == 0 ? merged[at] : std::clamp<int>((own + share / 2) / share, 0, kFull);
        }
    }
}

}  // namespace

// An operation that has no merge mode and sets neither flag makes this merger a copy.
Merger::Merger(const PixelFormat& format, RIPROP rop) : m_format(format), m_mode(FindMergeMode(rop)) {
    const RIPROP operation = rop & kRopOperationBits;
    m_unmerges = operation == kRopUnmergeColor || operation == kRopUnmergeImage;
    if (operation == kRopOverprint) {
        // A zero in ink or coverage means nothing is laid down, so what lies under it can be kept.
        // In the other formats overprinting is done by multiplying instead.
        m_keepsUnderZero = format.isSubtractive() || format.model == PixelModel::Coverage;
        m_mode = m_keepsUnderZero ? nullptr : FindMergeMode(kRopMultiply);
    }
}

const uint8_t* Merger::Merge(const uint8_t* source, const uint8_t* destination, const uint8_t* shares, int32_t count) {
    // Hands back the caller's own span, so here the result lives only as long as `source` does.
    if (isCopy())
        return source;
    // Full coverage hid the source entirely, so the destination already is the colour wanted.
    if (m_unmerges && !shares)
        return destination;

    const int channels = m_format.channels();
    const size_t bytes = static_cast<size_t>(count) * channels;
    uint8_t* result = m_result.Get(count, channels);
    if (m_unmerges) {
        Unmerge(source, destination, shares, result, count, channels);
    } else if (m_keepsUnderZero) {
        // Decided for each channel, not each pixel: inks (0, 80) over (30, 40) give (30, 80).
        std::transform(source, source + bytes, destination, result, [](uint8_t s, uint8_t d) { return s ? s : d; });
    } else if (isBitwise()) {
        // Has to come before the subtractive case, which would invert the inks and change the
        // outcome of the bit operation.
        MergeStoredBytes(source, destination, result, count);
    } else if (m_format.isSubtractive()) {
        // The formulas reckon in light. Darkening inks 100 and 50 compares lights 155 and 205,
        // keeps 155 and gives ink 100, the darker one. The inverted source needs a buffer of its
        // own, while the inverted destination can be merged in place.
        uint8_t* sourceLight = m_source.Get(count, channels);
        InvertBytes(source, sourceLight, bytes);
        InvertBytes(destination, result, bytes);
        MergeLight(sourceLight, result, result, count);
        InvertBytes(result, result, bytes);
    } else {
        MergeLight(source, destination, result, count);
    }
    return result;
}

void Merger::MergeStoredBytes(const uint8_t* source, const uint8_t* destination, uint8_t* result, int32_t count) {
    const size_t bytes = static_cast<size_t>(count) * m_format.channels();
    if (m_format.model != PixelModel::Lab) {
        m_mode->merge(source, destination, result, bytes);
        return;
    }
    // Lab spans differ from stored Lab by the offset of a and b, so both sides are put in stored
    // form for the bit operation and the result is turned back.
    uint8_t* storedSource = m_source.Get(count, m_format.channels());
    ToggleLabOffset(source, storedSource, count);
    ToggleLabOffset(destination, result, count);
    m_mode->merge(storedSource, result, result, bytes);
    ToggleLabOffset(result, result, count);
}

void Merger::MergeLight(const uint8_t* source, const uint8_t* destination, uint8_t* result, int32_t count) const {
    if (m_mode->kind == MergeMode::Kind::NonSeparable) {
        MergeWholeColors(source, destination, result, count);
        return;
    }
    const int channels = m_format.channels();
    // Runs over all bytes, also those that are no light; the loop below then replaces these with
    // the source's. Since it reads `source` after the merge, `result` may be `destination` but not
    // `source`.
    m_mode->merge(source, destination, result, static_cast<size_t>(count) * channels);

    // Clearing a fourth byte along with the colour makes the pixel transparent for those who read it so.
    if (m_mode->operation == kRopClear && m_format.isRgb())
        return;
    for (int channel = LightChannels(m_format); channel < channels; ++channel) {
        for (int32_t i = 0; i < count; ++i)
            result[i * channels + channel] = source[i * channels + channel];
    }
}

// Greys, the black ink and the L of Lab have neither hue nor saturation, and come whole from the side that gives the
// luminosity. The a and b of Lab come from the other.
void Merger::MergeWholeColors(const uint8_t* source, const uint8_t* destination, uint8_t* result, int32_t count) const {
    const int channels = m_format.channels();
    const bool isCmyk = m_format.model == PixelModel::Cmyk;
    const bool redComesFirst = isCmyk || m_format.model == PixelModel::Rgba;
    const bool sourceGivesLuminosity = m_mode->operation == kRopLuminosity;
    // The formulas want R, G, B, and red and blue trade places between the formats. For CMYK the
    // caller has inverted the inks, so C, M and Y stand in as R, G and B.
    const int red = redComesFirst ? 0 : 2;
    const int blue = 2 - red;

    for (int32_t i = 0; i < count; ++i, source += channels, destination += channels, result += channels) {
        const uint8_t* luminosityGiver = sourceGivesLuminosity ? source : destination;
        if (LightChannels(m_format) == 1) {
            const uint8_t* colorGiver = sourceGivesLuminosity ? destination : source;
            result[0] = luminosityGiver[0];
            std::copy(colorGiver + 1, colorGiver + channels, result + 1);
            continue;
        }
        const uint8_t s[] = {source[red], source[1], source[blue]};
        uint8_t d[] = {destination[red], destination[1], destination[blue]};
        m_mode->merge(s, d, d, std::size(d));
        result[red] = d[0];
        result[1] = d[1];
        result[blue] = d[2];
        // Black goes with the luminosity, as it darkens the whole pixel; a fourth byte in RGB
        // formats is the source's, as in MergeLight.
        if (channels == 4)
            result[3] = isCmyk ? luminosityGiver[3] : source[3];
    }
}

}  // namespace vek::raster
