// A span is drawn in three steps: all that limits it is folded into one weight a pixel, the operation merges it with
// the destination, and the result is mixed in by that weight.
#include "raster/span/compositor.h"

#include <algorithm>
#include <cstring>

#include "raster/image/image.h"
#include "raster/image/palette.h"
#include "raster/span/arithmetic.h"

namespace vek::raster {
namespace {

// Draws spans of pixels or of one colour into an image and keeps the destination's transparency up
// to date where asked. The constructor settles what holds for the whole run of spans. After that
// DrawSpan and FillSpan cut a span to the bounds, Weigh turns its coverage and the layers into
// weights, and Draw unpacks the destination where needed, lets Compose merge and mix, and packs
// the result again. Simple copies and fills leave this path early and write to the row directly.
// Weights and intermediate pixels lie in scratch buffers shared between spans, so one span must be
// finished before the next begins.
int DestinationChannel(RIPROP rop) {
    return rop >> kRopDestinationChannelShift & 0xF;
}

// The format on which the operation works. Indexed pixels are merged as the colours that they stand for.
PixelFormat MergeFormat(const PixelFormat& format, RIPROP rop) {
    // A single channel is merged as plain one-byte values, so the merger sees a one-channel format
    // whatever the image holds; ink or grey tells it which end of the range is dark.
    if (DestinationChannel(rop) && format.channels() > 1)
        return {format.isSubtractive() ? PixelModel::Ink : PixelModel::Gray, 8};
    if (format.model != PixelModel::Indexed)
        return format;
    const MergeMode* mode = FindMergeMode(rop);
    // Bitwise operations combine the index bytes themselves and so keep the indexed format.
    // ComposeIndexed relies on this choice: it expands to colours just when the merger is not
    // bitwise.
    return DestinationChannel(rop) || (mode && mode->kind == MergeMode::Kind::Bitwise) ? format : kBgrFormat;
}

uint8_t* ExpandIndices(const __RPALETTE& palette, const uint8_t* indices, int32_t count, SpanBuffer& buffer) {
    uint8_t* colors = buffer.Get(count, sizeof(RGBDATA));
    for (int32_t i = 0; i < count; ++i) {
        const RGBDATA color = palette.ColorAt(indices[i]);
        std::memcpy(colors + i * sizeof color, &color, sizeof color);
    }
    return colors;
}

// Shapes are drawn upwards in short spans. The processor does not foresee that, and would wait for every row.
void PrefetchAbove(const _RIMAGE& image, int32_t x, int32_t y, int32_t count) {
    constexpr int32_t kRowsAhead = 8;
    constexpr int32_t kCacheLine = 64;
    constexpr int32_t kMostBytes = 8 * kCacheLine;
    // Rows end at height - 1: with 100 rows, y = 91 still fetches row 99, and y = 92 fetches
    // nothing.
    if (y + kRowsAhead >= image.height)
        return;
    const int32_t pixelBytes = image.bits / 8;
    const uint8_t* bytes = image.Row(y + kRowsAhead) + x * pixelBytes;
    const int32_t size = std::min(count * pixelBytes, kMostBytes);
    for (int32_t offset = 0; offset < size; offset += kCacheLine)
        __builtin_prefetch(bytes + offset, 1);
    // The span need not begin on a cache line, so steps of 64 can miss its last one. A span of 100
    // bytes that starts 60 bytes into a line touches three lines; offsets 0 and 64 reach the first
    // two, and only this fetch reaches the third.
    __builtin_prefetch(bytes + size - 1, 1);
}

}  // namespace

Compositor::Compositor(_RIMAGE& image, const CompositeOptions& options)
    : m_image(image),
      m_format(image.format()),
      m_operation(options.rop & kRopOperationBits),
      m_channel(DestinationChannel(options.rop)),
      m_opacity(options.opacity),
      m_merger(MergeFormat(m_format, options.rop), options.rop),
      m_mask(CoverageLayer::MaskOf(image)),
      m_alpha(CoverageLayer::AlphaOf(image)),
      m_transparency(options.transparency, options.transparencyRect) {
    const int transparencyBits = options.transparency ? options.transparency->bits : 8;
    // Channels count from 1, and 0 passes for any format. A missing transparency was given 8 bits
    // above so that it passes too.
    m_valid = m_channel <= m_format.channels() && (transparencyBits == 8 || transparencyBits == 1);

    // For this operation the alpha says how much of each pixel is the image's share, so it is
    // moved out of m_alpha and no longer limits the drawing. Without an alpha the transparency
    // takes that part. The copy must be made before the transparency is dropped below.
    if (m_operation == kRopUnmergeImage)
        m_shares = m_alpha ? std::exchange(m_alpha, {}) : m_transparency;
    if (m_operation == kRopUnmergeImage || m_operation == kRopUnmergeColor)
        m_transparency = {};
    // Comes after the reset above, so the unmerging operations leave the destination's
    // transparency as it is.
    if (m_transparency && options.updateTransparency)
        m_updatedTransparency = options.transparency;

    const tagRECT clip = m_valid ? RRectOverlap(image.rect(), RIPGetClipRect(&image)) : kEmptyRRect;
    m_bounds = m_transparency.Limit(m_alpha.Limit(m_mask.Limit(clip)));
    // Must come last, when the layers have their final roles. In this case Weigh would hand back
    // the coverage unchanged, which is what lets callers go without it.
    m_mixesByCoverage =
        m_valid && MixesInPlace() && !m_mask && !m_alpha && !m_shares && !m_transparency && m_opacity == kFull;
}

// Looks at the operation and the format only. Mask, alpha, opacity and transparency may still
// apply, so FillSpan weighs the span even when this holds.
bool Compositor::MixesInPlace() const {
    return m_merger.isCopy() && !m_channel && m_format.isContinuous() && !m_format.isPacked();
}

uint8_t* Compositor::PixelsAt(int32_t x, int32_t y, int32_t count) const {
    PrefetchAbove(m_image, x, y, count);
    return m_image.Row(y) + x * m_format.channels();
}

void Compositor::Prefetch(const tagRECT& area) const {
    constexpr int32_t kCacheLine = 64;
    constexpr int32_t kMostLines = 1024;
    const tagRECT rows = RRectOverlap(area, m_bounds);
    if (RRectWidth(rows) <= 0 || RRectHeight(rows) <= 0)
        return;
    const int32_t pixelBytes = std::max(m_image.bits / 8, 1);
    const int32_t rowBytes = RRectWidth(rows) * pixelBytes;
    // The budget is shared by the rows. At 600 bytes a row takes 10 lines, so 102 rows are fetched
    // whole and 4 lines of the next.
    int32_t lines = kMostLines;
    for (int32_t y = rows.bottom; y <= rows.top && lines > 0; ++y) {
        const uint8_t* bytes = m_image.Row(y) + rows.left * pixelBytes;
        for (int32_t offset = 0; offset < rowBytes && lines > 0; offset += kCacheLine, --lines)
            __builtin_prefetch(bytes + offset, 1);
    }
}

void Compositor::DrawSpan(int32_t x, int32_t y, int32_t count, const uint8_t* pixels, const uint8_t* coverage) {
    Span span{x, y, count, pixels, coverage};
    if (Cut(span))
        Draw(span);
}

// Tries the cheapest way first: mixing the colour straight into the row, then setting whole bits,
// and last a scratch span of the colour that goes the way of DrawSpan.
void Compositor::FillSpan(int32_t x, int32_t y, int32_t count, const Pixel& color, const uint8_t* coverage) {
    Span span{x, y, count, nullptr, coverage};
    if (!Cut(span))
        return;

    const int channels = sourceFormat().channels();
    if (MixesInPlace()) {
        MixColor(color, Weigh(span).mix, PixelsAt(span.x, span.y, span.count), span.count, channels);
        return;
    }
    // A plain fill of one-bit pixels, each wholly drawn or not at all, sets or clears their bits a byte at a time, as
    // mixing and packing the span would. Weighing only reads where there is no transparency to keep up to date.
    if (m_merger.isCopy() && !m_channel && m_format.model == PixelModel::Mono && !m_transparency &&
        FillBitsWhereFull(m_image.Row(y), span.x, span.count, Weigh(span).mix, (color[0] >> 7) != 0))
        return;
    uint8_t* pixels = m_color.Get(span.count, channels);
    MixColor(color, nullptr, pixels, span.count, channels);
    // Set only after Cut, which would otherwise move the pointer; the scratch span already begins
    // at the cut x.
    span.pixels = pixels;
    Draw(span);
}

// Needs a count of at least 1, as the last pixel is found at end - 1.
void Compositor::FillBits(uint8_t* row, int32_t x, int32_t count, bool set) {
    const auto first = static_cast<size_t>(x);
    const size_t end = first + static_cast<size_t>(count);
    const uint8_t value = set ? 0xFF : 0;
    const auto put = [&](size_t byte, uint8_t bits) {
        row[byte] = static_cast<uint8_t>((row[byte] & ~bits) | (value & bits));
    };
    // The leftmost pixel of a byte is its highest bit.
    if (first / 8 == (end - 1) / 8) {
        // Both ends lie in one byte, so their masks are combined. For x = 2 and count = 3 they are
        // 0x3F and 0xF8, which leaves 0x38, the bits of pixels 2 to 4.
        put(first / 8, static_cast<uint8_t>(0xFF >> first % 8 & 0xFF << (7 - (end - 1) % 8)));
        return;
    }
    put(first / 8, static_cast<uint8_t>(0xFF >> first % 8));
    // Only bytes that are covered whole. For x = 5 and count = 14, byte 0 gets mask 0x07, byte 1
    // is set here, and byte 2 gets 0xE0. For neighbouring end bytes the length is 0.
    std::memset(row + first / 8 + 1, value, (end - 1) / 8 - first / 8 - 1);
    put((end - 1) / 8, static_cast<uint8_t>(0xFF << (7 - (end - 1) % 8)));
}

bool Compositor::FillBitsWhereFull(uint8_t* row, int32_t x, int32_t count, const uint8_t* weights, bool set) {
    if (!weights) {
        FillBits(row, x, count, set);
        return true;
    }
    // Eight weights at a time: each byte is full or nothing exactly when it equals its top bit spread over it.
    constexpr uint64_t kTopBits = 0x8080808080808080;
    const auto word = [&](int32_t i) {
        uint64_t eight;
        std::memcpy(&eight, weights + i, sizeof eight);
        return eight;
    };
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint64_t eight = word(i);
        // The shift leaves 1 in each byte whose top bit was set, and the product makes that 0xFF
        // without a carry into the next byte. A weight of 0x80 becomes 0xFF and one of 0x7F
        // becomes 0, so both differ and are refused.
        if (eight != ((eight & kTopBits) >> 7) * kFull)
            return false;
    }
    for (; i < count; ++i) {
        if (weights[i] != 0 && weights[i] != kFull)
            return false;
    }
    // Writing starts only now that all weights are checked, since the caller draws the span the
    // general way after a false. Runs of nothing are skipped and runs of full weight filled, eight
    // pixels at a step where a whole word agrees.
    for (i = 0; i < count;) {
        while (i < count && weights[i] == 0)
            i += i + 8 <= count && word(i) == 0 ? 8 : 1;
        const int32_t first = i;
        while (i < count && weights[i] == kFull)
            i += i + 8 <= count && word(i) == UINT64_MAX ? 8 : 1;
        if (i > first)
            FillBits(row, x + first, i - first, set);
    }
    return true;
}

// The ends are worked out in 64 bits, as x + count and right + 1 may exceed 32. With bounds from 0
// to 9, a span at -5 of 20 pixels loses its first 5 and keeps 10. Null pointers stay null, because
// they have meanings of their own.
bool Compositor::Cut(Span& span) const {
    const int64_t first = std::max(span.x, m_bounds.left);
    const int64_t end = std::min(int64_t{span.x} + span.count, int64_t{m_bounds.right} + 1);
    if (first >= end || span.y < m_bounds.bottom || span.y > m_bounds.top)
        return false;

    const int64_t skipped = first - span.x;
    if (span.pixels)
        span.pixels += skipped * sourceFormat().channels();
    if (span.coverage)
        span.coverage += skipped;
    span.x = static_cast<int32_t>(first);
    span.count = static_cast<int32_t>(end - first);
    return true;
}

Compositor::Weights Compositor::Weigh(const Span& span) {
    Weights weights;
    // Here the coverage tells how much of the colour is to be taken out again, so it goes to the
    // merger and the mixing weight starts as full.
    if (m_operation == kRopUnmergeColor)
        weights.shares = span.coverage;
    else
        weights.mix = span.coverage;
    if (m_shares)
        weights.shares = m_shares.Read(span.x, span.y, span.count);

    weights.mix = m_mask.Apply(weights.mix, span.x, span.y, span.count);
    weights.mix = m_alpha.Apply(weights.mix, span.x, span.y, span.count);
    // Without weights so far the opacity itself is the weight; otherwise it scales them, so 128 on
    // 128 gives 64.
    if (m_opacity != kFull) {
        uint8_t* faded = m_faded.Get(span.count);
        if (weights.mix)
            ScaleBytes(weights.mix, m_opacity, faded, span.count);
        else
            std::memset(faded, m_opacity, span.count);
        weights.mix = faded;
    }
    // Must follow the other weights, as it needs the final opacity that each pixel adds.
    if (m_transparency)
        WeighAgainstTransparency(span, weights);
    return weights;
}

// Source over destination without premultiplying: of the opacity that results, the source holds its own coverage.
// Clearing only takes opacity away.
void Compositor::WeighAgainstTransparency(const Span& span, Weights& weights) {
    uint8_t* before = m_backdrop.Get(span.count);
    uint8_t* after = m_newTransparency.Get(span.count);
    uint8_t* mix = m_mixWeights.Get(span.count);
    // Copied because the transparency may be overwritten below, while Compose still needs the old
    // values as the backdrop.
    std::memcpy(before, m_transparency.Read(span.x, span.y, span.count), span.count);

    const bool clears = m_operation == kRopClear;
    for (int32_t i = 0; i < span.count; ++i) {
        const unsigned added = weights.mix ? weights.mix[i] : kFull;
        const unsigned remaining = Multiply(before[i], kFull - added);
        // Cannot exceed 255, since what remains is at most 255 - added.
        const unsigned total = clears ? remaining : added + remaining;
        after[i] = static_cast<uint8_t>(total);
        // Also keeps the division from a total of 0. For 128 added over 128, 64 remains, the total
        // is 192 and the weight is (128 * 255 + 96) / 192 = 170, two thirds.
        if (clears || added == 0)
            mix[i] = 0;
        else
            mix[i] = static_cast<uint8_t>(total == kFull ? added : (added * kFull + total / 2) / total);
    }
    weights.mix = mix;
    weights.backdrop = before;

    if (_RIMAGE* image = m_updatedTransparency) {
        const tagPOINT origin = m_transparency.origin();
        const PixelFormat format = image->bits == 1 ? PixelFormat{PixelModel::Mono, 1} : kCoverageFormat;
        // The transparency has its own origin, so image coordinates are shifted. Later spans over
        // these pixels are weighed against the new values.
        PackSpan(format, after, image->Row(span.y - origin.y), span.x - origin.x, span.count);
    }
}

void Compositor::Draw(const Span& span) {
    const Weights weights = Weigh(span);
    const int channels = m_format.channels();
    uint8_t* row = m_image.Row(span.y);
    // A full copy does not depend on the old pixels, so they are never unpacked.
    if (span.pixels && m_merger.isCopy() && !weights.mix && !m_channel) {
        PackSpan(m_format, span.pixels, row, span.x, span.count);
        return;
    }

    // Unpacked formats are composed in the image's own row; packed ones in a scratch copy that is
    // written back at the end.
    uint8_t* target = m_format.isPacked() ? m_unpacked.Get(span.count, channels) : row + span.x * channels;
    if (m_format.isPacked())
        UnpackSpan(m_format, row, span.x, span.count, target);

    if (m_channel) {
        uint8_t* values = m_oneChannel.Get(span.count);
        // The channel is copied out, composed as a one-channel span and put back, so the others
        // keep their bytes. Null pixels make the channel its own source.
        GetChannel(target, channels, m_channel - 1, values, span.count);
        Compose(span.pixels ? span.pixels : values, values, weights, span.count, 1);
        SetChannel(values, target, channels, m_channel - 1, span.count);
    } else if (m_format.model == PixelModel::Indexed) {
        ComposeIndexed(span.pixels ? span.pixels : target, target, weights, span.count);
    } else {
        Compose(span.pixels ? span.pixels : target, target, weights, span.count, channels);
    }

    if (m_format.isPacked())
        PackSpan(m_format, target, row, span.x, span.count);
}

void Compositor::Compose(const uint8_t* source, uint8_t* target, const Weights& weights, int32_t count, int channels) {
    const uint8_t* merged = m_merger.Merge(source, target, weights.shares, count);
    if (weights.backdrop && !m_merger.isCopy()) {
        // Where the destination is transparent there is nothing to merge with, and the source shows as it is.
        uint8_t* blended = m_blended.Get(count, channels);
        MixSpan(source, nullptr, blended, count, channels);
        // A backdrop of 0 leaves the source and 255 gives the merged pixel. Source 200 and merged
        // 100 at 128 give 150.
        MixSpan(merged, weights.backdrop, blended, count, channels);
        merged = blended;
    }
    // The target is written only here, since the source may be the same memory and is read until
    // then.
    MixSpan(merged, weights.mix, target, count, channels);
}

void Compositor::ComposeIndexed(const uint8_t* source, uint8_t* target, const Weights& weights, int32_t count) {
    if (m_merger.isBitwise()) {
        // Indices cannot be mixed, so the coverage is all or nothing.
        const uint8_t* merged = m_merger.Merge(source, target, nullptr, count);
        for (int32_t i = 0; i < count; ++i)
            target[i] = !weights.mix || weights.mix[i] > kFull / 2 ? merged[i] : target[i];
        return;
    }

    const __RPALETTE& palette = *m_format.palette;
    uint8_t* colors = ExpandIndices(palette, target, count, m_targetColors);
    Compose(ExpandIndices(palette, source, count, m_sourceColors), colors, weights, count, sizeof(RGBDATA));

    // Palettes may hold a colour twice, so an index is kept whenever it will do.
    NearestEntry nearest(m_format);
    for (int32_t i = 0; i < count; ++i, colors += sizeof(RGBDATA)) {
        const RGBDATA color{colors[0], colors[1], colors[2]};
        // The destination's index is tried first, then the source's; only a colour that neither
        // stands for needs the search.
        if (color != palette.ColorAt(target[i]))
            target[i] = color == palette.ColorAt(source[i]) ? source[i] : nearest(color);
    }
}

}  // namespace vek::raster
